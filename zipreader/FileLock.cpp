/*
 * Wraps an exclusive flock: tryTake never blocks, takeFresh blocks through signals, waitFor polls
 * every 100 ms for as long as the caller allows, and heldElsewhere probes a path on a short-lived
 * descriptor.
 */
#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace FileLock {

bool tryTake(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool takeFresh(int fd)
{
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

void release(int fd)
{
    ::flock(fd, LOCK_UN);
}

int waitFor(int fd, const KeepWaiting &keepWaiting, int *waited)
{
    while (!tryTake(fd)) {
        // EWOULDBLOCK means another holder and EINTR a signal, so both keep polling; any other
        // errno ends the wait.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (!keepWaiting(*waited))
            return kGaveUp;
        ::usleep(100 * 1000);
        *waited += 100;
    }
    return 0;
}

bool heldElsewhere(const std::string &path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return true;
    const bool held = !tryTake(fd);
    ::close(fd);
    return held;
}

} // namespace FileLock
