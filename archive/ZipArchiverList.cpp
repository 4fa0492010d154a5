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
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? OemCodePage::toUnicode(bytes) : text;
}

bool onlyZeros(const uint8_t *begin, const uint8_t *end)
{
    return std::all_of(begin, end, [](uint8_t b) { return b == 0; });
}

// The executable's Authenticode signature table when it is what follows the
// archive: signing tools append it at the file's end, after at most 7 bytes
// that align it to 8.
std::optional<PeImage::DataEntry> signatureFollows(BufferedFile &in, int64_t archiveEnd, int64_t fileSize)
{
    constexpr int64_t kHeadersRead = 64 * 1024; // room for any section table
    QByteArray head(static_cast<qsizetype>(std::min(kHeadersRead, fileSize)), '\0');
    if (!in.seek(0) || in.read(head.data(), static_cast<size_t>(head.size())) < static_cast<size_t>(head.size()))
        return std::nullopt;
    const std::optional<PeImage> image = PeImage::parse(head);
    if (!image)
        return std::nullopt;
    const PeImage::DataEntry table = image->certificateTable();
    const int64_t start = table.rva;
    if (table.size == 0 || start < archiveEnd || start - archiveEnd >= 8)
        return std::nullopt;
    QByteArray first(8, '\0');
    if (!in.seek(start) || in.read(first.data(), 8) != 8
        || !AuthenticodeSignature::tableHoldsSignature(table.rva, table.size, fileSize, first))
        return std::nullopt;
    return table;
}

// Who signed it, as its signature says; nullopt when that cannot be read.
std::optional<QString> signerOf(BufferedFile &in, const PeImage::DataEntry &table)
{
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
    size_t done = InHandle.read(out, count);
    // A piece that ends a volume goes on at the start of the next one.
    while (done < count) {
        if (DiskNumber >= LastDisk || !InHandle.atEnd())
            throw EZipArchiver::CreateById(id, true);
        OpenDiskVolume(DiskNumber + 1);
        done += InHandle.read(out + done, count - done);
    }
}

OemNames TZipArchiver::oemNames() const
{
    switch (CodePage) {
    case cpOEM: return OemNames::Always;
    case cpNone: return OemNames::NotMsDos;
    case cpAuto: break;
    }
    return OemNames::ByHost;
}

QString TZipArchiver::decodeStoredText(const QByteArray &raw, uint16_t flags) const
{
    return QString::fromStdString(
        storedTextToUtf8(raw.toStdString(), flags, LastHostSystem, LastMadeByVersion, oemNames()));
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
        if (m_seen && start < m_lastStart)
            m_ordered = false;
        if (!m_ordered)
            return;
        if (m_seen && start < m_reach)
            ++m_overlapping;
        const uint64_t end = start + LocalHeader::kSize + dataSize;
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
    uint64_t m_reach = 0;
    bool m_seen = false;
    bool m_ordered = true;
    int m_overlapping = 0;
};

struct RecordSpan {
    uint64_t offset;
    uint64_t size;
};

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
    spans.reserve(static_cast<size_t>(m_listedCount));
    ForEachEntry([&spans](const ZipDirEntry &e) { spans.push_back({e.LocalHeaderOffset, e.CompressedSize}); });
    return countOverlapping(std::move(spans));
}

