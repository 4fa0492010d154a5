// Reading an archive's directory: List, FindEOC and the drive checks.

#include "ZipArchiver.h"

#include "AuthenticodeSignature.h"
#include "CentralDirectoryReader.h"
#include "EntryName.h"
#include "OemCodePage.h"
#include "PeLayout.h"
#include "PeImage.h"
#include "VolumeProbe.h"
#include "WinZipAes.h"
#include "ZipMessages.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <new>

using namespace zipformat;

namespace {

// A text the archive holds outside any entry (the archive comment): UTF-8
// when it is valid UTF-8, else the OEM code page old tools wrote.
QString decodeArchiveText(const QByteArray &bytes)
{
    // Decoding covers the whole text before the check, so one invalid sequence anywhere sends the
    // entire text to the OEM code page.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? OemCodePage::toUnicode(bytes) : text;
}

bool onlyZeros(const uint8_t *begin, const uint8_t *end)
{
    // An empty range counts as all zeros.
    return std::all_of(begin, end, [](uint8_t b) { return b == 0; });
}

// The executable's Authenticode signature table when it is what follows the
// archive: signing tools append it at the file's end, after at most 7 bytes
// that align it to 8.
std::optional<PeImage::DataEntry> signatureFollows(BufferedFile &in, int64_t archiveEnd, int64_t fileSize)
{
    // Only the first 64 KiB are read, or the whole file when it is smaller. A short read gives
    // nullopt.
    constexpr int64_t kHeadersRead = 64 * 1024; // room for any section table
    QByteArray head(static_cast<qsizetype>(std::min(kHeadersRead, fileSize)), '\0');
    if (!in.seek(0) || in.read(head.data(), static_cast<size_t>(head.size())) < static_cast<size_t>(head.size()))
        return std::nullopt;
    const std::optional<PeImage> image = PeImage::parse(head);
    if (!image)
        return std::nullopt;
    const PeImage::DataEntry table = image->certificateTable();
    // The table's rva is taken as a file offset. It must start at or after the archive's end and
    // fewer than 8 bytes past it. For example, with an archive end of 1000, a start of 1005 passes
    // and 1008 is rejected.
    const int64_t start = table.rva;
    if (table.size == 0 || start < archiveEnd || start - archiveEnd >= 8)
        return std::nullopt;
    QByteArray first(8, '\0');
    // The table's first 8 bytes are passed to tableHoldsSignature along with its position, size
    // and the file size.
    if (!in.seek(start) || in.read(first.data(), 8) != 8
        || !AuthenticodeSignature::tableHoldsSignature(table.rva, table.size, fileSize, first))
        return std::nullopt;
    return table;
}

// Who signed it, as its signature says; nullopt when that cannot be read.
std::optional<QString> signerOf(BufferedFile &in, const PeImage::DataEntry &table)
{
    // Tables larger than kLargestTableRead are not read, so the allocation below is bounded.
    if (table.size > AuthenticodeSignature::kLargestTableRead || !in.seek(table.rva))
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(table.size), '\0');
    if (in.read(bytes.data(), table.size) < table.size)
        return std::nullopt;
    return AuthenticodeSignature::signerName(bytes);
}

} // namespace

void TZipArchiver::readVolumes(void *dest, size_t count, int id)
{
    auto *out = static_cast<uint8_t *>(dest);
    // A short read continues only when the current volume is at its end and a later disk exists;
    // any other short read throws the given id. For example, asking 100 bytes with 60 left on disk
    // 2 of 4 reads 60, opens disk 3 and reads 40 more.
    size_t done = m_listing.InHandle.read(out, count);
    // A piece that ends a volume goes on at the start of the next one.
    while (done < count) {
        if (m_disk.DiskNumber >= m_disk.LastDisk || !m_listing.InHandle.atEnd())
            throw EZipArchiver::CreateById(id, true);
        OpenDiskVolume(m_disk.DiskNumber + 1);
        done += m_listing.InHandle.read(out + done, count - done);
    }
}

