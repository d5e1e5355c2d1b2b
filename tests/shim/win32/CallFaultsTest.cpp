// The layer's call faults for tests: the Nth call of a named function fails
// with the error asked for and the function's own failure value, doing
// nothing; the other calls run and every call is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"

namespace CallFaultsTests {

using namespace KernelTestSupport;

namespace {

class Win32ShimCallFaults : public testing::Test {
protected:
    void TearDown() override
    {
        Win32Shim::EndCallFaults();
        HostRuntime::FailAllocationAt(0);
        Win32Shim::WatchCalls("");
    }
};

TEST_F(Win32ShimCallFaults, OnlyTheNthCallFailsAndEveryCallIsCounted)
{
    const std::u16string path = Wide(SignalPath("faults.txt"));
    const LPCWSTR name = reinterpret_cast<LPCWSTR>(path.c_str());
    Win32Shim::FailCall("CreateFileW", 2, ERROR_SHARING_VIOLATION);
    OwnedHandle first(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_NE(INVALID_HANDLE_VALUE, first.Get());
    EXPECT_FALSE(Win32Shim::HasFailedCall());
    // The second would have failed as a sharing violation anyway: the fault
    // comes first and does nothing.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    CloseHandle(first.Get());
    *first.Receive() = nullptr;
    OwnedHandle third(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_NE(INVALID_HANDLE_VALUE, third.Get());
    EXPECT_EQ(3u, Win32Shim::GetCallCount("CreateFileW"));
    EXPECT_EQ(0u, Win32Shim::GetCallCount("CloseHandle"));  // not among the functions that can fail

    // A host's own calls are left alone.
    Win32Shim::FailCall("GetFileAttributesW", 1, ERROR_ACCESS_DENIED);
    {
        const Win32Shim::UncountedCalls hostsOwn;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(name));
    }
    EXPECT_EQ(0u, Win32Shim::GetCallCount("GetFileAttributesW"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(name));

    // Counting again starts from 0.
    Win32Shim::CountCalls();
    EXPECT_EQ(0u, Win32Shim::GetCallCount("CreateFileW"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(name));
    EXPECT_EQ(1u, Win32Shim::GetCallCount("GetFileAttributesW"));
    // After the end the counts stand and nothing more is counted.
    Win32Shim::EndCallFaults();
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(name));
    EXPECT_EQ(1u, Win32Shim::GetCallCount("GetFileAttributesW"));
}

// A lasting fault of one file's opens: from the Nth open of a file whose
// name holds the part asked for, every one fails; the opens of other files
// neither count nor fail.
TEST_F(Win32ShimCallFaults, FromTheNthCallOnEveryCallOfTheNamedFilesFails)
{
    const std::u16string full = Wide(SignalPath("Full.pref.tmp"));
    const std::u16string other = Wide(SignalPath("other.txt"));
    auto opens = [](const std::u16string& inPath) {
        HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(inPath.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    };
    Win32Shim::FailCallsFrom("CreateFileW", 2, ERROR_DISK_FULL, "FULL.PREF.tmp");
    EXPECT_TRUE(opens(other));
    EXPECT_TRUE(opens(full));
    EXPECT_TRUE(opens(other));
    for (int i = 0; i < 3; ++i) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(opens(full)) << i;
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
        EXPECT_TRUE(opens(other)) << i;
    }
    EXPECT_EQ(4u, Win32Shim::GetCallCount("CreateFileW"));
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(opens(full));
}

// Each function fails with its own failure value, as Windows reports a
// refused call.
TEST_F(Win32ShimCallFaults, EachFunctionFailsWithItsFailureValue)
{
    const std::u16string path = Wide(SignalPath("values.txt"));
    const LPCWSTR name = reinterpret_cast<LPCWSTR>(path.c_str());
    OwnedHandle file(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    OwnedHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.Get());
    char byte = 0;
    DWORD count = 0;
    const struct {
        const char* fFunction;
        std::function<bool()> fFailed;
    } cCases[] = {
        {"CreateFileW", [&] { return CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) == INVALID_HANDLE_VALUE; }},
        {"ReadFile", [&] { return !ReadFile(file, &byte, 1, &count, nullptr); }},
        {"WriteFile", [&] { return !WriteFile(file, &byte, 1, &count, nullptr); }},
        {"GetFileAttributesW", [&] { return GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES; }},
        {"DeleteFileW", [&] { return !DeleteFileW(name) && GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }},
        {"CreateMutexW", [&] { return CreateMutexW(nullptr, FALSE, nullptr) == nullptr; }},
        {"CreateFileMappingW", [&] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr) == nullptr; }},
        {"MapViewOfFile", [&] { return MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) == nullptr; }},
        {"SetEvent", [&] { return !SetEvent(event); }},
        {"WaitForSingleObject", [&] { return WaitForSingleObject(event, 0) == WAIT_FAILED; }},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fFunction);
        Win32Shim::FailCall(test.fFunction, 1, ERROR_NOT_ENOUGH_MEMORY);
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(test.fFailed());
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
        EXPECT_TRUE(Win32Shim::HasFailedCall());
    }
}

