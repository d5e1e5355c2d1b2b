// The simulated host's own working time: what it spends in the commands it
// runs for a plug-in (the PDF export, the package and its report), summed
// over the process, and when the last of them ended. A benchmark of a whole
// export reads it to tell the host's share from the plug-in's.
#pragma once

#include <chrono>

class SimWorkTime {
public:
    typedef std::chrono::steady_clock Clock;

    // Counts the time of its life as host work; a scope inside another one
    // adds nothing of its own.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Clock::time_point fStart;
    };

    static Clock::duration GetTotal();
    static Clock::time_point GetLastEnd();
};
