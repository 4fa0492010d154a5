// The operations handed to the compression libraries.

#include "ZipArchiver.h"

#include "ArchiveLock.h"
#include "FileIdentity.h"
#include "FilePaths.h"
#include "LibraryRequest.h"
#include "LibraryRunner.h"
#include "PendingFile.h"
#include "SfxResult.h"
#include "SystemBytes.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <optional>

void TZipArchiver::ExtractEntries()
{
    m_run.ProcessedCount = 0;
    const quint32 notedRequestCount = m_passwordReqCount;
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return;
    }
    if (m_run.UnzipBusy)
        return;
    // The library reads the file as it is now: counts and names given with
    // an older listing would not be its.
    if (FileIdentity::of(m_zipFileName) != m_listing.listedIdentity) {
        ReportMessage(ZipMessages::ArchiveChanged, QString());
        return;
    }
    if (m_settings.Unattended && m_settings.Password.isEmpty() && !m_events.OnPasswordError) {
        m_passwordReqCount = 0; // nobody to ask: for this run only
        ReportMessage(ZipMessages::UnattendedExtractIncomplete, QString());
    }
    m_run.UnzipBusy = true;
    m_run.CancelRequested = false;
    const bool loadedHere = !LibraryRunner::isLoaded(LibraryRunner::Unzip);
    if (loadedHere && !LoadUnzipLibrary()) {
        m_passwordReqCount = notedRequestCount;
        m_run.UnzipBusy = false;
        return;
    }

    QString archive = m_zipFileName;
    QString joined;
    bool ready = true;
    if (m_disk.LastDisk != 0) {
        // Volumes are joined into one temporary archive first.
        joined = FilePaths::withSeparator(m_settings.TempDir.isEmpty() ? QDir::tempPath() : m_settings.TempDir);
        ready = ReadSpan(m_zipFileName, joined) == 0;
        m_run.UnzipBusy = true; // ReadSpan clears it on its way out
        archive = joined;
    }
    if (ready) {
        // The library extracts into ExtrBaseDir itself: the process's
        // current folder stays where it is.
        const int version = UnzipLibraryVersion();
        QByteArray password = SystemBytes::toBytes(m_settings.Password);
        const bool oldLibrary = version < zipformat::library::kExtendedFrom;
        if (oldLibrary && m_settings.Unattended && m_settings.AddOptions.contains(AddEncrypt) && m_settings.Password.isEmpty())
            password = QByteArray(80, '\x01'); // fills the password field for old libraries
        try {
            std::optional<LibraryRequest> request = buildUnzipRequest(version, archive, password);
            if (request)
                m_run.ProcessedCount = LibraryRunner::run(LibraryRunner::Unzip, *request);
        } catch (const std::exception &) {
            ReportMessage(ZipMessages::UnzipLibraryFailed, QString());
        }
        if (!joined.isEmpty())
            QFile::remove(joined);
        m_fSpecArgs.clear();
        // Replaced meanwhile (a delete of another run): what the library
        // read may be either file.
        if (FileIdentity::of(m_zipFileName) != m_listing.listedIdentity)
            ReportMessage(ZipMessages::ArchiveChanged, QString());
    }

    m_passwordReqCount = notedRequestCount;
    if (loadedHere)
        UnloadUnzipLibrary();
    m_run.CancelRequested = false;
    m_run.UnzipBusy = false;
}

bool TZipArchiver::listedArchiveCanBeCopied(ListingAge age)
{
    if (FileIdentity::of(m_zipFileName) != m_listing.listedIdentity) {
        if (age == ListingAge::MayBeOlder)
            return true; // the library reads the file as it is now, and checks it
        ReportMessage(ZipMessages::ArchiveChanged, QString());
        return false;
    }
    if (m_listing.CountDisagrees) {
        ReportMessage(ZipMessages::EntryCountWrong, QString());
        return false;
    }
    if (m_disk.Spanned) {
        // An add or a delete goes to the library, which reads no spanned
        // set; a conversion would wrap the last volume alone.
        if (age == ListingAge::MayBeOlder)
            return true;
        ReportMessage(ZipMessages::SpannedNotConverted, QString());
        return false;
    }
    // A record is copied from its local header to the end of its data; the
    // directory's bytes in front of the archive may or may not have moved
    // the stored offsets, so either reading may hold.
    const auto directory = static_cast<uint64_t>(m_listing.CentralDirOffset);
    const uint64_t moved = directory - std::min(directory, m_listing.place.storedOffset);
    const auto fits = [directory](uint64_t offset, uint64_t size) {
        return offset <= directory && zipformat::LocalHeader::kSize <= directory - offset
            && size <= directory - offset - zipformat::LocalHeader::kSize;
    };
    QString damaged;
    const bool read = ForEachEntry([&](const ZipDirEntry &e) {
        if (damaged.isEmpty() && !fits(e.LocalHeaderOffset, e.CompressedSize)
            && !(e.LocalHeaderOffset <= UINT64_MAX - moved && fits(e.LocalHeaderOffset + moved, e.CompressedSize)))
            damaged = e.FileName();
    });
    if (!read)
        return false;
    if (!damaged.isEmpty()) {
        ReportMessage(ZipMessages::EntriesNotCopyable, QStringLiteral("\n") + damaged);
        return false;
    }
    return true;
}

