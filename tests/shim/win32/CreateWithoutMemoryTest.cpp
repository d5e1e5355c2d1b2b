// The calls that make kernel objects and handles (mutexes, mappings, views,
// events, semaphores; new, found in another process, or without a name; files
// made or opened; folder listings, processes opened, threads and process
// snapshots) when an allocation fails inside them: each
// allocation of each call is failed in turn, in a child. The call returns its failure value with
// ERROR_NOT_ENOUGH_MEMORY or ERROR_OUTOFMEMORY, as a Windows call without
// memory does, and lets no exception out; it leaves no descriptor, lock,
// mapping, file, handle or thread behind (a thread the call reports failed
// never runs the caller's routine); and the same call made again without the failure
// succeeds, so a name is never left dead.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tlhelp32.h>
#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/ChildProcess.h"

namespace CreateWithoutMemoryTests {

using namespace KernelTestSupport;
using HostRuntime::Attempts;

namespace {

// One call that makes something: inMake returns it (a handle or a view; null
// on failure), inGiveBack gives a made one back.
struct Making {
    const char* fName;
    std::function<void*()> fMake;
    std::function<void(void*)> fGiveBack;
};

void CloseMade(void* inHandle)
{
    CloseHandle(inHandle);
}

// The runs of the routine of the threads made.
std::atomic<int> sThreadRuns{0};

DWORD WINAPI CountRun(LPVOID)
{
    ++sThreadRuns;
    return 0;
}

// The threads of the process.
size_t ThreadCount()
{
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task"); it != std::filesystem::directory_iterator();
         ++it)
        ++count;
    return count;
}

}  // namespace

// Arguments: the names of a mutex and of a mapping that another process
// holds. Exit 0, or 1 with what went wrong on standard error.
G_TEST_CHILD(MakesUnderFailingAllocations)
{
    const std::string heldMutex = inArguments.at(0);
    const std::string heldMapping = inArguments.at(1);
    const std::string newMutex = UniqueName("NewMutex");
    const std::string newMapping = UniqueName("NewMapping");
    const std::u16string heldMappingW = Wide(heldMapping), newMutexW = Wide(newMutex);
    OwnedHandle viewed(CreatePagingMapping(UniqueName("Viewed"), 65536));
    if (!viewed)
        return 2;
    const std::u16string newFile = Wide(SignalPath(UniqueName("NewFile")));
    const std::string oldFileLinux = SignalPath(UniqueName("OldFile"));
    const std::u16string oldFile = Wide(oldFileLinux);
    Touch(oldFileLinux);
    const std::string listedLinux = SignalPath(UniqueName("Listed"));
    mkdir(listedLinux.c_str(), 0700);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        Touch(listedLinux + "/" + name);
    const std::u16string listed = Win32Shim::ToWindowsPath(listedLinux) + u"\\*";
    WIN32_FIND_DATAW found;
    // A file's handle, null for INVALID_HANDLE_VALUE.
    auto fileHandle = [](HANDLE inHandle) -> void* { return inHandle == INVALID_HANDLE_VALUE ? nullptr : inHandle; };

    const std::vector<Making> makings = {
        {"a new named mutex", [&] { return CreateMutexW(nullptr, FALSE, newMutexW.c_str()); }, CloseMade},
        {"a new named mutex owned at once", [&] { return CreateMutexA(nullptr, TRUE, newMutex.c_str()); },
         [](void* inMutex) {
             ReleaseMutex(inMutex);
             CloseHandle(inMutex);
         }},
        {"a held mutex made again", [&] { return CreateMutexA(nullptr, FALSE, heldMutex.c_str()); }, CloseMade},
        {"a held mutex opened", [&] { return OpenMutexA(SYNCHRONIZE, FALSE, heldMutex.c_str()); }, CloseMade},
        {"an unnamed mutex", [] { return CreateMutexW(nullptr, TRUE, nullptr); },
         [](void* inMutex) {
             ReleaseMutex(inMutex);
             CloseHandle(inMutex);
         }},
        {"a new named mapping",
         [&] {
             return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, newMapping.c_str());
         },
         CloseMade},
        {"a held mapping made again",
         [&] {
             return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, heldMappingW.c_str());
         },
         CloseMade},
        {"a held mapping opened", [&] { return OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, heldMapping.c_str()); },
         CloseMade},
        {"an unnamed mapping",
         [] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, nullptr); },
         CloseMade},
        {"a view", [&] { return MapViewOfFile(viewed, FILE_MAP_WRITE, 0, 0, 0); },
         [](void* inView) { UnmapViewOfFile(inView); }},
        {"an event", [] { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }, CloseMade},
        {"a semaphore", [] { return CreateSemaphoreW(nullptr, 0, 2, nullptr); }, CloseMade},
        {"a new file",
         [&] {
             return fileHandle(CreateFileW(reinterpret_cast<LPCWSTR>(newFile.c_str()), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, CREATE_NEW, 0, nullptr));
         },
         [&](void* inFile) {
             CloseHandle(inFile);
             DeleteFileW(reinterpret_cast<LPCWSTR>(newFile.c_str()));
         }},
        {"a file opened",
         [&] {
             return fileHandle(CreateFileW(reinterpret_cast<LPCWSTR>(oldFile.c_str()), GENERIC_READ, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
         },
         CloseMade},
        {"a folder listing",
         [&] { return fileHandle(FindFirstFileW(reinterpret_cast<LPCWSTR>(listed.c_str()), &found)); },
         [](void* inSearch) { FindClose(inSearch); }},
        {"a process opened",
         [] { return OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(getppid())); },
         CloseMade},
        {"a thread", [] { return CreateThread(nullptr, 0, &CountRun, nullptr, 0, nullptr); },
         [](void* inThread) {
             WaitForSingleObject(inThread, GTestSupport::cChildDeadlineMilliseconds);
             CloseHandle(inThread);
         }},
        {"a process snapshot",
         [&] { return fileHandle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0)); }, CloseMade},
    };
    int wrong = 0;
    auto tell = [&](const Making& inMaking, uint64_t inNth, const std::string& inWhat) {
        std::fprintf(stderr, "%s, allocation %llu: %s\n", inMaking.fName, static_cast<unsigned long long>(inNth),
                     inWhat.c_str());
        ++wrong;
    };
    for (const Making& making : makings) {
        const int wrongBefore = wrong;
        // No call before the failing ones: what the layer makes for the
        // process at a kind's first call (the list of views, say) is made
        // under failing allocations too.
        for (uint64_t nth = 1; nth < 10000; ++nth) {
            const std::vector<std::string> before = HeldState();
            const size_t threadsBefore = ThreadCount();
            const int runsBefore = sThreadRuns;
            SetLastError(ERROR_SUCCESS);
            HostRuntime::FailAllocationAt(nth, Attempts::All);
            void* made = nullptr;
            bool escaped = false;
            try {
                made = making.fMake();
            } catch (...) {
                escaped = true;
            }
            const DWORD error = GetLastError();
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            if (escaped)
                tell(making, nth, "an exception left the call");
            else if (!made && error != ERROR_NOT_ENOUGH_MEMORY && error != ERROR_OUTOFMEMORY)
                tell(making, nth, "failed with error " + std::to_string(error));
            if (!made && (ThreadCount() > threadsBefore || sThreadRuns != runsBefore))
                tell(making, nth, "failed, a thread was started");
            if (made)
                making.fGiveBack(made);
            const std::vector<std::string> after = HeldState();
            if (after != before)
                tell(making, nth, "what is held changed:" + Added(before, after, "+ ") + Added(after, before, "- "));
            void* again = making.fMake();
            if (!again)
                tell(making, nth, "made again, it fails with error " + std::to_string(GetLastError()));
            else
                making.fGiveBack(again);
            if (!reached || wrong > wrongBefore + 3)  // a few of a call's faults tell enough
                break;
        }
    }
    return wrong == 0 ? 0 : 1;
}