// A step inside one function: only the allocations made while a call of the
// watched function runs count (not those before it, nor those of another
// call of the layer), and the k-th of them fails, whichever call it falls
// in; the call fails as without memory and lets no exception out.
TEST_F(Win32ShimCallFaults, TheKthAllocationInsideAWatchedFunctionFails)
{
    const std::u16string first = Wide(UniqueName("Watched")), second = Wide(UniqueName("Watched"));
    OwnedHandle warm(CreateMutexW(nullptr, FALSE, Wide(UniqueName("Warm")).c_str()));
    Win32Shim::WatchCalls("CreateMutexW");
    HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, 1);
    const std::string outside(64, 'x');
    OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_FALSE(Win32Shim::InWatchedCall());
    EXPECT_EQ(0u, HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(nullptr, CreateMutexW(nullptr, FALSE, first.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    const uint64_t counted = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All);
    EXPECT_LE(1u, counted);
    OwnedHandle made(CreateMutexW(nullptr, FALSE, second.c_str()));
    EXPECT_NE(nullptr, made.Get());
    EXPECT_LT(counted, HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All));
    EXPECT_FALSE(Win32Shim::HasWatchedCallThrown());
}

// A write that runs out of room part way: the failing WriteFile writes the
// part asked for (at most its bytes), reports it written and moves the file
// pointer past it, then fails with the error.
TEST_F(Win32ShimCallFaults, AFailingWriteMayWriteAPartFirst)
{
    const std::u16string path = Wide(SignalPath("part.txt"));
    const LPCWSTR name = reinterpret_cast<LPCWSTR>(path.c_str());
    OwnedHandle file(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.Get());
    const struct {
        DWORD fPart;
        const char* fText;
        const char* fFile;  // what the file holds afterwards
    } cCases[] = {
        {4, "0123456789", "0123"},
        {20, "abcdef", "0123abcdef"},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fPart);
        Win32Shim::FailCallAfterPart("WriteFile", 1, ERROR_DISK_FULL, test.fPart);
        DWORD written = 99;
        EXPECT_FALSE(WriteFile(file, test.fText, static_cast<DWORD>(std::strlen(test.fText)), &written, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
        EXPECT_TRUE(Win32Shim::HasFailedCall());
        EXPECT_EQ(std::min<DWORD>(test.fPart, static_cast<DWORD>(std::strlen(test.fText))), written);
        const DWORD end = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
        EXPECT_EQ(static_cast<DWORD>(std::strlen(test.fFile)), end);
        char bytes[32] = {};
        DWORD read = 0;
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        ASSERT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
        EXPECT_EQ(std::string(test.fFile), std::string(bytes, read));
    }
}

}  // namespace

}  // namespace CallFaultsTests
