// A lock that the layer waits for in a bounded wait (the lock of the named
// objects, the lock of the machine's registry keys), kept past that wait by
// another program of the user's own, as a program of the user that is stuck
// keeps it: the call that needs it is refused, and the system's text of the
// refusal names that program as the user's own, with its process, never as
// another user's. Once the program lets go, the call goes through. (The
// texts for another user's program: KernelObjectUsersTest, RegistryUsersTest.)
// A lock whose taker handed its descriptor on is told with the process that
// holds it, never with the taker that the kernel's table of locks records.
// An object's file that a program of the user's own locks against its
// holders is told as that program's too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "UsersTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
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

// Takes the lock of the objects of a machine (arguments: the lock's file,
// the holder's user, the taker's user, the handed file, the end file) and
// hands its descriptor on to a child of its own, which becomes the holder's
// user and holds the lock until the end file exists (or the taker ends);
// then lets go of its own descriptor, becomes the taker's user, writes the
// holder's process into the handed file once the holder has become its
// user, and waits for the end file. The kernel's table of locks goes on
// naming the taker: a process of the taker's user that has nothing of the
// file open, as a process that got the taker's id once the taker ended
// would be.
G_TEST_CHILD(TakesTheLockAndHandsItOn)
{
    const int lock = open(inArguments.at(0).c_str(), O_RDWR | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
        return 10;
    const pid_t taker = getpid();
    const pid_t holder = fork();
    if (holder == 0) {
        const bool held = GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(1))), 077) &&
                          prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == taker;
        if (held)
            Touch(inArguments.at(3) + ".holder");
        _exit(held && WaitForFile(inArguments.at(4)) ? 0 : 11);
    }
    close(lock);
    const std::string handed = inArguments.at(3);
    if (holder < 0 || !GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(2))), 077) ||
        !WaitForFile(handed + ".holder"))
        return 12;
    std::ofstream(handed + ".part") << holder;
    std::rename((handed + ".part").c_str(), handed.c_str());
    int status = 0;
    const bool ended = WaitForFile(inArguments.at(4)) && waitpid(holder, &status, 0) == holder;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 13;
}

// A program of the user's (arguments: user, root, the file it writes the
// error and the system's text into) makes a named mutex: 0 when refused.
G_TEST_CHILD(UsersProgramMakesAMutex)
{
    if (!UsersTestSupport::EnterMachine(inArguments))
        return 10;
    const DWORD error = MakeMutex();
    std::ofstream(inArguments.at(2)) << error << "\n" << SystemText(error);
    return error == ERROR_SUCCESS ? 11 : 0;
}

struct HandedOnLock {
    const char* Name;
    uid_t Holder;  // the user of the process the descriptor went to
    DWORD Refused;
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
    {"ToAProcessOfTheUsers", GTestSupport::cFirstOtherUser, ERROR_EXCL_SEM_ALREADY_OWNED, {"A program of yours, "}},
    {"ToAnotherUsersProcess",
     GTestSupport::cSecondOtherUser,
     ERROR_BUSY,
     {"Another user of this computer holds ", "A program holds "}},
};

class HandedOnLockTest : public UsersTestSupport::UsersTest, public testing::WithParamInterface<HandedOnLock> {};

