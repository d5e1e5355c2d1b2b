// Counting and failing the layer's calls for tests: one process-wide
// fault (a function's name, the call to fail and its error) and the list of
// the sites called since counting began. Nothing here allocates.
#include "CallFaults.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <mutex>

#include "shim/Win32ShimFaults.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace CallFaults {

std::atomic<bool> gActive{false};
std::atomic<bool> gWatching{false};

namespace CallFaultsLocal {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// The depth of the calling thread's UncountedCalls scopes.
thread_local int tUncounted = 0;

// Guarded by Lock().
Site* gSites = nullptr;
uint32_t gEpoch = 1;
char gFunction[64] = {};
uint64_t gNth = 0;
DWORD gError = 0;
DWORD gPart = 0;
StopFunction gStop = nullptr;
bool gFailed = false;
// FailCallsFrom: the calls after the Nth fail too; only the calls whose file
// name holds this part count (empty: every call).
bool gOnward = false;
char gFailedNamePart[256] = {};

// WatchCalls: the function watched and the part of a file name its watched
// calls name (empty: any), written while gWatching is false; the watched
// call running on each thread; whether an exception left one.
char gWatched[64] = {};
char gWatchedNamePart[256] = {};
thread_local const Site* tWatchedCall = nullptr;
std::atomic<bool> gWatchedCallThrew{false};

char LowerAscii(char16_t inUnit)
{
    return inUnit >= u'A' && inUnit <= u'Z' ? char(inUnit - u'A' + 'a') : char(inUnit);
}

// Keeps the part of a file name in lower case, as HoldsPart compares.
void KeepNamePart(const std::string& inPart, char (&outPart)[256])
{
    size_t i = 0;
    for (; i < inPart.size() && i + 1 < sizeof outPart; ++i)
        outPart[i] = LowerAscii(static_cast<unsigned char>(inPart[i]));
    outPart[i] = '\0';
}

void Begin(const char* inFunction, uint64_t inNth, DWORD inError, DWORD inPart = 0, StopFunction inStop = nullptr,
           bool inOnward = false, const std::string& inNamePart = std::string())
{
    std::lock_guard<std::mutex> guard(Lock());
    ++gEpoch;  // every site's count starts again at its next call
    for (Site* site = gSites; site; site = site->Next)
        site->Calls.store(0);
    std::strncpy(gFunction, inFunction, sizeof gFunction - 1);
    gFunction[sizeof gFunction - 1] = '\0';
    gNth = inNth;
    gError = inError;
    gPart = inPart;
    gStop = inStop;
    gFailed = false;
    gOnward = inOnward;
    KeepNamePart(inNamePart, gFailedNamePart);
    gActive.store(true);
}

template <typename Unit>
bool HoldsPart(const Unit* inName, const char* inPart);

}  // namespace CallFaultsLocal

template <typename Unit>
bool CountAndCheckNamed(Site& ioSite, const Unit* inFileName)
{
    using namespace CallFaultsLocal;
    if (tUncounted > 0 && !ioSite.Everywhere)
        return false;
    std::lock_guard<std::mutex> guard(Lock());
    if (!gActive.load())
        return false;
    const bool failing = std::strcmp(gFunction, ioSite.Name) == 0;
    if (failing && gFailedNamePart[0] && !HoldsPart(inFileName, gFailedNamePart))
        return false;
    if (!ioSite.Listed.load()) {
        ioSite.Next = gSites;
        gSites = &ioSite;
        ioSite.Listed.store(true);
    }
    if (ioSite.Epoch.load() != gEpoch) {
        ioSite.Epoch.store(gEpoch);
        ioSite.Calls.store(0);
    }
    const uint64_t call = ioSite.Calls.fetch_add(1) + 1;
    if (gNth == 0 || !failing || (call != gNth && !(gOnward && call > gNth)))
        return false;
    gFailed = true;
    SetLastError(gError);
    return true;
}

bool CountAndCheck(Site& ioSite, const WCHAR* inFileName)
{
    return CountAndCheckNamed(ioSite, inFileName);
}

bool CountAndCheckPath(Site& ioSite, const char* inLinuxPath)
{
    // A descriptor's path is looked at as the path of its file.
    char target[PATH_MAX];
    if (std::strncmp(inLinuxPath, "/proc/self/fd/", 14) == 0) {
        const ssize_t length = readlink(inLinuxPath, target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            inLinuxPath = target;
        }
    }
    return CountAndCheckNamed(ioSite, inLinuxPath);
}

namespace CallFaultsLocal {

// Whether the name (UTF-16 or UTF-8) holds the part (ASCII letters in any
// case; the part is kept in lower case).
template <typename Unit>
bool HoldsPart(const Unit* inName, const char* inPart)
{
    if (inName == nullptr)
        return false;
    for (const Unit* start = inName; *start; ++start) {
        size_t i = 0;
        while (inPart[i] && start[i] && static_cast<unsigned>(start[i]) < 0x80 &&
               LowerAscii(static_cast<char16_t>(start[i])) == inPart[i])
            ++i;
        if (!inPart[i])
            return true;
    }
    return false;
}

}  // namespace CallFaultsLocal

