#pragma once
// Finds an archive's end record from the end of the data and reads its
// central directory, for readers that stand alone (the extraction and
// compression libraries, the Windows extractor stub). The archive may sit
// behind other bytes, with offsets shifted by them or not; Zip64 included.
// Reads go through a callable bool readAt(uint64_t offset, void *dest,
// size_t count), so each platform brings its own file access.

#include "ZipRecords.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zipformat {

struct DirectoryEntry {
    CentralHeader header;
    std::string name;  // as stored
    std::string extra; // the central extra field
    std::string comment;
    Zip64Values values;
    uint64_t localHeaderOffset = 0; // real offset in the file
    // Its local record shares bytes with another entry's: a damaged or
    // hostile archive (one record inflated many times over).
    bool overlaps = false;
};

// An entry's central record as the directory is read, for readers of many
// entries that keep none of its texts and read them again when needed.
// Its bytes are valid only while the entry is made from it.
struct DirectoryRecord {
    CentralHeader header;
    const uint8_t *bytes = nullptr; // the fixed header, then name, extra field, comment
    uint64_t recordOffset = 0;      // real file offset of the record
    Zip64Values values;
    uint64_t localHeaderOffset = 0; // real offset in the file
};

// The directory read into entries of a reader's own type, made from each
// entry as it is read, so that a reader of many entries holds one list, not
// two: Entry(DirectoryEntry &&), or Entry(const DirectoryRecord &) for
// entries that keep no texts; the directory is then read a piece at a
// time, never held whole.
template <typename Entry>
struct BasicCentralDirectory {
    EndOfCentralDir end;
    // The comment runs past the end of the data; commentLength is what is there.
    bool commentCut = false;
    uint64_t endOffset = 0;      // file offset of the end record
    uint64_t directoryStart = 0; // real file offset of the directory
    std::vector<Entry> entries;
};
using CentralDirectory = BasicCentralDirectory<DirectoryEntry>;

// What the overlap check needs of an entry; readers with entries of their
// own type give the same two functions for it.
inline uint64_t recordOffset(const DirectoryEntry &e)
{
    return e.localHeaderOffset;
}
inline uint64_t recordDataSize(const DirectoryEntry &e)
{
    return e.values.compressedSize;
}

enum class DirectoryError { None, NoEndRecord, NotOnThisDisk, CannotRead, DamagedEntry };

template <typename ReadAt>
bool hasLocalHeaderAt(ReadAt &&readAt, uint64_t offset)
{
    uint8_t signature[4];
    return readAt(offset, signature, sizeof signature) && ByteCursor::loadU32(signature) == kLocalHeaderSignature;
}

// A directory offset that is simply wrong (not moved by bytes in front of
// the archive) must not move every local offset with it: when the first
// record is not where the shift puts it but is where it was stored, the
// stored local offsets are taken as they are.
template <typename ReadAt, typename Entry>
void unshiftWhenLocalHeadersSayso(ReadAt &&readAt, uint64_t delta, BasicCentralDirectory<Entry> *out)
{
    const Entry *first = &out->entries.front();
    for (const Entry &e : out->entries)
        if (e.localHeaderOffset < first->localHeaderOffset)
            first = &e;
    const uint64_t stored = first->localHeaderOffset - delta;
    if (hasLocalHeaderAt(readAt, first->localHeaderOffset) || !hasLocalHeaderAt(readAt, stored))
        return;
    for (Entry &e : out->entries)
        e.localHeaderOffset -= delta;
}

// Calls found(later, earlier) for every record that starts before the end
// of an earlier one, in offset order. Every local record holds at least its
// 30-byte header and its compressed data, so records closer than that share
// bytes, as in a zip bomb that lists one record under many names.
template <typename T, typename OffsetOf, typename SizeOf, typename Found>
void findOverlappingRecords(std::vector<T *> records, OffsetOf offsetOf, SizeOf sizeOf, Found found)
{
    std::sort(records.begin(), records.end(), [&offsetOf](const T *a, const T *b) { return offsetOf(*a) < offsetOf(*b); });
    uint64_t reach = 0; // the furthest end of a record seen so far
    T *reaching = nullptr;
    for (T *record : records) {
        const uint64_t start = offsetOf(*record);
        if (reaching && start < reach)
            found(*record, *reaching);
        const uint64_t end = start + LocalHeader::kSize + sizeOf(*record);
        if (!reaching || end > reach || end < start) {
            reach = end < start ? UINT64_MAX : end;
            reaching = record;
        }
    }
}

