// Threads: CreateThread and the C runtime's _beginthread and _beginthreadex,
// their handles, ids, exit codes and suspension.
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <future>

#include <windows.h>
#include <process.h>

#include "tests/support/ChildProcess.h"

namespace {

// Starts threads through CreateThread, _beginthread and _beginthreadex and checks what their
// handles, ids and exit codes report while they run and after they end. The small start routines
// answer through shared state: a run counter, a flag set by a destructor, and promises that hold a
// thread back and carry its id out. The last test passes null functions and checks how each call
// reports failure.
std::atomic<int> sRuns{0};

// Hands its argument back as the exit code, so a test that passes 77 as the pointer expects 77
// from GetExitCodeThread.
unsigned CountAndReturn(void* inValue)
{
    ++sRuns;
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(inValue));
}

// Sets the flag only in its destructor, so the flag turns true only if the stack that holds this
// object is unwound.
struct Flag {
    explicit Flag(std::atomic<bool>& ioFlag) : fFlag(ioFlag) {}
    ~Flag() { fFlag = true; }
    std::atomic<bool>& fFlag;
};

std::atomic<bool> sUnwound{false};

DWORD WINAPI EndEarly(LPVOID)
{
    Flag flag(sUnwound);
    ExitThread(5);
    return 1;  // never reached
}

// Must be set before the thread starts, because WaitForRelease dereferences it at once.
std::promise<void>* sRelease = nullptr;

void WaitForRelease(void* inDone)
{
    sRelease->get_future().wait();
    static_cast<std::promise<DWORD>*>(inDone)->set_value(GetCurrentThreadId());
}

}  // namespace

TEST(Win32ShimThreads, BeginThreadExGivesAWaitableHandleWithTheExitCode)
{
    unsigned id = 0;
    const uintptr_t thread = _beginthreadex(nullptr, 0, CountAndReturn, reinterpret_cast<void*>(77), 0, &id);
    ASSERT_NE(0u, thread);
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    EXPECT_NE(0u, id);
    EXPECT_EQ(id, GetThreadId(handle));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(handle, INFINITE));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(77u, code);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(Win32ShimThreads, ASuspendedThreadRunsOnlyAfterResumeThread)
{
    // The counter is shared by every test in the process, so only the difference from this value
    // counts.
    const int before = sRuns;
    const uintptr_t thread = _beginthreadex(nullptr, 64 * 1024, CountAndReturn, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(0u, thread);
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(handle, 20));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    EXPECT_EQ(before, sRuns.load());
    // ResumeThread returns the suspend count from before the call: 1 here, and 0 below once the
    // thread has ended.
    EXPECT_EQ(1u, ResumeThread(handle));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(handle, INFINITE));
    EXPECT_EQ(before + 1, sRuns.load());
    EXPECT_EQ(0u, ResumeThread(handle));
    CloseHandle(handle);
}

TEST(Win32ShimThreads, ExitThreadUnwindsAndSetsTheCode)
{
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, 0, EndEarly, nullptr, 0, &id);
    ASSERT_TRUE(handle);
    EXPECT_NE(0u, id);
    WaitForSingleObject(handle, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(handle, &code);
    EXPECT_EQ(5u, code);
    EXPECT_TRUE(sUnwound);
    CloseHandle(handle);
}

TEST(Win32ShimThreads, BeginThreadRunsTheFunctionAndClosesItsHandleAtTheEnd)
{
    std::promise<void> release;
    std::promise<DWORD> done;
    sRelease = &release;
    const uintptr_t thread = _beginthread(WaitForRelease, 0, &done);
    ASSERT_NE(static_cast<uintptr_t>(-1), thread);
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    // The thread is still blocked on the promise, so its handle is open and its id can be read
    // before the release.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(handle, 0));
    const DWORD id = GetThreadId(handle);
    release.set_value();
    EXPECT_EQ(id, done.get_future().get());
    // The runtime closes the handle once the thread has ended.
    EXPECT_TRUE(GTestSupport::WaitFor([&] { return WaitForSingleObject(handle, 0) == WAIT_FAILED; }));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(Win32ShimThreads, ANullFunctionIsRefused)
{
    // Cleared before each call so that EINVAL can only come from that call; _beginthread signals
    // failure with -1, _beginthreadex with 0.
    errno = 0;
    EXPECT_EQ(static_cast<uintptr_t>(-1), _beginthread(nullptr, 0, nullptr));
    EXPECT_EQ(EINVAL, errno);
    errno = 0;
    EXPECT_EQ(0u, _beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_FALSE(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    EXPECT_EQ(GetCurrentThreadId(), GetThreadId(GetCurrentThread()));
}