void TZipArchiver::AddFiles()
{
    m_run.ProcessedCount = 0;
    if (m_fSpecArgs.isEmpty()) {
        ReportMessage(ZipMessages::NothingToAdd, QString());
        return;
    }
    if (m_zipFileName.isEmpty()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return;
    }
    if (m_settings.Unattended && m_settings.AddOptions.contains(AddEncrypt) && m_settings.Password.isEmpty()) {
        ReportMessage(ZipMessages::UnattendedWithoutPassword, QString());
        return;
    }
    const bool isExe = QFileInfo(m_zipFileName).suffix().toUpper() == QLatin1String("EXE");
    if (m_settings.AddOptions.contains(AddDiskSpan) || m_settings.AddOptions.contains(AddDiskSpanErase)) {
        // Writing across disks is not done here.
        if (m_settings.AddOptions.contains(AddFreshen) || m_settings.AddOptions.contains(AddUpdate))
            ReportMessage(ZipMessages::FreshenOnSpannedArchive, QString());
        else
            ReportMessage(isExe ? ZipMessages::SfxCannotSpan : ZipMessages::UnattendedSpanning, QString());
        return;
    }
    if (m_run.ZipBusy)
        return;
    if (isExe && m_listing.ArchiveStart == 0 && !QFileInfo::exists(m_zipFileName) && addToNewExecutable())
        return;
    if (QFileInfo::exists(m_zipFileName) && !listedArchiveCanBeCopied(ListingAge::MayBeOlder))
        return;
    runZipLibrary(false, m_zipFileName);
    if (m_run.ProcessedCount > 0)
        List();
}

bool TZipArchiver::addToNewExecutable()
{
    // The folder's turn is ours while the executable is made, so that a
    // second run adding to the same new name waits and then adds to it.
    ArchiveLock turn;
    std::string lockError;
    const auto keepWaiting = [this](int waitedMs) {
        m_host->processEvents();
        return waitedMs < 120 * 1000 && !m_run.CancelRequested;
    };
    if (!turn.acquire(QFile::encodeName(m_zipFileName).toStdString(), keepWaiting, &lockError)) {
        ReportMessage(ZipMessages::OutputCreateFailed, QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(lockError.c_str())));
        return true;
    }
    // Another run made it while we waited: the caller adds to that (the
    // library takes the archive's lock itself; ours ends with this call).
    if (!turn.missing())
        return false;
    // The stub with an empty archive, then the files, all under a temporary
    // name: the executable appears only with its files in it, and a failed
    // or killed run leaves nothing at the user's name.
    PendingFile staging(m_zipFileName);
    if (!staging.open()) {
        ReportException(EZipArchiver::CreateWithNumber(ZipMessages::EmptySfxFailed, SfxResult::OutputNotCreated));
        return true;
    }
    m_run.CreatingEmptySFX = true;
    m_emptySfxStaging = &staging;
    const int result = WriteSFX();
    m_emptySfxStaging = nullptr;
    m_run.CreatingEmptySFX = false;
    if (result != 0) {
        ReportException(EZipArchiver::CreateWithNumber(ZipMessages::EmptySfxFailed, result));
        return true;
    }
    staging.handOver();
    runZipLibrary(false, staging.device().fileName());
    if (m_run.ProcessedCount == 0)
        return true;
    if (!staging.commitAsNew()) {
        m_run.ProcessedCount = 0;
        ReportMessage(ZipMessages::OutputCreateFailed, QStringLiteral(" (%1)").arg(SystemError::lastReason()));
        return true;
    }
    List();
    return true;
}

void TZipArchiver::DeleteEntries()
{
    m_run.ProcessedCount = 0;
    if (m_fSpecArgs.isEmpty()) {
        ReportMessage(ZipMessages::NothingToDelete, QString());
        return;
    }
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return;
    }
    if (m_run.ZipBusy || !listedArchiveCanBeCopied(ListingAge::MayBeOlder))
        return;
    runZipLibrary(true, m_zipFileName);
    if (m_run.ProcessedCount > 0)
        List();
}

void TZipArchiver::runZipLibrary(bool forDelete, const QString &archive)
{
    const bool loadedHere = !LibraryRunner::isLoaded(LibraryRunner::Zip);
    if (loadedHere && !LoadZipLibrary())
        return;
    m_run.ZipBusy = true;
    m_run.CancelRequested = false;
    const int version = ZipLibraryVersion();
    try {
        std::optional<LibraryRequest> request = buildZipRequest(version, archive);
        if (request && forDelete) {
            using zipformat::library::ZipRequest;
            request->setFlag(ZipRequest::Delete, true);
            for (const LibraryRequest::Field field : {ZipRequest::Add, ZipRequest::WithoutFolderNames, ZipRequest::Move,
                                                      ZipRequest::Update, ZipRequest::Freshen, ZipRequest::Encrypt})
                request->setFlag(field, false);
            request->setFlag(ZipRequest::Recurse, false);
        }
        if (request)
            m_run.ProcessedCount = LibraryRunner::run(LibraryRunner::Zip, *request);
    } catch (const std::exception &) {
        ReportMessage(ZipMessages::ZipLibraryFailed, QString());
    }
    m_fSpecArgs.clear();
    m_fSpecArgsExcl.clear();
    if (loadedHere)
        UnloadZipLibrary();
    m_run.CancelRequested = false;
    m_run.ZipBusy = false;
}
