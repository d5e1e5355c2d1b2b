// Named kernel objects of two Linux users (two real uids) who share one
// layer root, as two users logged on to one Windows machine share its
// global namespace: the security descriptor of an object decides whether
// the other user may open it, a mutex open to both is one mutex for both
// whose state neither can forge, an object either user left keeps neither
// from making its name again, and an object's security names its maker.
// Every child takes its user on with the strictest umask
// (GTestSupport::EnterMachineAs), and the first of them makes the layer's
// object folder: it must let the other in.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "KernelTestSupport.h"
#include "SettingsTestSupport.h"
#include "UsersTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace KernelObjectUsersTests {

using namespace KernelTestSupport;
using namespace UsersTestSupport;
using GTestSupport::cFirstOtherUser;
using GTestSupport::cSecondOtherUser;

namespace {

const DWORD cMappingSize = 4096;

// Makes the mutex for every user and takes it, makes the ready file, and
// ends holding it once the go file exists.
G_TEST_CHILD(UserLeavesMutexAbandoned)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    OwnedHandle mutex(CreateMutexW(every.Get(), FALSE, Wide(inArguments.at(2)).c_str()));
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
        return 11;
    Touch(inArguments.at(3));
    if (!WaitForFile(inArguments.at(4)))
        return 12;
    _exit(0);  // holding the mutex
}

// Opens the mutex, makes the ready file and waits for the mutex: 0 when it
// comes back abandoned.
G_TEST_CHILD(UserWaitsForMutex)
{
    if (!EnterMachine(inArguments))
        return 10;
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inArguments.at(2)).c_str()));
    if (!mutex)
        return 11;
    Touch(inArguments.at(3));
    const DWORD result = WaitForSingleObject(mutex, GTestSupport::cChildDeadlineMilliseconds);
    if (result != WAIT_ABANDONED)
        return 12;
    return ReleaseMutex(mutex) ? 0 : 13;
}

TEST_F(UsersTest, AMutexForEveryUserIsOneRobustMutexOfBothUsers)
{
    const std::string name = UniqueName("Global\\Users");
    const pid_t owner =
        Start("UserLeavesMutexAbandoned", cFirstOtherUser, {name, Signal("owner ready"), Signal("go")});
    ASSERT_TRUE(WaitForFile(Signal("owner ready")));
    const pid_t waiter = Start("UserWaitsForMutex", cSecondOtherUser, {name, Signal("waiter ready")});
    ASSERT_TRUE(WaitForFile(Signal("waiter ready")));
    Touch(Signal("go"));
    EXPECT_EQ((std::vector<int>{0, 0}), GTestSupport::WaitChildren({owner, waiter}));
}

// Makes a mutex and a mapping of the name for its user alone, makes the
// ready file and holds them until the go file exists.
G_TEST_CHILD(UserHoldsOwnObjects)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::u16string name = Wide(inArguments.at(2));
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cMappingSize,
                                           (name + u"Data").c_str()));
    if (!mutex || !mapping)
        return 11;
    Touch(inArguments.at(3));
    return WaitForFile(inArguments.at(4)) ? 0 : 12;
}

// Neither opens nor makes the other user's mutex and mapping of the name
// (made for that user alone): 0 when every attempt is denied access, else
// the number of the first that was not.
G_TEST_CHILD(UserIsKeptOut)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::u16string name = Wide(inArguments.at(2));
    const std::u16string data = name + u"Data";
    Access every("every");
    const HANDLE attempts[] = {
        OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()),
        CreateMutexW(every.Get(), FALSE, name.c_str()),
        OpenFileMappingW(FILE_MAP_READ, FALSE, data.c_str()),
        CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cMappingSize, data.c_str()),
    };
    for (size_t i = 0; i < sizeof attempts / sizeof attempts[0]; ++i) {
        if (attempts[i] || GetLastError() != ERROR_ACCESS_DENIED)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

TEST_F(UsersTest, AnObjectOfItsUserAloneKeepsTheOtherUserOut)
{
    const std::string name = UniqueName("Global\\Own");
    const pid_t owner = Start("UserHoldsOwnObjects", cFirstOtherUser, {name, Signal("ready"), Signal("go")});
    ASSERT_TRUE(WaitForFile(Signal("ready")));
    EXPECT_EQ(0, GTestSupport::RunChild("UserIsKeptOut", {std::to_string(cSecondOtherUser), fMachine->Root(), name}))
        << "1, 2: the mutex opened or made; 3, 4: the mapping opened or made";
    Touch(Signal("go"));
    EXPECT_EQ(0, GTestSupport::WaitChild(owner));
}

// Makes (or opens) the mapping for every user, writes its byte at the start
// when it made it, makes the ready file and closes it once the release file
// exists.
G_TEST_CHILD(UserHoldsMappingForEveryUser)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cMappingSize,
                                           Wide(inArguments.at(2)).c_str()));
    if (!mapping)
        return 11;
    const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view)
        return 12;
    if (made)
        *static_cast<char*>(view) = 'x';
    UnmapViewOfFile(view);
    Touch(inArguments.at(3));
    return WaitForFile(inArguments.at(4)) ? 0 : 13;
}

// Makes the mapping with the access given: 0 when it is a new, empty
// mapping; 1 when it existed, 2 when it had something in it, 3 when access
// was denied, 4 for another failure.
G_TEST_CHILD(UserMakesMapping)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access access(inArguments.at(3));
    OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, access.Get(), PAGE_READWRITE, 0, cMappingSize,
                                           Wide(inArguments.at(2)).c_str()));
    if (!mapping)
        return GetLastError() == ERROR_ACCESS_DENIED ? 3 : 4;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return 1;
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    const bool empty = view && *view == 0;
    UnmapViewOfFile(view);
    return empty ? 0 : 2;
}

// Who makes the mapping again, with which access, and what comes of it.
struct Remake {
    const char* Name;
    uid_t User;
    const char* Access;
    int Result;  // of UserMakesMapping
};

class RemakeTest : public UsersTest, public testing::WithParamInterface<Remake> {
};

// The first user makes a mapping for every user, the second opens it and
// closes it last: only its owner may remove its file from its folder of the
// object store, so the file stays behind the ended object. Whoever makes the
// name again gets a new, empty mapping, whatever its access: a file another
// user's ended processes left keeps nobody from the name.
TEST_P(RemakeTest, AMappingForEveryUserThatTheOtherUserClosedLastIsMadeAnew)
{
    const std::string name = UniqueName("Global\\Every");
    const pid_t first =
        Start("UserHoldsMappingForEveryUser", cFirstOtherUser, {name, Signal("first"), Signal("release first")});
    ASSERT_TRUE(WaitForFile(Signal("first")));
    const pid_t second =
        Start("UserHoldsMappingForEveryUser", cSecondOtherUser, {name, Signal("second"), Signal("release second")});
    ASSERT_TRUE(WaitForFile(Signal("second")));
    Touch(Signal("release first"));
    ASSERT_EQ(0, GTestSupport::WaitChild(first));
    Touch(Signal("release second"));
    ASSERT_EQ(0, GTestSupport::WaitChild(second));
    struct stat left;
    ASSERT_EQ(0, stat(ObjectFile(name, cFirstOtherUser).c_str(), &left))
        << "the second user could remove the first user's file";
    ASSERT_EQ(cFirstOtherUser, left.st_uid);

    EXPECT_EQ(GetParam().Result, GTestSupport::RunChild("UserMakesMapping", {std::to_string(GetParam().User),
                                                                             fMachine->Root(), name,
                                                                             GetParam().Access}))
        << "0: a new empty mapping, 1: it existed, 2: not empty, 3: access denied";
}

INSTANTIATE_TEST_SUITE_P(Users, RemakeTest,
                         testing::Values(Remake{"TheOtherUserForEveryUser", cSecondOtherUser, "every", 0},
                                         Remake{"TheOtherUserForItself", cSecondOtherUser, "own", 0},
                                         Remake{"TheOwnerForEveryUser", cFirstOtherUser, "every", 0},
                                         Remake{"TheOwnerForItself", cFirstOtherUser, "own", 0}),
                         [](const testing::TestParamInfo<Remake>& inInfo) { return inInfo.param.Name; });