OemNames TZipArchiver::oemNames() const
{
    // cpOEM gives Always, cpNone gives NotMsDos, and cpAuto falls through to ByHost.
    switch (m_settings.CodePage) {
    case cpOEM: return OemNames::Always;
    case cpNone: return OemNames::NotMsDos;
    case cpAuto: break;
    }
    return OemNames::ByHost;
}

QString TZipArchiver::decodeStoredText(const QByteArray &raw, uint16_t flags) const
{
    // The host and version used are those of the last record entryFromRecord converted, not of any
    // chosen entry.
    return QString::fromStdString(
        storedTextToUtf8(raw.toStdString(), flags, m_listing.LastHostSystem, m_listing.LastMadeByVersion, oemNames()));
}

namespace {

// Finds the records that start inside an earlier one (an entry whose data
// another entry's data covers) as the directory lists them, when it lists
// them in the order of their offsets as writers do: then no record need be
// held. Counts as findOverlappingRecords counts over the sorted records.
class OverlapScan {
public:
    void add(uint64_t start, uint64_t dataSize)
    {
        // Once any start comes below the previous one, the scan stops counting for good. The
        // caller then falls back to a sorted count.
        if (m_seen && start < m_lastStart)
            m_ordered = false;
        if (!m_ordered)
            return;
        // A record that starts before the furthest end reached so far counts as overlapping,
        // whichever earlier record covers it.
        if (m_seen && start < m_reach)
            ++m_overlapping;
        // The end counts the fixed local header plus the data, but not the local name or extra
        // field. An end that wraps around is clamped to UINT64_MAX.
        const uint64_t end = start + LocalHeader::kSize + dataSize;
        // The reach only grows. For example, a record at 0 with 100 bytes sets it to kSize + 100;
        // a record at 50 then counts as overlapping, and one at or beyond the reach does not.
        if (!m_seen || end > m_reach || end < start)
            m_reach = end < start ? UINT64_MAX : end;
        m_lastStart = start;
        m_seen = true;
    }
    // False when an entry came before one at a lower offset: the records
    // must then be sorted.
    bool ordered() const { return m_ordered; }
    int overlapping() const { return m_overlapping; }

private:
    uint64_t m_lastStart = 0;
    // This is the furthest end of any record seen so far.
    uint64_t m_reach = 0;
    bool m_seen = false;
    bool m_ordered = true;
    int m_overlapping = 0;
};

struct RecordSpan {
    uint64_t offset;
    uint64_t size;
};

// The spans are taken by value and live until the call ends, so the pointers into them stay valid
// throughout. Each pair reported adds one.
int countOverlapping(std::vector<RecordSpan> spans)
{
    std::vector<RecordSpan *> records;
    records.reserve(spans.size());
    for (RecordSpan &span : spans)
        records.push_back(&span);
    int overlapping = 0;
    findOverlappingRecords(
        records, [](const RecordSpan &r) { return r.offset; }, [](const RecordSpan &r) { return r.size; },
        [&overlapping](const RecordSpan &, const RecordSpan &) { ++overlapping; });
    return overlapping;
}

} // namespace

int TZipArchiver::countOverlappingRecords()
{
    std::vector<RecordSpan> spans;
    spans.reserve(static_cast<size_t>(m_listing.listedCount));
    // ForEachEntry may read the directory again from the file when the entries were not kept.
    ForEachEntry([&spans](const ZipDirEntry &e) { spans.push_back({e.LocalHeaderOffset, e.CompressedSize}); });
    return countOverlapping(std::move(spans));
}