template <typename Entry>
void markOverlappingRecords(BasicCentralDirectory<Entry> *out)
{
    std::vector<Entry *> records;
    records.reserve(out->entries.size());
    for (Entry &e : out->entries)
        records.push_back(&e);
    findOverlappingRecords(
        records, [](const Entry &e) { return recordOffset(e); }, [](const Entry &e) { return recordDataSize(e); },
        [](Entry &later, Entry &earlier) { later.overlaps = earlier.overlaps = true; });
}

// The directory read in one block, each entry made from a DirectoryEntry.
template <typename ReadAt, typename Entry>
DirectoryError readRecordsWhole(ReadAt &readAt, uint64_t count, uint64_t size, uint64_t delta,
                                BasicCentralDirectory<Entry> *out)
{
    std::vector<uint8_t> directory(static_cast<size_t>(size));
    if (!readAt(out->directoryStart, directory.data(), directory.size()))
        return DirectoryError::CannotRead;
    ByteCursor c(directory.data(), directory.size());
    for (uint64_t k = 0; k < count; ++k) {
        const uint8_t *headerBytes = c.take(CentralHeader::kSize);
        if (!headerBytes || ByteCursor::loadU32(headerBytes) != kCentralHeaderSignature)
            return DirectoryError::DamagedEntry;
        DirectoryEntry e;
        e.header = CentralHeader::parse(headerBytes);
        const uint8_t *name = c.take(e.header.nameLength);
        const uint8_t *extra = c.take(e.header.extraLength);
        const uint8_t *comment = c.take(e.header.commentLength);
        if (!c.ok() || !resolveZip64(e.header, extra, e.header.extraLength, &e.values))
            return DirectoryError::DamagedEntry;
        e.name.assign(reinterpret_cast<const char *>(name), e.header.nameLength);
        e.extra.assign(reinterpret_cast<const char *>(extra), e.header.extraLength);
        e.comment.assign(reinterpret_cast<const char *>(comment), e.header.commentLength);
        e.localHeaderOffset = e.values.localHeaderOffset + delta;
        out->entries.emplace_back(std::move(e));
    }
    return DirectoryError::None;
}

// The directory read a piece at a time, each entry made from its record
// where it lies in the piece.
template <typename ReadAt, typename Entry>
DirectoryError readRecordsInPieces(ReadAt &readAt, uint64_t count, uint64_t size, uint64_t delta,
                                   BasicCentralDirectory<Entry> *out)
{
    constexpr uint64_t kPiece = 256 * 1024;
    std::vector<uint8_t> piece;
    uint64_t pieceAt = 0; // where the piece starts in the directory
    uint64_t at = 0;      // where the next record starts
    bool readFailed = false;
    // The directory's bytes [at, at + n) in the piece, read when they
    // are not; null past the directory's end, or when the read fails.
    const auto bring = [&](uint64_t n) -> const uint8_t * {
        if (n > size - at)
            return nullptr;
        if (at + n > pieceAt + piece.size()) {
            piece.resize(static_cast<size_t>(std::min(size - at, std::max(kPiece, n))));
            pieceAt = at;
            if (!readAt(out->directoryStart + at, piece.data(), piece.size())) {
                readFailed = true;
                return nullptr;
            }
        }
        return piece.data() + (at - pieceAt);
    };
    for (uint64_t k = 0; k < count; ++k) {
        const uint8_t *fixed = bring(CentralHeader::kSize);
        if (!fixed || ByteCursor::loadU32(fixed) != kCentralHeaderSignature)
            return readFailed ? DirectoryError::CannotRead : DirectoryError::DamagedEntry;
        DirectoryRecord r;
        r.header = CentralHeader::parse(fixed);
        const uint64_t length =
            CentralHeader::kSize + uint64_t{r.header.nameLength} + r.header.extraLength + r.header.commentLength;
        r.bytes = bring(length);
        if (!r.bytes)
            return readFailed ? DirectoryError::CannotRead : DirectoryError::DamagedEntry;
        if (!resolveZip64(r.header, r.bytes + CentralHeader::kSize + r.header.nameLength, r.header.extraLength,
                          &r.values))
            return DirectoryError::DamagedEntry;
        r.recordOffset = out->directoryStart + at;
        r.localHeaderOffset = r.values.localHeaderOffset + delta;
        out->entries.emplace_back(r);
        at += length;
    }
    return DirectoryError::None;
}