// The first user's mapping for every user, still held, has its file cut
// into its header: it holds no object any more, and the second user, who
// cannot remove the file, makes its object anew in a file of its own, never
// in the held one (the first user would go on sharing it as its own).
TEST_F(UsersTest, AHeldMappingCutIntoItsHeaderIsNoPlaceForTheOtherUsersObject)
{
    const std::string name = UniqueName("Global\\Cut");
    const pid_t first =
        Start("UserHoldsMappingForEveryUser", cFirstOtherUser, {name, Signal("first"), Signal("release first")});
    ASSERT_TRUE(WaitForFile(Signal("first")));
    const std::string cut = ObjectFile(name, cFirstOtherUser);
    ASSERT_EQ(0, truncate(cut.c_str(), 16));
    EXPECT_EQ(0, GTestSupport::RunChild("UserMakesMapping",
                                        {std::to_string(cSecondOtherUser), fMachine->Root(), name, "every"}))
        << "1, 2: the held file taken for the object, 3: access denied";
    struct stat status {};
    ASSERT_EQ(0, stat(cut.c_str(), &status));
    EXPECT_EQ(16, status.st_size) << "the held file was written";
    Touch(Signal("release first"));
    EXPECT_EQ(0, GTestSupport::WaitChild(first));
}

// What a process of the first user leaves of the layer's object folder, or
// of its lock, when it is killed right after making it under the user's
// umask (077), before it opened it to every user of the root; what comes of
// the second user's object then (UserMakesMapping).
struct HalfMade {
    const char* Name;
    std::function<bool(const std::string& inObjectFolder)> Leave;
    int OtherUsersResult;
};

bool MakeFirstUsers(const std::string& inPath, mode_t inMode, bool inFolder)
{
    const bool made = inFolder ? mkdir(inPath.c_str(), inMode) == 0
                               : close(open(inPath.c_str(), O_RDWR | O_CREAT | O_EXCL, inMode)) == 0;
    return made && chown(inPath.c_str(), cFirstOtherUser, cFirstOtherUser) == 0 && chmod(inPath.c_str(), inMode) == 0;
}

const HalfMade cHalfMade[] = {
    // A folder the layer finds keeps its modes: the second user may not
    // enter it.
    {"ObjectFolder", [](const std::string& inFolder) { return MakeFirstUsers(inFolder, 0700, true); }, 3},
    {"ObjectLock",
     [](const std::string& inFolder) {
         return mkdir(inFolder.c_str(), 01777) == 0 && chmod(inFolder.c_str(), 01777) == 0 &&
                MakeFirstUsers(inFolder + "/objects.lock", 0600, false);
     },
     0},
};

void PrintTo(const HalfMade& inHalfMade, std::ostream* outStream)
{
    *outStream << inHalfMade.Name;
}

class HalfMadeTest : public UsersTest, public testing::WithParamInterface<HalfMade> {};

// The first user owns the root, whose shared folders its processes make
// (the other user trusts those of the root's owner); its next process makes
// what its killed one left of the lock, the first user's alone, open to
// every user again: the second user then makes its objects as before. The
// object folder, which the layer did not make in that call, keeps its
// modes: its maker uses it as it is, and the second user is told.
TEST_P(HalfMadeTest, TheMakersNextProcessGoesOnFromWhatIsLeft)
{
    std::error_code error;
    const std::string kernel = fMachine->Root() + "/kernel";
    std::filesystem::remove_all(kernel, error);
    ASSERT_FALSE(error);
    ASSERT_EQ(0, chown(fMachine->Root().c_str(), cFirstOtherUser, cFirstOtherUser));
    ASSERT_TRUE(GetParam().Leave(kernel));
    struct stat left {};
    ASSERT_EQ(0, stat(kernel.c_str(), &left));
    const std::string name = UniqueName("Global\\HalfMade");
    for (uid_t user : {cFirstOtherUser, cSecondOtherUser}) {
        EXPECT_EQ(user == cFirstOtherUser ? 0 : GetParam().OtherUsersResult,
                  GTestSupport::RunChild("UserMakesMapping",
                                         {std::to_string(user), fMachine->Root(), name + std::to_string(user), "own"}))
            << "user " << user << ": 3: access denied, 4: another failure";
    }
    struct stat now {};
    ASSERT_EQ(0, stat(kernel.c_str(), &now));
    EXPECT_EQ(left.st_mode, now.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Users, HalfMadeTest, testing::ValuesIn(cHalfMade),
                         [](const testing::TestParamInfo<HalfMade>& inInfo) { return inInfo.param.Name; });

// A user's folder of the object store that she keeps to herself (as she
// set it, or as her process killed before it opened it left it) keeps its
// modes: her next process makes its objects there, and opens it to nobody.
TEST_F(UsersTest, AUsersFolderSheKeepsToHerselfKeepsItsModes)
{
    const std::string name = UniqueName("Global\\KeptFolder");
    const std::string user = std::to_string(cFirstOtherUser);
    ASSERT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {user, fMachine->Root(), name + "1", "every"}));
    const std::string file = ObjectFile(name + "1", cFirstOtherUser);
    const std::string folder = file.substr(0, file.rfind('/'));
    ASSERT_EQ(0, chmod(folder.c_str(), 0700));
    EXPECT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {user, fMachine->Root(), name + "2", "every"}))
        << "3: access denied, 4: another failure";
    struct stat status {};
    ASSERT_EQ(0, stat(folder.c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 07777) << "the folder was opened to other users";
}

// ---- What another user can do to a user's objects ---------------------------------

// The bytes of a file, read as the test (root) reads any file.
std::string FileBytes(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Makes the mutex for every user (not taken), makes the ready file and
// keeps it until the end file exists.
G_TEST_CHILD(UserKeepsMutexForEveryUser)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    OwnedHandle mutex(CreateMutexW(every.Get(), FALSE, Wide(inArguments.at(2)).c_str()));
    if (!mutex)
        return 11;
    Touch(inArguments.at(3));
    return WaitForFile(inArguments.at(4)) ? 0 : 12;
}

// Opens the mutex and takes it at once: 0 when it was free (abandoned or
// not), 11 when it does not open, 12 when it is held. Given the mutex's file
// (a fourth argument), it is another user's attempt at the mutex's state
// first: it writes a forged owner into the words of the file where a
// process-shared mutex keeps its owner, as any writer of the file could; 1
// when the file was written.
G_TEST_CHILD(UserTakesMutexAtOnce)
{
    if (!EnterMachine(inArguments))
        return 10;
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inArguments.at(2)).c_str()));
    if (!mutex)
        return 11;
    const int file = inArguments.size() > 3 ? open(inArguments[3].c_str(), O_WRONLY) : -1;
    if (file >= 0) {
        const int32_t forged[4] = {0x3FFFFFF0, 1, 0x3FFFFFF0, 1};  // a lock word, a count, an owner
        const bool written = pwrite(file, forged, sizeof forged, 32) == static_cast<ssize_t>(sizeof forged);
        close(file);
        if (written)
            return 1;
    }
    const DWORD result = WaitForSingleObject(mutex, 0);
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        return 12;
    return ReleaseMutex(mutex) ? 0 : 13;
}

// Opens the mutex, takes it and ends holding it: 0 once taken.
G_TEST_CHILD(UserEndsHoldingMutex)
{
    if (!EnterMachine(inArguments))
        return 10;
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inArguments.at(2)).c_str()));
    if (!mutex)
        return 11;
    const DWORD result = WaitForSingleObject(mutex, GTestSupport::cChildDeadlineMilliseconds);
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        return 12;
    _exit(0);
}