void TZipArchiver::List()
{
    // Every listing field is reset first, so a failed or empty listing leaves nothing from the
    // previous archive.
    ClearEntries();
    m_listing.PhysicalSize = 0;
    m_listing.CentralDirOffset = 0;
    m_listing.ArchiveStart = 0;
    m_listing.ArchiveComment.clear();
    m_disk.Spanned = false;
    m_listing.CountDisagrees = false;
    m_damagedPastCount = false;
    m_listing.listedIdentity = FileIdentity();

    // A missing name, or one that is not a regular file, leaves an empty listing. OnDirUpdate
    // still fires.
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        if (m_events.OnDirUpdate)
            m_events.OnDirUpdate(this);
        return;
    }

    // Busy is cleared at 614 on every path, since every exception the body throws is caught below.
    m_host->setBusy(true);
    bool failed = false;
    int64_t realOffset = 0;
    int64_t storedOffset = 0;
    try {
        m_listing.InFileName = m_zipFileName;
        m_disk.DriveRoot = driveRootOf(m_listing.InFileName);
        // CheckDrive throws for a bad or absent root itself; a false result here means the volume
        // could not be queried.
        if (!CheckDrive())
            throw EZipArchiver::CreateWithText(ZipMessages::UndefinedDrive, m_disk.DriveRoot);
        EOCRecord record;
        // With raiseOnFailure true, FindEOC throws instead of returning false.
        FindEOC(record, true);
        // The identity taken when FindEOC opened the file becomes the reference for every later
        // check that the archive has not changed.
        m_listing.listedIdentity = m_listing.openedIdentity;
        // thisDisk is the disk holding the end record, that is, the last one. Any value above 0
        // marks a spanned set.
        m_disk.LastDisk = static_cast<int>(record.thisDisk);
        m_disk.DiskNumber = m_disk.LastDisk;
        if (m_disk.LastDisk > 0)
            m_disk.Spanned = true;

        storedOffset = static_cast<int64_t>(record.centralDirOffset);
        // On the same disk, the directory is taken from where findDirectory actually found it,
        // which may differ from the stored offset. On another disk, that volume is opened and the
        // stored offset is used as is.
        if (record.centralDirDisk == record.thisDisk) {
            if (!m_listing.place.onThisDisk())
                throw EZipArchiver::CreateById(ZipMessages::ArchiveSeekFailed, true); // larger than the file
            realOffset = static_cast<int64_t>(m_listing.place.directoryStart());
        } else {
            OpenDiskVolume(static_cast<int>(record.centralDirDisk));
            m_listing.ArchiveEnd = m_listing.InHandle.size();
            realOffset = storedOffset;
        }
        m_listing.CentralDirOffset = realOffset;
        // The archive starts at its first record, or at its directory when
        // it has none: an empty archive inside an executable starts after
        // the stub as any other.
        m_listing.ArchiveStart = storedOffset;
        m_listing.OffsetsMismatch = storedOffset != realOffset;
        if (m_listing.OffsetsMismatch)
            ReportMessage(ZipMessages::DamagedStructure, QString());
        const int overlapping = readCentralDirectory(record, realOffset);
        // Overlaps are reported only for a single-file archive.
        if (!m_disk.Spanned) {
            if (overlapping > 0)
                ReportMessage(ZipMessages::DamagedStructure,
                              QLatin1Char('\n') + ZipMessages::filled(ZipMessages::EntriesOverlap, {overlapping}));
        }
        // The identity check is skipped for spanned sets, since reading may have switched volumes.
        if (!m_disk.Spanned && FileIdentity::of(m_listing.InHandle) != m_listing.listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
        // The listing disagrees when the number read differs from the end record's total, or when
        // a damaged record follows the counted ones.
        m_listing.CountDisagrees = static_cast<uint64_t>(m_listing.listedCount) != record.totalEntries || m_damagedPastCount;
        if (m_listing.CountDisagrees)
            ReportMessage(ZipMessages::EntryCountWrong,
                          QStringLiteral(" (")
                              + (m_damagedPastCount
                                     ? ZipMessages::filled(ZipMessages::DamagedRecordPastCount, {qulonglong(record.totalEntries)})
                                     : ZipMessages::filled(ZipMessages::CountsDiffer,
                                                           {qulonglong(record.totalEntries), m_listing.listedCount}))
                              + QLatin1Char(')'));
    } catch (const EZipArchiver &e) {
        // Gone between the look above and the open (another program renamed
        // or removed it): as if it had not been there, a name to create.
        if (e.id() == ZipMessages::InputMissing && m_listing.InFileName == m_zipFileName && !QFileInfo::exists(m_zipFileName)) {
            ClearEntries();
        } else {
            ReportException(e);
            failed = true;
        }
    } catch (const std::bad_alloc &) {
        ReportMessage(ZipMessages::OutOfMemory, QString());
        failed = true;
    } catch (const std::exception &e) {
        ReportMessage(ZipMessages::ListFailed, QString::fromLocal8Bit(e.what()));
        failed = true;
    }

    m_host->setBusy(false);
    m_listing.InHandle.close();
    if (failed) {
        // After a failure the name is cleared, so Count stays 0 until a new archive is listed.
        m_zipFileName.clear(); // without listing again: Count is 0 from now on
        m_listing.ArchiveStart = 0;
    } else {
        // The difference between real and stored offsets converts ArchiveStart from stored to real
        // file position.
        m_listing.ArchiveStart += realOffset - storedOffset;
    }
    if (m_events.OnDirUpdate)
        m_events.OnDirUpdate(this);
}

