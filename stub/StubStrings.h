// Small text helpers of the stub. Header-only and free of Windows headers,
// so the same code is checked on Linux.

#pragma once

#include <cstdint>
#include <string>

namespace stubstrings {

// Every "what" replaced, left to right; a replacement is never searched
// again.
inline std::wstring replaceAll(std::wstring text, const std::wstring &what, const std::wstring &with)
{
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The folder ending with a separator, so that a name can follow; an empty
// folder stays empty.
inline std::wstring withBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

// Decimal digits, without the C library's formatting machinery, which
// would add tens of kilobytes to the stub.
inline std::wstring digits(uint64_t n)
{
    std::wstring text;
    do
        text.insert(text.begin(), static_cast<wchar_t>(L'0' + n % 10));
    while ((n /= 10) != 0);
    return text;
}

inline std::wstring hex(uint32_t n)
{
    std::wstring text;
    do
        text.insert(text.begin(), L"0123456789abcdef"[n % 16]);
    while ((n /= 16) != 0);
    return text;
}

} // namespace stubstrings
