// The progress of the extraction, in the main window or in a window of its
// own when no choice is asked first, and the Cancel the user may press.

#include "ProgressWindow.h"

#include "StubTexts.h"
#include "StubWindows.h"
#include "resource.h"

#include <commctrl.h>

namespace {

INT_PTR CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This stays null until WM_INITDIALOG stores the App pointer.
    App *app = reinterpret_cast<App *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        app = reinterpret_cast<App *>(lParam);
        SetWindowTextW(dialog, app->options.caption.c_str());
        setWindowIcon(dialog);
        setTexts(dialog, {{IDCANCEL, Text::Cancel}});
        SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, 1000);
        return TRUE;
    case WM_COMMAND:
        // Cancel and the close box only raise the flag; the window stays open, and the
        // extraction's owner destroys it.
        if (LOWORD(wParam) == IDCANCEL && app)
            app->state.cancel = true;
        return TRUE;
    case WM_CLOSE:
        if (app)
            app->state.cancel = true;
        return TRUE;
    }
    return FALSE;
}

} // namespace

void pumpMessages()
{
    MSG msg;
    // Drains the queue without blocking. Passing each message to its root dialog lets Tab, Escape
    // and Enter work as in a modal dialog.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (top && IsDialogMessageW(top, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool showProgress(App &app, uint64_t done, uint64_t total, const std::wstring &entry)
{
    RunState &state = app.state;
    if (entry != state.shownEntry) {
        state.shownEntry = entry;
        SetDlgItemTextW(state.window, IDC_CURRENT, say(Text::Extracting, {entry}).c_str());
    }
    // The position is per mille: 250 done of 1000 gives 250. A total of 0 shows a full bar.
    const int position = total ? static_cast<int>(done * 1000 / total) : 1000;
    SendDlgItemMessageW(state.window, IDC_PROGRESS, PBM_SETPOS, position, 0);
    pumpMessages();
    if (!state.cancel)
        return true;
    // The flag is cleared before asking, so a No lets the extraction go on and a later Cancel asks
    // again. No is the default button, and only Yes stops.
    state.cancel = false;
    return MessageBoxW(state.window, text(Text::ConfirmCancel), app.options.caption.c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES;
}

HWND openProgressWindow(App &app)
{
    // The window is modeless and has no owner. It runs on the messages that pumpMessages hands it.
    const HWND window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS), nullptr,
                                           progressProc, reinterpret_cast<LPARAM>(&app));
    if (window) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
    }
    return window;
}
