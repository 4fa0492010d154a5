/*
 * Resolves entry paths below a chosen extraction folder by walking them one part at a time with
 * openat from a held folder descriptor, never following a symbolic link below that folder. open
 * must run first: it holds the descriptor and records the absolute path length that tooLong checks
 * against PATH_MAX. openFolderOf and makeFolders create missing folders as they walk and append
 * each one they made to m_made, in the order made. removeMadeSince removes the entries past a
 * given count, newest first, so children go before their parents.
 */
#include "TargetFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TargetFolder::~TargetFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TargetFolder::open(const std::string &folder, std::string *error)
{
    // The folder the user chose may itself be a link; what lies below it not.
    const char *path = folder.empty() ? "." : folder.c_str();
    // O_DIRECTORY rejects anything that is not a folder. This descriptor is the root that every
    // later walk starts from.
    m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    char *absolute = ::realpath(path, nullptr);
    // If realpath fails, the length of the folder as given is used instead.
    m_pathLength = absolute ? std::strlen(absolute) : folder.size();
    std::free(absolute);
    return true;
}

std::string TargetFolder::tooLong(const std::string &relativePath) const
{
    size_t start = 0;
    // Using <= checks the last part too. For "a/b", the parts "a" and "b" are checked, then start
    // becomes 4 and the loop ends.
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos)
            end = relativePath.size();
        if (end - start > NAME_MAX)
            return "a part of its name is longer than " + std::to_string(NAME_MAX) + " bytes";
        start = end + 1;
    }
    // The folder, a separator, the name and the NUL that ends it.
    if (m_pathLength + 1 + relativePath.size() + 1 > PATH_MAX)
        return "its path would be longer than " + std::to_string(PATH_MAX) + " bytes";
    return std::string();
}

int TargetFolder::stepInto(int folder, const std::string &part, std::string *error, bool *made)
{
    *made = false;
    // O_NOFOLLOW makes openat fail on a symbolic link, so a link in the path is never followed.
    int fd = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means the name already exists. The second openat decides whether it can be used.
        if (::mkdirat(folder, part.c_str(), 0777) == 0)
            *made = true;
        else if (errno != EEXIST) {
            *error = std::strerror(errno);
            return -1;
        }
        fd = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        struct stat st {};
        // After a failure, fstatat without following tells a link apart from other errors, for the
        // message.
        const bool link = ::fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        *error = link ? "a symbolic link is in the way: " + part : part + ": " + std::strerror(errno);
    }
    return fd;
}

int TargetFolder::openFolderOf(const std::string &relativePath, std::string *leaf, std::string *error) const
{
    // The walk works on a duplicate so that closing each step's descriptor never closes m_fd.
    int current = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    for (size_t slash = relativePath.find('/'); current >= 0 && slash != std::string::npos;
         slash = relativePath.find('/', start)) {
        const std::string part = relativePath.substr(start, slash - start);
        start = slash + 1;
        // Empty parts from doubled or leading slashes are skipped. For example, "a//b/c" steps
        // into a, then b.
        if (part.empty())
            continue;
        bool made = false;
        const int next = stepInto(current, part, error, &made);
        if (made)
            m_made.push_back(relativePath.substr(0, slash));
        ::close(current);
        current = next;
    }
    // Covers a failed duplicate or open that left no message of its own.
    if (current < 0 && error->empty())
        *error = std::strerror(errno);
    *leaf = relativePath.substr(start);
    return current;
}

bool TargetFolder::makeFolders(const std::string &relativePath, std::string *error) const
{
    std::string leaf;
    const int parent = openFolderOf(relativePath, &leaf, error);
    if (parent < 0)
        return false;
    bool made = false;
    // An empty leaf means the path ends in a slash, e.g. "a/b/", so the parent folder itself is
    // the target.
    const int folder = leaf.empty() ? ::fcntl(parent, F_DUPFD_CLOEXEC, 0) : stepInto(parent, leaf, error, &made);
    if (made)
        m_made.push_back(relativePath);
    ::close(parent);
    if (folder < 0)
        return false;
    ::close(folder);
    return true;
}

int TargetFolder::openExistingFolderOf(const std::string &relativePath, std::string *leaf) const
{
    const size_t slash = relativePath.rfind('/');
    *leaf = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    // Walks with plain openat and no mkdir, stopping before the leaf, so that removal never
    // creates a folder.
    int current = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    while (current >= 0 && slash != std::string::npos && start < slash) {
        size_t end = relativePath.find('/', start);
        const std::string part = relativePath.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        const int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        current = next;
    }
    return current;
}

void TargetFolder::removeMadeSince(size_t count) const
{
    // Pops the newest entry first, so "a/b" is removed before "a". An entry is dropped even when
    // its parent cannot be opened.
    while (m_made.size() > count) {
        std::string leaf;
        const int parent = openExistingFolderOf(m_made.back(), &leaf);
        if (parent >= 0) {
            ::unlinkat(parent, leaf.c_str(), AT_REMOVEDIR); // fails, as it should, when not empty
            ::close(parent);
        }
        m_made.pop_back();
    }
}
