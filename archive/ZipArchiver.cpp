/*
 * Sets up the engine and its small helpers. The constructor registers the object as a library
 * caller and falls back to a shared silent host and the system volume probe when given none. It
 * also routes the block copier's progress to the host. Setters normalise what they store, and
 * assigning ZipFileName lists the archive at once. Every message passes through ReportMessage or
 * ReportException, which store ErrCode and Message, show a box unless Unattended, and then fire
 * OnMessage.
 */
#include "ZipArchiver.h"

#include "FileDeletion.h"
#include "VolumeProbe.h"
#include "ZipMessages.h"

#include <QDir>
#include <QFileInfo>

namespace {

SilentHost &silentHost()
{
    // One function-local static serves every archiver without a host of its own; it lives until
    // program exit, so the pointer m_host keeps stays valid.
    static SilentHost host;
    return host;
}

} // namespace

TZipArchiver::TZipArchiver(ArchiverHost *host)
    : m_callerHandle(registerCaller(this))
    , m_host(host ? host : &silentHost())
    , m_volumes(&VolumeProbe::system())
    , m_copier([this](int64_t done, int64_t total) {
        // Each copied block reports progress and lets the host process events, so a cancel from
        // the window can set CancelRequested before the copier reads the flag returned below.
        m_host->copyProgress(done, total);
        m_host->processEvents();
        return m_run.CancelRequested;
    })
{
}

TZipArchiver::~TZipArchiver()
{
    unregisterCaller(m_callerHandle);
    ClearEntries();
}

void TZipArchiver::setHost(ArchiverHost *host)
{
    m_host = host ? host : &silentHost();
}

void TZipArchiver::setVolumeProbe(VolumeProbe *probe)
{
    m_volumes = probe ? probe : &VolumeProbe::system();
}

void TZipArchiver::setZipFileName(const QString &name)
{
    m_zipFileName = name;
    // Lists again even when the name is unchanged, so reassigning the same name rereads the file.
    List();
}

void TZipArchiver::setDLLDirectory(const QString &folder)
{
    if (folder == m_dllDirectory)
        return;
    QString stored = folder;
    // Only one trailing separator is dropped: "libs//" is stored as "libs/".
    if (stored.endsWith('/') || stored.endsWith('\\'))
        stored.chop(1);
    m_dllDirectory = stored;
}

void TZipArchiver::setPasswordReqCount(quint32 count)
{
    // The count is clamped: 20 becomes 15.
    if (count != m_passwordReqCount)
        m_passwordReqCount = std::min<quint32>(count, 15);
}

int TZipArchiver::Count() const
{
    // With no archive named the count is 0, even if an earlier listing left listedCount set.
    return m_zipFileName.isEmpty() ? 0 : m_listing.listedCount;
}

void TZipArchiver::ClearEntries()
{
    m_listing.entries.clear();
    m_listing.entryTexts.reset();
    m_listing.listedCount = 0;
}

QString TZipArchiver::ZipLoadStr(int id, const QString &defaultText)
{
    return ZipMessages::text(id).value_or(defaultText);
}

void TZipArchiver::clearMessage()
{
    m_run.ErrCode = 0;
    m_run.Message.clear();
}

void TZipArchiver::ReportMessage(int id, const QString &extra)
{
    // A message id missing from the table still yields text through missingText; extra is appended
    // as given, with no separator.
    const QString text = ZipLoadStr(id, ZipMessages::missingText(id)) + extra;
    m_run.Message = text;
    m_run.ErrCode = id;
    if (!m_settings.Unattended)
        m_host->showMessage(text);
    fireMessage(text);
}

void TZipArchiver::ReportException(const EZipArchiver &e)
{
    if (e.display() && !m_settings.Unattended)
        m_host->showMessage(e.message());
    m_run.ErrCode = e.id();
    m_run.Message = e.message();
    fireMessage(e.message());
}

void TZipArchiver::fireMessage(const QString &text)
{
    if (m_events.OnMessage)
        m_events.OnMessage(this, 0, text);
}

QString TZipArchiver::SlashToBackslash(const QString &text)
{
    QString out = text;
    out.replace('/', '\\');
    return out;
}

bool TZipArchiver::IsExistingFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

int TZipArchiver::EraseFile(const QString &name, DeleteOpts mode)
{
    // A name without '/' is taken relative to the current folder; a name with '/' is passed on as
    // it stands.
    const QString full = name.contains('/') ? name : QDir::currentPath() + '/' + name;
    return FileDeletion::remove(full, mode == htdAllowUndo ? FileDeletion::Mode::ToTrash
                                                           : FileDeletion::Mode::Final);
}

QString TZipArchiver::driveRootOf(const QString &path) const
{
    // The path is made absolute first, so a relative name resolves against the current folder
    // before the probe sees it.
    return m_volumes->rootOf(QFileInfo(path).absoluteFilePath());
}
