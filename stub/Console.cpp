// The stub's standard output and error: a handle already given, or the
// console of the program that started it.

#include "Console.h"

namespace {

// A handle already given (a file or a pipe) is kept; otherwise the console
// of the program that started us, when there is one: a GUI program gets
// none of its own.
HANDLE outputHandle(DWORD which)
{
    static bool attached = false;
    static HANDLE console = INVALID_HANDLE_VALUE;
    const HANDLE given = GetStdHandle(which);
    if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN)
        return given;
    if (!attached) {
        attached = true;
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
            // The shell printed its prompt already: start on a line of our own.
            DWORD written = 0;
            if (console != INVALID_HANDLE_VALUE)
                WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
        }
    }
    return console;
}

} // namespace

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool hasConsole()
{
    return outputHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE;
}

void writeStd(DWORD which, const std::wstring &text)
{
    const HANDLE h = outputHandle(which);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = toUtf8(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
