// A wait with a limit for a kernel-kept lock (LockWait.h).
#include "LockWait.h"

#include "NoLocks.h"
#include "shim/Win32Shim.h"

#include <errno.h>
#include <sys/file.h>

#include <algorithm>
#include <thread>

namespace Win32Shim {

std::chrono::milliseconds SharedLockWait()
{
    return std::chrono::milliseconds(GetSettings().SharedLockWait);
}

LockWaitResult TakeLockWithin(int inDescriptor, std::chrono::milliseconds inLimit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + inLimit;
    std::chrono::microseconds pause(10);
    for (;;) {
        if (NoLocks::Flock(inDescriptor, LOCK_EX | LOCK_NB) == 0)
            return LockWaitResult::Taken;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return LockWaitResult::Failed;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return LockWaitResult::TimedOut;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

}  // namespace Win32Shim
