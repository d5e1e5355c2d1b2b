// Children started with the call-watch library (callwatch/CallWatch.cpp): a
// slow file system for them, or one that keeps no locks.
#pragma once

#include <string>
#include <vector>

namespace GTestSupport {

// While it lives, the programs this process starts (and the programs they
// start) run with the library: each file they open waits
// inDelayMilliseconds first, as on a slow network home; with
// inWithoutLocks, each flock of theirs on a file whose path holds that
// text fails with ENOLCK, as on a file system that keeps no locks (an NFS
// mount whose lock service does not answer). The environment is as it
// was once it goes.
class CallWatchScope {
public:
    explicit CallWatchScope(int inDelayMilliseconds, const std::string& inWithoutLocks = std::string());
    ~CallWatchScope();
    CallWatchScope(const CallWatchScope&) = delete;
    CallWatchScope& operator=(const CallWatchScope&) = delete;

private:
    struct Variable {
        std::string Name;
        bool Was;
        std::string Value;
    };
    std::vector<Variable> fSaved;
};

}  // namespace GTestSupport
