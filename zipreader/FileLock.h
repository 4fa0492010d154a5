#pragma once
// The one way every run of ours marks a file or folder as in use: an
// exclusive flock, held on an open descriptor, released when it is closed
// (however the process ends). Archives, working files, work folders and the
// wizard's own folder all use it, so one rule tells a live user from a
// leftover.

#include <functional>
#include <string>

namespace FileLock {

// Takes fd's lock if nobody holds it; true when taken.
bool tryTake(int fd);
// Takes the lock of a file just made under a fresh name, waiting for a run
// that is looking at it (heldElsewhere holds it a moment); false only on a
// file system without locks.
bool takeFresh(int fd);

// Gives up fd's lock (the descriptor stays open).
void release(int fd);

// Called about ten times a second while another run holds the lock, with
// the milliseconds waited so far; false gives up.
using KeepWaiting = std::function<bool(int waitedMs)>;
constexpr int kGaveUp = -1;
// Takes fd's lock, waiting while keepWaiting allows: 0 once taken, else
// kGaveUp or the errno of a lock that cannot be had at all (a file system
// without locks). *waited grows with the wait.
int waitFor(int fd, const KeepWaiting &keepWaiting, int *waited);

// Whether a live process holds the lock of the file or folder at path. A
// path that cannot be opened (gone, a link, no permission) counts as held:
// what cannot be looked at is left alone.
bool heldElsewhere(const std::string &path, bool folder);

} // namespace FileLock
