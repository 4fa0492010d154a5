#pragma once
// Which file, in which state: a run that reads an archive more than once
// (a listing, then its copy) checks that each read finds the file the first
// one read, not one rewritten or replaced in between.

#include <QString>

#include <cstdint>

class BufferedFile;

class FileIdentity {
public:
    FileIdentity() = default;
    // The open file's identity; an empty one when it cannot be read.
    static FileIdentity of(const BufferedFile &file);
    static FileIdentity of(int fd);
    static FileIdentity of(const QString &path);

    bool isKnown() const { return m_known; }
    // The same file, neither written nor cut since. Unknown identities are
    // equal to nothing.
    bool operator==(const FileIdentity &other) const;

private:
    static FileIdentity fromStat(const void *record); // a struct stat
    bool m_known = false;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    int64_t m_size = 0;
    int64_t m_modifiedSeconds = 0;
    int64_t m_modifiedNanoseconds = 0;
};
