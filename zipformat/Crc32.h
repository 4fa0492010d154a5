#pragma once
// The ZIP CRC-32 (reflected polynomial 0xEDB88320), one byte at a time: for
// the traditional cipher's key schedule and for the short checks of extra
// fields. Entry data goes through zlib's faster crc32.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zipformat {

inline uint32_t crc32Step(uint32_t crc, uint8_t b)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// The CRC-32 of a whole block, as zlib's crc32(0, data, count) gives it.
inline uint32_t crc32Of(const void *data, size_t count)
{
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = crc32Step(crc, p[i]);
    return ~crc;
}

} // namespace zipformat
