#pragma once
// What a reader needs of a directory entry to find, decrypt and check its
// data, filled once from the central directory for every reader (the stub
// and the extraction library add the names they work with).

#include "CentralDirectoryReader.h"
#include "WinZipAes.h"
#include "ZipRecords.h"

#include <cstdint>

namespace zipformat {

struct ZipEntry {
    uint8_t hostSystem = 0;
    uint8_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t localHeaderOffset = 0; // real offset in the file
    uint32_t externalAttributes = 0;
    AesField aes; // version 0 unless WinZip AES with a field we know
    bool overlaps = false; // its local record shares bytes with another's

    ZipEntry() = default;
    explicit ZipEntry(const DirectoryEntry &d)
        : hostSystem(d.header.hostSystem), versionMadeBy(d.header.versionMadeBy), flags(d.header.flags),
          method(d.header.method), dosTime(d.header.time), dosDate(d.header.date), crc32(d.header.crc32),
          compressedSize(d.values.compressedSize), uncompressedSize(d.values.uncompressedSize),
          localHeaderOffset(d.localHeaderOffset), externalAttributes(d.header.externalAttributes),
          overlaps(d.overlaps)
    {
        if (method == kAesMethod)
            readAesField(reinterpret_cast<const uint8_t *>(d.extra.data()), d.extra.size(), &aes);
    }

    explicit ZipEntry(const DirectoryRecord &r)
        : hostSystem(r.header.hostSystem), versionMadeBy(r.header.versionMadeBy), flags(r.header.flags),
          method(r.header.method), dosTime(r.header.time), dosDate(r.header.date), crc32(r.header.crc32),
          compressedSize(r.values.compressedSize), uncompressedSize(r.values.uncompressedSize),
          localHeaderOffset(r.localHeaderOffset), externalAttributes(r.header.externalAttributes)
    {
        if (method == kAesMethod)
            readAesField(r.bytes + CentralHeader::kSize + r.header.nameLength, r.header.extraLength, &aes);
    }

    bool encrypted() const { return flags & kFlagEncrypted; }
    bool isAes() const { return method == kAesMethod; }
    // Traditional PKWARE encryption.
    bool isPkEncrypted() const { return encrypted() && !isAes(); }
    // The compression method of the data (under the encryption, for AES).
    uint16_t dataMethod() const { return isAes() ? aes.method : method; }
};

// For the overlap check of a directory read straight into such entries.
inline uint64_t recordOffset(const ZipEntry &e)
{
    return e.localHeaderOffset;
}
inline uint64_t recordDataSize(const ZipEntry &e)
{
    return e.compressedSize;
}

} // namespace zipformat
