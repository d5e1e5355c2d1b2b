// Kernel objects of processes and threads, shared by the layer's process,
// thread and snapshot functions.
#pragma once

#include "HandleTable.h"
#include "shim/winproc.h"

namespace Win32Shim {

// A thread handle: a thread of this process, or the primary thread of a
// process this process started.
class ThreadHandleBase : public WaitableObject {
public:
    virtual DWORD ExitCode() = 0;  // STILL_ACTIVE while it runs
    virtual DWORD Id() = 0;
    // Starts a thread created suspended; the previous suspend count, or
    // (DWORD)-1 with the error set.
    virtual DWORD Resume() = 0;
};

namespace Priorities {

// The nice value of a priority class; false for a value that is no class.
bool NiceOfClass(DWORD inClass, int& outNice);
DWORD ClassOfNice(long inNice);
// The base priority Windows gives the threads of a class (8 for normal).
LONG BasePriorityOfClass(DWORD inClass);

}  // namespace Priorities

}  // namespace Win32Shim