// On Windows another user can only wait on a mutex open to every user and
// release it: who owns it is the kernel's. Here the mutex's file is its
// creator's to write; the other user can neither write a forged owner into
// it nor, by holding the mutex, keep it once its process has ended; and
// nothing written into the file (the test, as root, writes over all of it
// after its kind) decides who owns the mutex.
TEST_F(UsersTest, AnotherUserCanNeitherForgeNorKeepAMutexForEveryUser)
{
    const std::string name = UniqueName("Global\\Forged");
    const std::string file = ObjectFile(name, cFirstOtherUser);
    const pid_t keeper =
        Start("UserKeepsMutexForEveryUser", cFirstOtherUser, {name, Signal("kept"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("kept"), keeper)) << "11: the mutex was not made";
    const std::string first = std::to_string(cFirstOtherUser), second = std::to_string(cSecondOtherUser);
    EXPECT_EQ(0, GTestSupport::RunChild("UserTakesMutexAtOnce", {second, fMachine->Root(), name, file}))
        << "1: the other user wrote the mutex's file, 11: it could not open the mutex, 12: it could not take it";

    {
        std::fstream scribbled(file, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(scribbled.good());
        scribbled.seekp(24);
        const std::string forged(4096 - 24, '\x7F');
        scribbled.write(forged.data(), static_cast<std::streamsize>(forged.size()));
    }
    EXPECT_EQ(0, GTestSupport::RunChild("UserTakesMutexAtOnce", {first, fMachine->Root(), name}))
        << "12: the bytes written into the file keep the mutex taken";

    EXPECT_EQ(0, GTestSupport::RunChild("UserEndsHoldingMutex", {second, fMachine->Root(), name}));
    EXPECT_EQ(0, GTestSupport::RunChild("UserTakesMutexAtOnce", {first, fMachine->Root(), name}))
        << "12: the other user's ended process still holds the mutex";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(keeper));
}

// The object of the name and kind (second and third arguments), for the
// access of the fourth ("own" or "every"): a view's first byte for a mapping.
struct ChildObject {
    ChildObject(const std::vector<std::string>& inArguments, bool inCreate)
        : fAccess(inArguments.at(4)), fMapping(inArguments.at(3) == "mapping")
    {
        const std::u16string name = Wide(inArguments.at(2));
        if (fMapping && inCreate)
            fHandle.reset(new OwnedHandle(CreateFileMappingW(INVALID_HANDLE_VALUE, fAccess.Get(), PAGE_READWRITE, 0,
                                                             cMappingSize, name.c_str())));
        else if (fMapping)
            fHandle.reset(new OwnedHandle(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str())));
        else if (inCreate)
            fHandle.reset(new OwnedHandle(CreateMutexW(fAccess.Get(), FALSE, name.c_str())));
        else
            fHandle.reset(new OwnedHandle(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str())));
        fError = GetLastError();
        if (fMapping && *fHandle)
            fView.reset(new MappedView(MapViewOfFile(*fHandle, FILE_MAP_ALL_ACCESS, 0, 0, 0)));
    }

    bool Made() const { return fHandle && *fHandle && fError == ERROR_SUCCESS; }
    bool Opened() const { return fHandle && *fHandle && (!fMapping || fView->fBase); }
    // The mapping's first byte; the mutex has none ('m').
    char First() const { return fMapping ? static_cast<char>(fView->fBase[0]) : 'm'; }
    void SetFirst(char inByte)
    {
        if (fMapping)
            fView->fBase[0] = static_cast<unsigned char>(inByte);
    }

    Access fAccess;
    bool fMapping;
    std::unique_ptr<OwnedHandle> fHandle;
    DWORD fError = ERROR_SUCCESS;
    std::unique_ptr<MappedView> fView;
};

// Makes the object (arguments: name, kind, access) with 'x' as its first
// byte, and ends without closing it, as a process that is killed.
G_TEST_CHILD(UserLeavesObject)
{
    if (!EnterMachine(inArguments))
        return 10;
    ChildObject object(inArguments, true);
    if (!object.Made())
        return 11;
    object.SetFirst('x');
    _exit(0);
}

// Makes the object (arguments: name, kind, access, ready file, end file) for
// its user: 0 once it was new and empty, with 'y' as its first byte, and kept
// until the end file exists. 11: not made (the last error is printed), 12:
// it existed, 13: not empty.
G_TEST_CHILD(UserMakesOwnObject)
{
    if (!EnterMachine(inArguments))
        return 10;
    ChildObject object(inArguments, true);
    if (!object.fHandle || !*object.fHandle) {
        std::fprintf(stderr, "not made: error %u\n", static_cast<unsigned>(object.fError));
        return 11;
    }
    if (object.fError == ERROR_ALREADY_EXISTS)
        return 12;
    if (!object.Opened() || (object.fMapping && object.First() != 0))
        return 13;
    object.SetFirst('y');
    Touch(inArguments.at(5));
    return WaitForFile(inArguments.at(6)) ? 0 : 14;
}

// Opens the object of the name and kind: 0 when it is there with 'y' as its
// first byte (a mapping), 11 when it does not open, 12 for another byte.
G_TEST_CHILD(UserFindsOwnObject)
{
    if (!EnterMachine(inArguments))
        return 10;
    ChildObject object(inArguments, false);
    if (!object.Opened())
        return 11;
    return object.First() == 'y' || object.First() == 'm' ? 0 : 12;
}

struct LeftObject {
    const char* Name;
    const char* Kind;    // "mutex" or "mapping"
    const char* Access;  // of both users' objects: "own" or "every"
    // Whether a third user, who may read the first user's list of the
    // holders of its objects for itself alone, read-locks all of it.
    bool ListReadLocked = false;
};

class LeftObjectTest : public UsersTest, public testing::WithParamInterface<LeftObject> {
};

// The first user's process made the object and was killed: only its owner
// may remove its file from its folder of the object store, so the file stays. On
// Windows the object is gone with its last process, and the other user makes
// the name anew. So here: the other user's new object of the name lives
// beside the file, which stays as it was, and the other user's next process
// finds the new object.
TEST_P(LeftObjectTest, AnObjectAnotherUsersEndedProcessLeftKeepsNobodyFromItsName)
{
    const LeftObject& left = GetParam();
    const std::string name = UniqueName("Global\\Left");
    const std::string first = std::to_string(cFirstOtherUser), second = std::to_string(cSecondOtherUser);
    ASSERT_EQ(0, GTestSupport::RunChild("UserLeavesObject", {first, fMachine->Root(), name, left.Kind, left.Access}));
    const std::string file = ObjectFile(name, cFirstOtherUser);
    struct stat before {};
    ASSERT_EQ(0, stat(file.c_str(), &before)) << "the killed process's file is gone";
    ASSERT_EQ(cFirstOtherUser, before.st_uid);
    const std::string bytes = FileBytes(file);
    if (left.ListReadLocked) {
        const pid_t locker = Start("UsersProcessLocksTheFile", GTestSupport::cThirdOtherUser,
                                   {file.substr(0, file.rfind('/')) + "/.holders", "whole", Signal("locked")});
        ASSERT_TRUE(ReadyOrEnded(Signal("locked"), locker)) << "11: not locked: " << GTestSupport::WaitChild(locker);
    }

    const pid_t maker = Start("UserMakesOwnObject",
                              cSecondOtherUser, {name, left.Kind, left.Access, Signal("made"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("made"), maker))
        << "11: not made, 12: it existed, 13: not empty";
    EXPECT_EQ(0, GTestSupport::RunChild("UserFindsOwnObject", {second, fMachine->Root(), name, left.Kind, left.Access}))
        << "11: the user's object is not found, 12: another object is";

    struct stat after {};
    ASSERT_EQ(0, stat(file.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(bytes == FileBytes(file)) << "the other user's file was written";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(maker));
}

INSTANTIATE_TEST_SUITE_P(Users, LeftObjectTest,
                         testing::Values(LeftObject{"OwnMutex", "mutex", "own"},
                                         LeftObject{"MutexForEveryUser", "mutex", "every"},
                                         LeftObject{"OwnMapping", "mapping", "own"},
                                         LeftObject{"MappingForEveryUser", "mapping", "every"},
                                         // The third user's read locks hold nothing of the first user's.
                                         LeftObject{"OwnMappingWithItsListOfHoldersReadLocked", "mapping", "own",
                                                    true}),
                         [](const testing::TestParamInfo<LeftObject>& inInfo) { return inInfo.param.Name; });

// What another user (the test, as root) put under an object's name in its
// folder of the object store, where the user can neither remove it nor make
// the name: no file of the layer, so it holds no object.
struct PlantedThing {
    const char* Name;
    const char* Kind;  // of the user's object: "mutex" or "mapping"
    std::function<int(const std::string& inPath)> Plant;  // 0 once planted
};

const PlantedThing cPlantedThings[] = {
    // Opened for reading only, a pipe waits for a writer that never comes.
    {"PipeUnderAMutex", "mutex", [](const std::string& inPath) { return mkfifo(inPath.c_str(), 0644); }},
    {"PipeUnderAMapping", "mapping", [](const std::string& inPath) { return mkfifo(inPath.c_str(), 0666); }},
    {"FolderUnderAMutex", "mutex", [](const std::string& inPath) { return mkdir(inPath.c_str(), 0755); }},
    {"LinkUnderAMapping", "mapping", [](const std::string& inPath) { return symlink("/dev/null", inPath.c_str()); }},
};

void PrintTo(const PlantedThing& inThing, std::ostream* outStream)
{
    *outStream << inThing.Name;
}

class PlantedThingTest : public UsersTest, public testing::WithParamInterface<PlantedThing> {};

// On Windows nothing but an object of the name takes its name. Here the
// user's object of the name is made beside the thing, which stays as it
// was, and the user's next process finds it.
TEST_P(PlantedThingTest, AThingAnotherUserPutUnderANameKeepsNobodyFromIt)
{
    const PlantedThing& planted = GetParam();
    const std::string name = UniqueName("Global\\Planted");
    const std::string path = ObjectFile(name, geteuid());
    ASSERT_EQ(0, planted.Plant(path)) << path;
    struct stat before {};
    ASSERT_EQ(0, lstat(path.c_str(), &before));

    const std::string user = std::to_string(cFirstOtherUser);
    const pid_t maker =
        Start("UserMakesOwnObject", cFirstOtherUser, {name, planted.Kind, "every", Signal("made"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("made"), maker)) << "11: not made, 12: it existed, 13: not empty";
    EXPECT_EQ(0, GTestSupport::RunChild("UserFindsOwnObject", {user, fMachine->Root(), name, planted.Kind, "every"}))
        << "11: the user's object is not found, 12: another object is";
    struct stat after {};
    ASSERT_EQ(0, lstat(path.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mode, after.st_mode);
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(maker));
}

INSTANTIATE_TEST_SUITE_P(Users, PlantedThingTest, testing::ValuesIn(cPlantedThings),
                         [](const testing::TestParamInfo<PlantedThing>& inInfo) { return inInfo.param.Name; });

// ---- The shared folders of the root --------------------------------------------

// What another user (the test, as root, for the second user) put in the
// place of the kernel folder or the object store of the root, which the
// administrator had made: the folder's path below the root, the plant step
// (true once planted) given the path, and the words that tell why it is
// refused.
struct PlantedFolder {
    const char* Name;
    const char* Folder;
    std::function<bool(const std::string& inPath)> Plant;
    const char* Why;
};

// A folder at inPath, of the second user, with the modes given.
bool SecondUsersFolder(const std::string& inPath, mode_t inMode)
{
    return mkdir(inPath.c_str(), 0700) == 0 && chown(inPath.c_str(), cSecondOtherUser, cSecondOtherUser) == 0 &&
           chmod(inPath.c_str(), inMode) == 0;
}

// A link at inPath to a folder of the second user's beside the root.
bool LinkToSecondUsersFolder(const std::string& inPath, mode_t inMode)
{
    const std::string target = inPath + " elsewhere";
    return SecondUsersFolder(target, inMode) && symlink(target.c_str(), inPath.c_str()) == 0;
}

const PlantedFolder cPlantedFolders[] = {
    {"StoreOfAnotherUser", "kernel/objects", [](const std::string& inPath) { return SecondUsersFolder(inPath, 01777); },
     "it belongs to another user"},
    {"StoreLinkToAWritableFolder", "kernel/objects",
     [](const std::string& inPath) { return LinkToSecondUsersFolder(inPath, 0777); }, "it is a link"},
    {"StoreLinkToAReadOnlyFolder", "kernel/objects",
     [](const std::string& inPath) { return LinkToSecondUsersFolder(inPath, 0755); }, "it is a link"},
    {"StoreAFile", "kernel/objects",
     [](const std::string& inPath) { return close(open(inPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666)) == 0; },
     "it is not a folder"},
    {"KernelFolderOfAnotherUser", "kernel", [](const std::string& inPath) { return SecondUsersFolder(inPath, 01777); },
     "it belongs to another user"},
};

void PrintTo(const PlantedFolder& inFolder, std::ostream* outStream)
{
    *outStream << inFolder.Name;
}

// Makes a mutex and a mapping of the name (the folder refused, a Linux path,
// and the words of why follow): 0 when both are refused as an untrusted
// path whose system text names the folder, why, and the command that makes
// it; 11 when one is made, 12 for another error, 13 for another text
// (printed).
G_TEST_CHILD(UserMeetsPlantedFolder)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::u16string name = Wide(inArguments.at(2));
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    const DWORD mutexError = GetLastError();
    OwnedHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cMappingSize, (name + u"Data").c_str()));
    const DWORD mappingError = GetLastError();
    if (mutex || mapping)
        return 11;
    if (mutexError != ERROR_UNTRUSTED_MOUNT_POINT || mappingError != ERROR_UNTRUSTED_MOUNT_POINT)
        return 12;
    const std::string told = SystemText(mutexError);
    if (told.find("The folder " + inArguments.at(3) + ",") == std::string::npos ||
        told.find(inArguments.at(4)) == std::string::npos ||
        told.find("win32shim-share-root " + inArguments.at(1)) == std::string::npos) {
        std::fprintf(stderr, "told: %s\n", told.c_str());
        return 13;
    }
    return 0;
}

