#include "PendingFile.h"

#include "ArchiveLock.h"
#include "FileLock.h"
#include "SystemError.h"
#include "WorkingName.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PendingFile::PendingFile(const QString &finalName) : m_finalName(finalName)
{
}

PendingFile::~PendingFile()
{
    m_file.close();
    if (!m_placed && !m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool PendingFile::open()
{
    const QFileInfo final(m_finalName);
    std::string path;
    m_lockFd = WorkingName::createFile(AT_FDCWD, QFile::encodeName(final.absolutePath() + QLatin1Char('/')).toStdString(),
                                       QFile::encodeName(final.fileName()).toStdString(), 0666, &path);
    if (m_lockFd < 0) {
        SystemError::noteErrno();
        return false;
    }
    // A second descriptor for Qt's buffered writes; the first keeps the
    // lock, which handOver gives up, until the file is placed or removed.
    m_file.setFileName(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!m_file.open(QIODevice::ReadWrite)) {
        SystemError::note(m_file.errorString());
        return false;
    }
    // The name must still lead to the file made: one swapped for a link
    // meanwhile would have the output written elsewhere.
    struct stat made {}, opened {};
    if (::fstat(m_lockFd, &made) != 0 || ::fstat(m_file.handle(), &opened) != 0 || made.st_dev != opened.st_dev
        || made.st_ino != opened.st_ino) {
        m_file.close();
        m_file.setFileName(QString()); // not ours to remove
        SystemError::note(QStringLiteral("the working file was replaced while it was opened"));
        return false;
    }
    return true;
}

void PendingFile::handOver()
{
    FileLock::release(m_lockFd);
}

QString PendingFile::replacementName() const
{
    // A working name like the temporary's, so a run that meets it while
    // this writer lives leaves it, and one that meets it after a crash
    // removes it.
    return m_file.fileName() + QStringLiteral(".signed");
}

bool PendingFile::adopt()
{
    // Copied rather than renamed over the temporary name: the temporary
    // file's handles, its lock and the name removed on a failure all stay
    // the one file's.
    QFile replacement(replacementName());
    const bool copied = [&] {
        if (!replacement.open(QIODevice::ReadOnly)) {
            SystemError::note(replacement.errorString());
            return false;
        }
        if (!m_file.resize(0) || !m_file.seek(0)) {
            SystemError::note(m_file.errorString());
            return false;
        }
        constexpr qint64 kPiece = 1024 * 1024;
        while (!replacement.atEnd()) {
            const QByteArray piece = replacement.read(kPiece);
            if (piece.isEmpty() && replacement.error() != QFileDevice::NoError) {
                SystemError::note(replacement.errorString());
                return false;
            }
            if (m_file.write(piece) != piece.size()) {
                SystemError::note(m_file.errorString());
                return false;
            }
        }
        return m_file.flush();
    }();
    replacement.remove();
    return copied;
}

bool PendingFile::commit(bool durable)
{
    return place(durable, true);
}

bool PendingFile::commitAsNew()
{
    return place(false, false);
}

bool PendingFile::place(bool durable, bool replacing)
{
    if (!m_file.flush()) {
        SystemError::note(m_file.errorString());
        return false;
    }
    if (durable && ::fdatasync(m_file.handle()) != 0) {
        SystemError::noteErrno();
        return false;
    }
    const QByteArray from = QFile::encodeName(m_file.fileName()), to = QFile::encodeName(m_finalName);
    if (replacing ? ::rename(from.constData(), to.constData()) != 0
                  : !ArchiveLock::renameNoReplace(from.toStdString(), to.toStdString())) {
        SystemError::noteErrno();
        return false;
    }
    m_placed = true;
    m_file.close();
    // The rename is in place; a folder that cannot be synced (some network
    // file systems refuse) costs only that guarantee.
    syncFolder(QFileInfo(m_finalName).absolutePath());
    return true;
}

bool PendingFile::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // EINVAL: the file system has nothing to sync
    ::close(fd);
    return synced;
}

int PendingFile::removeStaleTemporaries(const QString &folder)
{
    const int removed = WorkingName::removeStale(QFile::encodeName(folder).toStdString());
    if (removed > 0)
        syncFolder(folder);
    return removed;
}
