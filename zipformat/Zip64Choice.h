#pragma once
// When a writer needs Zip64 for an entry (APPNOTE 4.5.3). A 32-bit field
// holds values below 0xFFFFFFFF; that value itself says the real one is in
// the Zip64 extra field. A local header is written before its data, so its
// field is reserved from what the data may become at worst.

#include "ZipRecords.h"

#include <cstdint>

namespace zipformat {

// The random header traditional encryption puts before an entry's data.
constexpr uint64_t kPkCryptHeaderSize = 12;

// A size or offset its 32-bit field cannot hold.
constexpr bool needsZip64(uint64_t value)
{
    return value >= kSaturated32;
}

// Whether a new entry's local header reserves the Zip64 field: its size
// could need it, or its data at worst (deflate's bound for that size, or
// the size itself when stored), with the encryption header in front.
constexpr bool reserveLocalZip64(uint64_t size, uint64_t worstData, bool encrypted)
{
    return needsZip64(size) || needsZip64(worstData + (encrypted ? kPkCryptHeaderSize : 0));
}

} // namespace zipformat
