// Children started with the call-watch library (CallWatch.h).
#include "tests/support/CallWatch.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "tests/support/TestRoot.h"

namespace GTestSupport {

namespace {

// The library as LD_PRELOAD names it. The loader splits that list at spaces
// and colons, so a library whose path holds one (a checkout in a folder
// named so) is named through a link of this process's in the program's
// root.
std::string PreloadedLibrary()
{
    const std::string library = G_CALL_WATCH_LIBRARY;
    if (library.find_first_of(" :") == std::string::npos)
        return library;
    const std::string link = PrivateRootFolder() + "/call-watch-" + std::to_string(getpid()) + ".so";
    if (symlink(library.c_str(), link.c_str()) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "cannot link " + link);
    if (link.find_first_of(" :") != std::string::npos)
        throw std::logic_error("the program's root " + PrivateRootFolder() + " holds a space or a colon");
    return link;
}

}  // namespace

CallWatchScope::CallWatchScope(int inDelayMilliseconds, const std::string& inWithoutLocks)
{
    const auto set = [this](const char* inName, const std::string& inValue) {
        const char* was = getenv(inName);
        fSaved.push_back({inName, was != nullptr, was ? was : ""});
        setenv(inName, inValue.c_str(), 1);
    };
    const char* preloaded = getenv("LD_PRELOAD");
    set("LD_PRELOAD", PreloadedLibrary() + (preloaded && *preloaded ? std::string(":") + preloaded : ""));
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
