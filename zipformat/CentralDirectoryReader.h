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
    // What the end record counts; entries.size() differs when it lies.
    uint64_t countedEntries = 0;
    bool damagedPastCount = false; // a damaged record follows the counted ones
    std::vector<Entry> entries;
    bool countDisagrees() const { return countedEntries != entries.size() || damagedPastCount; }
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
// Where an archive's directory lies, as its end records say: the one rule
// every reader follows for which end record counts and where the directory
// starts.
struct DirectoryPlace {
    EndOfCentralDir end;
    // The comment runs past the end of the data; commentLength is what is
    // there, storedCommentLength what the record says.
    bool commentCut = false;
    uint16_t storedCommentLength = 0;
    uint64_t endOffset = 0; // file offset of the end record
    bool zip64 = false;
    uint64_t zip64RecordOffset = 0; // file offset of the Zip64 end record
    uint32_t thisDisk = 0;
    uint32_t centralDirDisk = 0;
    uint64_t count = 0;        // entries the end record counts
    uint64_t size = 0;         // the directory's length
    uint64_t storedOffset = 0; // the directory's offset as stored
    uint64_t directoryEnd = 0; // where the directory's bytes end in the file
    // The directory's real offset, when it is on this disk (size fits).
    uint64_t directoryStart() const { return directoryEnd - size; }
    bool onThisDisk() const { return thisDisk == centralDirDisk && size <= directoryEnd; }
};

// Finds the end record within its largest comment (and up to 512 bytes of
// padding a code signature or a block device may add) of dataEnd. The
// nearest record whose comment fits wins; failing that, the nearest one
// whose comment is cut short, so that such an archive still opens. A record
// whose comment cannot fit is text inside a real record's comment.
template <typename ReadAt>
DirectoryError findDirectory(ReadAt &&readAt, uint64_t dataEnd, DirectoryPlace *out)
{
    constexpr uint64_t kSlack = 512;
    const uint64_t tailWindow = EndOfCentralDir::kSize + kMaxCommentLength + kSlack;
    const uint64_t window = dataEnd < tailWindow ? dataEnd : tailWindow;
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!readAt(dataEnd - window, tail.data(), tail.size()))
        return DirectoryError::CannotRead;
    bool found = false;
    for (size_t i = tail.size() >= EndOfCentralDir::kSize ? tail.size() - EndOfCentralDir::kSize + 1 : 0; i-- > 0;) {
        if (ByteCursor::loadU32(tail.data() + i) != kEndOfCentralDirSignature)
            continue;
        const EndOfCentralDir record = EndOfCentralDir::parse(tail.data() + i);
        const bool fits = i + EndOfCentralDir::kSize + record.commentLength <= tail.size();
        if (!fits && found)
            continue;
        out->end = record;
        out->storedCommentLength = record.commentLength;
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

    out->zip64 = false;
    out->thisDisk = out->end.thisDisk;
    out->centralDirDisk = out->end.centralDirDisk;
    out->count = out->end.totalEntries;
    out->size = out->end.centralDirSize;
    out->storedOffset = out->end.centralDirOffset;
    out->directoryEnd = out->endOffset;
    // The locator sits just before the end record, the Zip64 end record
    // normally just before the locator; when something was put in between,
    // the locator's stored offset is tried as well.
    uint8_t locatorBytes[Zip64Locator::kSize];
    if (out->endOffset < Zip64Locator::kSize
        || !readAt(out->endOffset - Zip64Locator::kSize, locatorBytes, sizeof locatorBytes)
        || ByteCursor::loadU32(locatorBytes) != kZip64LocatorSignature)
        return DirectoryError::None;
    const Zip64Locator locator = Zip64Locator::parse(locatorBytes);
    const uint64_t latest = out->endOffset - Zip64Locator::kSize;
    if (latest < Zip64EndOfCentralDir::kSize)
        return DirectoryError::None;
    for (const uint64_t at : {latest - Zip64EndOfCentralDir::kSize, locator.endRecordOffset}) {
        uint8_t record[Zip64EndOfCentralDir::kSize];
        if (at > latest - Zip64EndOfCentralDir::kSize || !readAt(at, record, sizeof record)
            || ByteCursor::loadU32(record) != kZip64EndOfCentralDirSignature)
            continue;
        const Zip64EndOfCentralDir z = Zip64EndOfCentralDir::parse(record);
        out->zip64 = true;
        out->zip64RecordOffset = at;
        out->thisDisk = z.thisDisk;
        out->centralDirDisk = z.centralDirDisk;
        out->count = z.totalEntries;
        out->size = z.centralDirSize;
        out->storedOffset = z.centralDirOffset;
        out->directoryEnd = at;
        break;
    }
    return DirectoryError::None;
}

