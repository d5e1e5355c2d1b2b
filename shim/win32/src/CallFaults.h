// The layer's side of its call faults (shim/Win32ShimFaults.h): each API
// function that a test may make fail starts with WIN32SHIM_FAULT_POINT,
// naming itself and its failure value. The point also marks the call while
// it runs when a test watches the function (WatchCalls). While no test
// counts or watches, the point costs two relaxed loads; counting, failing
// and watching take no memory, so a point also works while a test makes
// allocations fail.
#pragma once

#include <atomic>
#include <cstdint>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace CallFaults {

// One function's counter, a constant-initialised static of the function.
// inEverywhere: its calls count and fail also under UncountedCalls, as a
// lasting condition of the file system that every caller meets.
struct Site {
    constexpr explicit Site(const char* inName, bool inEverywhere = false) : Name(inName), Everywhere(inEverywhere) {}
    const char* const Name;
    const bool Everywhere;
    std::atomic<uint64_t> Calls{0};
    std::atomic<uint32_t> Epoch{0};  // the counting its calls belong to
    Site* Next = nullptr;            // in the list of sites called so far
    std::atomic<bool> Listed{false};
};

extern std::atomic<bool> gActive;

// Counts the call; true when it is one to fail (the last error is then set
// to the error asked for). inFileName: the file the call names, or null.
bool CountAndCheck(Site& ioSite, const WCHAR* inFileName);
// The same for a call that names a Linux path.
bool CountAndCheckPath(Site& ioSite, const char* inLinuxPath);

inline bool Fails(Site& ioSite, const WCHAR* inFileName = nullptr)
{
    return gActive.load(std::memory_order_relaxed) && CountAndCheck(ioSite, inFileName);
}

extern std::atomic<bool> gWatching;

// A call of a function with a fault point, from its start to its end: the
// watched call of its thread when a test watches that function and no call
// of it runs on the thread already.
class CallScope {
public:
    explicit CallScope(const Site& inSite) noexcept
    {
        if (gWatching.load(std::memory_order_relaxed))
            Enter(inSite, nullptr);
    }
    // A call of a function that names a file: watched only when the name
    // holds the part the test asked for, if it asked for one.
    CallScope(const Site& inSite, const WCHAR* inFileName) noexcept
    {
        if (gWatching.load(std::memory_order_relaxed))
            Enter(inSite, inFileName);
    }
    ~CallScope()
    {
        if (fEntered)
            Leave();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    void Enter(const Site& inSite, const WCHAR* inFileName) noexcept;
    void Leave() noexcept;

    bool fEntered = false;
    int fExceptions = 0;  // those in flight when the call began
};

typedef void (*StopFunction)();

// The fault of one call of a function that writes, when the call is the one
// to fail (its last error is then set): the bytes it writes first
// (FailCallAfterPart; 0 when none) and what it runs once it has written them
// (StopCallAfterPart; null when nothing), before it fails with Error.
struct WriteFault {
    bool Fails = false;
    DWORD Part = 0;
    StopFunction Stop = nullptr;
    DWORD Error = 0;
};
WriteFault FailsWrite(Site& ioSite);

}  // namespace CallFaults
}  // namespace Win32Shim

// The first statement of a function: its scope lasts to the function's end.
#define WIN32SHIM_FAULT_POINT(name, failure)                                                                           \
    static Win32Shim::CallFaults::Site sFaultSite(name);                                                               \
    const Win32Shim::CallFaults::CallScope faultCallScope(sFaultSite);                                                 \
    if (Win32Shim::CallFaults::Fails(sFaultSite))                                                                      \
    return failure

// The same for a function that names a file (its name argument, or null).
#define WIN32SHIM_FILE_FAULT_POINT(name, fileName, failure)                                                            \
    static Win32Shim::CallFaults::Site sFaultSite(name);                                                               \
    const Win32Shim::CallFaults::CallScope faultCallScope(sFaultSite, fileName);                                       \
    if (Win32Shim::CallFaults::Fails(sFaultSite, fileName))                                                            \
    return failure
