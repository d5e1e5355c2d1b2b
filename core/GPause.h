// GPause: the one place every pause of the system passes (a retry's
// interval, a poll), so that a test can take the pauses over: it sees each
// one with its length and lets no time pass.
//
// The system's sleeps (PSystem::Sleep, PSystem::MilliSleep and the file
// handler's timed wait) ask TakenOver first and wait only when it says no.
// Without a handler every pause is real.
#pragma once

#include <cstdint>

class GPause {
public:
    // Called instead of the pause, on the pausing thread.
    typedef void (*Handler)(int32_t inMilliseconds);

    // True when a handler took the pause (the caller then does not wait).
    static bool TakenOver(int32_t inMilliseconds);

    // Installs the handler for every thread (null makes pauses real again);
    // returns the one it replaces.
    static Handler SetHandler(Handler inHandler);
};
