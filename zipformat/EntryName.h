#pragma once
// The one rule by which every reader here (the extractor stub, the
// extraction library, the engine's listing) turns a stored entry name into
// Unicode, so that an entry is shown and written under one name:
//  1. general purpose bit 11 set: the name is UTF-8 as stored;
//  2. an Info-ZIP Unicode Path field (0x7075) made for this very name (its
//     CRC-32 matches the stored bytes) holds the UTF-8 name;
//  3. otherwise the writer's system decides: MS-DOS, OS/2 and the NTFS of
//     version 5.0 writers stored code page 437; other systems stored the
//     bytes of whatever encoding they used, taken as UTF-8 when they are.
// Bytes that are no UTF-8 where UTF-8 is expected are read as code page
// 437: every byte is a character there, so no name gets a replacement
// character that nobody could type back.

#include "CentralDirectoryReader.h"
#include "Cp437.h"
#include "Crc32.h"
#include "Utf8.h"
#include "ZipRecords.h"

#include <cstdint>
#include <string>

namespace zipformat {

constexpr uint16_t kUnicodePathExtraId = 0x7075;
constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kHostUnix = 3;
constexpr uint8_t kHostOs2 = 6;
constexpr uint8_t kHostNtfs = 11; // Info-ZIP's number for Windows NTFS
constexpr uint8_t kOemNtfsWriterVersion = 50; // NTFS writers of version 5.0 stored code page 437

// Which entries' names are code page 437 whatever their bytes look like.
enum class OemNames {
    ByHost,   // MS-DOS, OS/2, NTFS by version 5.0 writers
    Always,   // every entry's
    NotMsDos, // as ByHost, but MS-DOS names are judged by their bytes
};

inline bool storesOemNames(uint8_t host, uint8_t versionMadeBy, OemNames which)
{
    if (which == OemNames::Always || (which == OemNames::ByHost && host == kHostMsDos))
        return true;
    return host == kHostOs2 || (host == kHostNtfs && versionMadeBy == kOemNtfsWriterVersion);
}

inline void appendCp437AsUtf8(std::string &to, const std::string &bytes)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128)
            to += c;
        else
            appendUtf8(to, kCp437UpperHalf[b - 128]);
    }
}

inline std::string cp437ToUtf8(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    appendCp437AsUtf8(out, bytes);
    return out;
}

// Stored text without a Unicode field of its own (rules 1 and 3): a name,
// or an entry's comment.
inline void appendStoredTextAsUtf8(std::string &to, const std::string &bytes, uint16_t flags, uint8_t host,
                                   uint8_t versionMadeBy, OemNames which = OemNames::ByHost)
{
    const bool oem = !(flags & kFlagUtf8) && storesOemNames(host, versionMadeBy, which);
    if (!oem && isValidUtf8(bytes))
        to += bytes;
    else
        appendCp437AsUtf8(to, bytes);
}

inline std::string storedTextToUtf8(const std::string &bytes, uint16_t flags, uint8_t host, uint8_t versionMadeBy,
                                    OemNames which = OemNames::ByHost)
{
    std::string text;
    appendStoredTextAsUtf8(text, bytes, flags, host, versionMadeBy, which);
    return text;
}

// The name an Info-ZIP Unicode Path field holds: version 1, the CRC-32 of
// the stored name, then the name in UTF-8. False when the extra field has
// none, or one made for another name (a tool renamed the entry without it).
inline bool unicodePathField(const std::string &name, const std::string &extra, std::string *unicode)
{
    size_t length = 0;
    const uint8_t *field =
        findExtraBlock(reinterpret_cast<const uint8_t *>(extra.data()), extra.size(), kUnicodePathExtraId, &length);
    if (!field || length <= 5 || field[0] != 1 || ByteCursor::loadU32(field + 1) != crc32Of(name.data(), name.size()))
        return false;
    std::string text(reinterpret_cast<const char *>(field + 5), length - 5);
    if (!isValidUtf8(text))
        return false;
    *unicode = std::move(text);
    return true;
}

// The entry's name in UTF-8, separators as stored, appended to a block of
// texts.
inline void appendEntryNameAsUtf8(std::string &to, const std::string &name, const std::string &extra, uint16_t flags,
                                  uint8_t host, uint8_t versionMadeBy, OemNames which = OemNames::ByHost)
{
    std::string unicode;
    if (!(flags & kFlagUtf8) && unicodePathField(name, extra, &unicode))
        to += unicode;
    else
        appendStoredTextAsUtf8(to, name, flags, host, versionMadeBy, which);
}

inline std::string entryNameToUtf8(const std::string &name, const std::string &extra, uint16_t flags, uint8_t host,
                                   uint8_t versionMadeBy, OemNames which = OemNames::ByHost)
{
    std::string text;
    appendEntryNameAsUtf8(text, name, extra, flags, host, versionMadeBy, which);
    return text;
}

inline std::string entryNameToUtf8(const DirectoryEntry &d)
{
    return entryNameToUtf8(d.name, d.extra, d.header.flags, d.header.hostSystem, d.header.versionMadeBy);
}

} // namespace zipformat
