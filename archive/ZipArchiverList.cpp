// Reading an archive's directory: List, FindEOC and the drive checks.

#include "ZipArchiver.h"

#include "AuthenticodeSignature.h"
#include "CentralDirectoryReader.h"
#include "EntryName.h"
#include "OemCodePage.h"
#include "PeImage.h"
#include "VolumeProbe.h"
#include "WinZipAes.h"
#include "ZipMessages.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <new>

using namespace zipformat;

namespace {

// 22 + the longest possible comment: where the end record must lie.
constexpr int64_t kTailWindow = EndOfCentralDir::kSize + kMaxCommentLength;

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
    if (table.size > 0 && start + table.size == fileSize && start >= archiveEnd && start - archiveEnd < 8)
        return table;
    return std::nullopt;
}

// Who signed it, as its signature says; nullopt when that cannot be read.
std::optional<QString> signerOf(BufferedFile &in, const PeImage::DataEntry &table)
{
    constexpr quint32 kMaxTableRead = 1024 * 1024; // a signature with its chain takes a few KB
    if (table.size > kMaxTableRead || !in.seek(table.rva))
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
        LastDisk = static_cast<int>(record.thisDisk);
        DiskNumber = LastDisk;
        if (LastDisk > 0)
            Spanned = true;

        storedOffset = static_cast<int64_t>(record.centralDirOffset);
        if (record.centralDirDisk == record.thisDisk) {
            realOffset = record.zip64
                ? record.zip64RecordOffset - static_cast<int64_t>(record.centralDirSize)
                : ArchiveEnd - static_cast<int64_t>(record.centralDirSize)
                    - static_cast<int64_t>(EndOfCentralDir::kSize) - record.classic.commentLength;
        } else {
            OpenDiskVolume(static_cast<int>(record.centralDirDisk));
            ArchiveEnd = InHandle.size();
            realOffset = storedOffset;
        }
        CentralDirOffset = realOffset;
        ArchiveStart = ArchiveEnd == static_cast<int64_t>(EndOfCentralDir::kSize) ? 0 : ArchiveEnd;
        OffsetsMismatch = storedOffset != realOffset;
        if (OffsetsMismatch)
            ReportMessage(ZipMessages::DamagedStructure, QString());
        const int overlapping = readCentralDirectory(record, realOffset);
        if (!Spanned) {
            if (overlapping > 0)
                ReportMessage(ZipMessages::DamagedStructure,
                              QStringLiteral("\n%1 entries share their data with another entry").arg(overlapping));
        }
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
    readEntries(record.totalEntries, keep ? m_entryTexts : nullptr, [&](const ZipDirEntry &entry) {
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

void TZipArchiver::readEntries(uint64_t count, std::shared_ptr<std::string> texts,
                               const std::function<void(const ZipDirEntry &)> &visit)
{
    const bool reuseTexts = !texts;
    if (reuseTexts)
        texts = std::make_shared<std::string>();
    RecordBuffers buffers;
    for (uint64_t k = 0; k < count; ++k) {
        if (reuseTexts)
            texts->clear();
        visit(readDirEntry(buffers, texts));
    }
}

bool TZipArchiver::ForEachEntry(const std::function<void(const ZipDirEntry &)> &visit)
{
    if (Count() == 0 || !m_entries.empty()) {
        for (const ZipDirEntry &e : m_entries)
            visit(e);
        return true;
    }
    // Read again where List read them, with the same checks: List itself
    // comes here with the file open.
    const bool wasOpen = InHandle.isOpen();
    const int64_t position = wasOpen ? InHandle.position() : 0;
    bool read = true;
    try {
        if (!wasOpen && !InHandle.open(m_zipFileName))
            throw EZipArchiver::CreateById(ZipMessages::ZipOpenFailed, true);
        if (!InHandle.seek(CentralDirOffset))
            throw EZipArchiver::CreateById(ZipMessages::ArchiveSeekFailed, true);
        readEntries(static_cast<uint64_t>(m_listedCount), nullptr, visit);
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

template <typename Bytes>
CentralHeader TZipArchiver::readCentralHeader(Bytes &name)
{
    uint8_t bytes[CentralHeader::kSize];
    readVolumes(bytes, sizeof bytes, ZipMessages::CentralHeaderReadFailed);
    const CentralHeader header = CentralHeader::parse(bytes);
    if (header.signature != kCentralHeaderSignature)
        throw EZipArchiver::CreateById(ZipMessages::CentralSignatureWrong, true);
    name.resize(header.nameLength);
    readVolumes(name.data(), name.size(), ZipMessages::CentralNameReadFailed);
    return header;
}

template CentralHeader TZipArchiver::readCentralHeader(QByteArray &);
template CentralHeader TZipArchiver::readCentralHeader(std::string &);

void TZipArchiver::readExtraField(const CentralHeader &header, std::string &extra)
{
    extra.resize(header.extraLength);
    if (header.needsZip64() || header.method == kAesMethod) {
        readVolumes(extra.data(), extra.size(), ZipMessages::ArchiveSeekFailed);
        return;
    }
    // Only the name looks into it (for a Unicode Path field): a field cut
    // short is passed over, and the next record's read says what is wrong.
    const int64_t after = InHandle.position() + header.extraLength;
    if (InHandle.read(extra.data(), extra.size()) != static_cast<size_t>(extra.size()))
        extra.clear();
    if (!InHandle.seek(after))
        throw EZipArchiver::CreateById(ZipMessages::ArchiveSeekFailed, true);
}

ZipDirEntry TZipArchiver::readDirEntry(RecordBuffers &buffers, const std::shared_ptr<std::string> &texts)
{
    const CentralHeader header = readCentralHeader(buffers.storedName);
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
    entry.CompressedSize = header.compressedSize;
    entry.UncompressedSize = header.uncompressedSize;
    entry.NameLength = header.nameLength;
    entry.ExtraLength = header.extraLength;
    entry.CommentLength = header.commentLength;
    entry.DiskStart = header.diskStart;
    entry.InternalAttributes = header.internalAttributes;
    entry.ExternalAttributes = header.externalAttributes;
    entry.LocalHeaderOffset = header.localHeaderOffset;
    entry.Encrypted = (header.flags & kFlagEncrypted) != 0;

    const std::string &extra = buffers.extra;
    readExtraField(header, buffers.extra);
    // Name and comment go straight into the block of texts, converted.
    std::string &block = *texts;
    const size_t at = block.size();
    appendEntryNameAsUtf8(block, buffers.storedName, extra, header.flags, header.hostSystem, header.versionMadeBy,
                          oemNames());
    const size_t nameLength = block.size() - at;
    std::replace(block.begin() + static_cast<ptrdiff_t>(at), block.end(), '/', '\\');
    const auto *fields = reinterpret_cast<const uint8_t *>(extra.data());
    if (header.needsZip64()) {
        // Sizes and offsets past 32 bits live in the Zip64 extra field; a
        // header whose field lacks one is damaged, as the libraries find it.
        Zip64Values values;
        if (!resolveZip64(header, fields, extra.size(), &values))
            throw EZipArchiver::CreateById(ZipMessages::CentralExtraReadFailed, true);
        entry.CompressedSize = values.compressedSize;
        entry.UncompressedSize = values.uncompressedSize;
        entry.LocalHeaderOffset = values.localHeaderOffset;
        entry.DiskStart = values.diskStart;
    }
    AesField field;
    if (header.method == kAesMethod && readAesField(fields, extra.size(), &field))
        entry.AesMethod = field.method;
    if (header.commentLength > 0) {
        buffers.comment.resize(header.commentLength);
        readVolumes(buffers.comment.data(), buffers.comment.size(), ZipMessages::FileCommentReadFailed);
        appendStoredTextAsUtf8(block, buffers.comment, header.flags, LastHostSystem, LastMadeByVersion, oemNames());
    }
    entry.takeTexts(texts, at, nameLength);
    return entry;
}

bool TZipArchiver::FindEOC(EOCRecord &record, bool raiseOnFailure)
{
    ArchiveComment.clear();
    EOCOffset = 0;
    record = EOCRecord();
    if (!InHandle.open(InFileName)) {
        if (raiseOnFailure)
            throw EZipArchiver::CreateById(ZipMessages::InputMissing, true);
        ReportMessage(ZipMessages::ZipOpenFailed, QString());
        return false;
    }

    int labelDisk = 0;
    if (VolumeLabel.startsWith(QLatin1String("PKBACK# ")))
        labelDisk = VolumeLabel.mid(8, 3).toInt(); // 0 when not a number

    uint8_t head[8];
    const bool startsWithSpanMark = InHandle.read(head, sizeof head) == sizeof head
        && ByteCursor::loadU32(head) == kSpanMarkSignature
        && ByteCursor::loadU32(head + 4) == kLocalHeaderSignature;
    if (startsWithSpanMark)
        Spanned = true;

    // An archive without a comment ends in its end record: no search needed.
    const int64_t length = InHandle.size();
    ArchiveEnd = PhysicalSize = length;
    if (length >= static_cast<int64_t>(EndOfCentralDir::kSize)) {
        uint8_t tail[EndOfCentralDir::kSize];
        InHandle.seek(length - EndOfCentralDir::kSize);
        if (InHandle.read(tail, sizeof tail) == sizeof tail
            && ByteCursor::loadU32(tail) == kEndOfCentralDirSignature) {
            EOCOffset = length - EndOfCentralDir::kSize;
            record.classic = EndOfCentralDir::parse(tail);
            readZip64End(record);
            return true;
        }
    }

    bool found = false;
    try {
        found = searchTail(record);
    } catch (const EZipArchiver &) {
        if (raiseOnFailure)
            throw;
        return false;
    }
    if (!found) {
        if (!raiseOnFailure)
            return false;
        raiseNoEOC(startsWithSpanMark, labelDisk);
    }
    readZip64End(record);
    return true;
}

bool TZipArchiver::searchTail(EOCRecord &record)
{
    const int64_t length = PhysicalSize;
    const int64_t window = std::min(kTailWindow, length);
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!InHandle.seek(length - window))
        throw EZipArchiver::CreateById(ZipMessages::InputSeekFailed, true);
    if (InHandle.read(tail.data(), tail.size()) < tail.size())
        throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirReadFailed, true);

    for (int64_t i = window - EndOfCentralDir::kSize - 1; i >= 0; --i) {
        const uint8_t *p = tail.data() + i;
        if (ByteCursor::loadU32(p) != kEndOfCentralDirSignature)
            continue;
        EOCOffset = length - window + i;
        record.classic = EndOfCentralDir::parse(p);
        const int64_t logicalEnd = i + static_cast<int64_t>(EndOfCentralDir::kSize)
            + record.classic.commentLength;
        if (logicalEnd != window) {
            ArchiveEnd = PhysicalSize + (logicalEnd - window);
            const bool padding = PhysicalSize % 512 == 0 && PhysicalSize - ArchiveEnd < 512
                && (logicalEnd > window || onlyZeros(tail.data() + logicalEnd, tail.data() + window));
            if (!padding)
                reportWhatFollows();
        }
        if (record.classic.commentLength > 0) {
            const uint8_t *comment = p + EndOfCentralDir::kSize;
            const int64_t available = std::min<int64_t>(record.classic.commentLength,
                                                        window - i - EndOfCentralDir::kSize);
            const uint8_t *end = std::find(comment, comment + available, 0);
            ArchiveComment = decodeArchiveText(
                QByteArray(reinterpret_cast<const char *>(comment), end - comment));
        }
        return true;
    }
    return false;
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

void TZipArchiver::readZip64End(EOCRecord &record)
{
    const EndOfCentralDir &eoc = record.classic;
    record.zip64 = false;
    record.thisDisk = eoc.thisDisk;
    record.centralDirDisk = eoc.centralDirDisk;
    record.totalEntries = eoc.totalEntries;
    record.centralDirSize = eoc.centralDirSize;
    record.centralDirOffset = eoc.centralDirOffset;

    // The locator sits just before the end record; the Zip64 end record
    // normally just before the locator. When something was inserted in
    // between, the locator's stored offset is tried as well.
    const int64_t locatorOffset = EOCOffset - static_cast<int64_t>(Zip64Locator::kSize);
    uint8_t bytes[Zip64EndOfCentralDir::kSize];
    if (locatorOffset < 0 || !InHandle.seek(locatorOffset)
        || InHandle.read(bytes, Zip64Locator::kSize) != Zip64Locator::kSize)
        return;
    const Zip64Locator locator = Zip64Locator::parse(bytes);
    if (locator.signature != kZip64LocatorSignature)
        return;
    const int64_t candidates[] = {locatorOffset - static_cast<int64_t>(Zip64EndOfCentralDir::kSize),
                                  static_cast<int64_t>(std::min<uint64_t>(locator.endRecordOffset, INT64_MAX))};
    for (int64_t at : candidates) {
        if (at < 0 || at > locatorOffset - static_cast<int64_t>(Zip64EndOfCentralDir::kSize)
            || !InHandle.seek(at) || InHandle.read(bytes, sizeof bytes) != sizeof bytes)
            continue;
        const Zip64EndOfCentralDir end = Zip64EndOfCentralDir::parse(bytes);
        if (end.signature != kZip64EndOfCentralDirSignature)
            continue;
        record.zip64 = true;
        record.zip64RecordOffset = at;
        record.thisDisk = end.thisDisk;
        record.centralDirDisk = end.centralDirDisk;
        record.totalEntries = end.totalEntries;
        record.centralDirSize = end.centralDirSize;
        record.centralDirOffset = end.centralDirOffset;
        return;
    }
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
