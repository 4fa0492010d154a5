/*
 * Reads a file's identity with stat or fstat: device, inode, size and modification time to the
 * nanosecond. A failed call or a negative descriptor gives an unknown identity. Comparing two
 * identities finds a file replaced (other device or inode) or rewritten (other size or time).
 */
#include "FileIdentity.h"

#include "BufferedFile.h"

#include <QFile>

#include <sys/stat.h>

FileIdentity FileIdentity::of(const BufferedFile &file)
{
    return of(file.handle());
}

FileIdentity FileIdentity::of(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? fromStat(&st) : FileIdentity();
}

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? fromStat(&st) : FileIdentity();
}

FileIdentity FileIdentity::fromStat(const void *record)
{
    const auto &st = *static_cast<const struct stat *>(record);
    FileIdentity id;
    id.m_known = true;
    id.m_device = static_cast<uint64_t>(st.st_dev);
    id.m_inode = static_cast<uint64_t>(st.st_ino);
    id.m_size = static_cast<int64_t>(st.st_size);
    id.m_modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    id.m_modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return id;
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    // An unknown identity on either side makes this false, even for two unknowns, so an unreadable
    // file never counts as unchanged.
    return m_known && other.m_known && m_device == other.m_device && m_inode == other.m_inode
        && m_size == other.m_size && m_modifiedSeconds == other.m_modifiedSeconds
        && m_modifiedNanoseconds == other.m_modifiedNanoseconds;
}
