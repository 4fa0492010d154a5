/*
 * Deletes one file or every file matching a wildcard name, either outright or into the user's
 * trash using the freedesktop.org trash layout: a files folder for the moved files and an info
 * folder with one .trashinfo record each. Matching is done here rather than by the directory
 * listing, so "*.*" also takes names without a dot. A trash move tries the home trash first. When
 * the file lies on another file system, it then tries a .Trash-uid folder at the top of that file
 * system.
 */
#include "FileDeletion.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool hasWildcard(const QString &name)
{
    return name.contains('*') || name.contains('?');
}

// On a mismatch after a star, the star swallows one more character and matching resumes; only the
// last star is remembered. E.g. "a*c" against "abbc": a matches, the star is noted, the two b's
// fail against c and are swallowed, then c matches. Comparison is case-sensitive.
bool matchFrom(QStringView pattern, QStringView name)
{
    // Iterative glob with single-star backtracking: linear for typical names.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" takes "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool FileDeletion::wildcardMatch(QStringView pattern, QStringView name)
{
    if (matchFrom(pattern, name))
        return true;
    // E.g. "*.*" against "README": the plain match fails for want of a dot, so "*" is tried and
    // matches.
    if (pattern.endsWith(u".*") && !name.contains('.'))
        return matchFrom(pattern.chopped(2), name);
    return false;
}

QStringList FileDeletion::matchingFiles(const QString &absoluteName)
{
    const QFileInfo target(absoluteName);
    // Without a wildcard, only an existing regular file is returned; a folder or a missing name
    // gives an empty list.
    if (!hasWildcard(target.fileName()))
        return target.isFile() ? QStringList{absoluteName} : QStringList{};

    const QString pattern = target.fileName();
    QStringList files;
    bool first = true;
    // Hidden entries are included, so "*" also takes dot files.
    QDirIterator it(target.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!wildcardMatch(pattern, entry.fileName()))
            continue;
        // If the first matching entry in listing order is not a regular file, nothing is returned;
        // later non-files are only skipped.
        if (first && !entry.isFile())
            return {};
        first = false;
        if (entry.isFile())
            files.append(entry.absoluteFilePath());
    }
    return files;
}

namespace {

// The folder at the top of the file system holding path: the last folder
// up from it on the same device.
QString topOfFileSystem(const QString &path)
{
    // Climbs from the file's folder while stat reports the same st_dev; the first parent on
    // another device marks the mount point.
    QString top = QFileInfo(path).absolutePath();
    struct stat here {};
    if (::stat(QFile::encodeName(top).constData(), &here) != 0)
        return QString();
    while (top != QLatin1String("/")) {
        const QString up = QFileInfo(top).absolutePath();
        struct stat above {};
        if (::stat(QFile::encodeName(up).constData(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        top = up;
    }
    return top;
}

// Where a trashed file goes, with the path its info file records.
struct TrashPlace {
    QString folder;
    QString recordedPath;
};

// The trash entry for one file: the info file written first (its O_EXCL
// creation reserves the name), then the file renamed beside it. 0 on
// success, else the errno of the rename (EXDEV: another file system).
int moveInto(const TrashPlace &trash, const QString &file)
{
    // Folders are created with mode 0700, so other users cannot list trashed files; an existing
    // folder is accepted.
    const QString files = trash.folder + QStringLiteral("/files"), info = trash.folder + QStringLiteral("/info");
    for (const QString &folder : {trash.folder, files, info})
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    const QString base = QFileInfo(file).fileName();
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(trash.recordedPath, "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + "\n";
    // Names go base, base.2, base.3 and on up to 9999; an info name that already exists makes the
    // O_EXCL open fail with EEXIST, and it is skipped.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
        const QByteArray infoFile = QFile::encodeName(info + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        const bool written = ::write(fd, record.constData(), record.size()) == record.size();
        ::close(fd);
        const QByteArray target = QFile::encodeName(files + QLatin1Char('/') + name);
        struct stat taken {};
        // lstat rather than stat, so a dangling symlink in files still counts as taken.
        const bool nameFree = written && ::lstat(target.constData(), &taken) != 0;
        if (nameFree && ::rename(QFile::encodeName(file).constData(), target.constData()) == 0)
            return 0;
        // A taken target gives 0, which removes the info file and moves on to the next name; a
        // failed write or rename removes it and is returned.
        const int failure = !written ? EIO : (nameFree ? errno : 0);
        ::unlink(infoFile.constData());
        if (failure != 0)
            return failure;
        // A file there without its info file: the next name.
    }
    return EEXIST;
}

} // namespace

bool FileDeletion::moveToTrash(const QString &file)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // On Linux this is the XDG data home, whose Trash folder is the home trash.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty() || !QDir().mkpath(home))
        return false;
    // The home trash records the absolute path; the per-device trash below records a path relative
    // to its top.
    int failure = moveInto({home + QStringLiteral("/Trash"), absolute}, absolute);
    if (failure == EXDEV) {
        const QString top = topOfFileSystem(absolute);
        // An empty top means stat failed, and EXDEV remains the result.
        if (!top.isEmpty())
            failure = moveInto({top + QStringLiteral("/.Trash-") + QString::number(::getuid()), QDir(top).relativeFilePath(absolute)},
                               absolute);
    }
    // errno is set even on success, to 0, so after a false return it holds the reason of the last
    // trash attempt.
    errno = failure;
    return failure == 0;
}

int FileDeletion::remove(const QString &absoluteName, Mode mode)
{
    const QStringList files = matchingFiles(absoluteName);
    // -1 tells "nothing matched" apart from 0, all removed.
    if (files.isEmpty())
        return -1;
    int failures = 0;
    for (const QString &file : files) {
        // Every file is tried even after a failure; the number that stayed is returned.
        const bool gone = mode == Mode::ToTrash ? moveToTrash(file) : QFile::remove(file);
        if (!gone)
            ++failures;
    }
    return failures;
}
