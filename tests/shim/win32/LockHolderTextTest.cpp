// The lock of the machine's registry keys, which a change of them waits for
// a bounded time, kept past that wait by another program of the user's own,
// as a program of the user's that is stuck keeps it: the change is refused,
// and the system's text of the refusal names that program as the user's
// own, with its process, never as another user's. Once the program lets
// go, the change goes through. A lock whose taker handed its descriptor on
// is told with the process that holds it, never with the taker that the
// kernel's table of locks records. (The texts for another user's program
// that keeps the lock: RegistryUsersTest.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace LockHolderTextTests {

namespace {

using namespace KernelTestSupport;

// A change of the machine's keys by the root's owner (the test's user): its
// error.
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

// The lock of the machine's keys, made by a first change where it is
// missing; empty when that change failed.
std::string MachineKeysLock()
{
    return ChangeMachineKey() == ERROR_SUCCESS
               ? std::filesystem::path(Win32Shim::RegistryHiveFile(false)).parent_path().string() + "/hive.lock"
               : std::string();
}

const char* const cWhat = "the lock that the machine's registry keys are changed under";

std::string ThisProgram()
{
    return std::filesystem::path(SelfPath()).filename().string();
}

class LockHolderTextTest : public testing::Test {
protected:
    // The holder keeps the lock past the wait.
    GTestSupport::ShortSharedLockWait fWait;
};

TEST_F(LockHolderTextTest, TheLockOfTheMachinesKeysIsToldAsKeptByAProgramOfTheUsersOwn)
{
    const std::string lock = MachineKeysLock();
    ASSERT_TRUE(Exists(lock)) << lock;
    const std::string held = SignalPath(UniqueName("held")), done = SignalPath(UniqueName("done"));
    const pid_t holder = GTestSupport::StartChild("KeepsAFileLock", {lock, held, done});
    const GTestSupport::ChildScope scope({holder});
    ASSERT_TRUE(ReadyOrEnded(held, holder)) << GTestSupport::ExitOf(holder);

    EXPECT_EQ(static_cast<DWORD>(ERROR_BUSY), ChangeMachineKey());
    const std::string text = SystemText(ERROR_BUSY);
    const std::string expected = "A program of yours, " + ThisProgram() + " (process " + std::to_string(holder) +
                                 "), holds " + lock + ", " + cWhat + ", and has kept it for more than 1 second;";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("Another user"), std::string::npos) << text;

    Touch(done);
    EXPECT_EQ(GTestSupport::WaitChild(holder), 0);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), ChangeMachineKey()) << "once the program let go";
}

}  // namespace

// Takes the lock of the file (arguments: the lock's file, the holder's
// user, the handed file, the end file) and hands its descriptor on to a
// child of its own, which becomes the holder's user (where that is not the
// caller's) and holds the lock as long as the taker lives; then lets go of
// its own descriptor, writes the holder's process into the handed file
// once the holder is ready, and ends once the end file exists. The
// kernel's table of locks goes on naming the taker: a process of the
// user's that has nothing of the file open, as a process that got the
// taker's id once the taker ended would be.
G_TEST_CHILD(TakesTheLockAndHandsItOn)
{
    const int lock = open(inArguments.at(0).c_str(), O_RDWR | O_CLOEXEC);
    int ready[2];
    if (lock < 0 || flock(lock, LOCK_EX) != 0 || pipe2(ready, O_CLOEXEC) != 0)
        return 10;
    const pid_t taker = getpid();
    const uid_t holderUser = static_cast<uid_t>(std::stoul(inArguments.at(1)));
    const pid_t holder = fork();
    if (holder == 0) {
        // Another user's process reaches no file of the test's: it tells
        // through the pipe, and ends with the taker.
        const bool held = (holderUser == geteuid() || GTestSupport::BecomeUser(holderUser, 077)) &&
                          prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == taker;
        if (held && write(ready[1], "1", 1) == 1)
            for (;;)
                pause();
        _exit(11);
    }
    close(lock);
    close(ready[1]);
    char byte = 0;
    if (holder < 0 || read(ready[0], &byte, 1) != 1)
        return 12;
    const std::string handed = inArguments.at(2);
    std::ofstream(handed + ".part") << holder;
    std::rename((handed + ".part").c_str(), handed.c_str());
    const bool ended = WaitForFile(inArguments.at(3));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    return ended ? 0 : 13;
}

namespace {

struct HandedOnLock {
    const char* Name;
    bool OtherUser;  // the descriptor went to a process of another user
    // The text's first words, before the lock's file: "A program of yours,
    // <program> (process <holder>)"; another user's, either as another
    // user's or, where a process of the user's own is not to be looked at (a
    // program that keeps its memory from its user's other programs, as
    // key agents do), as not found.
    std::vector<std::string> Told;
};

void PrintTo(const HandedOnLock& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const HandedOnLock cHandedOnLocks[] = {
    {"ToAProcessOfTheUsers", false, {"A program of yours, "}},
    {"ToAnotherUsersProcess", true, {"Another user of this computer holds ", "A program holds "}},
};

class HandedOnLockTest : public LockHolderTextTest, public testing::WithParamInterface<HandedOnLock> {};

// The change is told with the holder where it is the user's own (named,
// with its process), as another user's where it is another user's, and
// the taker is never named.
TEST_P(HandedOnLockTest, IsToldWithTheProcessThatHoldsItNeverWithItsTaker)
{
    const HandedOnLock& row = GetParam();
    if (row.OtherUser) {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "a process of another user needs another uid: " << whyNot;
    }
    const std::string lock = MachineKeysLock();
    ASSERT_TRUE(Exists(lock)) << lock;
    const std::string handed = SignalPath(UniqueName("handed")), end = SignalPath(UniqueName("end"));
    const uid_t holderUser = row.OtherUser ? GTestSupport::cSecondOtherUser : geteuid();
    const pid_t taker =
        GTestSupport::StartChild("TakesTheLockAndHandsItOn", {lock, std::to_string(holderUser), handed, end});
    const GTestSupport::ChildScope scope({taker});
    ASSERT_TRUE(ReadyOrEnded(handed, taker)) << GTestSupport::ExitOf(taker);
    pid_t holder = 0;
    std::ifstream(handed) >> holder;

    EXPECT_EQ(static_cast<DWORD>(ERROR_BUSY), ChangeMachineKey()) << "the key was changed while the lock was kept";
    const std::string text = SystemText(ERROR_BUSY);
    bool told = false;
    for (std::string first : row.Told) {
        if (!row.OtherUser)
            first += ThisProgram() + " (process " + std::to_string(holder) + "), holds ";
        told = told || text.compare(0, first.size() + lock.size() + 1, first + lock + ",") == 0;
    }
    EXPECT_TRUE(told) << text;
    EXPECT_EQ(text.find("(process " + std::to_string(taker) + ")"), std::string::npos) << "the taker named: " << text;
    if (row.OtherUser) {
        EXPECT_EQ(text.find("A program of yours"), std::string::npos) << text;
    }

    Touch(end);
    EXPECT_EQ(0, GTestSupport::WaitChild(taker));
}

INSTANTIATE_TEST_SUITE_P(Locks, HandedOnLockTest, testing::ValuesIn(cHandedOnLocks),
                         [](const testing::TestParamInfo<HandedOnLock>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace LockHolderTextTests
