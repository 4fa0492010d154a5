// The locked folder beside a conversion's output where the engine works.

#include "WorkFolder.h"

#include "WorkingName.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

WorkFolder::WorkFolder(const QString &besideFolder)
{
    std::string path;
    m_fd = WorkingName::createFolder(QFile::encodeName(QDir(besideFolder).absolutePath()).toStdString(), &path);
    if (m_fd < 0) {
        // errno is saved at once, before any later call can overwrite it.
        m_errorCode = errno;
        return;
    }
    m_path = QFile::decodeName(QByteArray::fromStdString(path));
}

WorkFolder::~WorkFolder()
{
    if (m_fd < 0)
        return;
    // The folder goes while its descriptor is still open, so the lock holds until nothing is left
    // for another run to mistake for a leftover.
    QDir(m_path).removeRecursively();
    ::close(m_fd);
}

QString WorkFolder::errorString() const
{
    return QString::fromLocal8Bit(std::strerror(m_errorCode));
}
