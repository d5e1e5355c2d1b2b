// A wait with a limit for a lock the kernel keeps (flock) that another
// process may hold: the kernel's own wait for such a lock has none.
#pragma once

#include <chrono>

namespace Win32Shim {

enum class LockWaitResult { Taken, TimedOut, Failed };

// How long a process waits for a lock that another user's programs may hold
// (the lock of the named objects, the lock of the machine's registry keys):
// the settings' SharedLockWait, by default as long as the printer-processor
// link waits for any lock of its tables and queues; then the call is told
// that another user keeps it. After a wait that ran out, the process waits
// only briefly until it gets the lock again, so that each of its calls is
// told at once instead of after the whole wait.
std::chrono::milliseconds SharedLockWait();
const std::chrono::milliseconds cSharedLockWaitWhileKept(100);

// Takes the exclusive flock of the open file inDescriptor, asking again and
// again, more seldom the longer it waits, until inLimit has passed (0: asks
// once). Failed, with errno set, when the lock cannot be had at all.
LockWaitResult TakeLockWithin(int inDescriptor, std::chrono::milliseconds inLimit);

}  // namespace Win32Shim
