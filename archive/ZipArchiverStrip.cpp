// Turning a self-extracting executable back into its archive, and copying
// files with their dates.

#include "ZipArchiver.h"

#include "FileIdentity.h"
#include "FilePaths.h"
#include "PasswordForms.h"
#include "PeImage.h"
#include "PeLayout.h"
#include "PendingFile.h"
#include "SfxHeader.h"
#include "SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <new>

using namespace zipformat;

namespace {

// Where a program can hold its icons; a stub is far smaller.
constexpr int64_t kLargestProgramForIcons = 64 * 1024 * 1024;

// Windows code page 1252; the five bytes it leaves undefined keep their C1
// code points, as Windows itself converts them.
QString fromWindows1252(const std::string &bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t mapped = b >= 0x80 ? zipformat::kCp1252UpperHalf[b - 0x80] : char16_t(b);
        text += QChar(mapped != 0 ? mapped : char16_t(b));
    }
    return text;
}

// We write header texts in UTF-8. "MPU" headers, and "MPV" headers of older
// writers, hold the Windows ANSI code page, 1252 in the west.
QString headerText(const std::string &bytes, bool oldForm)
{
    if (oldForm)
        return fromWindows1252(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return decoder.hasError() ? fromWindows1252(bytes) : text;
}

} // namespace

void TZipArchiver::applySfxHeader(const SfxHeader &header)
{
    SFXOptions = SFXOpts();
    SFXOverWriteMode = OvrConfirm;
    const auto has = [&header](uint8_t flag) { return (header.flags & flag) != 0; };
    if (has(SfxHeader::AskCmdLine))
        SFXOptions.insert(SFXAskCmdLine);
    if (has(SfxHeader::AskFiles))
        SFXOptions.insert(SFXAskFiles);
    if (has(SfxHeader::HideOverwriteBox))
        SFXOptions.insert(SFXHideOverWriteBox);
    if (has(SfxHeader::OverwriteAlways))
        SFXOverWriteMode = OvrAlways;
    if (has(SfxHeader::OverwriteNever))
        SFXOverWriteMode = OvrNever; // wins when both are set
    if (!has(SfxHeader::NoCheckSize))
        SFXOptions.insert(SFXCheckSize);
    if (has(SfxHeader::AutoRun))
        SFXOptions.insert(SFXAutoRun);
    SFXCaption = headerText(header.caption, header.oldForm);
    SFXDefaultDir = headerText(header.defaultDir, header.oldForm);
    SFXCommandLine = headerText(header.commandLine, header.oldForm);
    if (!header.oldForm) {
        if (has(SfxHeader::NoSuccessMsg))
            SFXOptions.insert(SFXNoSuccessMsg);
        SFXMessage = headerText(header.message, header.oldForm);
    }
}

TZipArchiver::SfxPlacement TZipArchiver::placeAsTheStubReads()
{
    SfxPlacement placement;
    const auto readAt = inputReader();
    PeLayout layout;
    if (readPeLayout(readAt, static_cast<uint64_t>(InHandle.size()), &layout) != PeLayoutError::None)
        return placement;
    placement.programEnd = static_cast<int64_t>(layout.imageEnd);
    const HeaderAtImageEnd found = readHeaderAtImageEnd(readAt, layout.imageEnd);
    placement.header = found.header;
    const auto end = static_cast<int64_t>(found.end);
    // The archive starts where the header ends; bytes between it and the
    // first record were the archive's own (a launcher put in front of it).
    // Without a header, only an archive right after the program is sure:
    // bytes in between may be another tool's.
    if (!found.header) {
        if (end == ArchiveStart)
            placement.archiveStart = end;
    } else if (found.endExact && end <= ArchiveStart) {
        placement.archiveStart = end;
    } else if (!found.endExact && ArchiveStart >= end && ArchiveStart - end < 4) {
        placement.archiveStart = ArchiveStart; // an older header, padded up to the archive
    }
    return placement;
}

