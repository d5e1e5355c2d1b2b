// Another user's locks and entries cost a user's named objects nothing:
// whether an object's file is held is asked of the file itself, and nothing
// of the machine (the kernel's table of locks, other processes'
// descriptors) is read, nor the store of the objects listed, while a
// process holds the lock of the objects, for which every other process of
// every user waits. So a user holding tens of thousands of locks on files
// of her own, on one processor, or filling the store with hundreds of
// thousands of entries, and writing the lock's file without pause, keeps no
// user's program from a name: each open returns the object, none is
// refused as busy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "UsersTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/CallWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace ObjectsBesideManyLocksTests {

using namespace KernelTestSupport;
using namespace UsersTestSupport;
using GTestSupport::cFirstOtherUser;
using GTestSupport::cSecondOtherUser;
using GTestSupport::cThirdOtherUser;

namespace {

const DWORD cSize = 4096;
const int cNames = 8;

std::u16string NameOf(const std::string& inPrefix, int inIndex)
{
    return Wide(inPrefix + "_" + std::to_string(inIndex));
}

}  // namespace

// Takes inCount one-byte read locks (POSIX record locks, apart from one
// another) on files of its own, inPerFile on each, in the folder given
// (arguments: user, root, folder, count, per file, the entries it makes in
// the store of the objects, the file it makes once done, and what it does
// to the lock of the objects), on the first processor alone, and holds them
// until it is ended. The entries are empty files and (every tenth) folders
// of its own under names of users' folders ("u<3000000 + n>"). The lock of
// the objects is a file every user may write: with "rewrite", it then
// writes it over and over until it is ended, once the layer made it (a
// byte at its start, and its size one byte longer and set back); with
// "link", it gives it another name in the store once the layer made it,
// and makes "<the file made once done>.linked". 11: a file not made or a
// lock not taken, 12: the lock not linked.
G_TEST_CHILD(UserHoldsManyLocks)
{
    if (!GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(0))), 077))
        return 10;
    const std::string store = inArguments.at(1) + "/kernel/objects/u";
    for (long entry = 0; entry < std::stol(inArguments.at(5)); ++entry) {
        const std::string path = store + std::to_string(3000000 + entry);
        const bool made = entry % 10 == 0 ? mkdir(path.c_str(), 0755) == 0
                                          : close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) == 0;
        if (!made)
            return 11;
    }
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    sched_setaffinity(0, sizeof first, &first);
    const long count = std::stol(inArguments.at(3)), perFile = std::stol(inArguments.at(4));
    for (long file = 0; file * perFile < count; ++file) {
        const std::string path = inArguments.at(2) + "/locked" + std::to_string(file);
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return 11;
        for (long lock = 0; lock < perFile && file * perFile + lock < count; ++lock) {
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            range.l_start = 2 * lock;
            range.l_len = 1;
            if (fcntl(descriptor, F_SETLK, &range) != 0)
                return 11;
        }
    }
    Touch(inArguments.at(6));
    const std::string lock = inArguments.at(1) + "/kernel/objects.lock";
    if (inArguments.at(7) == "link") {
        if (!WaitForFile(lock) || link(lock.c_str(), (inArguments.at(1) + "/kernel/objects/lock").c_str()) != 0)
            return 12;
        Touch(inArguments.at(6) + ".linked");
    }
    if (inArguments.at(7) != "rewrite")
        GTestSupport::HoldUntilEnded();
    const pid_t parent = getppid();
    const auto deadline = std::chrono::steady_clock::now() + GTestSupport::cChildDeadline;
    while (getppid() == parent && std::chrono::steady_clock::now() < deadline) {
        const int descriptor = open(lock.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        for (int write = 0; descriptor >= 0 && write < 1000 && fstat(descriptor, &status) == 0; ++write) {
            if (pwrite(descriptor, "", 1, 0) != 1 || ftruncate(descriptor, status.st_size + 1) != 0 ||
                ftruncate(descriptor, std::max<off_t>(status.st_size, 1)) != 0)
                break;
        }
        if (descriptor >= 0)
            close(descriptor);
    }
    _exit(0);
}

// A printer processor (arguments: user, root, "today" or "earlier", the
// names' prefix, the file it makes once it holds them, the file it waits for
// before it ends) makes the every-user mutex and mapping of each name. 11:
// one not made.
G_TEST_CHILD(UsersProcessorMakesNames)
{
    if (!EnterMachine(inArguments))
        return 10;
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.EarlierObjectLayout = inArguments.at(2) == "earlier";
    Win32Shim::SetSettings(settings);
    Access every("every");
    std::deque<OwnedHandle> handles;
    for (int i = 0; i < cNames; ++i) {
        const std::u16string name = NameOf(inArguments.at(3), i);
        handles.emplace_back(CreateMutexW(every.Get(), FALSE, (name + u"Mutex").c_str()));
        handles.emplace_back(
            CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cSize, name.c_str()));
        if (!handles[handles.size() - 2] || !handles.back())
            return 11;
    }
    Touch(inArguments.at(4));
    return WaitForFile(inArguments.at(5)) ? 0 : 12;
}

