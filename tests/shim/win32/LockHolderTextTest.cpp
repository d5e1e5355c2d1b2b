// A lock that the layer waits for in a bounded wait (the lock of the named
// objects, the lock of the machine's registry keys), kept past that wait by
// another program of the user's own, as a program of the user that is stuck
// keeps it: the call that needs it is refused, and the system's text of the
// refusal names that program as the user's own, with its process, never as
// another user's. Once the program lets go, the call goes through. (The
// texts for another user's program: KernelObjectUsersTest, RegistryUsersTest.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "KernelTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShimSettingsScope.h"

namespace LockHolderTextTests {

namespace {

using namespace KernelTestSupport;

struct KeptLock {
    const char* Name;
    std::string (*Lock)();  // the lock's file, made where it is missing
    DWORD (*Call)();        // a call that takes the lock: its error
    DWORD Refused;          // what the call fails with while the lock is kept
    const char* What;       // what the text says the lock is
};

DWORD MakeMutex()
{
    const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(UniqueName("Kept")).c_str()));
    return mutex ? ERROR_SUCCESS : GetLastError();
}

// A change of the machine's keys by the root's owner (the test's user).
DWORD ChangeMachineKey()
{
    HKEY key = nullptr;
    LONG error =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return static_cast<DWORD>(error);
    const DWORD one = 1;
    error = RegSetValueExW(key, u"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    return static_cast<DWORD>(error);
}

const KeptLock cKeptLocks[] = {
    {"LockOfTheObjects",
     [] {
         return MakeMutex() == ERROR_SUCCESS
                    ? std::filesystem::path(Win32Shim::KernelObjectStore()).parent_path().string() + "/objects.lock"
                    : std::string();
     },
     &MakeMutex, ERROR_EXCL_SEM_ALREADY_OWNED,
     "the lock that every user's programs take to make or open a named object"},
    {"LockOfTheMachineKeys",
     [] {
         return ChangeMachineKey() == ERROR_SUCCESS
                    ? std::filesystem::path(Win32Shim::RegistryHiveFile(false)).parent_path().string() + "/hive.lock"
                    : std::string();
     },
     &ChangeMachineKey, ERROR_BUSY,
     "the lock that the machine's registry keys are changed under"},
};

void PrintTo(const KeptLock& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

std::string SystemText(DWORD inError)
{
    char text[4096] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, inError, 0, text, sizeof text,
                   nullptr);
    return text;
}

class KeptLockTest : public testing::TestWithParam<KeptLock> {
protected:
    // The holder keeps the lock past the wait.
    GTestSupport::ShortSharedLockWait fWait;
};

TEST_P(KeptLockTest, IsToldAsKeptByAProgramOfTheUsersOwn)
{
    const KeptLock& row = GetParam();
    const std::string lock = row.Lock();
    ASSERT_TRUE(Exists(lock)) << lock;
    const std::string held = SignalPath(UniqueName("held")), done = SignalPath(UniqueName("done"));
    const pid_t holder = GTestSupport::StartChild("KeepsAFileLock", {lock, held, done});
    const GTestSupport::ChildScope scope({holder});
    ASSERT_TRUE(ReadyOrEnded(held, holder)) << GTestSupport::WaitChild(holder, std::chrono::milliseconds(0));

    EXPECT_EQ(row.Call(), row.Refused);
    const std::string text = SystemText(row.Refused);
    const std::string program = std::filesystem::path(SelfPath()).filename().string();
    const std::string expected =
        "A program of yours, " + program + " (process " + std::to_string(holder) + "), holds " + lock + ", " + row.What +
                                 ", and has kept it for more than 1 second;";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("Another user"), std::string::npos) << text;

    Touch(done);
    EXPECT_EQ(GTestSupport::WaitChild(holder), 0);
    EXPECT_EQ(row.Call(), static_cast<DWORD>(ERROR_SUCCESS)) << "once the program let go";
}

INSTANTIATE_TEST_SUITE_P(Locks, KeptLockTest, testing::ValuesIn(cKeptLocks),
                         [](const testing::TestParamInfo<KeptLock>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace LockHolderTextTests
