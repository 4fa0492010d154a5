// The help laid out for where it is shown. Header-only and free of Windows
// headers, so the same code is checked on Linux.

#pragma once

#include "StubStrings.h"

#include <string>

namespace stubhelp {

// On the console: lines as written, with Windows line ends.
inline std::wstring forConsole(const std::wstring &help)
{
    return stubstrings::replaceAll(help, L"\n", L"\r\n") + L"\r\n";
}

// In a message box, whose proportional font would misalign columns and
// whose width rewraps lines: there each switch reads "-d FOLDER - what it
// does" and the lines of a paragraph are joined.
inline std::wstring forMessageBox(const std::wstring &help)
{
    std::wstring boxed;
    for (size_t i = 0; i < help.size(); ++i) {
        const wchar_t c = help[i];
        const bool lineStart = i == 0 || help[i - 1] == L'\n';
        if (c == L' ' && (boxed.empty() || boxed.back() == L'\n' || boxed.back() == L' '))
            continue; // the indent, or a blank already written
        if (c == L' ' && i + 1 < help.size() && help[i + 1] == L' ') {
            boxed += L" \u2013 ";
            continue;
        }
        if (c == L'\n' && !lineStart && i + 1 < help.size() && help[i + 1] != L'\n' && help[i + 1] != L' ') {
            boxed += L' ';
            continue;
        }
        boxed += c;
    }
    return boxed;
}

} // namespace stubhelp