// A program of the user's (arguments: user, root, the names' prefix, the
// file it waits for before it starts) opens each name the printer processor
// made: 0 when each open returned the object; 11 with the error of the first
// that did not.
G_TEST_CHILD(UsersProgramOpensNames)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    if (!WaitForFile(inArguments.at(3)))
        return 12;
    for (int i = 0; i < cNames; ++i) {
        const std::u16string name = NameOf(inArguments.at(2), i);
        const OwnedHandle mutex(CreateMutexW(every.Get(), FALSE, (name + u"Mutex").c_str()));
        const DWORD mutexError = GetLastError();
        const OwnedHandle mapping(
            CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cSize, name.c_str()));
        const DWORD mappingError = GetLastError();
        if (!mutex || !mapping || mutexError != ERROR_ALREADY_EXISTS || mappingError != ERROR_ALREADY_EXISTS) {
            std::fprintf(stderr, "name %d: mutex error %u, mapping error %u\n", i, static_cast<unsigned>(mutexError),
                         static_cast<unsigned>(mappingError));
            return 11;
        }
    }
    return 0;
}

namespace {

// Who holds the names, who holds the locks (and makes the entries in the
// store), who opens the names at once.
struct ManyLocks {
    const char* Name;
    uid_t Maker;
    const char* MakersVersion;  // "today" or "earlier"
    uid_t Locker;
    long Locks, PerFile;
    std::vector<uid_t> Openers;
    long StoreEntries = 0;
    // What the locker does to the lock of the objects (UserHoldsManyLocks):
    // "rewrite", "link" or nothing ("-").
    const char* ToTheLock = "-";
};

// A user of the machine who never uses the layer.
const uid_t cUserWithoutTheLayer = 65531;

void PrintTo(const ManyLocks& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const ManyLocks cManyLocks[] = {
    // A third user, with no other rights, holds 50,000 locks on files of her
    // own while two users open the first user's names at once.
    {"AThirdUsersLocks", cFirstOtherUser, "today", cThirdOtherUser, 50000, 500, {cFirstOtherUser, cSecondOtherUser}},
    // A user of an earlier version's layout holds 15,000 locks on one file
    // of his own while another user's two programs open his printer
    // processor's names.
    {"AnEarlierUsersLocks", cSecondOtherUser, "earlier", cSecondOtherUser, 15000, 15000,
     {cFirstOtherUser, cFirstOtherUser}},
    // A user who never uses the layer fills the store with 200,000 entries
    // while three users' programs open the first user's names at once.
    {"AnotherUsersEntriesInTheStore", cFirstOtherUser, "today", cUserWithoutTheLayer, 0, 1,
     {cFirstOtherUser, cSecondOtherUser, cThirdOtherUser}, 200000},
    // The same, while she writes the lock's file without pause, or once she
    // gave it another name (so that it keeps no count of the users'
    // folders made): no listing of the store is ever as fresh as the lock's
    // file tells.
    {"AnotherUsersEntriesInTheStoreAndWritesOfTheLock", cFirstOtherUser, "today", cUserWithoutTheLayer, 0, 1,
     {cFirstOtherUser, cSecondOtherUser, cThirdOtherUser}, 200000, "rewrite"},
    {"AnotherUsersEntriesInTheStoreAndALinkToTheLock", cFirstOtherUser, "today", cUserWithoutTheLayer, 0, 1,
     {cFirstOtherUser, cSecondOtherUser, cThirdOtherUser}, 200000, "link"},
};

class ManyLocksTest : public UsersTest, public testing::WithParamInterface<ManyLocks> {};

TEST_P(ManyLocksTest, KeepNoOpenOfANameFromItsObject)
{
    const ManyLocks& row = GetParam();
    const std::string prefix = UniqueName("Global\\Flooded");
    const std::string folder = fMachine->Folder() + "/locks", log = Signal("watched");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, chown(folder.c_str(), row.Locker, row.Locker));
    const pid_t locker = Start("UserHoldsManyLocks", row.Locker,
                               {folder, std::to_string(row.Locks), std::to_string(row.PerFile),
                                std::to_string(row.StoreEntries), Signal("locked"), row.ToTheLock});
    ASSERT_TRUE(ReadyOrEnded(Signal("locked"), locker)) << "11: not locked: " << GTestSupport::WaitChild(locker);
    const pid_t maker = Start("UsersProcessorMakesNames", row.Maker,
                              {row.MakersVersion, prefix, Signal("made"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("made"), maker)) << "11: not made: " << GTestSupport::WaitChild(maker);
    if (std::string(row.ToTheLock) == "link")
        ASSERT_TRUE(ReadyOrEnded(Signal("locked.linked"), locker)) << "12: " << GTestSupport::WaitChild(locker);

    std::vector<pid_t> openers;
    {
        GTestSupport::CallWatchScope watch(log);
        for (const uid_t opener : row.Openers)
            openers.push_back(Start("UsersProgramOpensNames", opener, {prefix, Signal("go")}));
    }
    Touch(Signal("go"));
    for (size_t i = 0; i < openers.size(); ++i)
        EXPECT_EQ(0, GTestSupport::WaitChild(openers[i]))
            << row.Openers[i] << "'s program: 11: a name not opened (the error printed)";
    EXPECT_EQ(std::vector<std::string>(), GTestSupport::OpenedUnderStoreLock(log))
        << "the machine's processes read, or the store listed, while the lock of the objects was held";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(maker));
}

INSTANTIATE_TEST_SUITE_P(Users, ManyLocksTest, testing::ValuesIn(cManyLocks),
                         [](const testing::TestParamInfo<ManyLocks>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace ObjectsBesideManyLocksTests