int TZipArchiver::readCentralDirectory(const EOCRecord &record, int64_t realOffset)
{
    if (!m_listing.InHandle.seek(realOffset))
        throw EZipArchiver::CreateById(ZipMessages::ArchiveSeekFailed, true);
    // Spanned directories are always kept, because readSpannedDirectory reads volumes only
    // forwards and cannot read them again later.
    const bool keep = m_settings.KeepEntries || m_disk.Spanned;
    if (keep) {
        // Every header takes at least 46 bytes, so the file bounds what a
        // hostile entry count may reserve.
        const uint64_t plausible = static_cast<uint64_t>(m_listing.PhysicalSize) / CentralHeader::kSize + 1;
        m_listing.entries.reserve(static_cast<size_t>(std::min(record.totalEntries, plausible)));
        // The names take about what the directory takes, a little less:
        // room reserved and never written costs no memory.
        m_listing.entryTexts = std::make_shared<std::string>();
        m_listing.entryTexts->reserve(static_cast<size_t>(std::min<uint64_t>(record.centralDirSize, m_listing.PhysicalSize)));
    }
    OverlapScan scan;
    // Kept entries share one text block. With nullptr, readEntries uses a scratch block instead.
    readEntries(keep ? m_listing.entryTexts : nullptr, [&](const ZipDirEntry &entry) {
        scan.add(entry.LocalHeaderOffset, entry.CompressedSize);
        if (keep)
            m_listing.entries.push_back(entry);
        ++m_listing.listedCount;
        if (m_events.OnNewName)
            m_events.OnNewName(this, m_listing.listedCount, entry);
        if (entry.LocalHeaderOffset < static_cast<uint64_t>(m_listing.ArchiveStart))
            m_listing.ArchiveStart = static_cast<int64_t>(entry.LocalHeaderOffset);
    });
    // When the entries came out of offset order, the count is redone over all of them through
    // ForEachEntry, which may read the directory a second time.
    return scan.ordered() ? scan.overlapping() : countOverlappingRecords();
}

void TZipArchiver::readEntries(std::shared_ptr<std::string> texts, const std::function<void(const ZipDirEntry &)> &visit)
{
    // Without a block from the caller, one scratch block is cleared before each record, so it
    // holds a single entry's texts at a time.
    const bool reuseTexts = !texts;
    if (reuseTexts)
        texts = std::make_shared<std::string>();
    const auto visitRecord = [&](const DirectoryRecord &r) {
        if (reuseTexts)
            texts->clear();
        visit(entryFromRecord(r, texts));
    };
    if (m_disk.Spanned) {
        // The directory may run on into the next volume: read in order.
        forEachRecordOf(readSpannedDirectory(m_listing.place.size), m_listing.place.count, visitRecord);
        return;
    }
    // A single-file directory is read in place from CentralDirOffset, and any fault is turned into
    // an exception or a flag.
    const auto readAt = inputReader();
    uint64_t listed = 0;
    raiseRecordFault(forEachCentralRecord(readAt, static_cast<uint64_t>(m_listing.CentralDirOffset), m_listing.place.size,
                                          m_listing.place.count, 0, visitRecord, &listed));
}

