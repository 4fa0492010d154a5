// Turning a self-extracting executable back into its archive, and copying
// files with their dates.

#include "ZipArchiver.h"

#include "FileIdentity.h"
#include "FilePaths.h"
#include "PeImage.h"
#include "PeLayout.h"
#include "PendingFile.h"
#include "SfxHeader.h"
#include "SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <new>

using namespace zipformat;

namespace {

// Where a program can hold its icons; a stub is far smaller.
constexpr int64_t kLargestProgramForIcons = 64 * 1024 * 1024;

} // namespace

TZipArchiver::SfxPlacement TZipArchiver::placeAsTheStubReads()
{
    SfxPlacement placement;
    const auto readAt = inputReader();
    PeLayout layout;
    if (readPeLayout(readAt, static_cast<uint64_t>(m_listing.InHandle.size()), &layout) != PeLayoutError::None)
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
        if (end == m_listing.ArchiveStart)
            placement.archiveStart = end;
    } else if (found.endExact && end <= m_listing.ArchiveStart) {
        placement.archiveStart = end;
    } else if (!found.endExact && m_listing.ArchiveStart >= end && m_listing.ArchiveStart - end < 4) {
        placement.archiveStart = m_listing.ArchiveStart; // an older header, padded up to the archive
    }
    return placement;
}

int TZipArchiver::StripSFX()
{
    SystemError::clear();
    m_run.CancelRequested = false;
    m_stripExact = false;
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoExeGiven, QString());
        return SfxResult::InputUnusable;
    }
    if (QFileInfo(m_zipFileName).suffix().toUpper() != QLatin1String("EXE")) {
        ReportMessage(ZipMessages::InputNotExe, QString());
        return SfxResult::InputUnusable;
    }
    if (m_listing.ArchiveStart == 0) {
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
    int64_t start = m_listing.ArchiveStart;
    try {
        m_listing.InFileName = m_zipFileName;
        EOCRecord record;
        FindEOC(record, true, WhatFollows::Quiet);
        if (m_listing.openedIdentity != m_listing.listedIdentity)
            throw EZipArchiver::CreateById(ZipMessages::ArchiveChanged, true);
        const SfxPlacement placement = placeAsTheStubReads();
        // Given back whole, prefix and all, when the header says where it
        // started; otherwise from its first record, and the executable stays.
        m_stripExact = placement.archiveStart.has_value();
        start = placement.archiveStart.value_or(m_listing.ArchiveStart);
        applyHeaderFound(placement);
        m_listing.InHandle.seek(start);
        m_copier.start(m_listing.PhysicalSize - start);
        if (m_listing.OffsetsMismatch) {
            result = CopyBlock(m_listing.InHandle, output, -1);
            archiveLength = m_listing.PhysicalSize;
        } else {
            result = CopyBlock(m_listing.InHandle, output, static_cast<int64_t>(record.centralDirOffset) - start);
            if (result == 0)
                result = CopyShiftedDirectory(output, record, -start);
            archiveLength = m_listing.ArchiveEnd;
        }
        if (result == 0 && FileIdentity::of(m_listing.InHandle) != m_listing.listedIdentity)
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
    m_listing.InHandle.close();
    if (result == 0 && !output.flush()) {
        SystemError::note(output.errorString());
        result = SfxResult::CopyFailed;
    }
    if (result == 0 && (archiveLength < 0 || output.size() != archiveLength - start))
        result = SfxResult::CheckFailed;
    if (result != 0)
        return result; // the pending output goes with it
    if (QFileInfo::exists(outputName))
        EraseFile(outputName, m_settings.HowToDelete);
    if (!pending.commit(erasingLosesData(m_zipFileName)))
        return SfxResult::CopyFailed;
    // Bytes in front of the first record may have been the archive's: an
    // executable that does not say where its archive began is kept.
    if (m_stripExact)
        EraseFile(m_zipFileName, m_settings.HowToDelete);
    setZipFileName(outputName);
    return 0;
}

void TZipArchiver::applyHeaderFound(const SfxPlacement &placement)
{
    m_sfxHeaderFound = placement.header.has_value();
    if (!placement.header)
        return;
    readIconOfProgram(placement.programEnd);
    m_sfx.takeHeader(*placement.header);
}

bool TZipArchiver::ReadSFXOptions()
{
    m_sfxHeaderFound = false;
    if (m_zipFileName.isEmpty() || m_listing.ArchiveStart <= 0)
        return false;
    m_listing.InFileName = m_zipFileName;
    if (!m_listing.InHandle.open(m_listing.InFileName))
        return false;
    try {
        applyHeaderFound(placeAsTheStubReads());
    } catch (const std::exception &) {
        m_sfxHeaderFound = false;
    }
    m_listing.InHandle.close();
    return m_sfxHeaderFound;
}

void TZipArchiver::readIconOfProgram(int64_t programEnd)
{
    // The first icon of the program in front of the archive; a program
    // without icons leaves SFXIcon as it was.
    if (programEnd <= 0 || programEnd > kLargestProgramForIcons || !m_listing.InHandle.seek(0))
        return;
    QByteArray program(static_cast<qsizetype>(programEnd), Qt::Uninitialized);
    if (m_listing.InHandle.read(program.data(), program.size()) != static_cast<size_t>(program.size()))
        return;
    if (const std::optional<PeImage> pe = PeImage::parse(program)) {
        const QByteArray icon = pe->iconFile(0);
        if (!icon.isEmpty())
            m_sfx.setIcon(icon);
    }
}

int TZipArchiver::CopyZipFile(const QString &source, const QString &destination)
{
    SystemError::clear();
    m_run.CancelRequested = false;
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
    m_copier.start(input.size());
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
        EraseFile(destination, m_settings.HowToDelete);
    if (!pending.commit(false))
        return SfxResult::CopyFailed;
    return dated ? SfxResult::Ok : SfxResult::DateNotSet;
}
