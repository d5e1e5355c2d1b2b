// GTimer: the stopwatch's rules, played on a clock the tests move, and the
// real clock's direction.
#include <gtest/gtest.h>

#include "core/GTimer.h"
#include "tests/support/TimerClock.h"

namespace {
namespace GTimerTestLocal {

class GTimerTest : public testing::Test {
protected:
    static void Advance(double inSeconds) { GTestSupport::TimerClock::Advance(inSeconds); }

    // Binary fractions, so every sum below is exact.
    GTestSupport::TimerClock fClock{100.0};
};

TEST_F(GTimerTest, NewTimerIsStoppedAtZero)
{
    GTimer timer;
    EXPECT_FALSE(timer.IsRunning());
    Advance(5.0);
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
    EXPECT_TRUE(timer == GTimer());
}

TEST_F(GTimerTest, StartAndStopAccumulate)
{
    GTimer timer;
    timer.Start();
    EXPECT_TRUE(timer.IsRunning());
    Advance(1.5);
    EXPECT_EQ(timer.GetElapsedSeconds(), 1.5);
    // Starting a running timer does not restart it.
    timer.Start();
    Advance(0.25);
    EXPECT_EQ(timer.GetElapsedSeconds(), 1.75);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    // A stopped timer reports the same time on every call; a second Stop
    // changes nothing.
    Advance(10.0);
    EXPECT_EQ(timer.GetElapsedSeconds(), 1.75);
    timer.Stop();
    EXPECT_EQ(timer.GetElapsedSeconds(), 1.75);
    // Starting again continues from the time accumulated.
    timer.Start();
    Advance(0.5);
    EXPECT_EQ(timer.GetElapsedSeconds(), 2.25);
}

TEST_F(GTimerTest, ResetStopsAndRestartClears)
{
    GTimer timer;
    timer.Start();
    Advance(2.0);
    timer.Reset();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
    Advance(3.0);
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);

    timer.Start();
    Advance(4.0);
    timer.Stop();
    timer.Restart();
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
    Advance(0.5);
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.5);
    // Restart on a running timer starts over, too.
    Advance(1.0);
    timer.Restart();
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
}

TEST_F(GTimerTest, EqualityComparesStartAccumulatedAndRunning)
{
    GTimer first, second;
    first.Start();
    second.Start();
    EXPECT_TRUE(first == second);
    Advance(1.0);
    second.Restart();  // same accumulated time and flag, later start
    EXPECT_FALSE(first == second);
    first.Stop();
    second = first;
    EXPECT_TRUE(first == second);
    GTimer reset = first;
    reset.Reset();  // the start time is left, the accumulated time cleared
    EXPECT_FALSE(reset == first);
}

TEST(GTimerClock, RealClockRunsForward)
{
    GTimer timer;
    timer.Start();
    const double first = timer.GetElapsedSeconds();
    const double second = timer.GetElapsedSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    EXPECT_LT(second, 3600.0);
    timer.Stop();
    const double stopped = timer.GetElapsedSeconds();
    EXPECT_GE(stopped, second);
    EXPECT_EQ(timer.GetElapsedSeconds(), stopped);
}

}  // namespace GTimerTestLocal
}  // namespace