// Holds a named mutex and a named mapping. Arguments: their names, the file
// it makes once it holds them, the file it waits for before it ends.
G_TEST_CHILD(HoldsObjectsForOthers)
{
    OwnedHandle mutex(CreateMutexA(nullptr, FALSE, inArguments.at(0).c_str()));
    OwnedHandle mapping(CreatePagingMapping(inArguments.at(1), 65536));
    if (!mutex || !mapping)
        return 2;
    Touch(inArguments.at(2));
    return WaitForFile(inArguments.at(3)) ? 0 : 3;
}

TEST(Win32ShimCreateWithoutMemory, AFailedAllocationFailsTheCallAndLeavesNothingBehind)
{
    const std::string mutex = UniqueName("HeldMutex"), mapping = UniqueName("HeldMapping");
    const std::string ready = SignalPath(UniqueName("held")), done = SignalPath(UniqueName("done"));
    const pid_t holder = GTestSupport::StartChild("HoldsObjectsForOthers", {mutex, mapping, ready, done});
    const GTestSupport::ChildScope scope({holder});
    ASSERT_TRUE(ReadyOrEnded(ready, holder));
    EXPECT_EQ(0, GTestSupport::RunChild("MakesUnderFailingAllocations", {mutex, mapping}));
    Touch(done);
    EXPECT_EQ(0, GTestSupport::WaitChild(holder));
}

// Where the program runs as root, the rows run again as an ordinary user,
// whose opening of a process asks who owns it.
TEST(Win32ShimCreateWithoutMemoryAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser("Win32ShimCreateWithoutMemory.*");
}

}  // namespace CreateWithoutMemoryTests
