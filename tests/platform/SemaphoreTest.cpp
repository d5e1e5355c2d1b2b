#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>

#include <windows.h>

#include "core/GException.h"
#include "platform/win32/PWin32SemaphoreImp.h"

namespace {

// Runs inAction and returns the 2450 exception's text it throws.
template <class Action>
std::string SystemErrorOf(Action inAction)
{
    try {
        inAction();
    } catch (const GCustomException& e) {
        EXPECT_EQ(e.GetExceptionID(), 2450);
        EXPECT_TRUE(e.HasCustomText());
        return e.GetCustomText();
    }
    ADD_FAILURE() << "no exception";
    return std::string();
}

TEST(PWin32SemaphoreImp, CountsDownAndUpToOneAboveTheInitialCount)
{
    PWin32SemaphoreImp semaphore(2);
    EXPECT_TRUE(semaphore.TryToWait());
    EXPECT_TRUE(semaphore.TryToWait());
    EXPECT_FALSE(semaphore.TryToWait());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryToWait());
    EXPECT_FALSE(semaphore.TryToWait());

    // The maximum is 3: three signals fit, the fourth is refused.
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_EQ(SystemErrorOf([&] { semaphore.Signal(); }), "298");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(semaphore.Wait(), DWORD(WAIT_OBJECT_0)) << i;
    EXPECT_FALSE(semaphore.TryToWait());
}

TEST(PWin32SemaphoreImp, SignalReleasesAWaitingThread)
{
    PWin32SemaphoreImp semaphore(0);
    auto waiter = std::async(std::launch::async, [&] { return semaphore.Wait(); });
    semaphore.Signal();
    EXPECT_EQ(waiter.get(), DWORD(WAIT_OBJECT_0));
    EXPECT_FALSE(semaphore.TryToWait());
}

TEST(PWin32SemaphoreImp, CountsTheSystemRefusesThrow40204)
{
    for (int32_t count : {-1, INT32_MAX}) {
        try {
            PWin32SemaphoreImp semaphore(count);
            ADD_FAILURE() << "made with " << count;
        } catch (const GSimpleException& e) {
            EXPECT_EQ(e.GetExceptionID(), 40204) << count;
        }
    }
    PWin32SemaphoreImp largest(INT32_MAX - 1);
    EXPECT_TRUE(largest.TryToWait());
}

// The semaphore's handle is taken from under it (the layer hands a closed
// handle's slot to the next object made): waits and signals then fail.
TEST(PWin32SemaphoreImp, FailedWaitsAndSignalsThrowTheSystemError)
{
    HANDLE next = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    ASSERT_TRUE(CloseHandle(next));
    PWin32SemaphoreImp semaphore(0);
    ASSERT_TRUE(ReleaseSemaphore(next, 1, nullptr));
    ASSERT_TRUE(semaphore.TryToWait()) << "the semaphore did not get the closed handle";

    ASSERT_TRUE(CloseHandle(next));
    EXPECT_EQ(SystemErrorOf([&] { semaphore.Wait(); }), "6");
    EXPECT_EQ(SystemErrorOf([&] { semaphore.Signal(); }), "6");
    EXPECT_FALSE(semaphore.TryToWait());
}

}  // namespace