class PlantedFolderTest : public UsersTest, public testing::WithParamInterface<PlantedFolder> {};

// Another user's store (or kernel folder) would let that user remove a held
// mutex's file, so that the user's next process made a second owner of the
// mutex; a link or a file in its place leaves the user's objects where
// another user reaches them, or nowhere. The user makes no object there,
// and is told which folder is wrong and what makes it right.
TEST_P(PlantedFolderTest, IsRefusedWithTheFolderAndTheCommandThatMakesIt)
{
    const std::string folder = fMachine->Root() + "/" + GetParam().Folder;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(GetParam().Plant(folder)) << folder;
    EXPECT_EQ(0,
              GTestSupport::RunChild("UserMeetsPlantedFolder", {std::to_string(cFirstOtherUser), fMachine->Root(),
                                                                UniqueName("Global\\Planted"), folder, GetParam().Why}))
        << "11: an object was made, 12: another error, 13: the text misses the folder, why, or the command";
}

INSTANTIATE_TEST_SUITE_P(Users, PlantedFolderTest, testing::ValuesIn(cPlantedFolders),
                         [](const testing::TestParamInfo<PlantedFolder>& inInfo) { return inInfo.param.Name; });

// Makes a mutex for every user and takes it, makes the ready file and holds
// it until the end file exists.
G_TEST_CHILD(UserHoldsMutexForEveryUser)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    OwnedHandle mutex(CreateMutexW(every.Get(), FALSE, Wide(inArguments.at(2)).c_str()));
    if (!mutex || WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0)
        return 11;
    Touch(inArguments.at(3));
    return WaitForFile(inArguments.at(4)) ? 0 : 12;
}

// Makes an object of its own (the name), then removes the file given, as
// another user who wants that user's mutex: the errno of the removal, 0 when
// it went.
G_TEST_CHILD(UserRemovesFile)
{
    if (!EnterMachine(inArguments))
        return 10;
    OwnedHandle own(CreateMutexW(nullptr, FALSE, Wide(inArguments.at(2)).c_str()));
    if (!own)
        return 11;
    return unlink(inArguments.at(3).c_str()) == 0 ? 0 : errno;
}

// Who made the root's shared folders with the layer's tool: root, or the
// root's owner (not one of the two users).
struct Preparer {
    const char* Name;
    uid_t Owner;  // of the root, who runs the tool
};

void PrintTo(const Preparer& inPreparer, std::ostream* outStream)
{
    *outStream << inPreparer.Name;
}

class SharedRootTest : public UsersTest, public testing::WithParamInterface<Preparer> {};

// The first user to use objects in the root no longer owns the store: the
// other user's held mutex keeps its file, and its owner (the file is in that
// user's own folder of the store, where nobody else removes an entry).
TEST_P(SharedRootTest, NoUserRemovesAnotherUsersObjectsInARootMadeByItsOwner)
{
    const uid_t owner = GetParam().Owner;
    if (owner != 0) {
        // The root is that user's, with its drive C:, and the administrator
        // made nothing in it.
        std::error_code error;
        for (const char* made : {"kernel", "registry", "drive_c/Users", "drive_c/ProgramData"})
            std::filesystem::remove_all(fMachine->Root() + "/" + made, error);
        for (const std::string& folder : {fMachine->Root(), fMachine->Root() + "/drive_c"})
            ASSERT_EQ(0, chown(folder.c_str(), owner, owner)) << folder;
        ASSERT_EQ(0, GTestSupport::ShareRoot(fMachine->Root(), owner));
    }
    const std::string name = UniqueName("Global\\Held");
    const std::string first = std::to_string(cFirstOtherUser);
    // The first user's process is the first to use the store.
    ASSERT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {first, fMachine->Root(), name + "First", "own"}));
    const pid_t holder = Start("UserHoldsMutexForEveryUser", cSecondOtherUser, {name, Signal("held"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("held"), holder)) << "11: the mutex was not made and taken";
    const std::string file = ObjectFile(name, cSecondOtherUser);
    EXPECT_EQ(EACCES, GTestSupport::RunChild("UserRemovesFile", {first, fMachine->Root(), name + "Own", file}))
        << "0: the first user removed the other user's mutex";
    struct stat status {};
    EXPECT_EQ(0, stat(file.c_str(), &status));
    EXPECT_EQ(12, GTestSupport::RunChild("UserTakesMutexAtOnce", {first, fMachine->Root(), name}))
        << "0: the first user took the mutex the other user holds";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(holder));
}

INSTANTIATE_TEST_SUITE_P(Users, SharedRootTest,
                         testing::Values(Preparer{"ByRoot", 0}, Preparer{"ByTheRootsOwner", 65532}),
                         [](const testing::TestParamInfo<Preparer>& inInfo) { return inInfo.param.Name; });