int TZipArchiver::StripSFX()
{
    SystemError::clear();
    CancelRequested = false;
    m_stripExact = false;
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoExeGiven, QString());
        return SfxResult::InputUnusable;
    }
    if (QFileInfo(m_zipFileName).suffix().toUpper() != QLatin1String("EXE")) {
        ReportMessage(ZipMessages::InputNotExe, QString());
        return SfxResult::InputUnusable;
    }
    if (ArchiveStart == 0) {
        ReportMessage(ZipMessages::UnknownSfxType, QString());
        return SfxResult::CheckFailed;
    }
    if (!listedArchiveCanBeCopied())
        return SfxResult::CheckFailed;
    BusyScope busy(*m_host);
    const QString outputName = FilePaths::withExtension(m_zipFileName, QStringLiteral(".zip"));
    PendingFile pending(outputName);
    if (!pending.open())
        return SfxResult::OutputNotCreated;
    QFileDevice &output = pending.device();

    int result = SfxResult::CopyFailed;
    int64_t archiveLength = -1;
    int64_t start = ArchiveStart;
    try {
        InFileName = m_zipFileName;
        EOCRecord record;
        FindEOC(record, true, WhatFollows::Quiet);
        if (m_openedIdentity != m_listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
        const SfxPlacement placement = placeAsTheStubReads();
        // Given back whole, prefix and all, when the header says where it
        // started; otherwise from its first record, and the executable stays.
        m_stripExact = placement.archiveStart.has_value();
        start = placement.archiveStart.value_or(ArchiveStart);
        applyHeaderFound(placement);
        InHandle.seek(start);
        m_copyDone = 0;
        m_copyTotal = PhysicalSize - start;
        if (OffsetsMismatch) {
            result = CopyBlock(InHandle, output, -1);
            archiveLength = PhysicalSize;
        } else {
            result = CopyBlock(InHandle, output, static_cast<int64_t>(record.centralDirOffset) - start);
            if (result == 0)
                result = CopyShiftedDirectory(output, record, -start);
            archiveLength = ArchiveEnd;
        }
        if (result == 0 && FileIdentity::of(InHandle) != m_listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
    } catch (const std::bad_alloc &) {
        result = SfxResult::OutOfMemory;
    } catch (const EZipArchiver &e) {
        if (e.id() == ZipMessages::ArchiveChanged)
            ReportException(e);
        result = SfxResult::InputUnusable;
    } catch (...) {
        result = SfxResult::InputUnusable;
    }
    InHandle.close();
    if (result == 0 && !output.flush()) {
        SystemError::note(output.errorString());
        result = SfxResult::CopyFailed;
    }
    if (result == 0 && (archiveLength < 0 || output.size() != archiveLength - start))
        result = SfxResult::CheckFailed;
    if (result != 0)
        return result; // the pending output goes with it
    if (QFileInfo::exists(outputName))
        EraseFile(outputName, HowToDelete);
    if (!pending.commit(erasingLosesData(m_zipFileName)))
        return SfxResult::CopyFailed;
    // Bytes in front of the first record may have been the archive's: an
    // executable that does not say where its archive began is kept.
    if (m_stripExact)
        EraseFile(m_zipFileName, HowToDelete);
    setZipFileName(outputName);
    return 0;
}

void TZipArchiver::applyHeaderFound(const SfxPlacement &placement)
{
    m_sfxHeaderFound = placement.header.has_value();
    if (!placement.header)
        return;
    readIconOfProgram(placement.programEnd);
    applySfxHeader(*placement.header);
}

bool TZipArchiver::ReadSFXOptions()
{
    m_sfxHeaderFound = false;
    if (m_zipFileName.isEmpty() || ArchiveStart <= 0)
        return false;
    InFileName = m_zipFileName;
    if (!InHandle.open(InFileName))
        return false;
    try {
        applyHeaderFound(placeAsTheStubReads());
    } catch (const std::exception &) {
        m_sfxHeaderFound = false;
    }
    InHandle.close();
    return m_sfxHeaderFound;
}

void TZipArchiver::readIconOfProgram(int64_t programEnd)
{
    // The first icon of the program in front of the archive; a program
    // without icons leaves SFXIcon as it was.
    if (programEnd <= 0 || programEnd > kLargestProgramForIcons || !InHandle.seek(0))
        return;
    QByteArray program(static_cast<qsizetype>(programEnd), Qt::Uninitialized);
    if (InHandle.read(program.data(), program.size()) != static_cast<size_t>(program.size()))
        return;
    if (const std::optional<PeImage> pe = PeImage::parse(program)) {
        const QByteArray icon = pe->iconFile(0);
        if (!icon.isEmpty())
            m_sfxIcon = icon;
    }
}

int TZipArchiver::CopyZipFile(const QString &source, const QString &destination)
{
    SystemError::clear();
    CancelRequested = false;
    if (!QFileInfo(source).isFile())
        return SfxResult::InputUnusable;
    BusyScope busy(*m_host);
    BufferedFile input;
    if (!input.open(source)) {
        SystemError::noteErrno();
        return SfxResult::InputUnusable;
    }
    // Made under a temporary name, so an existing destination survives a
    // failed copy.
    PendingFile pending(destination);
    if (!pending.open())
        return SfxResult::OutputNotCreated;
    QFileDevice &output = pending.device();
    m_copyDone = 0;
    m_copyTotal = input.size();
    int result = CopyBlock(input, output, -1);
    if (result == 0 && !output.flush()) {
        SystemError::note(output.errorString());
        result = SfxResult::CopyFailed;
    }
    if (result == 0 && output.size() != input.size())
        result = SfxResult::CheckFailed;
    if (result != 0)
        return result;
    const bool dated = output.setFileTime(QDateTime::fromMSecsSinceEpoch(input.modificationTime()),
                                          QFileDevice::FileModificationTime);
    if (QFileInfo::exists(destination))
        EraseFile(destination, HowToDelete);
    if (!pending.commit(false))
        return SfxResult::CopyFailed;
    return dated ? SfxResult::Ok : SfxResult::DateNotSet;
}
