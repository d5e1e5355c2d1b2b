/*
 * Exercises critical sections, events, semaphores, handles, per-thread state and interlocked
 * operations through the Win32 calls that programs use. Many checks wait with a timeout of 0, so a
 * wait doubles as a look at the object's state: WAIT_OBJECT_0 means signalled, WAIT_TIMEOUT not.
 * Such a look also consumes the signal of an auto-reset event or one count of a semaphore, so the
 * order of the checks matters. Effects between threads go through OnOtherThread, which finishes
 * before it returns, or StartBlockedWaiter, which leaves a thread asleep for the test to release.
 * The tests share no objects with each other.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "tests/shim/win32/KernelTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

// Runs inWork on a thread of its own and returns its result.
template <class Work>
auto OnOtherThread(Work inWork) -> decltype(inWork())
{
    // The launch policy forces a new thread; the default one may run the work on the caller, where
    // a recursive section would let it in. Because get() waits for the end, work may capture the
    // caller's locals by reference.
    return std::async(std::launch::async, inWork).get();
}

// TryEnterCriticalSection from another thread, leaving again when it got in.
bool OtherThreadCanEnter(CRITICAL_SECTION& ioSection)
{
    // Only a try will do: a blocking enter would never return while the caller holds the section,
    // since the caller waits here for the result.
    return OnOtherThread([&] {
        if (!TryEnterCriticalSection(&ioSection))
            return false;
        // A section belongs to the thread that entered it, so it has to be left here, before that
        // thread ends.
        LeaveCriticalSection(&ioSection);
        return true;
    });
}

// Starts a thread that waits for inObject (up to the children's deadline)
// and returns once that thread sleeps in the kernel, that is, blocks in its
// wait.
std::future<DWORD> StartBlockedWaiter(HANDLE inObject)
{
    // Shared ownership keeps the id alive for the thread even if this function gives up and
    // returns first. 0 stands for "not started yet".
    auto threadId = std::make_shared<std::atomic<DWORD>>(0);
    std::future<DWORD> waiter = std::async(std::launch::async, [inObject, threadId] {
        // Published before the wait, as the thread can't report anything once it sleeps.
        threadId->store(GetCurrentThreadId());
        return WaitForSingleObject(inObject, GTestSupport::cChildDeadlineMilliseconds);
    });
    // The short circuit keeps WaitUntilBlocked from being asked about id 0. A failure is recorded
    // without leaving the function, because a fatal assertion can't be used where a value is
    // returned.
    if (!GTestSupport::WaitFor([&] { return threadId->load() != 0; }) ||
        !KernelTestSupport::WaitUntilBlocked(static_cast<pid_t>(threadId->load())))
        ADD_FAILURE() << "the waiting thread never blocked";
    // A future from std::async waits for its thread when destroyed, so the deadline of the wait
    // also bounds a test that never signals the object.
    return waiter;
}

// Ties the section's lifetime to the test's scope. A test has to leave the section fully before
// the scope ends, since the destructor deletes it.
struct CriticalSection {
    CriticalSection() { InitializeCriticalSection(&fSection); }
    ~CriticalSection() { DeleteCriticalSection(&fSection); }
    CRITICAL_SECTION fSection;
};

TEST(Win32ShimCriticalSection, IsRecursivePerThreadAndRefusesOtherThreadsUntilFullyLeft)
{
    CriticalSection cs;
    EXPECT_TRUE(OtherThreadCanEnter(cs.fSection));

    EnterCriticalSection(&cs.fSection);
    // The section is now entered twice, so it takes two leaves to free it.
    EXPECT_TRUE(TryEnterCriticalSection(&cs.fSection));  // the owner enters again
    EXPECT_FALSE(OtherThreadCanEnter(cs.fSection));
    LeaveCriticalSection(&cs.fSection);
    EXPECT_FALSE(OtherThreadCanEnter(cs.fSection));  // still held once
    LeaveCriticalSection(&cs.fSection);
    EXPECT_TRUE(OtherThreadCanEnter(cs.fSection));
}

TEST(Win32ShimCriticalSection, LeaveFromAThreadThatDoesNotHoldItChangesNothing)
{
    CriticalSection cs;
    EnterCriticalSection(&cs.fSection);
    // The stray leave must neither free the section nor disturb its count: others are still
    // refused afterwards, and a single leave by the owner then frees it.
    OnOtherThread([&] { LeaveCriticalSection(&cs.fSection); });
    EXPECT_FALSE(OtherThreadCanEnter(cs.fSection));
    LeaveCriticalSection(&cs.fSection);
    EXPECT_TRUE(OtherThreadCanEnter(cs.fSection));
}

TEST(Win32ShimCriticalSection, SerialisesItsHolders)
{
    CriticalSection cs;
    long counter = 0;  // plain: only the section protects it
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&cs.fSection);
            // A separate read and write, so two threads inside at once could lose an update and
            // the total would fall short of 4 * 20000 = 80000.
            counter = counter + 1;
            LeaveCriticalSection(&cs.fSection);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(work);
    // The joins also make the final value of the plain counter visible to this thread.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Win32ShimEvent, ManualResetStaysSignalledUntilReset)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
    // A wait doesn't consume the signal of a manual-reset event, so a repeated wait succeeds as
    // well.
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(event, 0); }), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(CloseHandle(event));
}

TEST(Win32ShimEvent, OnlyAnOpenEventIsSetOrReset)
{
    // Starts at count 0 with room for one, so a SetEvent that wrongly acted on it would show in
    // the final wait.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Nothing is created after this close while the stale value is in use; a new object might
    // otherwise be given the same value.
    ASSERT_TRUE(CloseHandle(closed));
    for (HANDLE notAnEvent : {semaphore, closed, HANDLE(nullptr)}) {
        // Cleared before each call so that the code left by the previous one can't pass for this
        // one's.
        SetLastError(0);
        EXPECT_FALSE(SetEvent(notAnEvent));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(ResetEvent(notAnEvent));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(CloseHandle(semaphore));
}

TEST(Win32ShimEvent, AutoResetReleasesOneWaitPerSet)
{
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);  // initially signalled
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(event);
    SetEvent(event);  // a second Set of a signalled event adds nothing
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(event);
    // Withdraws a signal that no wait has consumed yet.
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(Win32ShimEvent, TimedWaitRunsOutAndSetReleasesAWaitingThread)
{
    for (BOOL manualReset : {TRUE, FALSE}) {
        HANDLE event = CreateEventA(nullptr, manualReset, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForSingleObject(event, 60), DWORD(WAIT_TIMEOUT));
        // Only a lower bound is checked, because a busy machine may wake the thread late. The
        // steady clock is immune to changes of the system time.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));

        auto waiter = std::async(std::launch::async, [&] { return WaitForSingleObject(event, INFINITE); });
        // It doesn't matter whether the other thread already waits: a set that comes first leaves
        // the event signalled for it.
        SetEvent(event);
        EXPECT_EQ(waiter.get(), DWORD(WAIT_OBJECT_0)) << "manual reset " << manualReset;
        // The auto-reset event was consumed by its waiter.
        EXPECT_EQ(WaitForSingleObject(event, 0), manualReset ? DWORD(WAIT_OBJECT_0) : DWORD(WAIT_TIMEOUT));
        CloseHandle(event);
    }
}

// A set satisfies the threads waiting at that moment, as the kernel does.
TEST(Win32ShimEvent, ManualResetSetReleasesEveryWaiterEvenWhenResetAtOnce)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both threads have to be asleep before the set; one arriving after the reset would find
    // nothing and run into its deadline.
    auto first = StartBlockedWaiter(event);
    auto second = StartBlockedWaiter(event);
    SetEvent(event);
    // The event may be unsignalled again before either waiter runs, so the release has to come
    // from the set itself and not from looking at the state after waking.
    ResetEvent(event);
    EXPECT_EQ(first.get(), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(second.get(), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(Win32ShimEvent, AutoResetSetHandsItsReleaseToAWaitingThread)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto waiter = StartBlockedWaiter(event);
    SetEvent(event);
    // Must time out even if the waiter hasn't run yet: its release is already taken and this
    // thread can't steal it.
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));  // not left signalled
    EXPECT_EQ(waiter.get(), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(event);  // no one waits now: the event keeps the signal
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
    CloseHandle(event);
}

TEST(Win32ShimSemaphore, CountsUpToItsMaximumAndRefusesMorePosts)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    LONG previous = -1;
    // The previous count is the one before the release: 1 here, which makes it 2.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);

    // 2 + 2 would pass the maximum 3: refused, count unchanged.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    // A refused release leaves the caller's variable untouched.
    EXPECT_EQ(previous, -1);
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    // The same refusal as above, compared by number, which pins the value of the constant too.
    EXPECT_EQ(GetLastError(), DWORD(298));

    // A release of zero is a bad argument, reported as such even though the semaphore is full.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // Three waits use up the count of 3, which also shows that the refused releases added nothing;
    // the fourth wait times out.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), DWORD(WAIT_OBJECT_0)) << i;
    EXPECT_EQ(WaitForSingleObjectEx(semaphore, 0, TRUE), DWORD(WAIT_TIMEOUT));
    CloseHandle(semaphore);
}

TEST(Win32ShimSemaphore, ReleaseWakesAWaitingThread)
{
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    ASSERT_NE(semaphore, nullptr);
    // Either order works: a release before the wait leaves a count of 1 for it to take.
    auto waiter = std::async(std::launch::async, [&] { return WaitForSingleObject(semaphore, INFINITE); });
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(waiter.get(), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(semaphore);
}

TEST(Win32ShimSemaphore, BadCountsAreRefused)
{
    // In turn: a negative initial count, an initial count above the maximum, a maximum of zero and
    // a negative maximum.
    const struct {
        LONG initial;
        LONG maximum;
    } cases[] = {{-1, 1}, {2, 1}, {0, 0}, {0, -5}};
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST(Win32ShimHandles, BadHandlesFailWithErrorInvalidHandle)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Created signalled, so a wait that still reached the closed object would succeed and be
    // noticed.
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));

    const HANDLE waits[] = {nullptr, closed, reinterpret_cast<HANDLE>(3),
                            reinterpret_cast<HANDLE>(uintptr_t(0x7ffffffc))};
    for (HANDLE bad : waits) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), DWORD(WAIT_FAILED)) << bad;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        SetLastError(0);
        // Even an infinite wait has to fail at once on a bad handle; otherwise the test would hang
        // here.
        EXPECT_EQ(WaitForSingleObjectEx(bad, INFINITE, TRUE), DWORD(WAIT_FAILED)) << bad;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }

    // A handle of the wrong kind of object.
    SetLastError(0);
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    CloseHandle(semaphore);
    CloseHandle(event);
}

TEST(Win32ShimHandles, SecondCloseFailsAndPseudoHandlesCloseQuietly)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), DWORD(6));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // These two calls return constants that stand for the caller, not opened handles, so there is
    // nothing to release and closing them succeeds.
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

TEST(Win32ShimHandles, DuplicateNamesTheSameObjectAndOutlivesTheOriginal)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    ASSERT_NE(copy, event);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(copy, 0), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(CloseHandle(event));
    // The object lives on after its first handle is closed, because the copy still refers to it.
    ResetEvent(copy);
    EXPECT_EQ(WaitForSingleObject(copy, 0), DWORD(WAIT_TIMEOUT));

    HANDLE moved = nullptr;
    // This option closes the source as part of the call, so closing copy again fails while moved
    // works.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &moved, 0, FALSE,
                                DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(CloseHandle(copy));
    EXPECT_TRUE(CloseHandle(moved));

    SetLastError(0);
    // Both event and moved are closed by now, so the stale value names nothing even if it had been
    // given out again.
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &moved, 0, FALSE, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Win32ShimThreads, LastErrorAndThreadIdBelongToEachThread)
{
    SetLastError(1234);
    const DWORD mainThread = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mainThread);
    // A new thread starts with no error, not with 1234, and its 42 must not show up in this thread
    // afterwards.
    const auto other = OnOtherThread([] {
        const DWORD before = GetLastError();
        SetLastError(42);
        return std::make_pair(before, GetCurrentThreadId());
    });
    EXPECT_EQ(other.first, DWORD(ERROR_SUCCESS));
    EXPECT_NE(other.second, mainThread);
    EXPECT_NE(other.second, DWORD(0));
    EXPECT_EQ(GetLastError(), DWORD(1234));
    EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
}

TEST(Win32ShimInterlocked, ReturnTheValuesWindowsReturns)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, the exchanges the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // The new value comes before the comparand: 9 is compared with 7, so the 1 isn't stored.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 9);  // no match: unchanged
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
}

}  // namespace
