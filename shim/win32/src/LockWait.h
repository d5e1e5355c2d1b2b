// A wait with a limit for a lock the kernel keeps (flock) that another
// process may hold: the kernel's own wait for such a lock has none.
#pragma once

#include <chrono>

namespace Win32Shim {

enum class LockWaitResult { Taken, TimedOut, Failed };

// Takes the exclusive flock of the open file inDescriptor, asking again and
// again, more seldom the longer it waits, until inLimit has passed (0: asks
// once). Failed, with errno set, when the lock cannot be had at all.
LockWaitResult TakeLockWithin(int inDescriptor, std::chrono::milliseconds inLimit);

}  // namespace Win32Shim