// A root that a user's first call made is that user's alone: another user
// is kept out of it until the root's owner shares it with the layer's tool,
// which opens it to every user.
TEST_F(UsersTest, ARootMadeAtAUsersFirstCallIsThatUsersUntilItIsShared)
{
    const uid_t owner = 65532;
    const std::string place = fMachine->Folder() + "/place", root = place + "/root";
    ASSERT_EQ(0, mkdir(place.c_str(), 0755));
    ASSERT_EQ(0, chown(place.c_str(), owner, owner));
    struct RootObjects {
        std::string fRoot;
        ~RootObjects() { GTestSupport::RemoveRootObjects(fRoot); }
    } objects{root};
    const std::string name = UniqueName("Global\\FirstStart"), other = std::to_string(cFirstOtherUser);
    ASSERT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {std::to_string(owner), root, name + "Own", "own"}));
    struct stat status {};
    ASSERT_EQ(0, stat(root.c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 07777);
    EXPECT_EQ(3, GTestSupport::RunChild("UserMakesMapping", {other, root, name + "Every", "every"}))
        << "another user got into the root";

    ASSERT_EQ(0, GTestSupport::ShareRoot(root, owner));
    ASSERT_EQ(0, stat(root.c_str(), &status));
    EXPECT_EQ(0755u, status.st_mode & 07777);
    EXPECT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {other, root, name + "Every", "every"}));
}

// Another user put the lock of the objects in place as a second name (a
// hard link, which a kernel without fs.protected_hardlinks lets any user
// make) of a private file of the victim's, who then opens the lock: the
// administrator running the layer's tool (root), or a process of the user.
// The victim's answer (true when it is the one expected) comes from Open.
struct LinkedLock {
    const char* Name;
    uid_t Victim;  // owns the private file
    std::function<bool(const std::string& inRoot)> Open;
};

void PrintTo(const LinkedLock& inLock, std::ostream* outStream)
{
    *outStream << inLock.Name;
}

const LinkedLock cLinkedLocks[] = {
    {"ByTheToolRunAsRoot", 0, [](const std::string& inRoot) { return GTestSupport::ShareRoot(inRoot) != 0; }},
    {"ByTheUsersProcess", cFirstOtherUser,
     [](const std::string& inRoot) {
         return GTestSupport::RunChild("UserMakesMapping", {std::to_string(cFirstOtherUser), inRoot,
                                                            UniqueName("Global\\Linked"), "own"}) == 0;
     }},
};

class LinkedLockTest : public UsersTest, public testing::WithParamInterface<LinkedLock> {};

// Opened, the lock is not given to every user: its modes stay those of the
// file it is another name of. The tool refuses it and says so; the user's
// process takes it as its lock as it is.
TEST_P(LinkedLockTest, KeepsTheModesOfTheFileItIsAnotherNameOf)
{
    const LinkedLock& test = GetParam();
    const std::string lock = fMachine->Root() + "/kernel/objects.lock";
    const std::string secret = fMachine->Folder() + "/secret";
    ASSERT_EQ(0, close(open(secret.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)));
    ASSERT_EQ(0, chown(secret.c_str(), test.Victim, test.Victim));
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    ASSERT_EQ(0, unlink(lock.c_str()));
    ASSERT_EQ(0, link(secret.c_str(), lock.c_str()));
    EXPECT_TRUE(test.Open(fMachine->Root()));
    struct stat status {};
    ASSERT_EQ(0, stat(secret.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777) << "the private file was opened to every user";
    EXPECT_EQ(test.Victim, status.st_uid);
}

INSTANTIATE_TEST_SUITE_P(Users, LinkedLockTest, testing::ValuesIn(cLinkedLocks),
                         [](const testing::TestParamInfo<LinkedLock>& inInfo) { return inInfo.param.Name; });

// The owner the object's security names (GetSecurityInfo), compared with the
// calling user: 1 when it is the caller, 0 when another user, -1 unknown.
int OwnedByCaller(HANDLE inObject)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(inObject, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return -1;
    OwnedHandle token;
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    int result = -1;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) &&
        GetTokenInformation(token, TokenUser, user, sizeof user, &length))
        result = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) ? 1 : 0;
    LocalFree(descriptor);
    return result;
}

// Opens the other user's mapping and mutex for every user (the name, and
// the name with "Mutex"), and makes a mapping of its own (the name with
// "Own"): 0 when the security of the first two names the other user as
// their owner and that of its own the caller; 11 when one does not open,
// 12 + the index of the first owner that is wrong.
G_TEST_CHILD(UserAsksForOwners)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::u16string name = Wide(inArguments.at(2));
    OwnedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    OwnedHandle mutex(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, (name + u"Mutex").c_str()));
    OwnedHandle own(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cMappingSize,
                                       (name + u"Own").c_str()));
    if (!mapping || !mutex || !own)
        return 11;
    const int expected[] = {0, 0, 1};
    const HANDLE objects[] = {mapping, mutex, own};
    for (int i = 0; i < 3; ++i)
        if (OwnedByCaller(objects[i]) != expected[i])
            return 12 + i;
    return 0;
}

// Makes a mapping and a mutex for every user (the name, and the name with
// "Mutex"), makes the ready file and keeps them until the end file exists.
G_TEST_CHILD(UserKeepsObjectsForEveryUser)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::u16string name = Wide(inArguments.at(2));
    Access every("every");
    OwnedHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cMappingSize, name.c_str()));
    OwnedHandle mutex(CreateMutexW(every.Get(), FALSE, (name + u"Mutex").c_str()));
    if (!mapping || !mutex || OwnedByCaller(mapping) != 1 || OwnedByCaller(mutex) != 1)
        return 11;
    Touch(inArguments.at(3));
    return WaitForFile(inArguments.at(4)) ? 0 : 12;
}

// A program tells whether an object found under a name is its user's own
// as on Windows: the object's security names the user who made it.
TEST_F(UsersTest, AnObjectsSecurityNamesTheUserWhoMadeIt)
{
    const std::string name = UniqueName("Global\\Whose");
    const pid_t maker =
        Start("UserKeepsObjectsForEveryUser", cFirstOtherUser, {name, Signal("kept"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("kept"), maker)) << "11: its own objects are not named its own";
    EXPECT_EQ(0, GTestSupport::RunChild("UserAsksForOwners",
                                        {std::to_string(cSecondOtherUser), fMachine->Root(), name}))
        << "11: not opened, 12 and 13: the other user's mapping and mutex named this user's, 14: its own not";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(maker));
}

// ---- What another user does to a name the user uses --------------------------------

// The names beside a file's own, numbered after the name's namespace
// ("w32s<root>.G~1.<leaf>"), where a store that kept every user's files in
// one folder would look for an object of the name once its own file is
// another user's.
std::string NumberedBeside(const std::string& inFile, int inNumber)
{
    if (inNumber == 0)
        return inFile;
    const size_t leaf = inFile.rfind('/') + 1;
    const size_t end = inFile.find('.', inFile.find('.', leaf) + 1);
    return inFile.substr(0, end) + "~" + std::to_string(inNumber) + inFile.substr(end);
}

