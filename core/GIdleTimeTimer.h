// GIdleTimeTimer: the idle-time manager's stopwatch in seconds.
//
// It has the members and rules of the framework's stopwatch (Start keeps the
// time accumulated before the last Stop, Restart clears it, a stopped timer
// reports the same elapsed time on every call) and reads the Windows
// performance counter. It stays private to the idle-time manager; the clock
// can be replaced for tests so that turns of the manager can be played
// without waiting for real time to pass.
#pragma once

class GIdleTimeTimer {
public:
    // A clock: the current time in seconds from any fixed origin.
    typedef double (*ClockFunction)();

    // Stopped, start and accumulated time 0.
    GIdleTimeTimer();

    // When not running: running, start = now. When running: nothing.
    void Start();
    // When running: accumulated += now - start, stopped. Otherwise nothing.
    void Stop();
    // Stopped and accumulated time 0 (the start time is left).
    void Reset();
    // Accumulated time 0, start = now, running.
    void Restart();

    bool IsRunning() const { return fRunning; }

    // Running: now + accumulated - start; stopped: accumulated.
    double GetElapsedSeconds() const;

    // Replaces the clock of every idle-time timer; null restores the
    // performance counter. For tests.
    static void SetClock(ClockFunction inClock);

    // The performance counter divided by its frequency; the tick count when
    // the counter cannot be read.
    static double GetPerformanceSeconds();

private:
    static double GetCurrentSeconds();

    static ClockFunction sClock;  // null: the performance counter

    double fStartSeconds;
    double fAccumulatedSeconds;
    bool fRunning;
};
