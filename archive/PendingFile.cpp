#include "PendingFile.h"

#include "ArchiveLock.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString PendingFile::temporaryPrefix()
{
    return QStringLiteral(".mantole-");
}

namespace {

// .mantole-PID-NAME.XXXXXX, NAME shortened (a character at a time) so that
// the whole name, and a compression library's ".ziplib-XXXXXX" after it,
// stays within the file system's limit: a long final name is the user's
// to choose, the temporary one is ours.
QString temporaryTemplate(const QString &finalName)
{
    constexpr int kLibrarySuffix = sizeof(".ziplib-XXXXXX") - 1;
    const QString head = PendingFile::temporaryPrefix() + QString::number(::getpid()) + QLatin1Char('-');
    const QString tail = QStringLiteral(".XXXXXX");
    QString name = QFileInfo(finalName).fileName();
    const auto bytes = [&] { return QFile::encodeName(head + name + tail).size() + kLibrarySuffix; };
    while (!name.isEmpty() && bytes() > NAME_MAX)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return QFileInfo(finalName).absolutePath() + QLatin1Char('/') + head + name + tail;
}

} // namespace

PendingFile::PendingFile(const QString &finalName) : m_finalName(finalName), m_file(temporaryTemplate(finalName))
{
}

PendingFile::~PendingFile() = default; // QTemporaryFile removes it unless renamed

bool PendingFile::open()
{
    if (!m_file.open()) {
        SystemError::note(m_file.errorString());
        return false;
    }
    // Held until the file is closed, and by nobody once the writer is gone,
    // however it ended.
    ::flock(m_file.handle(), LOCK_EX | LOCK_NB);
    // A new file gets the usual permissions, not the private ones of a
    // temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_file.handle(), 0666 & ~mask);
    return true;
}

void PendingFile::handOver()
{
    ::flock(m_file.handle(), LOCK_UN);
}

QString PendingFile::replacementName() const
{
    // A ".mantole-PID-…" name, like the temporary's: ".signed" takes the
    // place of the six random characters, so a run that meets it while this
    // writer lives leaves it, and one that meets it after a crash removes it.
    return m_file.fileName() + QStringLiteral(".signed");
}

bool PendingFile::adopt()
{
    // Copied rather than renamed over the temporary name: the temporary
    // file's handle, its lock and the name QTemporaryFile removes on a
    // failure all stay the one file's.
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
    m_file.setAutoRemove(false);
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

namespace {

enum class TemporaryKind { None, Ours, Library };

TemporaryKind kindOf(const QString &name)
{
    // Ours: .mantole-PID-XXXXXX (a work folder) or .mantole-PID-NAME.XXXXXX
    // (an output being written); a user's ".mantole-notes.txt" is neither.
    static const QRegularExpression ourTemporary(QLatin1Char('^') + QRegularExpression::escape(PendingFile::temporaryPrefix())
                                                 + QStringLiteral("[1-9][0-9]{0,9}-(.+\\.)?[A-Za-z0-9]{6}$"));
    if (ourTemporary.match(name).hasMatch())
        return TemporaryKind::Ours;
    // ziplib: ARCHIVE.ziplib-XXXXXX (mkstemp); unzlib: .NAME.<12 random
    // letters and digits>.unzlib-partial. Only those exact shapes, so that a
    // file of the user's that merely looks alike is never taken for ours.
    static const QRegularExpression libraryTemporary(
        QStringLiteral("^(.+\\.ziplib-[A-Za-z0-9]{6}|\\..+\\.[0-9a-z]{12}\\.unzlib-partial)$"));
    return libraryTemporary.match(name).hasMatch() ? TemporaryKind::Library : TemporaryKind::None;
}

// The process id in ".mantole-PID-…", or 0.
pid_t writerOf(const QString &name)
{
    const QString rest = name.mid(PendingFile::temporaryPrefix().size());
    bool ok = false;
    const long pid = rest.left(rest.indexOf('-')).toLong(&ok);
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool processAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// True when some process we can see has the file open. Processes of other
// users may be hidden from us; the age rule covers them.
bool openAnywhere(const struct stat &file)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return true; // cannot tell: assume it is in use
    bool found = false;
    while (const dirent *p = ::readdir(proc)) {
        if (found)
            break;
        if (p->d_name[0] < '1' || p->d_name[0] > '9')
            continue;
        const std::string fds = std::string("/proc/") + p->d_name + "/fd";
        DIR *dir = ::opendir(fds.c_str());
        if (!dir)
            continue;
        while (const dirent *f = ::readdir(dir)) {
            struct stat st {};
            if (f->d_name[0] != '.' && ::stat((fds + '/' + f->d_name).c_str(), &st) == 0
                && st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
    }
    ::closedir(proc);
    return found;
}

// True when a live writer holds the file's flock.
bool lockedByWriter(const QByteArray &path, bool folder)
{
    const int fd = ::open(path.constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return true; // cannot look: leave it
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

} // namespace

bool PendingFile::isStaleTemporary(const QString &folder, const QString &name)
{
    const TemporaryKind kind = kindOf(name);
    if (kind == TemporaryKind::None)
        return false;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    const bool folderOfOurs = kind == TemporaryKind::Ours && S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !folderOfOurs)
        return false;
    const bool old = std::time(nullptr) - st.st_mtime > kStaleAfterSeconds;
    if (lockedByWriter(path, folderOfOurs))
        return false;
    if (kind == TemporaryKind::Ours) {
        // A writer still running keeps its lock; the age rule covers a
        // process id that came back for another program.
        const pid_t writer = writerOf(name);
        return writer == 0 || !processAlive(writer) || old;
    }
    // The libraries hold their temporaries locked too; one open in some
    // process is kept all the same (it may be from a run that does not lock).
    return !openAnywhere(st);
}

int PendingFile::removeStaleTemporaries(const QString &folder)
{
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!isStaleTemporary(folder, name))
            continue;
        const QString path = dir.filePath(name);
        const bool gone = QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                                   : QFile::remove(path);
        if (gone)
            ++removed;
    }
    if (removed > 0)
        syncFolder(folder);
    return removed;
}
