// Who holds a lock the kernel keeps on a file: the layer names the program
// that keeps a lock it waited for in vain, so that the user learns whether a
// program of the user's own or another user's keeps it.
//
// The kernel's table of locks (/proc/locks) names the process of each flock
// and POSIX lock by the file's device and inode; an open-file-description
// lock names none. The process's owner and its program come from /proc: the
// program is the leaf of its executable, or of its first argument where
// the executable of another user's process cannot be read.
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

    bool Known() const { return Process > 0; }
    // Whether the holder runs as the calling process's user.
    bool IsCallersUser() const;
};

// Whether any process holds a lock on the file of that status, as the
// kernel's table of locks tells (for a file this process may not open). A
// table that cannot be read counts as held.
bool IsHeld(const struct stat& inFile) noexcept;

// The process that holds a lock on the file of that status, other than the
// calling process; where several do, one of another user's before one of
// the caller's user. Where the table names none (open-file-description
// locks), with inLookAtOwnProcesses, one of the caller's user's processes
// that has the file open. An unknown holder (Known() false) when none is
// found. Allocates nothing that can throw.
Holder Find(const struct stat& inFile, bool inLookAtOwnProcesses = false) noexcept;
// The same for the file open as inDescriptor.
Holder FindOf(int inDescriptor) noexcept;

}  // namespace LockHolders
}  // namespace Win32Shim
