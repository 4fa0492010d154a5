// Writing a self-extracting executable: the stub (its icon patched), the
// options header, then the archive with every stored offset shifted by what
// now precedes it. Also the copy routines the reverse converter shares.

#include "ZipArchiver.h"

#include "ControlCharacters.h"
#include "EntrySupport.h"
#include "FileIdentity.h"
#include "FilePaths.h"
#include "PeImage.h"
#include "PendingFile.h"
#include "SfxHeader.h"
#include "SystemError.h"
#include "WinZipAes.h"
#include "ZipMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

#include <new>
#include <sys/stat.h>

using namespace zipformat;

namespace {

// A stub whose sections all lie within its bytes: one cut short or damaged
// would give an executable Windows refuses to start.
bool isWholeImage(const QByteArray &stub)
{
    const std::optional<PeImage> image = PeImage::parse(stub);
    if (!image || image->sections().empty())
        return false;
    for (const PeImage::Section &section : image->sections())
        if (static_cast<qint64>(section.rawPointer) + section.rawSize > stub.size())
            return false;
    return true;
}


// The name in the folder that equals `name` without regard to case, or empty.
QString findIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &candidate : files)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(candidate);
    return QString();
}

} // namespace

TZipArchiver::BusyScope::BusyScope(ArchiverHost &host) : m_host(host)
{
    m_host.setBusy(true);
}

TZipArchiver::BusyScope::~BusyScope()
{
    m_host.setBusy(false);
}

bool TZipArchiver::erasingLosesData(const QString &source) const
{
    // Moved to the trash, or still linked under another name, the source
    // survives a crash that loses the unsynced output.
    struct stat st {};
    return m_settings.HowToDelete == htdFinal && ::stat(QFile::encodeName(source).constData(), &st) == 0 && st.st_nlink == 1;
}

QString TZipArchiver::findStub()
{
    const QString stubName = QStringLiteral("SFXSTUB.BIN");
    QStringList candidates;
    // A stub lying in the current folder (a downloads folder) is never
    // taken unasked: only a path given in full is, before the program's own
    // and the installed ones.
    const QFileInfo asSet(m_sfx.stubPath());
    if (asSet.isAbsolute())
        candidates << findIgnoringCase(asSet.path(), asSet.fileName());
    candidates << findIgnoringCase(QCoreApplication::applicationDirPath(), stubName)
               << findIgnoringCase(QStringLiteral("/usr/local/share/mantole"), stubName)
               << findIgnoringCase(QStringLiteral("/usr/share/mantole"), stubName);
    if (!m_dllDirectory.isEmpty())
        candidates << findIgnoringCase(m_dllDirectory, stubName);
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty()) {
            m_sfx.setStubPath(candidate);
            return candidate;
        }
    }
    return QString();
}

bool TZipArchiver::shiftFitsInOffsets(const EOCRecord &record, int64_t shift)
{
    // A 32-bit offset that would pass 0xFFFFFFFE after the shift cannot be
    // stored; offsets already in Zip64 fields can. Entries that cannot be
    // read again fit nothing.
    const auto fits = [shift](uint64_t offset) { return offset + static_cast<uint64_t>(shift) < kSaturated32; };
    bool allFit = true;
    const bool read = ForEachEntry([&](const ZipDirEntry &e) {
        if (e.LocalHeaderOffset < kSaturated32 && !fits(e.LocalHeaderOffset))
            allFit = false;
    });
    if (!read || !allFit)
        return false;
    return record.zip64 || record.classic.centralDirOffset == kSaturated32
        || fits(record.classic.centralDirOffset);
}

namespace {

// The compression methods the stub lacks, named; empty for the two it has.
QString methodRefusal(int method)
{
    static const std::pair<int, const char *> kNames[] = {
        {1, "shrink"}, {2, "reduce"}, {3, "reduce"}, {4, "reduce"}, {5, "reduce"}, {6, "implode"},
        {9, "Deflate64"}, {10, "PKWARE DCL implode"}, {12, "bzip2"}, {14, "LZMA"}, {16, "IBM z/OS CMPSC"},
        {18, "IBM TERSE"}, {19, "IBM LZ77"}, {93, "Zstandard"}, {95, "XZ"}, {96, "JPEG"}, {97, "WavPack"},
        {98, "PPMd"}};
    if (method == 0 || method == 8)
        return QString();
    for (const auto &[number, name] : kNames)
        if (number == method)
            return ZipMessages::filled(ZipMessages::StubLacksMethod, {QString::fromLatin1(name)});
    return ZipMessages::filled(ZipMessages::StubLacksMethodNumber, {method});
}

} // namespace

