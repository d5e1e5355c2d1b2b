// A test clock for the framework's timers, so tests set and advance time
// instead of waiting for it.
#pragma once

#include "core/GTimer.h"

namespace GTestSupport {

// Makes the timers read a clock the test sets, from inStart seconds on, while
// it lives; the timers read the real clock again afterwards. One at a time:
// the timers take a plain function as their clock.
class TimerClockScope {
public:
    explicit TimerClockScope(double inStart)
    {
        sNow = inStart;
        GTimer::SetClock(&Now);
    }
    ~TimerClockScope() { GTimer::SetClock(nullptr); }

    TimerClockScope(const TimerClockScope&) = delete;
    TimerClockScope& operator=(const TimerClockScope&) = delete;

    static double Now() { return sNow; }
    static void Set(double inNow) { sNow = inNow; }
    static void Advance(double inSeconds) { sNow += inSeconds; }

private:
    static inline double sNow = 0.0;
};

}  // namespace GTestSupport
