#pragma once
// The folder an extraction writes into, opened once. Everything below it is
// reached one folder at a time without following symbolic links, so that a
// link planted in the folder (or made by an earlier entry) can never lead a
// write outside it. New files are first created under working names
// (WorkingName: unpredictable, exclusive, locked). The folders it makes are noted, so that those
// made for an entry that then fails can be removed again.

#include <string>
#include <vector>

class TargetFolder {
public:
    TargetFolder() = default;
    ~TargetFolder();
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;

    // Opens the folder (empty: the current folder); false with error set.
    bool open(const std::string &folder, std::string *error);
    // Opens the folder that holds relativePath ("a/b/c.txt" gives a/b),
    // making missing folders; its descriptor (the caller closes it) and the
    // last part of the path in *leaf. -1 with error set when a part is a
    // link or a file, or cannot be made.
    int openFolderOf(const std::string &relativePath, std::string *leaf, std::string *error) const;
    // Makes relativePath and its parents as folders; false with error set.
    bool makeFolders(const std::string &relativePath, std::string *error) const;
    // Why relativePath cannot be a path below the folder on this system (a
    // part longer than NAME_MAX, the whole longer than PATH_MAX), or empty.
    std::string tooLong(const std::string &relativePath) const;
    // How many folders were made so far; removeMadeSince(count) removes
    // those made after that point, newest first, as far as they are empty.
    size_t madeCount() const { return m_made.size(); }
    void removeMadeSince(size_t count) const;

private:
    // Opens (making it when missing, which *made tells) the folder part
    // inside folder.
    static int stepInto(int folder, const std::string &part, std::string *error, bool *made);
    // Opens the folder that holds relativePath without making any; -1 when
    // a part is missing or a link.
    int openExistingFolderOf(const std::string &relativePath, std::string *leaf) const;

    int m_fd = -1;
    size_t m_pathLength = 0;                 // of the folder's absolute path
    mutable std::vector<std::string> m_made; // relative paths, in the order made
};