QString TZipArchiver::StubRefusalReason(const ZipDirEntry &entry)
{
    // Neither the stub nor the extraction library writes a file name that
    // holds a control character (ControlCharacters.h).
    if (zipformat::holdsControlCharacter(entry.FileNameUtf8()))
        return ZipMessages::filled(ZipMessages::StubNameControlCharacter);
    // WinZip's AES puts 99 in the method field and the real method in its
    // 0x9901 extra field: the stub decrypts it when it can inflate what is
    // under it.
    switch (zipformat::unsupportedFeature(entry.Flags, entry.Method, entry.AesMethod)) {
    case zipformat::Unsupported::None: return QString();
    case zipformat::Unsupported::StrongEncryption: return ZipMessages::filled(ZipMessages::StubStrongEncryption);
    case zipformat::Unsupported::UnknownAes: return ZipMessages::filled(ZipMessages::StubUnknownAes);
    case zipformat::Unsupported::Method: break;
    }
    return methodRefusal(entry.Method == zipformat::kAesMethod ? entry.AesMethod : entry.Method);
}

std::vector<TZipArchiver::StubRefusal> TZipArchiver::EntriesTheStubCannotExtract()
{
    std::vector<StubRefusal> refused;
    if (m_zipFileName.isEmpty())
        return refused;
    ForEachEntry([&refused](const ZipDirEntry &e) {
        if (QString reason = StubRefusalReason(e); !reason.isEmpty())
            refused.push_back({e.FileName(), std::move(reason)});
    });
    return refused;
}

QString TZipArchiver::StubRefusalLines(const std::vector<StubRefusal> &refused)
{
    constexpr size_t kNamed = 10;
    QString lines;
    for (size_t i = 0; i < refused.size() && i < kNamed; ++i)
        lines += QStringLiteral("\n%1 (%2)")
                     .arg(QString::fromStdString(zipformat::escapeControls(refused[i].FileName.toStdString())),
                          refused[i].Reason);
    if (refused.size() > kNamed)
        lines += QStringLiteral("\n\u2026 (+%1)").arg(refused.size() - kNamed);
    return lines;
}

