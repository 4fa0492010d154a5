#pragma once
// An advisory lock (flock) on an archive for the whole read-modify-write of
// an add or delete, so that two runs on one archive, from the wizard or the
// command line, take turns instead of one losing the other's work. The
// archive is replaced by a rename, so after waiting the lock holder checks
// that the name still leads to the file it locked, and starts over when not.
//
// A missing archive is made by whoever holds its folder's turn (an flock on
// the folder, taken only by runs that create an archive there): the run
// writes it under a temporary name and publishes it with publishNew, which
// never replaces a file. A second run waiting for the turn then finds the
// archive and locks it. Nothing is created to reserve the name, so a killed
// run leaves no empty archive behind. A conversion, which needs the file,
// is refused instead.

#include "FileLock.h"

#include <string>

class ArchiveLock {
public:
    ArchiveLock() = default;
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock &) = delete;
    ArchiveLock &operator=(const ArchiveLock &) = delete;

    // Called about ten times a second while another run holds the archive,
    // with the milliseconds waited so far; false gives up.
    using KeepWaiting = FileLock::KeepWaiting;
    enum class Missing { TakeTurn, Refuse };
    // True when locked, or (TakeTurn) when the archive is missing and this
    // run holds its folder's turn to make it; otherwise error says why.
    bool acquire(const std::string &path, const KeepWaiting &keepWaiting, std::string *error,
                 Missing missing = Missing::TakeTurn);
    // The locked archive, or -1 when it is missing.
    int fd() const { return m_fd; }
    // No archive has the name: this run makes it.
    bool missing() const { return m_missing; }
    // Puts a complete new archive at the missing archive's name; false (with
    // errno EEXIST) when a file has taken the name meanwhile.
    bool publishNew(const std::string &temporary) const;
    // The path still leads to the file locked (not replaced nor removed).
    bool stillNamed() const;

    // Renames without ever replacing a file at `to` (errno EEXIST then),
    // on file systems with or without an atomic way to do so.
    static bool renameNoReplace(const std::string &from, const std::string &to);

private:
    void release();
    void releaseFolder();
    // Waits for the folder's turn; false when the wait is given up.
    bool takeFolderTurn(const KeepWaiting &keepWaiting, int *waited, std::string *error);

    std::string m_path;
    int m_fd = -1;
    int m_folderFd = -1;
    bool m_missing = false;
};
