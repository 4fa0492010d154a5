// The locked folder beside a conversion's output where the engine works.

#include "WorkFolder.h"

#include "PendingFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WorkFolder::WorkFolder(const QString &besideFolder)
    : m_dir(QDir(besideFolder).filePath(PendingFile::temporaryPrefix() + QString::number(::getpid())
                                        + QStringLiteral("-XXXXXX")))
{
    if (!m_dir.isValid()) {
        m_errorCode = errno; // what the folder's creation left
        return;
    }
    m_fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX | LOCK_NB);
}

WorkFolder::~WorkFolder()
{
    m_dir.remove();
    if (m_fd >= 0)
        ::close(m_fd);
}