int TZipArchiver::WriteSFX()
{
    SystemError::clear();
    m_run.CancelRequested = false;
    if (!m_run.CreatingEmptySFX && !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return SfxResult::CheckFailed;
    }
    const SfxHeader header = m_sfx.header();
    if (!header.textsFit()) {
        ReportMessage(ZipMessages::SfxTextsTooLong, ExecutableOptions::tooLongTexts(header));
        return SfxResult::CheckFailed;
    }
    const QString stubPath = findStub();
    if (stubPath.isEmpty()) {
        ReportMessage(ZipMessages::StubNotFound, QString());
        return SfxResult::CheckFailed;
    }
    // Signing asked for without the tool: said before anything is written.
    const bool signing = m_sfx.signing().requested() && !m_run.CreatingEmptySFX;
    if (signing && AuthenticodeSigner::toolPath().isEmpty()) {
        ReportMessage(ZipMessages::SigningToolMissing, QString());
        return SfxResult::SigningFailed;
    }
    const std::vector<uint8_t> headerBytes = header.write();
    const int64_t headerLength = static_cast<int64_t>(headerBytes.size());
    BusyScope busy(*m_host);

    QString outputName = m_zipFileName;
    if (!m_run.CreatingEmptySFX) {
        if (QFileInfo(m_zipFileName).suffix().toUpper() != QLatin1String("ZIP")) {
            ReportMessage(ZipMessages::InputNotZip, QString());
            return SfxResult::CheckFailed;
        }
        outputName = FilePaths::withExtension(m_zipFileName, QStringLiteral(".exe"));
        if (!listedArchiveCanBeCopied())
            return SfxResult::CheckFailed;
    }

    // Written under a temporary name and put in place only once complete, so
    // neither a previous executable nor the archive is lost on a failure.
    // An empty executable made for an add is written where the add stages
    // it, and put in place by the add.
    std::optional<PendingFile> ownOutput;
    PendingFile *pending = m_run.CreatingEmptySFX ? m_emptySfxStaging : nullptr;
    if (!pending) {
        ownOutput.emplace(outputName);
        if (!ownOutput->open())
            return SfxResult::OutputNotCreated;
        pending = &*ownOutput;
    }
    QFileDevice &output = pending->device();

    int result = 0;
    int64_t stubLength = -1;
    int64_t archiveLength = -1;
    QByteArray stub;
    {
        QFile stubFile(stubPath);
        if (!stubFile.open(QIODevice::ReadOnly)) {
            SystemError::note(stubFile.errorString());
            result = SfxResult::InputUnusable;
        }
        else {
            stub = stubFile.readAll();
            stubLength = stubFile.size() == stub.size() ? stub.size() : -1;
            if (!isWholeImage(stub)) {
                ReportMessage(ZipMessages::StubDamaged, QStringLiteral("\n") + stubPath);
                result = SfxResult::StubUnusable;
            }
        }
    }
    if (result == 0 && m_sfx.hasResources()) {
        result = ReplaceStubResources(stub);
        if (stubLength >= 0)
            stubLength = stub.size(); // the archive's offsets move by the rewritten stub
    }
    m_copier.start(stub.size() + headerLength + (m_run.CreatingEmptySFX ? 22 : QFileInfo(m_zipFileName).size()));
    if (result == 0 && output.write(stub) != stub.size())
        result = BlockCopier::writeFailed(output);
    if (result == 0
        && output.write(reinterpret_cast<const char *>(headerBytes.data()), headerLength) != headerLength)
        result = BlockCopier::writeFailed(output);

    const int64_t shift = stubLength + headerLength;
    if (result == 0 && m_run.CreatingEmptySFX) {
        EndOfCentralDir empty;
        empty.centralDirOffset = static_cast<uint32_t>(shift);
        uint8_t bytes[EndOfCentralDir::kSize];
        empty.write(bytes);
        if (output.write(reinterpret_cast<const char *>(bytes), sizeof bytes) != sizeof bytes)
            result = BlockCopier::writeFailed(output);
    } else if (result == 0) {
        result = writeShiftedArchive(output, shift, archiveLength);
    }

    if (result == 0 && !output.flush())
        result = BlockCopier::writeFailed(output);
    const int64_t outputLength = output.size();
    if (result == 0 && !m_run.CreatingEmptySFX
        && (stubLength < 0 || archiveLength < 0 || outputLength != stubLength + archiveLength + headerLength))
        result = SfxResult::CheckFailed;
    if (result != 0)
        return result; // the pending output goes with it
    if (pending == m_emptySfxStaging)
        return 0;
    // Signed once complete and checked, before it takes its name: a
    // signature that fails leaves neither an unsigned executable under the
    // name nor a previous one lost.
    if (signing)
        if (const int signedResult = signPendingExecutable(*pending); signedResult != 0)
            return signedResult;

    if (QFileInfo::exists(outputName) && outputName != m_zipFileName)
        EraseFile(outputName, m_settings.HowToDelete);
    if (!pending->commit(!m_run.CreatingEmptySFX && erasingLosesData(m_zipFileName)))
        return SfxResult::CopyFailed;
    if (!m_run.CreatingEmptySFX) {
        EraseFile(m_zipFileName, m_settings.HowToDelete);
        setZipFileName(outputName);
    }
    return 0;
}