// What is wrong with a central record that cannot be read. DamagedPastCount:
// the counted records were read, and a record after them is damaged (the
// reading ends there; the end record and the directory disagree).
enum class RecordFault {
    None, CannotRead, HeaderCut, BadSignature, NameCut, ExtraCut, CommentCut, Zip64Missing, DamagedPastCount
};

// Calls visit(const DirectoryRecord &) for every record of the directory
// [start, start + size), a piece at a time, never holding it whole. The
// directory's bytes are the truth: records that follow the counted ones
// inside them are read too (an end record that counts too few must not hide
// entries), and *listed says how many there were. delta moves every local
// offset (bytes in front of the archive).
template <typename ReadAt, typename Visit>
RecordFault forEachCentralRecord(ReadAt &readAt, uint64_t start, uint64_t size, uint64_t count, uint64_t delta,
                                 Visit &&visit, uint64_t *listed)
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
            if (!readAt(start + at, piece.data(), piece.size())) {
                readFailed = true;
                return nullptr;
            }
        }
        return piece.data() + (at - pieceAt);
    };
    *listed = 0;
    for (;; ++*listed) {
        const bool counted = *listed < count;
        const uint8_t *fixed = bring(CentralHeader::kSize);
        if (!counted && (!fixed || ByteCursor::loadU32(fixed) != kCentralHeaderSignature))
            return readFailed ? RecordFault::CannotRead : RecordFault::None;
        if (!fixed)
            return readFailed ? RecordFault::CannotRead : RecordFault::HeaderCut;
        if (ByteCursor::loadU32(fixed) != kCentralHeaderSignature)
            return RecordFault::BadSignature;
        DirectoryRecord r;
        r.header = CentralHeader::parse(fixed);
        const uint64_t name = CentralHeader::kSize + uint64_t{r.header.nameLength};
        const uint64_t extra = name + r.header.extraLength;
        const uint64_t length = extra + r.header.commentLength;
        r.bytes = bring(length);
        if (!r.bytes) {
            if (readFailed)
                return RecordFault::CannotRead;
            if (!counted)
                return RecordFault::DamagedPastCount;
            const uint64_t left = size - at;
            return left < name ? RecordFault::NameCut : left < extra ? RecordFault::ExtraCut : RecordFault::CommentCut;
        }
        if (!resolveZip64(r.header, r.bytes + name, r.header.extraLength, &r.values))
            return counted ? RecordFault::Zip64Missing : RecordFault::DamagedPastCount;
        r.recordOffset = start + at;
        r.localHeaderOffset = r.values.localHeaderOffset + delta;
        visit(static_cast<const DirectoryRecord &>(r));
        at += length;
    }
}

template <typename ReadAt, typename Entry>
DirectoryError readCentralDirectory(ReadAt &&readAt, uint64_t dataEnd, BasicCentralDirectory<Entry> *out)
{
    DirectoryPlace place;
    if (const DirectoryError found = findDirectory(readAt, dataEnd, &place); found != DirectoryError::None)
        return found;
    out->end = place.end;
    out->endOffset = place.endOffset;
    out->commentCut = place.commentCut;
    if (!place.onThisDisk())
        return DirectoryError::NotOnThisDisk;
    out->directoryStart = place.directoryStart();
    // Offsets written relative to the archive's own start move by the bytes
    // in front of it; offsets already shifted stay.
    const uint64_t delta = out->directoryStart - place.storedOffset;

    // Every header takes at least 46 bytes: a hostile count reserves no more
    // than the directory could hold.
    out->entries.reserve(static_cast<size_t>(std::min<uint64_t>(place.count, place.size / CentralHeader::kSize)));
    const auto add = [out](const DirectoryRecord &r) {
        if constexpr (std::is_constructible_v<Entry, const DirectoryRecord &>) {
            out->entries.emplace_back(r);
        } else {
            DirectoryEntry e;
            e.header = r.header;
            const auto *text = reinterpret_cast<const char *>(r.bytes + CentralHeader::kSize);
            e.name.assign(text, r.header.nameLength);
            e.extra.assign(text + r.header.nameLength, r.header.extraLength);
            e.comment.assign(text + r.header.nameLength + r.header.extraLength, r.header.commentLength);
            e.values = r.values;
            e.localHeaderOffset = r.localHeaderOffset;
            out->entries.emplace_back(std::move(e));
        }
    };
    uint64_t listed = 0;
    switch (forEachCentralRecord(readAt, out->directoryStart, place.size, place.count, delta, add, &listed)) {
    case RecordFault::None: break;
    case RecordFault::DamagedPastCount: out->damagedPastCount = true; break;
    case RecordFault::CannotRead: return DirectoryError::CannotRead;
    default: return DirectoryError::DamagedEntry;
    }
    out->countedEntries = place.count;
    if (delta != 0 && !out->entries.empty())
        unshiftWhenLocalHeadersSayso(readAt, delta, out);
    markOverlappingRecords(out);
    return DirectoryError::None;
}

} // namespace zipformat
