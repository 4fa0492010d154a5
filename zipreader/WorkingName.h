#pragma once
// The names of every working file and folder our programs make beside a
// user's files (an output being written, a compression library's new
// archive, an entry being extracted, a conversion's work folder), written
// and recognised here only:
//
//     .mantole-PID-TOKEN[.HINT]
//
// PID is the writer's process, TOKEN ten random letters and digits followed
// by six that are a check of PID and the random part, HINT a reminder of
// what is being written (the final name, shortened). A name whose check
// does not hold is a user's, whatever it looks like, and is never removed.
// While it is written the file (or folder) is locked (FileLock); a working
// name is stale, and may go, only when nobody holds its lock and its writer
// is gone or it was left untouched for kStaleAfterSeconds.

#include <string>
#include <sys/types.h>

class WorkingName {
public:
    static constexpr const char *kPrefix = ".mantole-";
    static constexpr int kStaleAfterSeconds = 10 * 60;

    // A fresh name (no folder) for a file written by process pid.
    static std::string make(pid_t pid, const std::string &hint);
    // Whether name is a working name of ours; its writer in *pid.
    static bool parse(const std::string &name, pid_t *pid = nullptr);

    // Creates a new file folderPrefix + a fresh name (relative to atFd, as
    // openat takes it) exclusively, locked, with mode (less the umask); its
    // descriptor and its path in *path, or -1 with errno set.
    static int createFile(int atFd, const std::string &folderPrefix, const std::string &hint, mode_t mode,
                          std::string *path);
    // Creates a new folder in parent, locked; the descriptor holding its
    // lock and its path in *path, or -1 with errno set.
    static int createFolder(const std::string &parent, std::string *path);

    // Whether name in folder is a working file or folder of ours left by a
    // writer that is gone. A symbolic link is never stale.
    static bool isStale(const std::string &folder, const std::string &name);
    // Removes the stale working files and folders directly in folder; how
    // many went. A folder goes only with the files in it: one holding a
    // folder is left as it is.
    static int removeStale(const std::string &folder);
};
