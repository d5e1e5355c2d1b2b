// Named kernel objects of two Linux users (two real uids) who share one
// layer root, as two users logged on to one Windows machine share its
// global namespace: the security descriptor of an object decides whether
// the other user may open it, a mutex open to both is one robust mutex for
// both, and an object open to both outlives neither user's right to make it
// again. Every child takes its user on with the strictest umask
// (GTestSupport::EnterMachineAs), and the first of them makes the layer's
// object folder: it must let the other in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>
#include <sddl.h>

#include "KernelTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace KernelObjectUsersTests {

using namespace KernelTestSupport;
using GTestSupport::cFirstOtherUser;
using GTestSupport::cSecondOtherUser;

namespace {

const DWORD cMappingSize = 4096;

// The children's first two arguments: the user and the machine's root.
bool EnterMachine(const std::vector<std::string>& inArguments)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    return GTestSupport::EnterMachineAs(inArguments.at(1), user, "User" + inArguments.at(0), 1);
}

// The security attributes of an object for the local system account and
// every authenticated user ("every"), or none: the default, the creator's
// alone ("own").
class Access {
public:
    explicit Access(const std::string& inWho)
    {
        if (inWho == "every")
            ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)(A;;GA;;;AU)", SDDL_REVISION_1,
                                                                 &fDescriptor, nullptr);
        fAttributes = {sizeof(fAttributes), fDescriptor, FALSE};
    }
    ~Access() { LocalFree(fDescriptor); }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    SECURITY_ATTRIBUTES* Get() { return fDescriptor ? &fAttributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR fDescriptor = nullptr;
    SECURITY_ATTRIBUTES fAttributes;
};

// The users' machine, and the test's starts of children as its users.
class UsersTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "two users need two uids: " << whyNot;
        fMachine.reset(new GTestSupport::SharedMachine({}));
        ASSERT_FALSE(fMachine->Folder().empty());
    }

    // A file the children make as a signal (the root lets every user in).
    std::string Signal(const std::string& inName) const { return fMachine->Root() + "/" + inName; }

    pid_t Start(const std::string& inChild, uid_t inUser, std::vector<std::string> inArguments)
    {
        inArguments.insert(inArguments.begin(), {std::to_string(inUser), fMachine->Root()});
        const pid_t child = GTestSupport::StartChild(inChild, inArguments);
        fChildren.Add(child);
        return child;
    }

    // The object's file under /dev/shm, in the machine's root.
    std::string ObjectFile(const std::string& inName) const
    {
        SettingsTestSupport::SettingsScope settings;
        settings->RootFolder = fMachine->Root();
        settings.Apply();
        return Win32Shim::KernelObjectFile(Wide(inName));
    }

    std::unique_ptr<GTestSupport::SharedMachine> fMachine;
    GTestSupport::UserChildren fChildren;  // ended before the machine goes
};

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
    const DWORD result = WaitForSingleObject(mutex, 30000);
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
// closes it last: only its owner may remove its file from the sticky
// /dev/shm, so the file stays behind the ended object. Whoever makes the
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
    ASSERT_EQ(0, stat(ObjectFile(name).c_str(), &left)) << "the second user could remove the first user's file";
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
// into its header: who holds it can no longer be read, so the second user,
// who cannot remove the file, must not make its object in it either (the
// first user would go on sharing it as its own).
TEST_F(UsersTest, AHeldMappingCutIntoItsHeaderIsNoPlaceForTheOtherUsersObject)
{
    const std::string name = UniqueName("Global\\Cut");
    const pid_t first =
        Start("UserHoldsMappingForEveryUser", cFirstOtherUser, {name, Signal("first"), Signal("release first")});
    ASSERT_TRUE(WaitForFile(Signal("first")));
    ASSERT_EQ(0, truncate(ObjectFile(name).c_str(), 16));
    EXPECT_EQ(3, GTestSupport::RunChild("UserMakesMapping",
                                        {std::to_string(cSecondOtherUser), fMachine->Root(), name, "every"}))
        << "0: made in the held file, 3: access denied";
    Touch(Signal("release first"));
    EXPECT_EQ(0, GTestSupport::WaitChild(first));
}

}  // namespace

}  // namespace KernelObjectUsersTests
