// Reading archives spread over several volumes: removable disks labelled
// "PKBACK# 001"... in one drive, or numbered files (name001.zip,
// name002.zip, ...) in one folder.

#include "ZipArchiver.h"

#include "FilePaths.h"
#include "OemCodePage.h"
#include "PendingFile.h"
#include "VolumeProbe.h"
#include "ZipMessages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QTemporaryFile>

#include <memory>
#include <new>

using namespace zipformat;

namespace {

constexpr int64_t kCopyPiece = 8192;

bool volumesAreFiles(DriveType type)
{
    return type == DriveType::Fixed || type == DriveType::Network;
}

// The three digits that number volume n: 001 for the first.
QString volumeDigits(int n)
{
    return QString::number(n + 1001).right(3);
}

// name001.zip -> (name, 001, .zip)
struct VolumeName {
    QString stem;
    QString digits;
    QString extension;
};

VolumeName splitVolumeName(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    int dot = path.lastIndexOf('.');
    if (dot <= slash)
        dot = path.size();
    VolumeName name;
    name.extension = path.mid(dot);
    const int digitsStart = std::max(slash + 1, dot - 3);
    name.stem = path.left(digitsStart);
    name.digits = path.mid(digitsStart, dot - digitsStart);
    return name;
}

// Where a disk mounted at root holds the set's file: at the place it had on
// the disk it was picked from, else under its name at the top (when it was
// picked through a link, the place is unknown).
QString fileOnDisk(const QString &root, const QString &relative, const QString &name)
{
    if (!relative.isEmpty() && QFileInfo(root + relative).isFile())
        return root + relative;
    if (QFileInfo(root + name).isFile())
        return root + name;
    return QString();
}

// Whether a file ends in an end record, as the last volume of a set does.
bool holdsEndRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 window = std::min<qint64>(file.size(), EndOfCentralDir::kSize + kMaxCommentLength);
    if (!file.seek(file.size() - window))
        return false;
    return file.read(window).contains(QByteArray("PK\x05\x06", 4));
}

// A desktop mounts each removable disk at a folder of its own, named after
// its label, so the next disk of a set turns up somewhere else than the one
// before. Moves root and file to the mounted disk that holds the set's file
// and is disk number `disk` by its label; or, when the last disk is wanted
// (disk < 0, the set's size unknown yet), whose file ends the set. The disk
// at hand is looked at first; nothing moves when no disk fits.
void followDisk(const VolumeProbe &probe, int disk, QString &root, QString &file)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    const QString relative = absolute.startsWith(root) ? absolute.mid(root.size()) : QString();
    const QString name = QFileInfo(absolute).fileName();
    QStringList roots = probe.removableRoots();
    roots.removeAll(root);
    roots.prepend(root);
    const QString wanted = disk >= 0 ? QLatin1String("PKBACK# ") + volumeDigits(disk) : QString();
    for (const QString &candidate : std::as_const(roots)) {
        const std::optional<VolumeInfo> info = probe.query(candidate);
        if (!info || (disk >= 0 && info->label != wanted))
            continue;
        const QString found = fileOnDisk(candidate, relative, name);
        if (found.isEmpty() || (disk < 0 && !holdsEndRecord(found)))
            continue;
        root = candidate;
        file = found;
        return;
    }
}

// One entry of the directory while a set is joined.
struct SpanEntry {
    QByteArray name;
    uint64_t compressedSize = 0; // from the Zip64 field when the header's is saturated
    int64_t newOffset = -1; // where its local header went in the joined archive
};

} // namespace

