#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>

#include <windows.h>

#include "platform/win32/PWin32EventImp.h"

namespace {
namespace EventTestLocal {

TEST(PWin32EventImp, TimeLimitIsTheProductCutTowardZero)
{
    const struct {
        double seconds;
        DWORD milliseconds;
    } cases[] = {
        {0.0, 0},
        {0.0005, 0},        // 0.5 ms cut to 0
        {0.0019, 1},
        {1.5, 1500},
        {-0.0005, 0},       // -0.5 ms cut toward zero
        {-0.001, INFINITE},  // -1 ms: no limit
        {-2.0, INFINITE},
        {1.0e12, INFINITE - 1},  // held at the longest finite wait
        {std::numeric_limits<double>::infinity(), INFINITE - 1},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PWin32EventImp::ToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST(PWin32EventImp, StaysSignalledFromSetUntilReset)
{
    PWin32EventImp event;
    EXPECT_FALSE(event.Wait(0.0));
    event.Set();
    EXPECT_TRUE(event.Wait(0.0));
    EXPECT_TRUE(event.Wait(0.0));
    EXPECT_TRUE(event.Wait(-0.001));  // no limit, but signalled
    EXPECT_TRUE(std::async(std::launch::async, [&] { return event.Wait(0.0); }).get());
    event.Reset();
    EXPECT_FALSE(event.Wait(0.0));
}

TEST(PWin32EventImp, TimedWaitRunsOut)
{
    PWin32EventImp event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(0.05));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(PWin32EventImp, SetReleasesEveryWaitingThread)
{
    PWin32EventImp event;
    auto first = std::async(std::launch::async, [&] { return event.Wait(-0.001); });
    auto second = std::async(std::launch::async, [&] { return event.Wait(3600.0); });
    event.Set();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

// A wait that fails is no signal. The event's handle is taken from under it:
// the layer hands a closed handle's slot to the next object made.
TEST(PWin32EventImp, AFailedWaitAnswersFalse)
{
    HANDLE next = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(next));
    PWin32EventImp event;
    ASSERT_TRUE(SetEvent(next));
    ASSERT_TRUE(event.Wait(0.0)) << "the event did not get the closed handle";
    ASSERT_TRUE(ResetEvent(next));
    ASSERT_FALSE(event.Wait(0.0));

    ASSERT_TRUE(CloseHandle(next));
    EXPECT_FALSE(event.Wait(0.0));
    EXPECT_FALSE(event.Wait(-0.001));  // fails at once instead of waiting for good
    event.Set();                        // reports nothing
    EXPECT_FALSE(event.Wait(0.0));
}

}  // namespace EventTestLocal
}  // namespace
