// GTimer: a stopwatch in seconds for measuring intervals.
//
// Start keeps the time accumulated before the last Stop, Restart clears it;
// a stopped timer reports the same elapsed time on every call. The clock is
// the Windows performance counter (the system time when the counter cannot
// be read); tests may put a clock of their own in its place, so that
// intervals can be played without waiting for real time to pass.
#pragma once

class GTimer {
public:
    // A clock: the current time in seconds from any fixed origin.
    typedef double (*ClockFunction)();

    // Stopped, start and accumulated time 0.
    GTimer();

    // When not running: running, start = now. When running: nothing.
    void Start();
    // When running: accumulated += now - start, stopped. Otherwise nothing.
    void Stop();
    bool IsRunning() const { return fRunning; }
    // Stopped and accumulated time 0 (the start time is left).
    void Reset();
    // Accumulated time 0, start = now, running.
    void Restart();
    // Running: now + accumulated - start; stopped: accumulated.
    double GetElapsedSeconds() const;

    // Start, accumulated time and running flag all equal.
    bool operator==(const GTimer& inOther) const;

    // Replaces the clock of every timer; null restores the performance
    // counter. For tests.
    static void SetClock(ClockFunction inClock);

private:
    // The performance counter divided by its frequency; when the counter
    // cannot be read, the system time as a file time in seconds.
    double GetCurrentSeconds() const;

    static ClockFunction sClock;  // null: the performance counter

    double fStartSeconds;
    double fAccumulatedSeconds;
    bool fRunning;
};