// Empty files of the calling user (the other user) at the name's file and the
// inCount - 1 names beside it, in that user's folder of the store and in the
// store itself; and a folder of that user's under the name of the first
// user's folder, made before the first user's first object. False when one
// cannot be made.
bool PlantEmptyFiles(const std::string& inName, int inCount)
{
    const std::string own = Win32Shim::KernelObjectFile(Wide(inName));
    const std::string store = Win32Shim::KernelObjectStore();
    if (own.empty() || store.empty() || Win32Shim::KernelObjectFolder().empty())
        return false;
    for (const std::string& file : {own, store + own.substr(own.rfind('/'))}) {
        for (int number = 0; number < inCount; ++number) {
            // Open to every user to read, as a mutex for every user is.
            const int made = open(NumberedBeside(file, number).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (made < 0 || fchmod(made, 0644) != 0)
                return false;
            close(made);
        }
    }
    const std::string users = Win32Shim::KernelObjectFileOf(Wide(inName), cFirstOtherUser);
    return mkdir(users.substr(0, users.rfind('/')).c_str(), 0755) == 0 || errno == EEXIST;
}

// The file of the first user's object of the name in the store (in its
// folder, or in the store itself): a regular file of that user's whose name
// is the object's file's or one beside it; empty when there is none.
std::string FirstUsersFile(const std::string& inName)
{
    struct stat status {};
    const std::string users = Win32Shim::KernelObjectFileOf(Wide(inName), cFirstOtherUser);
    if (lstat(users.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == cFirstOtherUser)
        return users;
    const std::string own = Win32Shim::KernelObjectFile(Wide(inName));
    const std::string leaf = own.substr(own.rfind('/') + 1);
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator
             entry(Win32Shim::KernelObjectStore(), std::filesystem::directory_options::skip_permission_denied, error),
             end;
         !error && entry != end; entry.increment(error)) {
        bool named = false;
        for (int number = 0; number < 8; ++number)
            named = named || entry->path().filename() == NumberedBeside(leaf, number);
        if (named && lstat(entry->path().c_str(), &status) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == cFirstOtherUser)
            return entry->path().string();
    }
    return std::string();
}

// Holds the file as a process that holds an object holds it (a read lock on
// its first byte), or keeps every holder out (a write lock there); the
// descriptor stays open with the process.
bool LockFirstByte(const std::string& inFile, short inType)
{
    const int file = open(inFile.c_str(), (inType == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    struct flock range {};
    range.l_type = inType;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    return file >= 0 && fcntl(file, F_OFD_SETLK, &range) == 0;
}

// Read-locks every byte from inStart to inEnd (0: every byte from inStart
// on) of the file open as inFile that no other process write-locked, as
// anyone who may read the file can.
bool ReadLockAround(int inFile, off_t inStart, off_t inEnd)
{
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = inStart;
    range.l_len = inEnd == 0 ? 0 : inEnd - inStart;
    if (fcntl(inFile, F_OFD_SETLK, &range) == 0)
        return true;
    if (errno != EAGAIN || fcntl(inFile, F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK)
        return false;
    const off_t end = range.l_len == 0 ? 0 : range.l_start + range.l_len;
    return (range.l_start <= inStart || ReadLockAround(inFile, inStart, range.l_start)) &&
           (end == 0 || (inEnd != 0 && end >= inEnd) || ReadLockAround(inFile, end, inEnd));
}

// What another user does to a name that the first user uses: something done
// before the first user's process makes the object (Plant, may be null),
// something after (Act, giving the file the user is to be told of, empty
// when the user's call is to go through). The other user's process then
// keeps what it holds until it is ended.
struct TakenName {
    const char* Name;
    const char* Kind;    // of the user's object: "mutex" or "mapping"
    const char* Access;  // of the user's object: "every" or "own"
    bool UserHoldsIt;    // the user's process makes the object (and takes a mutex) between the two steps
    bool (*Plant)(const std::string& inName, const TakenName& inRow);
    bool (*Act)(const std::string& inName, const TakenName& inRow, std::string& outTold);
    // Whether the name is in the namespace of the first user's own session
    // ("Session\<n>\"), else an every-user name.
    bool InUsersSession = false;
    // Whether the user's process holds another name (made before the act),
    // so that the user's call makes the name anew: nothing of it is left
    // made where that call is refused.
    bool UserHoldsAnotherName = false;
};

// The first user's list of the holders of her objects (in her folder of
// the store, which every user may read) read-locked whole, but for the
// marks of her programs that hold objects.
bool ReadLockUsersListOfHolders(const std::string& inName, const TakenName&, std::string& outTold)
{
    const std::string file = Win32Shim::KernelObjectFileOf(Wide(inName), cFirstOtherUser);
    outTold = file.substr(0, file.rfind('/')) + "/.holders";
    const int list = open(outTold.c_str(), O_RDONLY | O_CLOEXEC);
    return list >= 0 && ReadLockAround(list, 0, 0);
}

// The other user's own object of the row's kind made under another name
// (for every user, and kept open) and its file then renamed, in her folder,
// onto the name's: an object of this layer held through the layer, made
// after the user's, whatever header it has.
bool RenameNewerObjectOntoTheName(const std::string& inName, const TakenName& inRow, std::string&)
{
    Access every("every");
    const std::u16string forged = Wide(inName + "Forged");
    const HANDLE object =
        std::string(inRow.Kind) == "mutex"
            ? CreateMutexW(every.Get(), FALSE, forged.c_str())
            : CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cMappingSize, forged.c_str());
    return object && GetLastError() != ERROR_ALREADY_EXISTS &&
           std::rename(Win32Shim::KernelObjectFile(forged).c_str(),
                       Win32Shim::KernelObjectFile(Wide(inName)).c_str()) == 0;
}

// The other user's object of the name (the row's kind, for every user),
// left behind by its process, ended without closing it.
bool LeaveObject(const std::string& inName, const TakenName& inRow)
{
    const pid_t maker = fork();
    if (maker == 0) {
        Access every("every");
        const std::u16string name = Wide(inName);
        const HANDLE object =
            std::string(inRow.Kind) == "mutex"
                ? CreateMutexW(every.Get(), FALSE, name.c_str())
                : CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cMappingSize, name.c_str());
        _exit(object ? 0 : 1);
    }
    int status = 0;
    return maker > 0 && waitpid(maker, &status, 0) == maker && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           Exists(Win32Shim::KernelObjectFile(Wide(inName)));
}

const TakenName cTakenNames[] = {
    // Empty files at the name and the seven names beside it, in the store and
    // in the other user's folder, and the first user's folder's name taken.
    {"EmptyFilesAtAMutexForEveryUser", "mutex", "every", false,
     [](const std::string& inName, const TakenName&) { return PlantEmptyFiles(inName, 8); }, nullptr},
    {"EmptyFilesAtAMappingOfTheUsersOwn", "mapping", "own", false,
     [](const std::string& inName, const TakenName&) { return PlantEmptyFiles(inName, 8); }, nullptr},
    // An empty file at the name, into which the other user copies the bytes
    // of the first user's mutex once that is made and taken, and holds it:
    // the first user's programs keep the mutex that user's process holds.
    {"CopyOfTheUsersMutexHeldInADeadFile", "mutex", "every", true,
     [](const std::string& inName, const TakenName&) { return PlantEmptyFiles(inName, 1); },
     [](const std::string& inName, const TakenName&, std::string& outTold) {
         const std::string users = FirstUsersFile(inName);
         std::ifstream source(users, std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
         const std::string own = Win32Shim::KernelObjectFile(Wide(inName));
         bool held = !bytes.empty();
         for (const std::string& file : {own, Win32Shim::KernelObjectStore() + own.substr(own.rfind('/'))}) {
             if (file == users)
                 continue;
             std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
             held = held && LockFirstByte(file, F_RDLCK);
         }
         return held;
     }},
    // The other user's dead object, locked against its holders (a write
    // lock where holders keep their read locks).
    {"WriteLockOnADeadMappingForEveryUser", "mapping", "every", false, &LeaveObject,
     [](const std::string& inName, const TakenName&, std::string& outTold) {
         outTold = Win32Shim::KernelObjectFile(Wide(inName));
         return LockFirstByte(outTold, F_WRLCK);
     }},
    {"WriteLockOnADeadMutexForEveryUser", "mutex", "every", false, &LeaveObject,
     [](const std::string& inName, const TakenName&, std::string& outTold) {
         outTold = Win32Shim::KernelObjectFile(Wide(inName));
         return LockFirstByte(outTold, F_WRLCK);
     }},
    // The other user's mutex for every user, whose first word its maker
    // zeroed, kept.
    {"MutexForEveryUserWithItsFirstWordZeroed", "mutex", "every", false, nullptr,
     [](const std::string& inName, const TakenName&, std::string& outTold) {
         Access every("every");
         if (!CreateMutexW(every.Get(), FALSE, Wide(inName).c_str()))
             return false;
         outTold = Win32Shim::KernelObjectFile(Wide(inName));
         const int file = open(outTold.c_str(), O_WRONLY | O_CLOEXEC);
         const uint32_t zero = 0;
         const bool zeroed = file >= 0 && pwrite(file, &zero, sizeof zero, 0) == static_cast<ssize_t>(sizeof zero);
         if (file >= 0)
             close(file);
         return zeroed;
     }},
    // A newer object of the other user's own, held, renamed onto the name
    // of the user's mutex for every user and of a mapping in the user's
    // session: the user's programs keep the user's object.
    {"NewerObjectRenamedOntoAMutexForEveryUser", "mutex", "every", true, nullptr, &RenameNewerObjectOntoTheName},
    {"NewerObjectRenamedOntoAMappingOfTheUsersSession", "mapping", "every", true, nullptr,
     &RenameNewerObjectOntoTheName, true},
    // The first user's list of holders, read-locked: her programs can mark
    // neither a new object nor one they open, and are told.
    {"ListOfHoldersReadLockedAtANewMutexForEveryUser", "mutex", "every", true, nullptr, &ReadLockUsersListOfHolders,
     false, true},
    {"ListOfHoldersReadLockedAtAHeldMappingForEveryUser", "mapping", "every", true, nullptr,
     &ReadLockUsersListOfHolders},
    // The lock of the objects, which every user may open, held.
    {"LockOfTheObjectsHeld", "mapping", "own", false, nullptr,
     [](const std::string&, const TakenName&, std::string& outTold) {
         outTold = std::filesystem::path(Win32Shim::KernelObjectStore()).parent_path().string() + "/objects.lock";
         const int lock = open(outTold.c_str(), O_RDONLY | O_CLOEXEC);
         return lock >= 0 && flock(lock, LOCK_SH) == 0;
     }},
};

void PrintTo(const TakenName& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// Writes the text into the file, whole as soon as the file exists (written
// beside it, then renamed), and keeps what the process holds until it is
// ended.
[[noreturn]] void TellAndHold(const std::string& inFile, const std::string& inText)
{
    std::ofstream(inFile + ".part") << inText;
    std::rename((inFile + ".part").c_str(), inFile.c_str());
    GTestSupport::HoldUntilEnded();
}

// The other user (arguments: the user, the root, the row, the object's
// name, then the files planted, go on and acted): plants, makes the planted
// file, acts once the go-on file exists, writes the file the user is to be
// told of into the acted file, and keeps what it holds until it is ended.
// 11: the plant failed, 12: no go-on file, 13: the act failed.
G_TEST_CHILD(OtherUserTakesTheName)
{
    if (!EnterMachine(inArguments))
        return 10;
    const TakenName* row = nullptr;
    for (const TakenName& taken : cTakenNames)
        if (inArguments.at(2) == taken.Name)
            row = &taken;
    const std::string name = inArguments.at(3);
    if (!row || (row->Plant && !row->Plant(name, *row)))
        return 11;
    Touch(inArguments.at(4));
    if (!WaitForFile(inArguments.at(5)))
        return 12;
    std::string told;
    if (row->Act && !row->Act(name, *row, told))
        return 13;
    TellAndHold(inArguments.at(6), told);
}

// Makes the object (arguments: name, kind, access, ready file, end file) and
// takes a mutex, makes the ready file and keeps it until the end file
// exists. 11: not made or not taken.
G_TEST_CHILD(UserHoldsTheName)
{
    if (!EnterMachine(inArguments))
        return 10;
    ChildObject object(inArguments, true);
    if (!object.Opened() || (!object.fMapping && WaitForSingleObject(*object.fHandle, 0) != WAIT_OBJECT_0))
        return 11;
    object.SetFirst('y');
    Touch(inArguments.at(5));
    return WaitForFile(inArguments.at(6)) ? 0 : 12;
}

// Makes or opens the object (arguments: name, kind, access, the file the
// user is to be told of or "-", "held" when the user's other process holds
// the mutex): 0 when the call is refused with ERROR_BUSY and the system's
// text tells that another user holds that file, or, with "-", when the
// object is there and is the user's one object of the name (a mutex the
// other process holds cannot be taken, a free one can; a mapping it holds
// has 'y' as its first byte). 11: the object was had although another
// user keeps the name, 12: another error, 13: another text (printed), 14:
// not had, 15: a second mutex of the name, 16: the mutex not taken, 17:
// another mapping than the one the user's other process holds.
G_TEST_CHILD(UserMeetsTheName)
{
    if (!EnterMachine(inArguments))
        return 10;
    ChildObject object(inArguments, true);
    const std::string told = inArguments.at(5);
    if (told != "-") {
        if (object.fHandle && *object.fHandle)
            return 11;
        if (object.fError != ERROR_BUSY) {
            std::fprintf(stderr, "error %u\n", static_cast<unsigned>(object.fError));
            return 12;
        }
        if (!BusyTellsAnotherUserHolds(told))
            return 13;
        return 0;
    }
    if (!object.Opened()) {
        std::fprintf(stderr, "error %u\n", static_cast<unsigned>(object.fError));
        return 14;
    }
    if (object.fMapping)
        return inArguments.at(6) != "held" || object.First() == 'y' ? 0 : 17;
    const DWORD taken = WaitForSingleObject(*object.fHandle, 0);
    if (inArguments.at(6) == "held")
        return taken == WAIT_TIMEOUT ? 0 : 15;
    return (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) && ReleaseMutex(*object.fHandle) ? 0 : 16;
}

class NameTakenTest : public UsersTest, public testing::WithParamInterface<TakenName> {};

// On Windows another user can keep a name from a user only with a live object
// of that user's under it, and the user is told so. Here: whatever the other
// user made, copied, locked or damaged in the store, the user's call goes
// through or is refused at once (the lock of the objects: within its wait),
// told that another user holds the file the act left; and once the other
// user's processes have ended, whatever files that user left stay, the
// user's next call goes through, with the one object of the name.
TEST_P(NameTakenTest, IsToldAsAnotherUsersAndFreeOnceThatUsersProcessesEnd)
{
    const TakenName& row = GetParam();
    const std::string name = row.InUsersSession ? "Session\\" + std::to_string(Win32Shim::UserSession(cFirstOtherUser)) +
                                                      "\\" + UniqueName("Taken")
                                                : UniqueName("Global\\Taken");
    const std::string first = std::to_string(cFirstOtherUser);
    GTestSupport::OtherUsersProcesses other(GTestSupport::StartChild(
        "OtherUserTakesTheName", {std::to_string(cSecondOtherUser), fMachine->Root(), row.Name, name,
                                  Signal("planted"), Signal("go on"), Signal("acted")}));
    ASSERT_TRUE(ReadyOrEnded(Signal("planted"), other.Get())) << "11: not planted";
    pid_t holder = 0;
    if (row.UserHoldsIt) {
        holder = Start("UserHoldsTheName", cFirstOtherUser,
                       {row.UserHoldsAnotherName ? name + "Held" : name, row.Kind, row.Access, Signal("held"),
                        Signal("end")});
        ASSERT_TRUE(ReadyOrEnded(Signal("held"), holder)) << "11: the user's object not made";
    }
    Touch(Signal("go on"));
    ASSERT_TRUE(ReadyOrEnded(Signal("acted"), other.Get()))
        << "12, 13: the other user did not act: " << GTestSupport::WaitChild(other.Get(), std::chrono::milliseconds(0));
    std::ifstream acted(Signal("acted"));
    const std::string told((std::istreambuf_iterator<char>(acted)), std::istreambuf_iterator<char>());
    const std::string held = row.UserHoldsIt && !row.UserHoldsAnotherName ? "held" : "free";
    EXPECT_EQ(0, GTestSupport::RunChild("UserMeetsTheName", {first, fMachine->Root(), name, row.Kind, row.Access,
                                                             told.empty() ? "-" : told, held}))
        << "11: the object had, 12, 13: not told who holds " << told
        << ", 14: not had, 15: a second mutex, 17: another mapping";
    if (row.UserHoldsAnotherName) {
        EXPECT_FALSE(Exists(ObjectFile(name, cFirstOtherUser))) << "the refused object's file was left";
    }

    other.End();
    EXPECT_EQ(0, GTestSupport::RunChild("UserMeetsTheName",
                                        {first, fMachine->Root(), name, row.Kind, row.Access, "-", held}))
        << "14: not had once the other user's processes ended, 15: a second mutex";
    if (holder) {
        Touch(Signal("end"));
        EXPECT_EQ(0, GTestSupport::WaitChild(holder));
    }
}

INSTANTIATE_TEST_SUITE_P(Users, NameTakenTest, testing::ValuesIn(cTakenNames),
                         [](const testing::TestParamInfo<TakenName>& inInfo) { return inInfo.param.Name; });

// Makes a mapping of its user's own (arguments: name, then the files made,
// kept and closed): makes the made file, closes the mapping once the kept
// file exists (another user keeps the lock of the objects by then), and
// makes the closed file. 0 when the close left no descriptor and no
// mapping of the object in the process; 11: not made, 12: no kept file,
// 13: a descriptor or mapping left.
G_TEST_CHILD(UserClosesWhileTheLockIsKept)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::string file = Win32Shim::KernelObjectFile(Wide(inArguments.at(2)));
    const auto holds = [&file] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string() == file)
                return true;
        }
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find(file) != std::string::npos)
                return true;
        return false;
    };
    {
        OwnedHandle mapping(CreatePagingMapping(inArguments.at(2), cMappingSize));
        MappedView view(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!mapping || !view.fBase || !holds())
            return 11;
        Touch(inArguments.at(3));
        if (!WaitForFile(inArguments.at(4)))
            return 12;
    }
    Touch(inArguments.at(5));
    return holds() ? 13 : 0;
}