// The taker and the user are the first other user. The user's call is told
// with the holder where it is the user's own (named, with its process), as
// another user's where it is another user's, and the taker is never named.
TEST_P(HandedOnLockTest, IsToldWithTheProcessThatHoldsItNeverWithItsTaker)
{
    const HandedOnLock& row = GetParam();
    const std::string lock = fMachine->Root() + "/kernel/objects.lock", handed = Signal("handed");
    const std::string user = std::to_string(GTestSupport::cFirstOtherUser);
    const pid_t taker = GTestSupport::StartChild("TakesTheLockAndHandsItOn",
                                                 {lock, std::to_string(row.Holder), user, handed, Signal("end")});
    fChildren.Add(taker);
    ASSERT_TRUE(ReadyOrEnded(handed, taker)) << GTestSupport::WaitChild(taker);
    std::ifstream handedFile(handed);
    pid_t holder = 0;
    handedFile >> holder;

    ASSERT_EQ(0, GTestSupport::RunChild("UsersProgramMakesAMutex", {user, fMachine->Root(), Signal("told")}))
        << "the mutex was made while the lock was kept";
    std::ifstream toldFile(Signal("told"));
    std::string error;
    std::getline(toldFile, error);
    const std::string text((std::istreambuf_iterator<char>(toldFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::to_string(row.Refused), error);
    const std::string program = std::filesystem::path(SelfPath()).filename().string();
    bool told = false;
    for (std::string first : row.Told) {
        if (row.Holder == GTestSupport::cFirstOtherUser)
            first += program + " (process " + std::to_string(holder) + "), holds ";
        told = told || text.compare(0, first.size() + lock.size() + 1, first + lock + ",") == 0;
    }
    EXPECT_TRUE(told) << text;
    EXPECT_EQ(text.find("(process " + std::to_string(taker) + ")"), std::string::npos) << "the taker named: " << text;
    if (row.Holder != GTestSupport::cFirstOtherUser) {
        EXPECT_EQ(text.find("A program of yours"), std::string::npos) << text;
    }

    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(taker));
}

INSTANTIATE_TEST_SUITE_P(Locks, HandedOnLockTest, testing::ValuesIn(cHandedOnLocks),
                         [](const testing::TestParamInfo<HandedOnLock>& inInfo) { return inInfo.param.Name; });

}  // namespace

// Makes the mapping of the name (the argument) for its user and ends
// without letting go of it, as a killed process ends: its file stays.
G_TEST_CHILD(LeavesAMapping)
{
    _exit(CreatePagingMapping(inArguments.at(0), 4096) ? 0 : 1);
}

// Keeps a write lock on the first byte of the file (arguments: the file,
// the held file, the end file), where the holders of an object keep their
// read locks, until the end file exists. 11: not locked, 12: no end file.
G_TEST_CHILD(LocksTheFileAgainstItsHolders)
{
    const int file = open(inArguments.at(0).c_str(), O_RDWR | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (file < 0 || fcntl(file, F_OFD_SETLK, &range) != 0)
        return 11;
    Touch(inArguments.at(1));
    return WaitForFile(inArguments.at(2)) ? 0 : 12;
}

namespace {

TEST(LockedObjectFileTest, IsToldAsLockedByAProgramOfTheUsersOwn)
{
    const std::string name = UniqueName("Local\\Locked");
    ASSERT_EQ(0, GTestSupport::RunChild("LeavesAMapping", {name}));
    const std::string file = Win32Shim::KernelObjectFile(Wide(name));
    ASSERT_TRUE(Exists(file));
    const std::string held = SignalPath(UniqueName("held")), done = SignalPath(UniqueName("done"));
    const pid_t locker = GTestSupport::StartChild("LocksTheFileAgainstItsHolders", {file, held, done});
    const GTestSupport::ChildScope scope({locker});
    ASSERT_TRUE(ReadyOrEnded(held, locker)) << GTestSupport::WaitChild(locker, std::chrono::milliseconds(0));

    {
        const OwnedHandle refused(CreatePagingMapping(name, 4096));
        EXPECT_FALSE(refused);
        EXPECT_EQ(static_cast<DWORD>(ERROR_EXCL_SEM_ALREADY_OWNED), GetLastError());
    }
    const std::string text = SystemText(ERROR_EXCL_SEM_ALREADY_OWNED);
    const std::string program = std::filesystem::path(SelfPath()).filename().string();
    EXPECT_NE(text.find("A program of yours, " + program + " (process " + std::to_string(locker) + "), holds " + file +
                        ", the file of a named object, locked against the object's other users;"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Another user"), std::string::npos) << text;

    Touch(done);
    EXPECT_EQ(GTestSupport::WaitChild(locker), 0);
    const OwnedHandle made(CreatePagingMapping(name, 4096));
    EXPECT_TRUE(made) << "once the program let go: " << GetLastError();
}

}  // namespace

}  // namespace LockHolderTextTests
