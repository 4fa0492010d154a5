#pragma once
// Whether an entry's local header agrees with its central record. Readers
// that walk the local headers (streaming tools, repair tools) see the entry
// as its local header says; when that differs from the directory, the
// archive is damaged, or was written wrong, and a test must say so.

#include "ZipRecords.h"

#include <cstdint>
#include <string_view>

namespace zipformat {

// What an entry's central record says that its local header repeats.
struct CentralFacts {
    std::string_view name;
    uint16_t flags = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
};

// The local header's sizes with its Zip64 field applied where a 32-bit one
// is saturated. The field holds both sizes, uncompressed first (APPNOTE
// 4.5.3); a field of 8 bytes holds only the saturated one. False when a
// saturated size has no value there.
inline bool localSizes(const LocalHeader &local, const uint8_t *extra, size_t extraLength, uint64_t *compressed,
                       uint64_t *uncompressed)
{
    *compressed = local.compressedSize;
    *uncompressed = local.uncompressedSize;
    const bool compressedSaturated = local.compressedSize == kSaturated32;
    const bool uncompressedSaturated = local.uncompressedSize == kSaturated32;
    if (!compressedSaturated && !uncompressedSaturated)
        return true;
    size_t length = 0;
    const uint8_t *block = findExtraBlock(extra, extraLength, kZip64ExtraId, &length);
    if (!block)
        return false;
    ByteCursor c(block, length);
    if (uncompressedSaturated || length >= 16) {
        const uint64_t value = c.u64();
        if (uncompressedSaturated)
            *uncompressed = value;
    }
    if (compressedSaturated)
        *compressed = c.u64();
    return c.ok();
}

// The same name, and the same sizes unless a data descriptor after the data
// holds them (flag bit 3: the local sizes may then be zero).
inline bool localHeaderAgrees(const LocalHeader &local, std::string_view localName, const uint8_t *extra,
                              size_t extraLength, const CentralFacts &central)
{
    if (localName != central.name)
        return false;
    if ((central.flags | local.flags) & kFlagDataDescriptor)
        return true;
    uint64_t compressed = 0, uncompressed = 0;
    return localSizes(local, extra, extraLength, &compressed, &uncompressed) && compressed == central.compressedSize
        && uncompressed == central.uncompressedSize;
}

} // namespace zipformat