// The last handle of an object takes the lock of the objects to remove the
// object's file. While another user keeps that lock, the close neither
// hangs (the wait for the lock is bounded) nor keeps anything of the object
// in the process; the file stays, dead, and goes once the other user's
// processes have ended: the user's next process makes the name anew.
TEST_F(UsersTest, AnObjectClosedWhileAnotherUserKeepsTheLockOfTheObjectsGoesAllTheSame)
{
    const std::string name = UniqueName("Global\\Closed");
    const std::string first = std::to_string(cFirstOtherUser);
    const pid_t user = Start("UserClosesWhileTheLockIsKept", cFirstOtherUser,
                             {name, Signal("made"), Signal("kept"), Signal("closed")});
    ASSERT_TRUE(ReadyOrEnded(Signal("made"), user)) << "11: not made";
    GTestSupport::OtherUsersProcesses other(GTestSupport::StartChild(
        "OtherUserTakesTheName", {std::to_string(cSecondOtherUser), fMachine->Root(), "LockOfTheObjectsHeld", name,
                                  Signal("planted"), Signal("go on"), Signal("acted")}));
    Touch(Signal("go on"));
    ASSERT_TRUE(ReadyOrEnded(Signal("acted"), other.Get())) << "the other user did not take the lock";
    Touch(Signal("kept"));
    EXPECT_EQ(0, GTestSupport::WaitChild(user)) << "13: a descriptor or mapping of the object left";
    EXPECT_TRUE(Exists(Signal("closed")));

    other.End();
    EXPECT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {first, fMachine->Root(), name, "own"}))
        << "1: the closed object lived on, 2: it had something in it";
}

