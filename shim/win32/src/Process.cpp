// Ids of the current process and thread, sleeping and the clocks.
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "shim/winbase.h"

DWORD WINAPI GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD WINAPI GetCurrentThreadId()
{
    // Asked of the kernel once per thread; a plain thread-local (no id is 0).
    thread_local DWORD tId = 0;
    if (tId == 0)
        tId = static_cast<DWORD>(syscall(SYS_gettid));
    return tId;
}

HANDLE WINAPI GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

HANDLE WINAPI GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    SleepEx(dwMilliseconds, FALSE);
}

// The layer queues no asynchronous procedure calls, so an alertable sleep
// ends only when its time is up; INFINITE sleeps for good.
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL)
{
    if (dwMilliseconds == 0) {
        sched_yield();
        return 0;
    }
    while (dwMilliseconds == INFINITE)
        pause();
    timespec request{static_cast<time_t>(dwMilliseconds / 1000),
                     static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&request, &request) != 0) {
    }
    return 0;
}

// File-local: the layer's sources are compiled together.
namespace ProcessClock {
ULONGLONG MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(now.tv_nsec);
}
}  // namespace ProcessClock

ULONGLONG WINAPI GetTickCount64()
{
    return ProcessClock::MonotonicNanoseconds() / 1000000ull;
}

DWORD WINAPI GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());  // wraps after 49.7 days, as on Windows
}

// The counter runs at 10 MHz, the frequency current Windows versions report.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ProcessClock::MonotonicNanoseconds() / 100ull);
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    lpFrequency->QuadPart = 10000000;
    return TRUE;
}
