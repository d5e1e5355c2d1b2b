// The calls that give kernel objects back run in destructors, which cannot
// pass an exception on: closing a handle, unmapping a view, releasing a
// mutex. Each allocation they could make is failed in turn (in a child, as
// an exception out of a destructor ends the program): every call still does
// its work and lets nothing out, and the last release of a named object
// still removes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/ChildProcess.h"

namespace ReleaseWithoutMemoryTests {

using namespace KernelTestSupport;
using HostRuntime::Attempts;

namespace {

// One way of giving an object back: inPrepare makes the objects (without
// failures), inRelease gives them back and says whether it succeeded, and
// inGone whether the named object no longer exists afterwards.
struct Release {
    const char* fName;
    std::function<void()> fPrepare;
    std::function<bool()> fRelease;
    std::function<bool()> fGone;
};

bool MutexExists(const std::u16string& inName)
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<LPCWSTR>(inName.c_str()));
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}

bool MappingExists(const std::u16string& inName)
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, reinterpret_cast<LPCWSTR>(inName.c_str()));
    if (mapping)
        CloseHandle(mapping);
    return mapping != nullptr;
}

G_TEST_CHILD(ReleasesUnderFailingAllocations)
{
    const std::u16string mutexName = Wide(UniqueName("ReleaseMutex"));
    const std::u16string mappingName = Wide(UniqueName("ReleaseMapping"));
    const LPCWSTR mutexText = reinterpret_cast<LPCWSTR>(mutexName.c_str());
    const LPCWSTR mappingText = reinterpret_cast<LPCWSTR>(mappingName.c_str());
    const std::u16string fileName = Wide(SignalPath("release.txt"));
    HANDLE handle = nullptr;
    void* view = nullptr;

    const std::vector<Release> releases = {
        {"the last handle of a named mutex", [&] { handle = CreateMutexW(nullptr, FALSE, mutexText); },
         [&] { return CloseHandle(handle) != FALSE; }, [&] { return !MutexExists(mutexName); }},
        {"a named mutex owned and released",
         [&] {
             handle = CreateMutexW(nullptr, TRUE, mutexText);
         },
         [&] { return ReleaseMutex(handle) != FALSE; },
         [&] {
             CloseHandle(handle);
             return !MutexExists(mutexName);
         }},
        {"the last view of a named mapping whose handle is closed",
         [&] {
             HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, mappingText);
             view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
             CloseHandle(mapping);
         },
         [&] { return UnmapViewOfFile(view) != FALSE; }, [&] { return !MappingExists(mappingName); }},
        {"the last handle of a named mapping",
         [&] { handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, mappingText); },
         [&] { return CloseHandle(handle) != FALSE; }, [&] { return !MappingExists(mappingName); }},
        {"a file deleted on close",
         [&] {
             handle = CreateFileW(reinterpret_cast<LPCWSTR>(fileName.c_str()), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
         },
         [&] { return CloseHandle(handle) != FALSE; },
         [&] { return GetFileAttributesW(reinterpret_cast<LPCWSTR>(fileName.c_str())) == INVALID_FILE_ATTRIBUTES; }},
        {"an event", [&] { handle = CreateEventW(nullptr, TRUE, FALSE, nullptr); },
         [&] { return CloseHandle(handle) != FALSE; }, [] { return true; }},
    };
    int wrong = 0;
    for (const Release& release : releases) {
        for (uint64_t nth = 1; nth < 10000; ++nth) {
            release.fPrepare();
            HostRuntime::FailAllocationAt(nth, Attempts::All);
            bool released = false;
            bool escaped = false;
            try {
                released = release.fRelease();
            } catch (...) {
                escaped = true;
            }
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            if (escaped || !released || !release.fGone()) {
                std::fprintf(stderr, "%s, allocation %llu:%s%s\n", release.fName, static_cast<unsigned long long>(nth),
                             escaped ? " an exception escaped" : "", released ? "" : " not released");
                ++wrong;
            }
            if (!reached)
                break;
        }
    }
    return wrong == 0 ? 0 : 1;
}

TEST(Win32ShimReleaseWithoutMemory, GivingObjectsBackNeitherThrowsNorFails)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ReleasesUnderFailingAllocations"));
}

}  // namespace

}  // namespace ReleaseWithoutMemoryTests