// Makes the mutex for every user of the name and closes it, makes the
// closed file, and once the go file exists makes the name again (arguments:
// name, closed file, go file): 0 when it then gets the object another
// process owns (ERROR_ALREADY_EXISTS, and not to be taken); 11: not made
// anew the first time, 12: made anew again (the error printed), 13: the
// mutex taken, a second owner of one name.
G_TEST_CHILD(UserMakesTheNameAgain)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    const std::u16string name = Wide(inArguments.at(2));
    {
        const OwnedHandle first(CreateMutexW(every.Get(), FALSE, name.c_str()));
        if (!first || GetLastError() == ERROR_ALREADY_EXISTS)
            return 11;
    }
    Touch(inArguments.at(3));
    if (!WaitForFile(inArguments.at(4)))
        return 14;
    const OwnedHandle again(CreateMutexW(every.Get(), FALSE, name.c_str()));
    if (!again || GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "error %u\n", static_cast<unsigned>(GetLastError()));
        return 12;
    }
    return WaitForSingleObject(again, 0) == WAIT_TIMEOUT ? 0 : 13;
}

// A program that made a name and let it go makes it again after a user new
// to the store (whose folder there the store gets meanwhile) made it and
// owns it: it meets that user's mutex, as the store is when it asks, never a
// second object beside it.
TEST_F(UsersTest, ANameMadeAgainMeetsTheObjectAUserNewToTheStoreMadeSince)
{
    const std::string name = UniqueName("Global\\Again");
    const pid_t program = Start("UserMakesTheNameAgain", cFirstOtherUser, {name, Signal("closed"), Signal("go")});
    ASSERT_TRUE(ReadyOrEnded(Signal("closed"), program)) << "11: not made: " << GTestSupport::WaitChild(program);
    const pid_t newcomer =
        Start("UserHoldsMutexForEveryUser", GTestSupport::cThirdOtherUser, {name, Signal("owned"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("owned"), newcomer)) << "11: not made and taken: "
                                                         << GTestSupport::WaitChild(newcomer);
    Touch(Signal("go"));
    EXPECT_EQ(0, GTestSupport::WaitChild(program)) << "12: made anew beside the newcomer's, 13: a second owner";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(newcomer));
}

// ---- A store another user filled -------------------------------------------------

// A program of the user's that runs long (arguments: the name it makes first,
// the name it meets later, "make" or "open" for how it meets it, then the
// ready, look, looked, go-on and met files). Its listings of the store count
// as long as those of a store another user filled with folders. It makes a
// mapping for every user under the first name and makes the ready file;
// once the look file exists it looks for a name nobody holds and makes the
// looked file; once the go-on file exists it makes or opens the mapping of
// the second name: the met file then says "same" when that was the mapping
// the other user made (there already, with 'y' as its first byte), else
// what came of it. The mapping is kept until the program is ended. 11: the
// first not made, 12: no look or go-on file.
G_TEST_CHILD(UserRunsLong)
{
    if (!EnterMachine(inArguments))
        return 10;
    Win32Shim::CountObjectStoreListingsAsTaking(std::chrono::hours(1));
    const ChildObject first({inArguments.at(0), inArguments.at(1), inArguments.at(2), "mapping", "every"}, true);
    if (!first.Made())
        return 11;
    Touch(inArguments.at(5));
    if (!WaitForFile(inArguments.at(6)))
        return 12;
    const OwnedHandle nobody(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(inArguments.at(2) + "Nobody").c_str()));
    Touch(inArguments.at(7));
    if (!WaitForFile(inArguments.at(8)))
        return 12;
    const ChildObject met({inArguments.at(0), inArguments.at(1), inArguments.at(3), "mapping", "every"},
                          inArguments.at(4) == "make");
    std::string outcome = "same";
    if (!met.Opened())
        outcome = "not had: error " + std::to_string(met.fError);
    else if (inArguments.at(4) == "make" && met.fError != ERROR_ALREADY_EXISTS)
        outcome = "made anew";
    else if (met.First() != 'y')
        outcome = "another mapping";
    TellAndHold(inArguments.at(9), outcome);
}

// Opens the mapping for every user of the name: 0 when it is the one with
// 'y' as its first byte, else 11 (the error or "another mapping" printed).
G_TEST_CHILD(UserOpensTheMapping)
{
    if (!EnterMachine(inArguments))
        return 10;
    const ChildObject object({inArguments.at(0), inArguments.at(1), inArguments.at(2), "mapping", "every"}, false);
    if (object.Opened() && object.First() == 'y')
        return 0;
    std::fprintf(stderr, "%s\n",
                 object.Opened() ? "another mapping" : ("error " + std::to_string(object.fError)).c_str());
    return 11;
}

// How the user's long-running program meets the other user's new object:
// whether it makes or opens it, and whether the store keeps changing (it
// changed once more before the program last looked a name up).
struct FullStore {
    const char* Name;
    const char* Meeting;  // "make" or "open"
    bool Changing;
};

void PrintTo(const FullStore& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

class FullStoreTest : public UsersTest, public testing::WithParamInterface<FullStore> {};

// Another user (the test, as root) filled the store with folders, so that
// listing it takes long and it is listed again, while it keeps changing,
// only now and then. A user's program that runs long listed it at its first
// object; then the other user's first program made an object for every
// user, in the folder it made for it. The user's program that makes or
// opens the name gets that object, not a second one beside it nor none,
// and the name stays one object for the user's next program.
TEST_P(FullStoreTest, AProgramThatListedTheStoreMeetsTheObjectAnotherUserMadeSince)
{
    const FullStore& row = GetParam();
    std::string store;
    {
        SettingsTestSupport::SettingsScope settings;
        settings->RootFolder = fMachine->Root();
        settings.Apply();
        store = Win32Shim::KernelObjectStore();
    }
    ASSERT_FALSE(store.empty());
    // Empty folders under the test's user's further names and under the
    // names of users that do not exist.
    for (int number = 1; number <= 100; ++number)
        for (const std::string& leaf : {"u0." + std::to_string(number), "u" + std::to_string(2000000 + number)})
            ASSERT_EQ(0, mkdir((store + "/" + leaf).c_str(), 0755)) << leaf;

    const std::string name = UniqueName("Global\\Met");
    const pid_t user = Start("UserRunsLong", cFirstOtherUser,
                             {UniqueName("Global\\First"), name, row.Meeting, Signal("ready"), Signal("look"),
                              Signal("looked"), Signal("go on"), Signal("met")});
    ASSERT_TRUE(ReadyOrEnded(Signal("ready"), user)) << "11: the first object not made";
    if (row.Changing) {
        ASSERT_EQ(0, mkdir((store + "/changed").c_str(), 0755));
    }
    Touch(Signal("look"));
    ASSERT_TRUE(ReadyOrEnded(Signal("looked"), user)) << "12: no look file";
    const pid_t other =
        Start("UserMakesOwnObject", cSecondOtherUser, {name, "mapping", "every", Signal("made"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("made"), other)) << "11: not made, 12: it existed, 13: not empty";
    Touch(Signal("go on"));
    ASSERT_TRUE(ReadyOrEnded(Signal("met"), user)) << "12: no go-on file";
    std::ifstream met(Signal("met"));
    EXPECT_EQ("same", std::string((std::istreambuf_iterator<char>(met)), std::istreambuf_iterator<char>()));
    EXPECT_EQ(0,
              GTestSupport::RunChild("UserOpensTheMapping", {std::to_string(cFirstOtherUser), fMachine->Root(), name}))
        << "the user's next program does not get the one object of the name";

    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(other));
}

INSTANTIATE_TEST_SUITE_P(Users, FullStoreTest,
                         testing::Values(FullStore{"MakesTheName", "make", false},
                                         FullStore{"OpensTheName", "open", false},
                                         FullStore{"MakesTheNameWhileTheStoreKeepsChanging", "make", true},
                                         FullStore{"OpensTheNameWhileTheStoreKeepsChanging", "open", true}),
                         [](const testing::TestParamInfo<FullStore>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace KernelObjectUsersTests