template <typename ReadAt, typename Entry>
DirectoryError readCentralDirectory(ReadAt &&readAt, uint64_t dataEnd, BasicCentralDirectory<Entry> *out)
{
    // The end record lies within its largest comment (and up to 8 bytes of
    // padding a code signature may add) of the end; its comment must fit.
    const uint64_t tailWindow = EndOfCentralDir::kSize + kMaxCommentLength + 8;
    const uint64_t window = dataEnd < tailWindow ? dataEnd : tailWindow;
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!readAt(dataEnd - window, tail.data(), tail.size()))
        return DirectoryError::CannotRead;
    // The nearest record whose comment fits wins; failing that, the nearest
    // one whose comment is cut short, so that such an archive still opens.
    bool found = false;
    for (size_t i = tail.size() >= EndOfCentralDir::kSize ? tail.size() - EndOfCentralDir::kSize + 1 : 0; i-- > 0;) {
        if (ByteCursor::loadU32(tail.data() + i) != kEndOfCentralDirSignature)
            continue;
        const EndOfCentralDir record = EndOfCentralDir::parse(tail.data() + i);
        const bool fits = i + EndOfCentralDir::kSize + record.commentLength <= tail.size();
        if (!fits && found)
            continue;
        out->end = record;
        out->endOffset = dataEnd - window + i;
        out->commentCut = !fits;
        if (!fits)
            out->end.commentLength = static_cast<uint16_t>(tail.size() - i - EndOfCentralDir::kSize);
        found = true;
        if (fits)
            break;
    }
    if (!found)
        return DirectoryError::NoEndRecord;

    uint64_t count = out->end.totalEntries;
    uint64_t size = out->end.centralDirSize;
    uint64_t stored = out->end.centralDirOffset;
    uint64_t directoryEnd = out->endOffset;
    uint8_t locator[Zip64Locator::kSize];
    uint8_t record[Zip64EndOfCentralDir::kSize];
    const uint64_t recordAt = out->endOffset - Zip64Locator::kSize - Zip64EndOfCentralDir::kSize;
    if (out->endOffset >= Zip64Locator::kSize + Zip64EndOfCentralDir::kSize
        && readAt(out->endOffset - Zip64Locator::kSize, locator, sizeof locator)
        && ByteCursor::loadU32(locator) == kZip64LocatorSignature && readAt(recordAt, record, sizeof record)
        && ByteCursor::loadU32(record) == kZip64EndOfCentralDirSignature) {
        const Zip64EndOfCentralDir z = Zip64EndOfCentralDir::parse(record);
        count = z.totalEntries;
        size = z.centralDirSize;
        stored = z.centralDirOffset;
        directoryEnd = recordAt;
    }
    if (out->end.thisDisk != out->end.centralDirDisk || size > directoryEnd)
        return DirectoryError::NotOnThisDisk;
    out->directoryStart = directoryEnd - size;
    // Offsets written relative to the archive's own start move by the bytes
    // in front of it; offsets already shifted stay.
    const uint64_t delta = out->directoryStart - stored;

    // Every header takes at least 46 bytes: a hostile count reserves no more
    // than the directory could hold.
    out->entries.reserve(static_cast<size_t>(std::min<uint64_t>(count, size / CentralHeader::kSize)));
    DirectoryError parsed;
    if constexpr (std::is_constructible_v<Entry, const DirectoryRecord &>)
        parsed = readRecordsInPieces(readAt, count, size, delta, out);
    else
        parsed = readRecordsWhole(readAt, count, size, delta, out);
    if (parsed != DirectoryError::None)
        return parsed;
    if (delta != 0 && !out->entries.empty())
        unshiftWhenLocalHeadersSayso(readAt, delta, out);
    markOverlappingRecords(out);
    return DirectoryError::None;
}

} // namespace zipformat
