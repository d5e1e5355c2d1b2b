// Who holds a lock the kernel keeps on a file: the layer names the program
// that keeps a lock it waited for in vain, so that the user learns whether a
// program of the user's own or another user's keeps it, and tells whether
// the file of a named object is held by the caller's programs or its
// owner's (KernelObjects.h).
//
// A holder is named only where it is seen holding the lock: a process with a
// descriptor open on the file through which the kernel lists a lock on it
// (/proc/<pid>/fd and /proc/<pid>/fdinfo). The kernel's table of locks
// (/proc/locks) tells only whether the file is locked: the process it records
// for a flock or POSIX lock is the one that took it, which may have passed
// its descriptor on and ended, its id then another process's; an
// open-file-description lock records none. The descriptors of another user's
// processes are seen only by a process with the right to trace them (the
// administrator's): for everyone else, a lock of another user's process is
// told as another user's, unnamed. The process's owner is that of its /proc
// folder, and its program the leaf of its executable, or of its first
// argument where the executable cannot be read.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace Win32Shim {
namespace LockHolders {

// A process holding a lock, as far as the layer could tell.
struct Holder {
    pid_t Process = 0;  // 0 when no holder could be named
    uid_t User = 0;
    char Program[64] = {};
    // Without a process named: every process of the caller's user was looked
    // at, and none holds the lock, which the kernel's table lists: it is
    // another user's.
    bool OthersOnly = false;

    bool Known() const { return Process > 0; }
    // Whether the holder runs as the calling process's user.
    bool IsCallersUser() const;
};

// Whether any process holds a lock on the file of that status, as the
// kernel's table of locks tells (for a file this process may not open). A
// table that cannot be read counts as held.
bool IsHeld(const struct stat& inFile) noexcept;

// A process seen holding a lock on the file of that status (the calling
// process included); where several do, one of another user's before one of
// the caller's user. An unknown holder (Known() false) when none is seen,
// with OthersOnly set where the lock is another user's. With inWriter, only
// a process seen holding a write lock on it. Allocates nothing that can
// throw.
Holder Find(const struct stat& inFile, bool inWriter = false) noexcept;
// The same for the file open as inDescriptor.
Holder FindOf(int inDescriptor) noexcept;
// The process seen holding a write lock on the file open as inDescriptor.
Holder FindWriterOf(int inDescriptor) noexcept;

// Who may hold a lock on the file of that status, for the calling process:
// a process of the caller's user seen holding it (its own processes are
// always seen); and, for another user's file, whether a process of the
// file's owner holds it as far as the caller can tell: seen holding it (the
// administrator sees every process's descriptors), or, where that user's
// processes run out of the caller's sight, some lock on it that the kernel's
// table does not record as taken by a process of a third user. A lock of a
// third user's process alone never counts: any user may open another user's
// object file for every user and lock it, after its programs ended too.
struct Holding {
    Holder Own;              // the caller's user's process seen holding it
    bool ByOwner = false;    // another user's file that its owner's process holds, or may
    bool Known() const { return Own.Known() || ByOwner; }
};
Holding HoldingOf(const struct stat& inFile) noexcept;

}  // namespace LockHolders
}  // namespace Win32Shim