void TZipArchiver::raiseRecordFault(RecordFault fault)
{
    // DamagedPastCount only sets a flag, which List reports. Every other fault throws.
    switch (fault) {
    case RecordFault::None: return;
    case RecordFault::DamagedPastCount: m_damagedPastCount = true; return;
    case RecordFault::CannotRead:
    case RecordFault::HeaderCut: throw EZipArchiver::CreateById(ZipMessages::CentralHeaderReadFailed, true);
    case RecordFault::BadSignature: throw EZipArchiver::CreateById(ZipMessages::CentralSignatureWrong, true);
    case RecordFault::NameCut: throw EZipArchiver::CreateById(ZipMessages::CentralNameReadFailed, true);
    case RecordFault::ExtraCut:
    case RecordFault::Zip64Missing: throw EZipArchiver::CreateById(ZipMessages::CentralExtraReadFailed, true);
    case RecordFault::CommentCut: throw EZipArchiver::CreateById(ZipMessages::FileCommentReadFailed, true);
    }
}

std::vector<uint8_t> TZipArchiver::readSpannedDirectory(uint64_t size)
{
    // Forwards only, a piece at a time: a set on removable disks is not
    // asked for again, and a size that lies costs no more than the volumes hold.
    constexpr uint64_t kPiece = 1024 * 1024;
    std::vector<uint8_t> directory;
    // The directory is read in pieces of at most 1 MiB and the buffer grows only as data arrives.
    // For example, a 2.5 MiB directory takes reads of 1, 1 and 0.5 MiB.
    while (directory.size() < size) {
        const auto piece = static_cast<size_t>(std::min<uint64_t>(kPiece, size - directory.size()));
        directory.resize(directory.size() + piece);
        readVolumes(directory.data() + directory.size() - piece, piece, ZipMessages::CentralHeaderReadFailed);
    }
    return directory;
}

void TZipArchiver::forEachRecordOf(const std::vector<uint8_t> &directory, uint64_t count,
                                   const std::function<void(const DirectoryRecord &)> &visit)
{
    const auto readAt = [&directory](uint64_t offset, void *dest, size_t n) {
        // The check subtracts instead of adding, so a huge offset or n cannot wrap around and
        // pass.
        if (offset > directory.size() || n > directory.size() - offset)
            return false;
        std::memcpy(dest, directory.data() + offset, n);
        return true;
    };
    uint64_t listed = 0;
    raiseRecordFault(forEachCentralRecord(readAt, 0, directory.size(), count, 0, visit, &listed));
}

