// Who holds a lock the kernel keeps on a file, for the texts that tell a user
// what keeps a call from a named object or the machine's registry keys:
// whether a program of the user's own or another user's keeps it, and which.
// Only texts ask: whether an object's file is held at all is asked of the
// file itself (a lock test, KernelObjects.h), and nothing here is read while
// the lock of the objects is held, for the walk below reads the machine's
// processes.
//
// A holder is named only where it is seen holding the lock: a process with a
// descriptor open on the file through which the kernel lists a lock on it
// (/proc/<pid>/fd and /proc/<pid>/fdinfo). The descriptors of another user's
// processes are seen only by a process with the right to trace them (the
// administrator's): for everyone else, a lock that none of the user's own
// processes holds is told as another user's, unnamed; where a process of the
// user's own could not be looked into, only when the kernel's table of locks
// records another user's process as the taker of each lock on the file, read
// for the text alone and up to a bound. The process's owner is
// that of its /proc folder, and its program the leaf of its executable, or
// of its first argument where the executable cannot be read. The walk has a
// bound on its cost (cLookBudget, in descriptors looked at, however busy
// the machine): on a machine with more open files than that, the holder may
// not be found, and the texts say so.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>


namespace Win32Shim {
namespace LockHolders {

// How many descriptors one look for a holder looks at, at the most.
const long cLookBudget = 100000;

// A process holding a lock, as far as the layer could tell.
struct Holder {
    pid_t Process = 0;  // 0 when no holder could be named
    uid_t User = 0;
    char Program[64] = {};
    // Without a process named: every process of the caller's user was looked
    // at, and none holds the lock: it is another user's.
    bool OthersOnly = false;

    bool Known() const { return Process > 0; }
    // Whether the holder runs as the calling process's user.
    bool IsCallersUser() const;
};

// A process seen holding a lock on the file of that status (the calling
// process included); where several do, one of another user's before one of
// the caller's user. An unknown holder (Known() false) when none is seen,
// with OthersOnly set where every process of the caller's user was looked
// at. With inWriter, only a process seen holding a write lock on it. With
// inCallersOnly, only the caller's user's processes are looked at (an
// unknown holder when none of them holds it). Allocates nothing.
Holder Find(const struct stat& inFile, bool inWriter = false, bool inCallersOnly = false) noexcept;
// A process of another user than the caller's seen holding a lock on the
// file of that status, where the caller knows that only another user's
// processes keep the lock it met (the caller's user's hold other locks on
// the file); an unknown holder with OthersOnly set where none is seen (the
// administrator alone sees them). Allocates nothing.
Holder FindOthers(const struct stat& inFile) noexcept;
// The same for the flock kept on the file open as inDescriptor, past a wait
// for it through that descriptor: an unknown holder where it was let go
// meanwhile.
Holder FindOf(int inDescriptor) noexcept;

}  // namespace LockHolders
}  // namespace Win32Shim