DriveType TZipArchiver::PromptForDisk()
{
    m_host->processEvents();
    // Only a removable disk leaves its drive root with nothing mounted.
    const DriveType type = m_volumes->isPresent(m_disk.DriveRoot) ? m_volumes->driveType(m_disk.DriveRoot) : DriveType::Removable;
    bool ok = true;
    const auto driveUsable = [this, type] {
        if (!volumesAreFiles(type))
            followDisk(*m_volumes, m_disk.DiskNumber, m_disk.DriveRoot, m_listing.InFileName);
        // An empty drive may not even be mounted; that only means "ask".
        try {
            return CheckDrive();
        } catch (const EZipArchiver &) {
            return false;
        }
    };
    while ((ok && !driveUsable()) || m_disk.DiskPromptPending) {
        if (volumesAreFiles(type)) {
            m_disk.DiskPromptPending = false;
            break;
        }
        if (m_settings.Unattended)
            throw EZipArchiver::CreateById(ZipMessages::UnattendedSpanning, true);
        QString text;
        const bool firstQuestion = m_disk.DiskNumber < 0;
        if (firstQuestion)
            text = ZipLoadStr(ZipMessages::InsertLastDisk, QStringLiteral("Please insert last disk in set"));
        else
            text = ZipMessages::format(
                ZipLoadStr(ZipMessages::InsertVolume, QStringLiteral("Please insert disk volume %.1d of %.1d")),
                {m_disk.DiskNumber + 1, m_disk.LastDisk + 1});
        text += ZipMessages::format(ZipLoadStr(ZipMessages::InDrive, QStringLiteral("\r\nin drive: %s")), {m_disk.DriveRoot});
        ok = m_host->askForDisk(text, firstQuestion);
        m_disk.DiskPromptPending = false;
    }
    if (!ok)
        throw EZipArchiver::CreateById(ZipMessages::Cancelled, false); // a cancel is no error to show
    return type;
}

bool TZipArchiver::IsExpectedVolume(DriveType type)
{
    const QString digits = volumeDigits(m_disk.DiskNumber);
    if (volumesAreFiles(type)) {
        const VolumeName name = splitVolumeName(m_listing.InFileName);
        m_listing.InFileName = name.stem + digits + name.extension;
        return true;
    }
    return m_disk.VolumeLabel == QLatin1String("PKBACK# ") + digits;
}

void TZipArchiver::OpenDiskVolume(int n)
{
    m_listing.InHandle.close();
    m_disk.DiskNumber = n;
    DriveType type = DriveType::Removable;
    bool previousFailed = false;
    for (;;) {
        if (previousFailed) {
            if (volumesAreFiles(type))
                throw EZipArchiver::CreateForFile(ZipMessages::InputMissing, m_listing.InFileName);
            ReportMessage(ZipMessages::InputMissing, QStringLiteral(": ") + m_listing.InFileName);
        }
        do {
            m_disk.DiskPromptPending = true;
            type = PromptForDisk();
        } while (!IsExpectedVolume(type));
        if (m_listing.InHandle.open(m_listing.InFileName))
            return;
        previousFailed = true;
    }
}

void TZipArchiver::WriteOrRaise(const void *bytes, int64_t count, int id)
{
    if (OutHandle.write(static_cast<const char *>(bytes), count) != count)
        throw EZipArchiver::CreateById(id, true);
}

void TZipArchiver::CopyAcrossVolumes(int64_t count, int id)
{
    char piece[kCopyPiece];
    while (count > 0) {
        const size_t wanted = static_cast<size_t>(std::min(count, kCopyPiece));
        const size_t got = m_listing.InHandle.read(piece, wanted);
        if (got < wanted) {
            if (!m_listing.InHandle.atEnd() || m_disk.DiskNumber >= m_disk.LastDisk)
                throw EZipArchiver::CreateById(id, true);
            OpenDiskVolume(m_disk.DiskNumber + 1);
        }
        WriteOrRaise(piece, static_cast<int64_t>(got), id);
        count -= static_cast<int64_t>(got);
    }
}

