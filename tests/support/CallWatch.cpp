// Children started with the call-watch library (CallWatch.h).
#include "tests/support/CallWatch.h"

#include <stdlib.h>

namespace GTestSupport {

CallWatchScope::CallWatchScope(int inDelayMilliseconds, const std::string& inWithoutLocks)
{
    const auto set = [this](const char* inName, const std::string& inValue) {
        const char* was = getenv(inName);
        fSaved.push_back({inName, was != nullptr, was ? was : ""});
        setenv(inName, inValue.c_str(), 1);
    };
    const char* preloaded = getenv("LD_PRELOAD");
    set("LD_PRELOAD", std::string(G_CALL_WATCH_LIBRARY) + (preloaded && *preloaded ? std::string(":") + preloaded : ""));
    set("G_CALL_WATCH_DELAY", std::to_string(inDelayMilliseconds));
    set("G_CALL_WATCH_NO_LOCKS", inWithoutLocks);
    // A program built with the address sanitizer would refuse a library
    // loaded before its runtime.
    const char* asan = getenv("ASAN_OPTIONS");
    set("ASAN_OPTIONS", std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
}

CallWatchScope::~CallWatchScope()
{
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
        if (it->Was)
            setenv(it->Name.c_str(), it->Value.c_str(), 1);
        else
            unsetenv(it->Name.c_str());
    }
}

}  // namespace GTestSupport