int TZipArchiver::signPendingExecutable(PendingFile &pending)
{
    const QString signedCopy = pending.replacementName();
    // The tool reads the executable by its name.
    if (!pending.device().flush()) {
        SystemError::note(pending.device().errorString());
        return SfxResult::CopyFailed;
    }
    const AuthenticodeSigner::Result signature = AuthenticodeSigner(m_sfx.signing()).sign(
        pending.temporaryName(), signedCopy, [this] {
            m_host->processEvents();
            return !m_run.CancelRequested;
        });
    if (!signature.signedOk) {
        if (m_run.CancelRequested)
            return SfxResult::CopyFailed; // stopped, as a copy is
        // The tool's words are the message's: not repeated as a system
        // reason.
        ReportMessage(ZipMessages::SigningFailed, QStringLiteral("\n") + signature.error);
        return SfxResult::SigningFailed;
    }
    return pending.adopt() ? SfxResult::Ok : SfxResult::CopyFailed;
}

int TZipArchiver::writeShiftedArchive(QFileDevice &output, int64_t shift, int64_t &archiveLength)
{
    m_listing.InFileName = m_zipFileName;
    EOCRecord record;
    try {
        FindEOC(record, true, WhatFollows::Quiet);
        if (m_listing.openedIdentity != m_listing.listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
    } catch (const EZipArchiver &e) {
        if (e.id() == ZipMessages::ArchiveChanged)
            ReportException(e);
        m_listing.InHandle.close();
        return SfxResult::InputUnusable;
    }
    int result = 0;
    if (m_listing.OffsetsMismatch) {
        m_listing.InHandle.seek(0);
        result = CopyBlock(m_listing.InHandle, output, -1);
        archiveLength = m_listing.PhysicalSize;
    } else if (!shiftFitsInOffsets(record, shift)) {
        ReportMessage(ZipMessages::OffsetsNeedZip64, QString());
        result = SfxResult::CheckFailed;
    } else {
        m_listing.InHandle.seek(0);
        result = CopyBlock(m_listing.InHandle, output, static_cast<int64_t>(record.centralDirOffset));
        if (result == 0)
            result = CopyShiftedDirectory(output, record, shift);
        archiveLength = m_listing.ArchiveEnd;
    }
    // Rewritten in place while it was copied: the copy mixes two files.
    if (result == 0 && FileIdentity::of(m_listing.InHandle) != m_listing.listedIdentity) {
        ReportMessage(ZipMessages::ArchiveChanged, QString());
        result = SfxResult::InputUnusable;
    }
    m_listing.InHandle.close();
    return result;
}

int TZipArchiver::CopyBlock(BufferedFile &input, QIODevice &output, int64_t count)
{
    return m_copier.copy(input, output, count);
}

int TZipArchiver::CopyShiftedDirectory(QIODevice &output, const EOCRecord &record, int64_t shift)
{
    const auto writeOrRaise = [&output](const void *bytes, int64_t count, int id) {
        if (output.write(static_cast<const char *>(bytes), count) != count) {
            BlockCopier::writeFailed(output);
            throw EZipArchiver::CreateById(id, false);
        }
    };
    // A shifted 32-bit offset wraps; one that would leave the 32-bit range
    // upwards needs Zip64 and is refused.
    const auto shifted32 = [shift](uint32_t offset) {
        const int64_t moved = static_cast<int64_t>(offset) + shift;
        if (shift > 0 && moved >= static_cast<int64_t>(kSaturated32))
            throw EZipArchiver::CreateById(ZipMessages::OffsetsNeedZip64, false);
        return static_cast<uint32_t>(moved);
    };
    try {
        // The records as every reader of ours reads them, each written with
        // its offset moved.
        const auto readAt = inputReader();
        const auto start = static_cast<uint64_t>(m_listing.InHandle.position());
        std::vector<uint8_t> copy;
        uint64_t listed = 0;
        const RecordFault fault = forEachCentralRecord(
            readAt, start, record.centralDirSize, record.totalEntries, 0,
            [&](const DirectoryRecord &r) {
                CentralHeader header = r.header;
                copy.assign(r.bytes, r.bytes + CentralHeader::kSize + header.nameLength + header.extraLength
                                         + header.commentLength);
                uint8_t *extra = copy.data() + CentralHeader::kSize + header.nameLength;
                if (header.localHeaderOffset == kSaturated32) {
                    const long at = zip64OffsetPosition(header, extra, header.extraLength);
                    if (at < 0)
                        throw EZipArchiver::CreateById(ZipMessages::CentralNameCopyFailed, false);
                    ByteWriter(extra + at, 8).u64(ByteCursor::loadU64(extra + at) + static_cast<uint64_t>(shift));
                } else {
                    header.localHeaderOffset = shifted32(header.localHeaderOffset);
                }
                header.write(copy.data());
                writeOrRaise(copy.data(), static_cast<int64_t>(copy.size()), ZipMessages::CentralHeaderWriteFailed);
            },
            &listed);
        if (fault != RecordFault::None || listed != record.totalEntries)
            throw EZipArchiver::CreateById(ZipMessages::CentralHeaderReadFailed, false);
        if (!m_listing.InHandle.seek(static_cast<int64_t>(start + record.centralDirSize)))
            throw EZipArchiver::CreateById(ZipMessages::CentralHeaderReadFailed, false);
        if (record.zip64)
            copyShiftedZip64End(output, record, shift);
        if (!m_listing.InHandle.seek(m_listing.EOCOffset + static_cast<int64_t>(EndOfCentralDir::kSize)))
            throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirSkipFailed, false);
        EndOfCentralDir eoc = record.classic;
        if (eoc.centralDirOffset != kSaturated32) {
            const int64_t moved = static_cast<int64_t>(eoc.centralDirOffset) + shift;
            eoc.centralDirOffset = record.zip64 && moved >= static_cast<int64_t>(kSaturated32)
                ? kSaturated32
                : shifted32(eoc.centralDirOffset);
        }
        uint8_t eocBytes[EndOfCentralDir::kSize];
        eoc.write(eocBytes);
        writeOrRaise(eocBytes, sizeof eocBytes, ZipMessages::EndOfCentralDirWriteFailed);
        if (CopyBlock(m_listing.InHandle, output, eoc.commentLength) != 0)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveCommentCopyFailed, false);
        return 0;
    } catch (...) {
        return SfxResult::CopyFailed;
    }
}

