#pragma once
// Control characters in entry names. Written into a file name, ESC, CR or
// LF act on whatever terminal later shows the name, and a NUL cuts the name
// short where the system reads it (so that "keep.txt\0.evil" would replace
// keep.txt): the extractors refuse names that hold any of 0x00 to 0x1F or
// 0x7F, which Windows forbids in file names as well. Where a name is shown,
// such characters (and the C1 controls and the direction overrides, which
// reorder what a terminal shows) appear escaped as \xHH or \uHHHH.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zipformat {

// True when a name (UTF-8, or the bytes of any ASCII-based code page)
// holds a character no extracted file name may hold.
inline bool holdsControlCharacter(std::string_view name)
{
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

// UTF-8 text as it can be shown on a terminal: controls as \xHH, the
// direction overrides and isolates as \uHHHH, everything else as it is.
inline std::string escapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](const char *format, unsigned value) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, format, value);
        out += escaped;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
        if (b < 0x20 || b == 0x7F) {
            escape("\\x%02x", b);
        } else if (b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) { // U+0080 to U+009F
            escape("\\x%02x", next(1));
            i += 1;
        } else if (b == 0xE2 && ((next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE)
                                 || (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9))) {
            escape("\\u%04x", 0x2000u + ((next(1) & 0x3Fu) << 6) + (next(2) & 0x3Fu));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace zipformat
