// How the stub tells the user something, whichever window is open.

#include "App.h"

#include "Console.h"

void tell(const App &app, const std::wstring &text, UINT icon)
{
    if (app.switches.silent)
        writeStd(STD_ERROR_HANDLE, text + L"\r\n");
    else
        MessageBoxW(app.state.window, text.c_str(), app.options.caption.c_str(), MB_OK | icon);
}
