// The operations handed to the compression libraries.

#include "ZipArchiver.h"

#include "LibraryRequest.h"
#include "SystemBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

void TZipArchiver::ExtractEntries()
{
    ProcessedCount = 0;
    const quint32 notedRequestCount = m_passwordReqCount;
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return;
    }
    if (UnzipBusy)
        return;
    if (Unattended && Password.isEmpty() && !OnPasswordError) {
        m_passwordReqCount = 0; // nobody to ask: for this run only
        ReportMessage(ZipMessages::UnattendedExtractIncomplete, QString());
    }
    UnzipBusy = true;
    CancelRequested = false;
    const bool loadedHere = !isLibraryLoaded(UnzipLibrary);
    if (loadedHere && !LoadUnzipLibrary()) {
        m_passwordReqCount = notedRequestCount;
        UnzipBusy = false;
        return;
    }

    QString archive = m_zipFileName;
    QString joined;
    bool ready = true;
    if (LastDisk != 0) {
        // Volumes are joined into one temporary archive first.
        joined = WithTrailingBackslash(TempDir.isEmpty() ? QDir::tempPath() : TempDir);
        ready = ReadSpan(m_zipFileName, joined) == 0;
        UnzipBusy = true; // ReadSpan clears it on its way out
        archive = joined;
    }
    if (ready) {
        // The library extracts into ExtrBaseDir itself: the process's
        // current folder stays where it is.
        const int version = UnzipLibraryVersion();
        QByteArray password = SystemBytes::toBytes(Password);
        const bool oldLibrary = version < zipformat::library::kExtendedFrom;
        if (oldLibrary && Unattended && AddOptions.contains(AddEncrypt) && Password.isEmpty())
            password = QByteArray(80, '\x01'); // fills the password field for old libraries
        try {
            std::optional<LibraryRequest> request = buildUnzipRequest(version, archive, password);
            if (request)
                ProcessedCount = callLibrary(UnzipLibrary, *request);
        } catch (const std::exception &) {
            ReportMessage(ZipMessages::UnzipLibraryFailed, QString());
        }
        if (!joined.isEmpty())
            QFile::remove(joined);
        m_fSpecArgs.clear();
    }

    m_passwordReqCount = notedRequestCount;
    if (loadedHere)
        UnloadUnzipLibrary();
    CancelRequested = false;
    UnzipBusy = false;
}

void TZipArchiver::AddFiles()
{
    ProcessedCount = 0;
    if (m_fSpecArgs.isEmpty()) {
        ReportMessage(ZipMessages::NothingToAdd, QString());
        return;
    }
    if (m_zipFileName.isEmpty()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return;
    }
    if (Unattended && AddOptions.contains(AddEncrypt) && Password.isEmpty()) {
        ReportMessage(ZipMessages::UnattendedWithoutPassword, QString());
        return;
    }
    const bool isExe = QFileInfo(m_zipFileName).suffix().toUpper() == QLatin1String("EXE");
    if (AddOptions.contains(AddDiskSpan) || AddOptions.contains(AddDiskSpanErase)) {
        // Writing across disks is not done here.
        if (AddOptions.contains(AddFreshen) || AddOptions.contains(AddUpdate))
            ReportMessage(ZipMessages::FreshenOnSpannedArchive, QString());
        else
            ReportMessage(isExe ? ZipMessages::SfxCannotSpan : ZipMessages::UnattendedSpanning, QString());
        return;
    }
    if (ZipBusy)
        return;
    const bool newExe = isExe && ArchiveStart == 0 && !QFileInfo::exists(m_zipFileName);
    if (newExe) {
        // A new executable: the stub with an empty archive, then the files.
        CreatingEmptySFX = true;
        const int result = WriteSFX();
        CreatingEmptySFX = false;
        if (result != 0) {
            ReportException(EZipArchiver::CreateWithNumber(ZipMessages::EmptySfxFailed, result));
            return;
        }
    }
    runZipLibrary(false);
    if (newExe && ProcessedCount == 0) {
        // Nothing went in: the executable made for the files goes too.
        QFile::remove(m_zipFileName);
        List();
    }
}

void TZipArchiver::DeleteEntries()
{
    ProcessedCount = 0;
    if (m_fSpecArgs.isEmpty()) {
        ReportMessage(ZipMessages::NothingToDelete, QString());
        return;
    }
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile()) {
        ReportMessage(ZipMessages::NoArchiveName, QString());
        return;
    }
    if (ZipBusy)
        return;
    runZipLibrary(true);
}

void TZipArchiver::runZipLibrary(bool forDelete)
{
    const bool loadedHere = !isLibraryLoaded(ZipLibrary);
    if (loadedHere && !LoadZipLibrary())
        return;
    ZipBusy = true;
    CancelRequested = false;
    const int version = ZipLibraryVersion();
    try {
        std::optional<LibraryRequest> request = buildZipRequest(version, m_zipFileName);
        if (request && forDelete) {
            using zipformat::library::ZipRequest;
            request->setFlag(ZipRequest::Delete, true);
            for (const LibraryRequest::Field field : {ZipRequest::Add, ZipRequest::WithoutFolderNames, ZipRequest::Move,
                                                      ZipRequest::Update, ZipRequest::Freshen, ZipRequest::Encrypt})
                request->setFlag(field, false);
            request->setFlag(ZipRequest::Recurse, false);
        }
        if (request)
            ProcessedCount = callLibrary(ZipLibrary, *request);
    } catch (const std::exception &) {
        ReportMessage(ZipMessages::ZipLibraryFailed, QString());
    }
    m_fSpecArgs.clear();
    m_fSpecArgsExcl.clear();
    if (loadedHere)
        UnloadZipLibrary();
    CancelRequested = false;
    ZipBusy = false;
    if (ProcessedCount > 0)
        List();
}
