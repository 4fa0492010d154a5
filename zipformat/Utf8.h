#pragma once
// UTF-8 checked and turned into UTF-16, without any platform's help: the
// stub, the libraries and the engine judge a name's bytes alike.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zipformat {

// True when the bytes are well-formed UTF-8: no stray continuation byte,
// no cut sequence, no overlong form, no surrogate, nothing past U+10FFFF.
inline bool isValidUtf8(const std::string &text)
{
    const auto *p = reinterpret_cast<const uint8_t *>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (length > n - i || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The UTF-16 form of well-formed UTF-8 (see isValidUtf8), in any string of
// 16-bit or wider units (std::wstring on Windows, std::u16string elsewhere).
template <typename Utf16String>
Utf16String utf16FromUtf8(const std::string &text)
{
    using Unit = typename Utf16String::value_type;
    Utf16String out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const uint8_t *>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (length > n - i)
            break;
        uint32_t c = length == 1 ? b : length == 2 ? b & 0x1Fu : length == 3 ? b & 0x0Fu : b & 0x07u;
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (p[i + k] & 0x3Fu);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<Unit>(0xD800 + (c >> 10));
            out += static_cast<Unit>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<Unit>(c);
        }
        i += length;
    }
    return out;
}

} // namespace zipformat
