// The package's licence as its box shows it. Header-only and free of
// Windows headers, so the same code is checked on Linux.

#pragma once

#include <string>

namespace stublicence {

// The UTF-8 text without the byte order mark an editor may have put first.
inline std::string withoutByteOrderMark(const std::string &utf8)
{
    return utf8.rfind("\xEF\xBB\xBF", 0) == 0 ? utf8.substr(3) : utf8;
}

// Every line end as CR LF, the only one a multi-line edit control breaks
// lines at: LF from Unix editors and a lone CR count as one too.
inline std::wstring withWindowsLineEnds(const std::wstring &text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            out += L"\r\n";
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace stublicence