int TZipArchiver::ReadSpan(const QString &source, QString &target)
{
    int result = 0;
    m_run.UnzipBusy = true;
    m_disk.DriveRoot = driveRootOf(source);
    m_disk.DiskNumber = -1;
    m_disk.DiskPromptPending = false;
    m_listing.InFileName = QFileInfo(source).absoluteFilePath();
    m_listing.InHandle.close();
    OutHandle.close();
    m_host->setBusy(true);

    std::vector<SpanEntry> table;
    int64_t volumeTime = 0;
    // A name the caller gives is written exactly so, and only once the join
    // is complete: until then the archive grows under a temporary name
    // beside it, and whatever the name held stays as it was. In a folder,
    // the archive gets a new name of its own.
    QString joined;
    std::unique_ptr<PendingFile> pending;
    bool joinedIsOurs = false; // a new file that a failure must not leave
    try {
        if (!target.isEmpty() && !target.endsWith('/')) {
            joined = QFileInfo(target).absoluteFilePath();
            if (QFileInfo(joined).isDir())
                throw EZipArchiver::CreateById(ZipMessages::OutputCreateFailed, true);
            pending = std::make_unique<PendingFile>(joined);
            if (!pending->open())
                throw EZipArchiver::CreateById(ZipMessages::OutputCreateFailed, true);
            OutHandle.setFileName(pending->device().fileName());
        } else {
            QTemporaryFile unique(FilePaths::withSeparator(target.isEmpty() ? QStringLiteral(".") : target)
                                  + QStringLiteral("zipXXXXXX.zip"));
            unique.setAutoRemove(false);
            if (!unique.open())
                throw EZipArchiver::CreateById(ZipMessages::TemporaryCreateFailed, true);
            joined = unique.fileName();
            joinedIsOurs = true;
            OutHandle.setFileName(joined);
        }
        if (!OutHandle.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EZipArchiver::CreateById(ZipMessages::OutputCreateFailed, true);

        // Find the last volume: the one that holds the end record.
        EOCRecord record;
        DriveType type = DriveType::Removable;
        for (;;) {
            if (volumesAreFiles(type)) {
                const int number = splitVolumeName(m_listing.InFileName).digits.toInt();
                if (number == 1)
                    throw EZipArchiver::CreateById(ZipMessages::FirstDiskInsertLast, true);
                throw EZipArchiver::CreateWithNumber(ZipMessages::NthDiskInsertLast, number);
            }
            type = PromptForDisk();
            m_disk.DiskPromptPending = true;
            if (FindEOC(record, false))
                break;
        }
        volumeTime = m_listing.InHandle.modificationTime();

        m_disk.LastDisk = static_cast<int>(record.thisDisk);
        m_disk.DiskNumber = m_disk.LastDisk;
        if (record.centralDirDisk != record.thisDisk)
            OpenDiskVolume(static_cast<int>(record.centralDirDisk));
        if (!m_listing.InHandle.seek(static_cast<int64_t>(record.centralDirOffset)))
            throw EZipArchiver::CreateById(ZipMessages::InputSeekFailed, true);

        // First pass: the names and sizes of the directory.
        table.reserve(static_cast<size_t>(std::min<uint64_t>(record.totalEntries, 1u << 16)));
        int64_t byteTotal = 0;
        forEachRecordOf(readSpannedDirectory(record.centralDirSize), record.totalEntries,
                        [&](const DirectoryRecord &r) {
                            SpanEntry entry;
                            entry.name = QByteArray(reinterpret_cast<const char *>(r.bytes + CentralHeader::kSize),
                                                    r.header.nameLength);
                            entry.compressedSize = r.values.compressedSize;
                            table.push_back(entry);
                            byteTotal += r.header.nameLength + static_cast<int64_t>(r.values.compressedSize)
                                + r.header.extraLength + r.header.commentLength;
                        });
        const uint64_t count = table.size();

        // Lookup by name, ignoring case; duplicates are taken in directory order.
        QMultiHash<QByteArray, size_t> byName;
        for (size_t k = table.size(); k-- > 0;)
            byName.insert(table[k].name.toLower(), k);

        OpenDiskVolume(0);
        if (m_events.OnProgress) {
            m_events.OnProgress(this, ptTotalFiles, QString(), static_cast<int64_t>(count));
            m_events.OnProgress(this, ptTotalSize, QString(), byteTotal);
        }
        uint8_t mark[4];
        if (m_listing.InHandle.read(mark, sizeof mark) != sizeof mark || ByteCursor::loadU32(mark) != kSpanMarkSignature)
            throw EZipArchiver::CreateById(ZipMessages::SpanMarkReadFailed, true);

        // Second pass: the local headers and data, in file order.
        for (uint64_t k = 0; k < count; ++k) {
            uint8_t bytes[LocalHeader::kSize];
            readVolumes(bytes, sizeof bytes, ZipMessages::LocalHeaderReadFailed);
            const LocalHeader local = LocalHeader::parse(bytes);
            if (local.signature != kLocalHeaderSignature)
                throw EZipArchiver::CreateById(ZipMessages::LocalSignatureWrong, true);
            QByteArray name(local.nameLength, Qt::Uninitialized);
            readVolumes(name.data(), name.size(), ZipMessages::LocalNameReadFailed);
            SpanEntry *entry = nullptr;
            const auto range = byName.equal_range(name.toLower());
            for (auto it = range.first; it != range.second && !entry; ++it)
                if (table[*it].newOffset < 0)
                    entry = &table[*it];
            if (!entry)
                throw EZipArchiver::CreateById(ZipMessages::LocalHeaderNotFound, true);
            entry->newOffset = OutHandle.pos();
            if (m_events.OnMessage)
                m_events.OnMessage(this, 0, ZipLoadStr(ZipMessages::Copying, QStringLiteral("Copying: "))
                              + SlashToBackslash(decodeStoredText(name, local.flags)));
            std::vector<uint8_t> extra(local.extraLength);
            readVolumes(extra.data(), extra.size(), ZipMessages::LocalExtraReadFailed);
            WriteOrRaise(bytes, sizeof bytes, ZipMessages::LocalHeaderWriteFailed);
            WriteOrRaise(name.constData(), name.size(), ZipMessages::LocalHeaderWriteFailed);
            WriteOrRaise(extra.data(), static_cast<int64_t>(extra.size()), ZipMessages::LocalHeaderWriteFailed);
            size_t zip64Length = 0;
            const bool zip64 = findExtraBlock(extra.data(), extra.size(), kZip64ExtraId, &zip64Length) != nullptr;
            // Writers that put the sizes in a data descriptor leave 0 here,
            // or the Zip64 mark; the directory's size is the one to trust.
            const bool sizeHere = local.compressedSize != 0 && local.compressedSize != kSaturated32;
            CopyAcrossVolumes(static_cast<int64_t>(sizeHere ? local.compressedSize : entry->compressedSize),
                              ZipMessages::CompressedDataReadFailed);
            if (local.flags & kFlagDataDescriptor)
                copyDataDescriptor(zip64);
        }

        // Third pass: the directory, which follows the data.
        int64_t newDirOffset = OutHandle.pos();
        size_t k = 0;
        std::vector<uint8_t> central;
        forEachRecordOf(readSpannedDirectory(record.centralDirSize), count, [&](const DirectoryRecord &r) {
            CentralHeader header = r.header;
            central.assign(r.bytes, r.bytes + CentralHeader::kSize + header.nameLength + header.extraLength
                                        + header.commentLength);
            const QByteArray name(reinterpret_cast<const char *>(central.data() + CentralHeader::kSize),
                                  header.nameLength);
            if (k >= table.size())
                throw EZipArchiver::CreateById(ZipMessages::LocalHeaderNotFound, true);
            const SpanEntry &entry = table[k++]; // same directory, same order
            if (name.toLower() != entry.name.toLower() || entry.newOffset < 0
                || entry.newOffset > INT64_C(0xFFFFFFFF))
                throw EZipArchiver::CreateById(ZipMessages::LocalHeaderNotFound, true);
            uint8_t *extra = central.data() + CentralHeader::kSize + header.nameLength;
            if (header.localHeaderOffset == kSaturated32) {
                // The offset lives in the Zip64 field, which keeps its layout.
                const long at = zip64OffsetPosition(header, extra, header.extraLength);
                if (at < 0)
                    throw EZipArchiver::CreateById(ZipMessages::CentralExtraReadFailed, true);
                ByteWriter(extra + at, 8).u64(static_cast<uint64_t>(entry.newOffset));
            } else {
                header.localHeaderOffset = static_cast<uint32_t>(entry.newOffset);
            }
            if (header.diskStart != kSaturated16)
                header.diskStart = 0;
            header.write(central.data());
            WriteOrRaise(central.data(), static_cast<int64_t>(central.size()), ZipMessages::CentralHeaderWriteFailed);
        });

        // The end record of a one-volume archive.
        EndOfCentralDir eoc = record.classic;
        eoc.thisDisk = 0;
        eoc.centralDirDisk = 0;
        eoc.entriesThisDisk = eoc.totalEntries; // all on the one volume now
        eoc.centralDirOffset = static_cast<uint32_t>(newDirOffset);
        uint8_t eocBytes[EndOfCentralDir::kSize];
        eoc.write(eocBytes);
        WriteOrRaise(eocBytes, sizeof eocBytes, ZipMessages::EndOfCentralDirWriteFailed);
        if (!m_listing.InHandle.skip(EndOfCentralDir::kSize))
            throw EZipArchiver::CreateById(ZipMessages::ArchiveCommentWriteFailed, true);
        CopyAcrossVolumes(eoc.commentLength, ZipMessages::ArchiveCommentWriteFailed);

        // Complete: dated like the last volume, then put in place.
        if (!OutHandle.flush()) // before the date, or the last write would change it
            throw EZipArchiver::CreateById(ZipMessages::OutputWriteFailed, true);
        if (volumeTime != 0)
            OutHandle.setFileTime(QDateTime::fromMSecsSinceEpoch(volumeTime), QFileDevice::FileModificationTime);
        OutHandle.close();
        if (pending) {
            // The file the name held goes to the trash when that is the
            // setting (a name with wildcards would take others along: such a
            // file is only replaced); when the trash refuses it, it stays.
            const bool wildcards = joined.contains('*') || joined.contains('?');
            if (m_settings.HowToDelete == htdAllowUndo && !wildcards && QFileInfo::exists(joined)
                && EraseFile(joined, htdAllowUndo) > 0)
                throw EZipArchiver::CreateById(ZipMessages::OutputCreateFailed, true);
            if (!pending->commit(false))
                throw EZipArchiver::CreateById(ZipMessages::OutputCreateFailed, true);
        }
    } catch (const EZipArchiver &e) {
        ReportException(e);
        result = -7;
    } catch (const std::bad_alloc &) {
        ReportMessage(ZipMessages::OutOfMemory, QString());
        result = -8;
    } catch (const std::exception &e) {
        ReportMessage(ZipMessages::SpanFailed, QString::fromLocal8Bit(e.what()));
        result = -9;
    }

    if (m_events.OnProgress)
        m_events.OnProgress(this, ptEndOfBatch, QString(), 0);
    m_listing.InHandle.close();
    OutHandle.close();
    if (result == 0) {
        target = joined;
    } else {
        if (joinedIsOurs)
            QFile::remove(joined);
        pending.reset(); // its temporary file goes with it
        target.clear();
    }
    m_run.UnzipBusy = false;
    m_host->setBusy(false);
    return result;
}

void TZipArchiver::copyDataDescriptor(bool zip64)
{
    // The descriptor's signature is optional (APPNOTE 4.3.9.3): copy 16
    // bytes with it, 12 without; sizes take 8 bytes each, not 4, after a
    // local header with a Zip64 field (4.3.9.2).
    uint8_t first[4];
    readVolumes(first, sizeof first, ZipMessages::DataDescriptorFailed);
    WriteOrRaise(first, sizeof first, ZipMessages::DataDescriptorFailed);
    const int64_t sizes = zip64 ? 16 : 8;
    const int64_t rest = ByteCursor::loadU32(first) == kDataDescriptorSignature ? sizes + 4 : sizes;
    CopyAcrossVolumes(rest, ZipMessages::DataDescriptorFailed);
}
