#pragma once
// The system's reason for the last failed file operation of the copy and
// conversion routines ("No space left on device", "Permission denied"), kept
// beside their bare result codes so that a front end can say what happened.
// Like errno, it belongs to the calling thread; unlike errno, nothing but a
// failure recorded here changes it.

#include <QString>

#include <cerrno>
#include <cstring>

namespace SystemError {

inline thread_local QString g_lastReason;
inline thread_local int g_lastCode = 0; // the errno behind it, 0 when unknown

// Forgets the reason of an earlier operation; called as an operation starts.
inline void clear()
{
    g_lastReason.clear();
    g_lastCode = 0;
}

// Notes a reason; the first one noted since clear() wins, since what fails
// afterwards usually fails because of it. Its errno is the one the failed
// call left, unless given.
inline void note(const QString &reason, int code = errno)
{
    if (g_lastReason.isEmpty() && !reason.isEmpty()) {
        g_lastReason = reason;
        g_lastCode = code;
    }
}

inline void noteErrno(int error = errno)
{
    if (error != 0)
        note(QString::fromLocal8Bit(std::strerror(error)), error);
}

inline const QString &lastReason()
{
    return g_lastReason;
}

inline int lastCode()
{
    return g_lastCode;
}

} // namespace SystemError
