#include "ArchiveLock.h"

#include "FileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string lockFailure(int failure)
{
    return failure == FileLock::kGaveUp ? std::string("the archive is in use by another program") : std::strerror(failure);
}

} // namespace

ArchiveLock::~ArchiveLock()
{
    release();
    releaseFolder();
}

void ArchiveLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // also releases the lock
    m_fd = -1;
}

void ArchiveLock::releaseFolder()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
}

bool ArchiveLock::stillNamed() const
{
    struct stat held {}, named {};
    return ::fstat(m_fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

bool ArchiveLock::takeFolderTurn(const KeepWaiting &keepWaiting, int *waited, std::string *error)
{
    m_folderFd = ::open(folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return true; // no turn to take: publishNew still never replaces a file
    const int failure = FileLock::waitFor(m_folderFd, keepWaiting, waited);
    if (failure == 0)
        return true;
    releaseFolder();
    if (failure != FileLock::kGaveUp)
        return true; // a file system without folder locks: as above
    *error = lockFailure(failure);
    return false;
}

bool ArchiveLock::acquire(const std::string &path, const KeepWaiting &keepWaiting, std::string *error, Missing missing)
{
    m_path = path;
    m_missing = false;
    int waited = 0;
    bool turnTaken = false;
    for (;;) {
        release();
        // Non-blocking: a FIFO under the name must not hang the open.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0 && errno == ENOENT && missing == Missing::TakeTurn) {
            if (turnTaken) {
                m_missing = true; // still missing with the turn ours
                return true;
            }
            if (!takeFolderTurn(keepWaiting, &waited, error))
                return false;
            turnTaken = true;
            continue; // another run may have made it while we waited
        }
        releaseFolder(); // the archive exists: its own lock is the one that counts
        if (m_fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            *error = "not a regular file";
            release();
            return false;
        }
        if (const int failure = FileLock::waitFor(m_fd, keepWaiting, &waited); failure != 0) {
            *error = lockFailure(failure);
            release();
            return false;
        }
        if (stillNamed())
            return true;
        // Replaced (or removed) while we waited: lock what the name leads to now.
        turnTaken = false;
    }
}

bool ArchiveLock::publishNew(const std::string &temporary) const
{
    return renameNoReplace(temporary, m_path);
}

bool ArchiveLock::renameNoReplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // No atomic rename here: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Neither (FAT, some network file systems): look, then rename. Only a
    // program that takes no turn can slip in between.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}