void TZipArchiver::copyShiftedZip64End(QIODevice &output, const EOCRecord &record, int64_t shift)
{
    // Whatever lies between the directory and the Zip64 end record, and the
    // record's extensible data, is copied as it is.
    const auto copyUpTo = [&](int64_t position) {
        const int64_t count = position - m_listing.InHandle.position();
        if (count < 0 || CopyBlock(m_listing.InHandle, output, count) != 0)
            throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirWriteFailed, false);
    };
    copyUpTo(record.zip64RecordOffset);
    uint8_t end[Zip64EndOfCentralDir::kSize];
    if (m_listing.InHandle.read(end, sizeof end) != sizeof end)
        throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirWriteFailed, false);
    Zip64EndOfCentralDir zip64 = Zip64EndOfCentralDir::parse(end);
    zip64.centralDirOffset += static_cast<uint64_t>(shift);
    zip64.write(end);
    if (output.write(reinterpret_cast<const char *>(end), sizeof end) != sizeof end) {
        BlockCopier::writeFailed(output);
        throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirWriteFailed, false);
    }

    const int64_t locatorOffset = m_listing.EOCOffset - static_cast<int64_t>(Zip64Locator::kSize);
    copyUpTo(locatorOffset);
    uint8_t bytes[Zip64Locator::kSize];
    if (m_listing.InHandle.read(bytes, sizeof bytes) != sizeof bytes)
        throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirWriteFailed, false);
    Zip64Locator locator = Zip64Locator::parse(bytes);
    locator.endRecordOffset = static_cast<uint64_t>(record.zip64RecordOffset + shift);
    locator.write(bytes);
    if (output.write(reinterpret_cast<const char *>(bytes), sizeof bytes) != sizeof bytes)
        throw EZipArchiver::CreateById(ZipMessages::EndOfCentralDirWriteFailed, false);
}

int TZipArchiver::ReplaceStubResources(QByteArray &stub)
{
    const std::optional<ExecutableOptions::Refusal> refused = m_sfx.giveResources(stub);
    if (!refused)
        return SfxResult::Ok;
    ReportMessage(refused->messageId, QStringLiteral("\n") + refused->detail);
    return refused->messageId == ZipMessages::SfxIconUnusable ? SfxResult::IconUnusable : SfxResult::StubUnusable;
}
