#pragma once
// The rules Windows sets on a file's name, for whoever makes or checks one:
// the wizard on the executable's name, the extractor stub on every part of
// an entry's path. One copy, so that a name the wizard takes the stub can
// write, and the other way round.

#include <string_view>

namespace zipformat {

// The first character Windows refuses in a path (controls, DEL and
// < > " | ? * :), or 0 when none is. The separators are the caller's: a
// path holds them, a file's name does not.
template <typename Char>
Char windowsRefusedCharacter(std::basic_string_view<Char> name)
{
    constexpr std::string_view kRefused = ":*?\"<>|";
    for (const Char c : name)
        if (c < 32 || c == 0x7F || (c < 128 && kRefused.find(static_cast<char>(c)) != std::string_view::npos))
            return c;
    return 0;
}

template <typename Char>
bool sameAsciiIgnoringCase(std::basic_string_view<Char> text, std::string_view ascii)
{
    if (text.size() != ascii.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i] >= Char('a') && text[i] <= Char('z') ? Char(text[i] - 'a' + 'A') : text[i];
        if (c != Char(ascii[i]))
            return false;
    }
    return true;
}

// Whether Windows takes the part of a path for a device, even with an
// extension and blanks ("con.txt", "NUL ", "COM1.log", "CONIN$").
template <typename Char>
bool isWindowsDeviceName(std::basic_string_view<Char> name)
{
    std::basic_string_view<Char> stem = name.substr(0, name.find(Char('.')));
    while (!stem.empty() && stem.back() == Char(' '))
        stem.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (sameAsciiIgnoringCase(stem, device))
            return true;
    const bool numbered = stem.size() == 4 && stem[3] >= Char('1') && stem[3] <= Char('9');
    return numbered && (sameAsciiIgnoringCase(stem.substr(0, 3), "COM") || sameAsciiIgnoringCase(stem.substr(0, 3), "LPT"));
}

} // namespace zipformat
