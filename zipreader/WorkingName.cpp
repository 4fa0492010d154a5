#include "WorkingName.h"

#include "FileLock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kRandomLength = 10;
constexpr size_t kCheckLength = 6;
// Enough to tell the files apart; a long final name stays the user's.
constexpr size_t kHintBytes = 96;

std::string checkOf(const std::string &pid, const std::string &random)
{
    // FNV-1a over a text of ours: a name made by hand passes it only by a
    // chance of one in two thousand million.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : "mantole working name|" + pid + '|' + random) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    std::string check;
    for (size_t i = 0; i < kCheckLength; ++i, hash /= 36)
        check += kDigits[hash % 36];
    return check;
}

std::string shortened(std::string hint)
{
    if (hint.size() > kHintBytes) {
        size_t cut = kHintBytes;
        while (cut > 0 && (static_cast<unsigned char>(hint[cut]) & 0xC0) == 0x80)
            --cut; // at a character's start
        hint.resize(cut);
    }
    for (char &c : hint)
        if (c == '/')
            c = '_';
    return hint;
}

bool processAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes a stale work folder with the files in it, reached through
// descriptors that follow no link and only while it is still the folder
// looked at (same device and inode). A folder inside it was not ours to
// make: then nothing in it is touched.
bool removeFolderOfFiles(int parent, const std::string &name, const struct stat &seen)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    DIR *dir = ::fstat(fd, &st) == 0 && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> files;
    bool onlyFiles = true;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string inner = entry->d_name;
        if (inner == "." || inner == "..")
            continue;
        struct stat is {};
        if (::fstatat(fd, inner.c_str(), &is, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(is.st_mode))
            onlyFiles = false;
        else
            files.push_back(inner);
    }
    if (onlyFiles)
        for (const std::string &inner : files)
            ::unlinkat(fd, inner.c_str(), 0);
    ::closedir(dir); // closes fd
    return onlyFiles && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Makes something new under a fresh name, locked: make() gives its
// descriptor, or -1 with errno; a name already taken is tried again.
template <typename Make>
int createFresh(std::string *path, const Make &make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = make();
        if (fd >= 0) {
            FileLock::takeFresh(fd);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    path->clear();
    errno = EEXIST;
    return -1;
}

} // namespace

std::string WorkingName::make(pid_t pid, const std::string &hint)
{
    static std::mt19937_64 random(std::random_device{}());
    std::string token;
    for (size_t i = 0; i < kRandomLength; ++i)
        token += kDigits[random() % 36];
    const std::string pidText = std::to_string(pid);
    std::string name = kPrefix + pidText + '-' + token + checkOf(pidText, token);
    if (const std::string shown = shortened(hint); !shown.empty())
        name += '.' + shown;
    return name;
}

bool WorkingName::parse(const std::string &name, pid_t *pid)
{
    const std::string prefix = kPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos)
        return false;
    const std::string pidText = name.substr(prefix.size(), dash - prefix.size());
    if (pidText.empty() || pidText.size() > 10 || pidText[0] < '1' || pidText[0] > '9'
        || pidText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string token = name.substr(dash + 1, kRandomLength + kCheckLength);
    if (token.size() != kRandomLength + kCheckLength || token.find_first_not_of(kDigits) != std::string::npos)
        return false;
    const size_t end = dash + 1 + token.size();
    if (end != name.size() && (name[end] != '.' || end + 1 == name.size()))
        return false;
    if (checkOf(pidText, token.substr(0, kRandomLength)) != token.substr(kRandomLength))
        return false;
    if (pid)
        *pid = static_cast<pid_t>(std::stoll(pidText));
    return true;
}

int WorkingName::createFile(int atFd, const std::string &folderPrefix, const std::string &hint, mode_t mode,
                            std::string *path)
{
    return createFresh(path, [&] {
        *path = folderPrefix + make(::getpid(), hint);
        // The mode goes to the kernel, which applies the umask and a
        // folder's default ACL as for any new file.
        return ::openat(atFd, path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    });
}

int WorkingName::createFolder(const std::string &parent, std::string *path)
{
    return createFresh(path, [&] {
        *path = parent + '/' + make(::getpid(), std::string());
        if (::mkdir(path->c_str(), 0700) != 0)
            return -1;
        const int fd = ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            ::rmdir(path->c_str());
            errno = error == EEXIST ? EIO : error; // not a name taken: no new try
        }
        return fd;
    });
}

bool WorkingName::isStale(const std::string &folder, const std::string &name)
{
    pid_t writer = 0;
    if (!parse(name, &writer))
        return false;
    const std::string path = folder + '/' + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    if (FileLock::heldElsewhere(path, S_ISDIR(st.st_mode)))
        return false;
    // A process id can come back for another program: past the age limit,
    // an unlocked working name is stale whoever has that id now.
    const bool old = std::time(nullptr) - st.st_mtime > kStaleAfterSeconds;
    return !processAlive(writer) || old;
}

int WorkingName::removeStale(const std::string &folder)
{
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return 0;
    std::vector<std::string> stale;
    if (DIR *dir = ::fdopendir(::dup(parent))) {
        while (const dirent *entry = ::readdir(dir))
            if (isStale(folder, entry->d_name))
                stale.push_back(entry->d_name);
        ::closedir(dir);
    }
    int removed = 0;
    for (const std::string &name : stale) {
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) ? removeFolderOfFiles(parent, name, st)
                                : S_ISREG(st.st_mode) && ::unlinkat(parent, name.c_str(), 0) == 0)
            ++removed;
    }
    ::close(parent);
    return removed;
}
