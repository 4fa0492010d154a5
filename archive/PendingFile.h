#pragma once
// An output file written under a temporary name beside its final name and
// put in place by a rename only when it is complete, so a failure never
// leaves a partial file nor costs the file it would replace. Unlike
// QSaveFile, it flushes the data to the disk only when asked: that wait is
// worth it only when a source is about to be deleted for good.
//
// The temporary name is a working name (WorkingName), locked while it is
// written, so a later run can tell the leftover of a killed writer from the
// file of a live one and from a user's file.

#include <QFile>
#include <QString>

class PendingFile {
public:
    explicit PendingFile(const QString &finalName);
    ~PendingFile(); // removes the temporary file unless committed

    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool open();
    // Gives up the lock that marks the file as being written, for a writer
    // that locks it itself (a compression library adding to it); that
    // writer's lock and this process's id keep it from being taken for a
    // leftover.
    void handOver();
    QFileDevice &device() { return m_file; }
    // The temporary file's name; a name beside it for a second version of
    // the output (see adopt).
    QString temporaryName() const { return m_file.fileName(); }
    QString replacementName() const;
    // Takes the file at replacementName() as the output in place of what
    // was written, and removes it: a tool that writes a new file from the
    // written one (a signer) hands its result over this way. Its bytes are
    // copied into the temporary file, which keeps its lock and permissions.
    // False (the reason noted) when they cannot be.
    bool adopt();
    const QString &finalName() const { return m_finalName; }
    // Moves the complete file to its final name, replacing what is there,
    // and syncs the folder so the rename itself survives a power cut. With
    // durable, its data reaches the disk first.
    bool commit(bool durable);
    // Like commit, but never replaces a file: false (and EEXIST noted) when
    // a file has taken the final name meanwhile.
    bool commitAsNew();

    // Writes a folder's entries (new names, renames, removals) to the disk.
    static bool syncFolder(const QString &folder);
    // Removes the leftovers of killed writers directly in folder (see
    // WorkingName::removeStale); returns how many went.
    static int removeStaleTemporaries(const QString &folder);

private:
    bool place(bool durable, bool replacing);

    QString m_finalName;
    QFile m_file;
    int m_lockFd = -1; // holds the working name's lock
    bool m_placed = false;
};