bool TZipArchiver::ForEachEntry(const std::function<void(const ZipDirEntry &)> &visit)
{
    // Kept entries are visited directly, and an empty listing visits nothing. Either way the
    // result is true.
    if (Count() == 0 || !m_listing.entries.empty()) {
        for (const ZipDirEntry &e : m_listing.entries)
            visit(e);
        return true;
    }
    // Read again where List read them, with the same checks, from the file
    // List read: List itself comes here with the file open.
    const bool wasOpen = m_listing.InHandle.isOpen();
    // An open file is sought back to its saved position afterwards; a file opened here is closed
    // again.
    const int64_t position = wasOpen ? m_listing.InHandle.position() : 0;
    bool read = true;
    try {
        if (!wasOpen && !m_listing.InHandle.open(m_zipFileName))
            throw EZipArchiver::CreateById(ZipMessages::ZipOpenFailed, true);
        if (!wasOpen && FileIdentity::of(m_listing.InHandle) != m_listing.listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
        int seen = 0;
        // Records beyond listedCount are counted but not visited, so a grown directory is detected
        // below without extra entries reaching the visitor.
        readEntries(nullptr, [&](const ZipDirEntry &e) {
            if (++seen <= m_listing.listedCount)
                visit(e);
        });
        // Written to meanwhile: the entries may come from two files.
        if (seen != m_listing.listedCount || FileIdentity::of(m_listing.InHandle) != m_listing.listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
    } catch (const EZipArchiver &e) {
        ReportException(e);
        read = false;
    }
    if (wasOpen)
        m_listing.InHandle.seek(position);
    else
        m_listing.InHandle.close();
    return read;
}

ZipDirEntry TZipArchiver::entryFromRecord(const DirectoryRecord &r, const std::shared_ptr<std::string> &texts)
{
    const CentralHeader &header = r.header;
    // These are kept per record for decodeStoredText and for decoding this entry's comment.
    m_listing.LastMadeByVersion = header.versionMadeBy;
    m_listing.LastHostSystem = header.hostSystem;

    ZipDirEntry entry;
    entry.VersionMadeBy = header.versionMadeBy;
    entry.HostSystem = header.hostSystem;
    entry.VersionNeeded = header.versionNeeded;
    entry.Flags = header.flags;
    entry.Method = header.method;
    // The date goes in the high 16 bits and the time in the low 16.
    entry.DateTime = (static_cast<uint32_t>(header.date) << 16) | header.time;
    entry.CRC32 = header.crc32;
    entry.CompressedSize = r.values.compressedSize;
    entry.UncompressedSize = r.values.uncompressedSize;
    entry.NameLength = header.nameLength;
    entry.ExtraLength = header.extraLength;
    entry.CommentLength = header.commentLength;
    entry.DiskStart = r.values.diskStart;
    entry.InternalAttributes = header.internalAttributes;
    entry.ExternalAttributes = header.externalAttributes;
    entry.LocalHeaderOffset = r.values.localHeaderOffset; // as stored
    entry.Encrypted = (header.flags & kFlagEncrypted) != 0;

    // The name, extra field and comment follow the fixed header in that order. They are copied
    // into buffers reused for every record.
    const auto *text = reinterpret_cast<const char *>(r.bytes + CentralHeader::kSize);
    RecordBuffers &b = m_recordBuffers; // reused: no allocation per entry
    b.storedName.assign(text, header.nameLength);
    b.extra.assign(text + header.nameLength, header.extraLength);
    b.comment.assign(text + header.nameLength + header.extraLength, header.commentLength);
    const std::string &extra = b.extra;
    // Name and comment go straight into the block of texts, converted.
    std::string &block = *texts;
    // `at` marks where this entry's name starts in the block. Only the name's bytes get
    // backslashes, because the comment is appended after the replacement.
    const size_t at = block.size();
    appendEntryNameAsUtf8(block, b.storedName, extra, header.flags, header.hostSystem, header.versionMadeBy,
                          oemNames());
    const size_t nameLength = block.size() - at;
    std::replace(block.begin() + static_cast<ptrdiff_t>(at), block.end(), '/', '\\');
    AesField field;
    // AesMethod is set only for the AES method with a readable AES extra field; otherwise it keeps
    // its default.
    if (header.method == kAesMethod
        && readAesField(reinterpret_cast<const uint8_t *>(extra.data()), extra.size(), &field))
        entry.AesMethod = field.method;
    if (!b.comment.empty())
        appendStoredTextAsUtf8(block, b.comment, header.flags, m_listing.LastHostSystem, m_listing.LastMadeByVersion, oemNames());
    // The entry takes the block with its name's start and length; the comment, if any, follows the
    // name.
    entry.takeTexts(texts, at, nameLength);
    return entry;
}

bool TZipArchiver::readInput(uint64_t offset, void *dest, size_t count)
{
    // An offset beyond INT64_MAX fails without seeking, and so does a short read.
    return offset <= static_cast<uint64_t>(INT64_MAX) && m_listing.InHandle.seek(static_cast<int64_t>(offset))
        && m_listing.InHandle.read(dest, count) == count;
}

bool TZipArchiver::FindEOC(EOCRecord &record, bool raiseOnFailure, WhatFollows whatFollows)
{
    // Every output is reset first, so a false return or a throw leaves no values from an earlier
    // archive.
    m_listing.ArchiveComment.clear();
    m_listing.EOCOffset = 0;
    record = EOCRecord();
    m_listing.place = DirectoryPlace();
    if (!m_listing.InHandle.open(m_listing.InFileName)) {
        if (raiseOnFailure)
            throw EZipArchiver::CreateById(ZipMessages::InputMissing, true);
        ReportMessage(ZipMessages::ZipOpenFailed, QString());
        return false;
    }
    // Before any read: a write from here on shows as another identity.
    m_listing.openedIdentity = FileIdentity::of(m_listing.InHandle);

    int labelDisk = 0;
    // The three characters after "PKBACK# " are read as the disk number; for example, "PKBACK#
    // 003" gives 3.
    if (m_disk.VolumeLabel.startsWith(QLatin1String("PKBACK# ")))
        labelDisk = m_disk.VolumeLabel.mid(8, 3).toInt(); // 0 when not a number

    uint8_t head[8];
    // A file starting with the span mark followed by a local header signature is treated as part
    // of a spanned set.
    const bool startsWithSpanMark = m_listing.InHandle.read(head, sizeof head) == sizeof head
        && ByteCursor::loadU32(head) == kSpanMarkSignature
        && ByteCursor::loadU32(head + 4) == kLocalHeaderSignature;
    if (startsWithSpanMark)
        m_disk.Spanned = true;

    const int64_t length = m_listing.InHandle.size();
    m_listing.ArchiveEnd = m_listing.PhysicalSize = length;
    const auto readAt = inputReader();
    switch (findDirectory(readAt, archiveDataEnd(readAt, static_cast<uint64_t>(length)), &m_listing.place)) {
    case DirectoryError::None: break;
    case DirectoryError::CannotRead:
        if (raiseOnFailure)
            throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirReadFailed, true);
        return false;
    // Any failure other than a read error throws through raiseNoEOC, which picks the message from
    // the span mark and the label.
    default:
        if (!raiseOnFailure)
            return false;
        raiseNoEOC(startsWithSpanMark, labelDisk);
    }
    m_listing.EOCOffset = static_cast<int64_t>(m_listing.place.endOffset);
    record.classic = m_listing.place.end;
    // A copy writes the record as stored, a comment cut short included.
    record.classic.commentLength = m_listing.place.storedCommentLength;
    record.zip64 = m_listing.place.zip64;
    // The value is -1 when there is no Zip64 end record.
    record.zip64RecordOffset = m_listing.place.zip64 ? static_cast<int64_t>(m_listing.place.zip64RecordOffset) : -1;
    record.thisDisk = m_listing.place.thisDisk;
    record.centralDirDisk = m_listing.place.centralDirDisk;
    record.totalEntries = m_listing.place.count;
    record.centralDirSize = m_listing.place.size;
    record.centralDirOffset = m_listing.place.storedOffset;
    readWhatFollowsTheEndRecord(whatFollows);
    return true;
}

void TZipArchiver::readWhatFollowsTheEndRecord(WhatFollows whatFollows)
{
    const uint16_t commentLength = m_listing.place.end.commentLength;
    // The archive ends after the fixed end record and the comment length taken from the located
    // end record.
    m_listing.ArchiveEnd = m_listing.EOCOffset + static_cast<int64_t>(EndOfCentralDir::kSize) + commentLength;
    if (commentLength > 0) {
        std::vector<uint8_t> comment(commentLength);
        if (readInput(static_cast<uint64_t>(m_listing.EOCOffset) + EndOfCentralDir::kSize, comment.data(), comment.size())) {
            // The comment is cut at its first zero byte before decoding.
            const auto end = std::find(comment.begin(), comment.end(), 0);
            m_listing.ArchiveComment = decodeArchiveText(
                QByteArray(reinterpret_cast<const char *>(comment.data()), end - comment.begin()));
        }
    }
    // Quiet fills in the comment and ArchiveEnd but reports nothing about what follows.
    if (whatFollows == WhatFollows::Quiet)
        return;
    if (m_listing.place.commentCut) {
        ReportMessage(ZipMessages::CommentCut, QString());
        return;
    }
    if (m_listing.ArchiveEnd == m_listing.PhysicalSize)
        return;
    // Zeros that round the file up to whole 512-byte blocks are a medium's,
    // not the archive's.
    std::vector<uint8_t> after(static_cast<size_t>(m_listing.PhysicalSize - m_listing.ArchiveEnd));
    // For example, an archive ending at 1000 in a 1024-byte file of trailing zeros counts as
    // padding. A 1030-byte file, or any nonzero byte, is reported.
    const bool padding = m_listing.PhysicalSize % 512 == 0 && after.size() < 512
        && readInput(static_cast<uint64_t>(m_listing.ArchiveEnd), after.data(), after.size())
        && onlyZeros(after.data(), after.data() + after.size());
    if (!padding)
        reportWhatFollows();
}

void TZipArchiver::reportWhatFollows()
{
    // Bytes after the archive that are not an adjoining signature table are reported as trailing
    // bytes.
    const std::optional<PeImage::DataEntry> table = signatureFollows(m_listing.InHandle, m_listing.ArchiveEnd, m_listing.PhysicalSize);
    if (!table) {
        ReportMessage(ZipMessages::TrailingBytes, QString());
        return;
    }
    ReportMessage(ZipMessages::SignatureFollows, QString());
    if (const std::optional<QString> signer = signerOf(m_listing.InHandle, *table))
        ReportMessage(ZipMessages::SignedBy, QLatin1Char(' ') + *signer);
    else
        ReportMessage(ZipMessages::SignerUnknown, QString());
}

void TZipArchiver::raiseNoEOC(bool startsWithSpanMark, int labelDisk)
{
    // With no span mark and a label disk n, the user is asked for the last disk (n). With a span
    // mark and label disk 1, the first disk is named. With a span mark alone, the user is told to
    // choose the last file. Otherwise the file is not a zip.
    if (!startsWithSpanMark && labelDisk > 0)
        throw EZipArchiver::CreateWithNumber(ZipMessages::NthDiskInsertLast, labelDisk);
    if (startsWithSpanMark && labelDisk == 1)
        throw EZipArchiver::CreateById(ZipMessages::FirstDiskInsertLast, true);
    if (startsWithSpanMark)
        throw EZipArchiver::CreateById(ZipMessages::FirstFileChooseLast, true);
    throw EZipArchiver::CreateById(ZipMessages::NotZipFormat, true);
}

bool TZipArchiver::CheckDrive()
{
    m_disk.DiskTotalSize = 0;
    m_disk.VolumeLabel.clear();
    // A drive root is the mount point of the archive's file system.
    if (!m_disk.DriveRoot.startsWith('/'))
        throw EZipArchiver::CreateWithText(ZipMessages::InvalidDrive, m_disk.DriveRoot);
    // An absent root throws. A root that is present but cannot be queried returns false, and List
    // turns that into UndefinedDrive.
    if (!m_volumes->isPresent(m_disk.DriveRoot))
        throw EZipArchiver::CreateWithText(ZipMessages::UndefinedDrive, m_disk.DriveRoot);
    const std::optional<VolumeInfo> info = m_volumes->query(m_disk.DriveRoot);
    if (!info)
        return false;
    m_disk.VolumeLabel = info->label;
    m_disk.VolumeSerial = info->serial;
    QueryDiskSpace(dsBoth);
    // Only a mounted file system answers, so the drive holds a disk whatever
    // size it reports; FUSE and network mounts often report none.
    return true;
}

void TZipArchiver::QueryDiskSpace(DiskSpaceQuery which)
{
    // -1 stands for unknown when the query fails. dsFree updates only free space, dsTotal only the
    // total, and dsBoth both.
    int64_t freeBytes = -1;
    int64_t totalBytes = -1;
    if (const std::optional<VolumeInfo> info = m_volumes->query(m_disk.DriveRoot)) {
        freeBytes = info->freeBytes;
        totalBytes = info->totalBytes;
    }
    if (which != dsTotal)
        m_disk.DiskFreeSpace = freeBytes;
    if (which != dsFree)
        m_disk.DiskTotalSize = totalBytes;
}
