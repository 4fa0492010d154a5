// The wizard's locked folder under tmp/, and the clearing of the folders of
// wizards that are gone.

#include "WizardTmpFolder.h"

#include "FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tries to take the lock of an existing folder's lock file; the descriptor
// holding it, or -1 when the file is missing or another process holds it.
int takeLock(const QString &lockFile)
{
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!FileLock::tryTake(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool abandonedFolder(const QString &folder)
{
    const QString lockFile = folder + QLatin1Char('/') + QLatin1String(WizardTmpFolder::kLockName);
    if (!QFileInfo::exists(lockFile)) {
        // Made a moment ago by a wizard about to lock it, or left half made.
        struct stat st {};
        const bool old = ::lstat(QFile::encodeName(folder).constData(), &st) == 0
            && std::time(nullptr) - st.st_mtime > WizardTmpFolder::kUnlockedGraceSeconds;
        return old && QDir(folder).removeRecursively();
    }
    const int fd = takeLock(lockFile);
    if (fd < 0)
        return false; // its wizard is running
    // Held until the folder is gone, so a wizard checking its own lock
    // afterwards sees it removed.
    const bool removed = QDir(folder).removeRecursively();
    ::close(fd);
    return removed;
}

} // namespace

WizardTmpFolder::WizardTmpFolder(const QString &tmpRoot) : m_root(tmpRoot)
{
    removeAbandoned(tmpRoot);
    // A folder removed between its making and its lock by another wizard's
    // clearing is made again.
    for (int attempt = 0; attempt < 3 && !claim(); ++attempt) {
    }
}

WizardTmpFolder::~WizardTmpFolder()
{
    if (m_dir)
        m_dir->remove();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString WizardTmpFolder::path() const
{
    return m_dir ? m_dir->path() + QLatin1Char('/') : m_root;
}

bool WizardTmpFolder::claim()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    m_dir = std::make_unique<QTemporaryDir>(QDir(m_root).filePath(QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
    if (!m_dir->isValid())
        return false;
    const QByteArray lockFile = QFile::encodeName(m_dir->filePath(QLatin1String(kLockName)));
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    if (!FileLock::tryTake(fd) || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

int WizardTmpFolder::removeAbandoned(const QString &tmpRoot)
{
    const QDir root(tmpRoot);
    int removed = 0;
    const QFileInfoList entries = root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const bool gone = entry.isDir() && !entry.isSymLink() ? abandonedFolder(entry.absoluteFilePath())
                                                              : QFile::remove(entry.absoluteFilePath());
        if (gone)
            ++removed;
    }
    return removed;
}