void TZipArchiver::List()
{
    ClearEntries();
    PhysicalSize = 0;
    CentralDirOffset = 0;
    ArchiveStart = 0;
    ArchiveComment.clear();
    Spanned = false;
    CountDisagrees = false;
    m_damagedPastCount = false;
    m_listedIdentity = FileIdentity();

    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        if (OnDirUpdate)
            OnDirUpdate(this);
        return;
    }

    m_host->setBusy(true);
    bool failed = false;
    int64_t realOffset = 0;
    int64_t storedOffset = 0;
    try {
        InFileName = m_zipFileName;
        DriveRoot = driveRootOf(InFileName);
        if (!CheckDrive())
            throw EZipArchiver::CreateWithText(ZipMessages::UndefinedDrive, DriveRoot);
        EOCRecord record;
        FindEOC(record, true);
        m_listedIdentity = m_openedIdentity;
        LastDisk = static_cast<int>(record.thisDisk);
        DiskNumber = LastDisk;
        if (LastDisk > 0)
            Spanned = true;

        storedOffset = static_cast<int64_t>(record.centralDirOffset);
        if (record.centralDirDisk == record.thisDisk) {
            if (!m_place.onThisDisk())
                throw EZipArchiver::CreateById(ZipMessages::ArchiveSeekFailed, true); // larger than the file
            realOffset = static_cast<int64_t>(m_place.directoryStart());
        } else {
            OpenDiskVolume(static_cast<int>(record.centralDirDisk));
            ArchiveEnd = InHandle.size();
            realOffset = storedOffset;
        }
        CentralDirOffset = realOffset;
        // The archive starts at its first record, or at its directory when
        // it has none: an empty archive inside an executable starts after
        // the stub as any other.
        ArchiveStart = storedOffset;
        OffsetsMismatch = storedOffset != realOffset;
        if (OffsetsMismatch)
            ReportMessage(ZipMessages::DamagedStructure, QString());
        const int overlapping = readCentralDirectory(record, realOffset);
        if (!Spanned) {
            if (overlapping > 0)
                ReportMessage(ZipMessages::DamagedStructure,
                              QStringLiteral("\n%1 entries share their data with another entry").arg(overlapping));
        }
        if (!Spanned && FileIdentity::of(InHandle) != m_listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
        CountDisagrees = static_cast<uint64_t>(m_listedCount) != record.totalEntries || m_damagedPastCount;
        if (CountDisagrees)
            ReportMessage(ZipMessages::EntryCountWrong,
                          m_damagedPastCount
                              ? QStringLiteral(" (a damaged record follows the %1 counted)").arg(record.totalEntries)
                              : QStringLiteral(" (%1 counted, %2 in the directory)").arg(record.totalEntries).arg(m_listedCount));
    } catch (const EZipArchiver &e) {
        // Gone between the look above and the open (another program renamed
        // or removed it): as if it had not been there, a name to create.
        if (e.id() == ZipMessages::InputMissing && InFileName == m_zipFileName && !QFileInfo::exists(m_zipFileName)) {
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
    InHandle.close();
    if (failed) {
        m_zipFileName.clear(); // without listing again: Count is 0 from now on
        ArchiveStart = 0;
    } else {
        ArchiveStart += realOffset - storedOffset;
    }
    if (OnDirUpdate)
        OnDirUpdate(this);
}

int TZipArchiver::readCentralDirectory(const EOCRecord &record, int64_t realOffset)
{
    if (!InHandle.seek(realOffset))
        throw EZipArchiver::CreateById(ZipMessages::ArchiveSeekFailed, true);
    const bool keep = KeepEntries || Spanned;
    if (keep) {
        // Every header takes at least 46 bytes, so the file bounds what a
        // hostile entry count may reserve.
        const uint64_t plausible = static_cast<uint64_t>(PhysicalSize) / CentralHeader::kSize + 1;
        m_entries.reserve(static_cast<size_t>(std::min(record.totalEntries, plausible)));
        // The names take about what the directory takes, a little less:
        // room reserved and never written costs no memory.
        m_entryTexts = std::make_shared<std::string>();
        m_entryTexts->reserve(static_cast<size_t>(std::min<uint64_t>(record.centralDirSize, PhysicalSize)));
    }
    OverlapScan scan;
    readEntries(keep ? m_entryTexts : nullptr, [&](const ZipDirEntry &entry) {
        scan.add(entry.LocalHeaderOffset, entry.CompressedSize);
        if (keep)
            m_entries.push_back(entry);
        ++m_listedCount;
        if (OnNewName)
            OnNewName(this, m_listedCount, entry);
        if (entry.LocalHeaderOffset < static_cast<uint64_t>(ArchiveStart))
            ArchiveStart = static_cast<int64_t>(entry.LocalHeaderOffset);
    });
    return scan.ordered() ? scan.overlapping() : countOverlappingRecords();
}

void TZipArchiver::readEntries(std::shared_ptr<std::string> texts, const std::function<void(const ZipDirEntry &)> &visit)
{
    const bool reuseTexts = !texts;
    if (reuseTexts)
        texts = std::make_shared<std::string>();
    const auto visitRecord = [&](const DirectoryRecord &r) {
        if (reuseTexts)
            texts->clear();
        visit(entryFromRecord(r, texts));
    };
    if (Spanned) {
        // The directory may run on into the next volume: read in order.
        forEachRecordOf(readSpannedDirectory(m_place.size), m_place.count, visitRecord);
        return;
    }
    const auto readAt = inputReader();
    uint64_t listed = 0;
    raiseRecordFault(forEachCentralRecord(readAt, static_cast<uint64_t>(CentralDirOffset), m_place.size,
                                          m_place.count, 0, visitRecord, &listed));
}

void TZipArchiver::raiseRecordFault(RecordFault fault)
{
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
    if (Count() == 0 || !m_entries.empty()) {
        for (const ZipDirEntry &e : m_entries)
            visit(e);
        return true;
    }
    // Read again where List read them, with the same checks, from the file
    // List read: List itself comes here with the file open.
    const bool wasOpen = InHandle.isOpen();
    const int64_t position = wasOpen ? InHandle.position() : 0;
    bool read = true;
    try {
        if (!wasOpen && !InHandle.open(m_zipFileName))
            throw EZipArchiver::CreateById(ZipMessages::ZipOpenFailed, true);
        if (!wasOpen && FileIdentity::of(InHandle) != m_listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
        int seen = 0;
        readEntries(nullptr, [&](const ZipDirEntry &e) {
            if (++seen <= m_listedCount)
                visit(e);
        });
        // Written to meanwhile: the entries may come from two files.
        if (seen != m_listedCount || FileIdentity::of(InHandle) != m_listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
    } catch (const EZipArchiver &e) {
        ReportException(e);
        read = false;
    }
    if (wasOpen)
        InHandle.seek(position);
    else
        InHandle.close();
    return read;
}

ZipDirEntry TZipArchiver::entryFromRecord(const DirectoryRecord &r, const std::shared_ptr<std::string> &texts)
{
    const CentralHeader &header = r.header;
    LastMadeByVersion = header.versionMadeBy;
    LastHostSystem = header.hostSystem;

    ZipDirEntry entry;
    entry.VersionMadeBy = header.versionMadeBy;
    entry.HostSystem = header.hostSystem;
    entry.VersionNeeded = header.versionNeeded;
    entry.Flags = header.flags;
    entry.Method = header.method;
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

    const auto *text = reinterpret_cast<const char *>(r.bytes + CentralHeader::kSize);
    RecordBuffers &b = m_recordBuffers; // reused: no allocation per entry
    b.storedName.assign(text, header.nameLength);
    b.extra.assign(text + header.nameLength, header.extraLength);
    b.comment.assign(text + header.nameLength + header.extraLength, header.commentLength);
    const std::string &extra = b.extra;
    // Name and comment go straight into the block of texts, converted.
    std::string &block = *texts;
    const size_t at = block.size();
    appendEntryNameAsUtf8(block, b.storedName, extra, header.flags, header.hostSystem, header.versionMadeBy,
                          oemNames());
    const size_t nameLength = block.size() - at;
    std::replace(block.begin() + static_cast<ptrdiff_t>(at), block.end(), '/', '\\');
    AesField field;
    if (header.method == kAesMethod
        && readAesField(reinterpret_cast<const uint8_t *>(extra.data()), extra.size(), &field))
        entry.AesMethod = field.method;
    if (!b.comment.empty())
        appendStoredTextAsUtf8(block, b.comment, header.flags, LastHostSystem, LastMadeByVersion, oemNames());
    entry.takeTexts(texts, at, nameLength);
    return entry;
}

bool TZipArchiver::readInput(uint64_t offset, void *dest, size_t count)
{
    return offset <= static_cast<uint64_t>(INT64_MAX) && InHandle.seek(static_cast<int64_t>(offset))
        && InHandle.read(dest, count) == count;
}

bool TZipArchiver::FindEOC(EOCRecord &record, bool raiseOnFailure, WhatFollows whatFollows)
{
    ArchiveComment.clear();
    EOCOffset = 0;
    record = EOCRecord();
    m_place = DirectoryPlace();
    if (!InHandle.open(InFileName)) {
        if (raiseOnFailure)
            throw EZipArchiver::CreateById(ZipMessages::InputMissing, true);
        ReportMessage(ZipMessages::ZipOpenFailed, QString());
        return false;
    }
    // Before any read: a write from here on shows as another identity.
    m_openedIdentity = FileIdentity::of(InHandle);

    int labelDisk = 0;
    if (VolumeLabel.startsWith(QLatin1String("PKBACK# ")))
        labelDisk = VolumeLabel.mid(8, 3).toInt(); // 0 when not a number

    uint8_t head[8];
    const bool startsWithSpanMark = InHandle.read(head, sizeof head) == sizeof head
        && ByteCursor::loadU32(head) == kSpanMarkSignature
        && ByteCursor::loadU32(head + 4) == kLocalHeaderSignature;
    if (startsWithSpanMark)
        Spanned = true;

    const int64_t length = InHandle.size();
    ArchiveEnd = PhysicalSize = length;
    const auto readAt = inputReader();
    switch (findDirectory(readAt, archiveDataEnd(readAt, static_cast<uint64_t>(length)), &m_place)) {
    case DirectoryError::None: break;
    case DirectoryError::CannotRead:
        if (raiseOnFailure)
            throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirReadFailed, true);
        return false;
    default:
        if (!raiseOnFailure)
            return false;
        raiseNoEOC(startsWithSpanMark, labelDisk);
    }
    EOCOffset = static_cast<int64_t>(m_place.endOffset);
    record.classic = m_place.end;
    // A copy writes the record as stored, a comment cut short included.
    record.classic.commentLength = m_place.storedCommentLength;
    record.zip64 = m_place.zip64;
    record.zip64RecordOffset = m_place.zip64 ? static_cast<int64_t>(m_place.zip64RecordOffset) : -1;
    record.thisDisk = m_place.thisDisk;
    record.centralDirDisk = m_place.centralDirDisk;
    record.totalEntries = m_place.count;
    record.centralDirSize = m_place.size;
    record.centralDirOffset = m_place.storedOffset;
    readWhatFollowsTheEndRecord(whatFollows);
    return true;
}

void TZipArchiver::readWhatFollowsTheEndRecord(WhatFollows whatFollows)
{
    const uint16_t commentLength = m_place.end.commentLength;
    ArchiveEnd = EOCOffset + static_cast<int64_t>(EndOfCentralDir::kSize) + commentLength;
    if (commentLength > 0) {
        std::vector<uint8_t> comment(commentLength);
        if (readInput(static_cast<uint64_t>(EOCOffset) + EndOfCentralDir::kSize, comment.data(), comment.size())) {
            const auto end = std::find(comment.begin(), comment.end(), 0);
            ArchiveComment = decodeArchiveText(
                QByteArray(reinterpret_cast<const char *>(comment.data()), end - comment.begin()));
        }
    }
    if (whatFollows == WhatFollows::Quiet)
        return;
    if (m_place.commentCut) {
        ReportMessage(ZipMessages::CommentCut, QString());
        return;
    }
    if (ArchiveEnd == PhysicalSize)
        return;
    // Zeros that round the file up to whole 512-byte blocks are a medium's,
    // not the archive's.
    std::vector<uint8_t> after(static_cast<size_t>(PhysicalSize - ArchiveEnd));
    const bool padding = PhysicalSize % 512 == 0 && after.size() < 512
        && readInput(static_cast<uint64_t>(ArchiveEnd), after.data(), after.size())
        && onlyZeros(after.data(), after.data() + after.size());
    if (!padding)
        reportWhatFollows();
}

void TZipArchiver::reportWhatFollows()
{
    const std::optional<PeImage::DataEntry> table = signatureFollows(InHandle, ArchiveEnd, PhysicalSize);
    if (!table) {
        ReportMessage(ZipMessages::TrailingBytes, QString());
        return;
    }
    ReportMessage(ZipMessages::SignatureFollows, QString());
    if (const std::optional<QString> signer = signerOf(InHandle, *table))
        ReportMessage(ZipMessages::SignedBy, QLatin1Char(' ') + *signer);
    else
        ReportMessage(ZipMessages::SignerUnknown, QString());
}

void TZipArchiver::raiseNoEOC(bool startsWithSpanMark, int labelDisk)
{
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
    DiskTotalSize = 0;
    VolumeLabel.clear();
    // A drive root is the mount point of the archive's file system.
    if (!DriveRoot.startsWith('/'))
        throw EZipArchiver::CreateWithText(ZipMessages::InvalidDrive, DriveRoot);
    if (!m_volumes->isPresent(DriveRoot))
        throw EZipArchiver::CreateWithText(ZipMessages::UndefinedDrive, DriveRoot);
    const std::optional<VolumeInfo> info = m_volumes->query(DriveRoot);
    if (!info)
        return false;
    VolumeLabel = info->label;
    VolumeSerial = info->serial;
    QueryDiskSpace(dsBoth);
    // Only a mounted file system answers, so the drive holds a disk whatever
    // size it reports; FUSE and network mounts often report none.
    return true;
}

void TZipArchiver::QueryDiskSpace(DiskSpaceQuery which)
{
    int64_t freeBytes = -1;
    int64_t totalBytes = -1;
    if (const std::optional<VolumeInfo> info = m_volumes->query(DriveRoot)) {
        freeBytes = info->freeBytes;
        totalBytes = info->totalBytes;
    }
    if (which != dsTotal)
        DiskFreeSpace = freeBytes;
    if (which != dsFree)
        DiskTotalSize = totalBytes;
}
