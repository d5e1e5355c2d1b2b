// Takes the timers' clock over while it lives (GTimer::SetClock): every
// timer reads the time the test sets, so a test of timed behaviour (a delay,
// a tick, a timeout) moves time on by hand instead of waiting. One at a time:
// the timers take a plain function as their clock.
#pragma once

#include "core/GTimer.h"

namespace GTestSupport {

class TimerClock {
public:
    explicit TimerClock(double inStartSeconds = 0)
    {
        sNow = inStartSeconds;
        GTimer::SetClock(&Now);
    }
    ~TimerClock() { GTimer::SetClock(nullptr); }
    TimerClock(const TimerClock&) = delete;
    TimerClock& operator=(const TimerClock&) = delete;

    static double Now() { return sNow; }
    // Sets the time, in seconds.
    static void Set(double inSeconds) { sNow = inSeconds; }
    // Moves the time on by the seconds.
    static void Advance(double inSeconds) { sNow += inSeconds; }

private:
    static inline double sNow = 0;
};

}  // namespace GTestSupport