void CallScope::Enter(const Site& inSite, const WCHAR* inFileName) noexcept
{
    using namespace CallFaultsLocal;
    if (tUncounted > 0 || tWatchedCall || std::strcmp(gWatched, inSite.Name) != 0)
        return;
    if (gWatchedNamePart[0] && !HoldsPart(inFileName, gWatchedNamePart))
        return;
    tWatchedCall = &inSite;
    fEntered = true;
    fExceptions = std::uncaught_exceptions();
}

void CallScope::Leave() noexcept
{
    using namespace CallFaultsLocal;
    tWatchedCall = nullptr;
    if (std::uncaught_exceptions() > fExceptions)
        gWatchedCallThrew.store(true);
}

WriteFault FailsWrite(Site& ioSite)
{
    WriteFault fault;
    if (!Fails(ioSite))
        return fault;
    fault.Fails = true;
    fault.Error = GetLastError();
    std::lock_guard<std::mutex> guard(CallFaultsLocal::Lock());
    fault.Part = CallFaultsLocal::gPart;
    fault.Stop = CallFaultsLocal::gStop;
    return fault;
}

}  // namespace CallFaults

void CountCalls()
{
    CallFaults::CallFaultsLocal::Begin("", 0, 0);
}

void FailCall(const std::string& inFunction, uint64_t inNth, DWORD inError)
{
    CallFaults::CallFaultsLocal::Begin(inFunction.c_str(), inNth, inError);
}

std::vector<std::pair<std::string, uint64_t>> GetCallCounts()
{
    using namespace CallFaults::CallFaultsLocal;
    // Read under the lock into fixed storage: a layer call made while the
    // list is copied (by an allocation's new-handler) would wait for it.
    struct Count {
        const char* Name;
        uint64_t Calls;
    };
    Count counts[256];
    size_t used = 0;
    {
        std::lock_guard<std::mutex> guard(Lock());
        for (CallFaults::Site* site = gSites; site && used < 256; site = site->Next)
            if (site->Epoch.load() == gEpoch && site->Calls.load() != 0)
                counts[used++] = Count{site->Name, site->Calls.load()};
    }
    std::vector<std::pair<std::string, uint64_t>> result;
    for (size_t i = 0; i < used; ++i)
        result.emplace_back(counts[i].Name, counts[i].Calls);
    return result;
}

uint64_t GetCallCount(const std::string& inFunction)
{
    for (const auto& count : GetCallCounts())
        if (count.first == inFunction)
            return count.second;
    return 0;
}

void FailCallsFrom(const std::string& inFunction, uint64_t inNth, DWORD inError, const std::string& inFileNamePart)
{
    CallFaults::CallFaultsLocal::Begin(inFunction.c_str(), inNth, inError, 0, nullptr, true, inFileNamePart);
}

void FailCallAfterPart(const std::string& inFunction, uint64_t inNth, DWORD inError, DWORD inPart)
{
    CallFaults::CallFaultsLocal::Begin(inFunction.c_str(), inNth, inError, inPart);
}

void StopCallAfterPart(const std::string& inFunction, uint64_t inNth, DWORD inError, DWORD inPart,
                       void (*inStop)())
{
    CallFaults::CallFaultsLocal::Begin(inFunction.c_str(), inNth, inError, inPart, inStop);
}

bool HasFailedCall()
{
    std::lock_guard<std::mutex> guard(CallFaults::CallFaultsLocal::Lock());
    return CallFaults::CallFaultsLocal::gFailed;
}

UncountedCalls::UncountedCalls()
{
    ++CallFaults::CallFaultsLocal::tUncounted;
}

UncountedCalls::~UncountedCalls()
{
    --CallFaults::CallFaultsLocal::tUncounted;
}

void WatchCalls(const std::string& inFunction, const std::string& inFileNamePart)
{
    using namespace CallFaults::CallFaultsLocal;
    CallFaults::gWatching.store(false);
    std::strncpy(gWatched, inFunction.c_str(), sizeof gWatched - 1);
    gWatched[sizeof gWatched - 1] = '\0';
    KeepNamePart(inFileNamePart, gWatchedNamePart);
    gWatchedCallThrew.store(false);
    CallFaults::gWatching.store(!inFunction.empty());
}

bool InWatchedCall()
{
    return CallFaults::CallFaultsLocal::tWatchedCall != nullptr;
}

bool HasWatchedCallThrown()
{
    return CallFaults::CallFaultsLocal::gWatchedCallThrew.load();
}

void EndCallFaults()
{
    std::lock_guard<std::mutex> guard(CallFaults::CallFaultsLocal::Lock());
    CallFaults::gActive.store(false);
    CallFaults::CallFaultsLocal::gNth = 0;
    CallFaults::CallFaultsLocal::gPart = 0;
    CallFaults::CallFaultsLocal::gStop = nullptr;
}

}  // namespace Win32Shim
