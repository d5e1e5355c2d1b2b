// The life of a root's object service as the layer's programs meet it: one
// killed and started again, one that ends idle or with its root, one not
// running on a shared root, a listener of another account at its socket,
// and an earlier version's store held by a program of that version.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <windows.h>

#include "ServiceTestSupport.h"
#include "tests/shim/win32/KernelTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/SystemText.h"

namespace ServiceLifeTests {

namespace {

using namespace ServiceTestSupport;
using GTestSupport::SystemText;
using KernelTestSupport::OwnedHandle;
using KernelTestSupport::ReadyOrEnded;
using KernelTestSupport::Touch;
using KernelTestSupport::Wide;

bool Exists(const std::string& inPath)
{
    struct stat status {};
    return lstat(inPath.c_str(), &status) == 0;
}

// Arguments: root, mutex name, ready file. Makes the mutex owned and holds
// it until killed.
G_TEST_CHILD(ServiceLifeOwner)
{
    UseRoot(inArguments.at(0));
    if (!CreateMutexW(nullptr, TRUE, Wide(inArguments.at(1)).c_str()))
        return 1;
    Touch(inArguments.at(2));
    GTestSupport::HoldUntilEnded();
}

// Arguments: root, mutex name, ready file. Opens the mutex, says so, and
// waits for it without end: 0 once told the service ended, 1 given the
// mutex, 2 another error, 3 no mutex.
G_TEST_CHILD(ServiceLifeWaiter)
{
    UseRoot(inArguments.at(0));
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, Wide(inArguments.at(1)).c_str()));
    if (!mutex)
        return 3;
    Touch(inArguments.at(2));
    if (WaitForSingleObject(mutex, INFINITE) != WAIT_FAILED)
        return 1;
    return GetLastError() == ERROR_SERVICE_NOT_ACTIVE ? 0 : 2;
}

TEST(ObjectServiceLife, AServiceKilledIsToldAtEachHoldersNextCallAndANewOneStartsEmpty)
{
    const OwnRoot root;
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, u"Global\\Before"));
    OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Before"));
    ASSERT_TRUE(mutex && mapping);
    // A process waits in the service for a mutex another process owns.
    const std::string owns = root.Path() + "/owns", waits = root.Path() + "/waits";
    const pid_t owner = GTestSupport::StartChild("ServiceLifeOwner", {root.Path(), "Global\\Owned", owns});
    GTestSupport::ChildScope scope({owner});
    ASSERT_TRUE(ReadyOrEnded(owns, owner));
    const pid_t waiter = GTestSupport::StartChild("ServiceLifeWaiter", {root.Path(), "Global\\Owned", waits});
    GTestSupport::ChildScope waiterScope({waiter});
    ASSERT_TRUE(ReadyOrEnded(waits, waiter)) << "exit code " << GTestSupport::WaitChild(waiter);
    const pid_t service = ServiceOf(root.Path());
    ASSERT_NE(0, service);
    // Its wait is with the service: it sleeps on its connection.
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return StateOf(waiter) == 'S'; }, waiter));

    ASSERT_EQ(0, kill(service, SIGKILL));
    // The waiter is told at once; it never hangs.
    EXPECT_EQ(0, GTestSupport::WaitChild(waiter)) << "1: given the mutex, 2: another error, 3: no mutex";
    // So is the next call on an object held.
    EXPECT_EQ(DWORD(WAIT_FAILED), WaitForSingleObject(mutex, GTestSupport::cChildDeadlineMilliseconds));
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE), GetLastError());
    const std::string text = SystemText(ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_NE(std::string::npos, text.find(root.Path())) << text;
    EXPECT_NE(std::string::npos, text.find("has ended")) << text;

    // The next open meets a new service that holds nothing of the old one.
    EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Before"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, u"Before"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    OwnedHandle again(CreateMutexW(nullptr, FALSE, u"Global\\Owned"));
    ASSERT_TRUE(again);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError()) << "the new service met a name of the old one";
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(again, 0));
    ReleaseMutex(again);
    const pid_t restarted = ServiceOf(root.Path());
    EXPECT_TRUE(restarted != 0 && restarted != service);
}

// Arguments: root, mutex name. Takes the mutex at once: 0 taken, 1
// abandoned, 2 taken elsewhere, 3 failed.
G_TEST_CHILD(ServiceLifeTaker)
{
    UseRoot(inArguments.at(0));
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inArguments.at(1)).c_str()));
    const DWORD result = mutex ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        ReleaseMutex(mutex);
    return result == WAIT_OBJECT_0 ? 0 : result == WAIT_ABANDONED ? 1 : result == WAIT_TIMEOUT ? 2 : 3;
}

TEST(ObjectServiceLife, AServiceThatDoesNotAnswerIsToldAndItsLateAnswerIsNobodys)
{
    const OwnRoot root;
    OwnedHandle mutex;
    const pid_t service = root.Serve(mutex, u"Global\\Late");
    ASSERT_NE(0, service);
    // Another caller holds it, so that it lives on whatever this one does.
    const Descriptor keeper = Connect(root.Path());
    Protocol::Reply reply;
    ASSERT_TRUE(keeper && Send(keeper.Get(), OpenMessage(Protocol::Kind::Mutex, 0, "Late", 0)));
    ASSERT_EQ(1, Receive(keeper.Get(), reply));
    {
        StoppedService stopped(service);
        ASSERT_TRUE(stopped.Stopped());
        EXPECT_EQ(DWORD(WAIT_FAILED), WaitForSingleObject(mutex, 0));
        EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE), GetLastError());
        const std::string text = SystemText(ERROR_SERVICE_NOT_ACTIVE);
        EXPECT_NE(std::string::npos, text.find("did not answer")) << text;
    }
    // Once it answers again, the wait it answers late leaves the mutex to
    // whoever asks next: the wait that was told it failed owns nothing.
    const pid_t taker = GTestSupport::StartChild("ServiceLifeTaker", {root.Path(), "Global\\Late"});
    EXPECT_EQ(0, GTestSupport::WaitChild(taker)) << "1: abandoned, 2: owned by the failed wait, 3: failed";
}

TEST(ObjectServiceLife, AServiceStartedOnDemandEndsIdleOnceItsLastHolderLetGo)
{
    const OwnRoot root;
    pid_t service = 0;
    {
        OwnedHandle first;
        service = root.Serve(first, u"Global\\Idle");
        ASSERT_NE(0, service);
    }
    EXPECT_TRUE(WaitUntilEnded(service)) << "the idle service still runs";
    EXPECT_FALSE(Exists(root.Kernel() + "/" + Protocol::cSocketLeaf)) << "its socket was left";
    // The next object starts another.
    OwnedHandle next(CreateMutexW(nullptr, FALSE, u"Global\\Idle"));
    ASSERT_TRUE(next);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
}

TEST(ObjectServiceLife, AServiceEndsWithItsRootThoughObjectsAreHeld)
{
    const OwnRoot root;
    OwnedHandle held;
    const pid_t service = root.Serve(held, u"Global\\Rootless");
    ASSERT_NE(0, service);
    GTestSupport::RemoveTree(root.Path());
    EXPECT_TRUE(WaitUntilEnded(service)) << "the service outlived its root";
    EXPECT_EQ(DWORD(WAIT_FAILED), WaitForSingleObject(held, GTestSupport::cChildDeadlineMilliseconds));
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE), GetLastError());
}

// Arguments: user, root. The first named object of a user of a shared root
// whose service is not running: 0 once refused and told how to start it, 1
// made, 2 another error, 3 a text without the command, 4 without who may
// run it, 5 no user.
G_TEST_CHILD(ServiceNotRunningCaller)
{
    if (!EnterAsUser(inArguments))
        return 5;
    if (CreateMutexW(nullptr, FALSE, u"Global\\NotRunning"))
        return 1;
    if (GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        return 2;
    const std::string text = SystemText(ERROR_SERVICE_NOT_ACTIVE);
    std::fprintf(stderr, "told: %s\n", text.c_str());
    if (text.find("win32shim-share-root --start " + inArguments.at(1)) == std::string::npos)
        return 3;
    return text.find("which root or ") != std::string::npos && text.find(" may run") != std::string::npos ? 0 : 4;
}

TEST(ObjectServiceStart, OnASharedRootWithoutItsServiceTheFirstObjectIsRefusedAndToldHowToStartIt)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "a shared root needs other users: " << whyNot;
    GTestSupport::SharedMachine machine({});
    ASSERT_FALSE(machine.Folder().empty());
    ASSERT_EQ(0, GTestSupport::StopRootService(machine.Root()));
    GTestSupport::UserChildren children;
    const pid_t caller = GTestSupport::StartChild("ServiceNotRunningCaller",
                                                  {std::to_string(GTestSupport::cFirstOtherUser), machine.Root()});
    children.Add(caller);
    EXPECT_EQ(0, GTestSupport::WaitChild(caller))
        << "1: made, 2: another error, 3: the text lacks the command, 4: who may run it, 5: no user";
    EXPECT_EQ(0, ServiceOf(machine.Root())) << "a user's program started the shared root's service";
}

TEST(ObjectServiceStart, AListenerOfAnotherAccountAtTheSocketIsRefusedToldAndNeverUsed)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "a listener of another account needs another uid: " << whyNot;
    const OwnRoot root;
    ASSERT_EQ(0, mkdir(root.Kernel().c_str(), 0700));
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    Descriptor listening(ends[0]), told(ends[1]);
    std::fflush(nullptr);
    const pid_t impostor = fork();
    ASSERT_LE(0, impostor);
    if (impostor == 0) {
        // Bound at the socket's name by root, it listens as another user,
        // which is who the kernel names to those who connect. It reads what
        // its first caller sends: 0 when nothing came before its end.
        const Descriptor kernel(open(root.Kernel().c_str(), O_RDONLY | O_DIRECTORY));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", kernel.Get(),
                      Protocol::cSocketLeaf);
        const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (socket < 0 || bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            !GTestSupport::BecomeUser(GTestSupport::cFirstOtherUser, 077) || listen(socket, 8) != 0 ||
            write(told.Get(), "l", 1) != 1)
            _exit(2);
        pollfd entry{socket, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(GTestSupport::cChildDeadline.count())) != 1)
            _exit(3);
        const int caller = accept(socket, nullptr, nullptr);
        entry = pollfd{caller, POLLIN, 0};
        char byte;
        if (caller < 0 || poll(&entry, 1, static_cast<int>(GTestSupport::cChildDeadline.count())) != 1)
            _exit(3);
        _exit(recv(caller, &byte, 1, 0) == 0 ? 0 : 1);
    }
    GTestSupport::ChildScope scope({impostor});
    told.Reset();
    char byte;
    ASSERT_EQ(1, read(listening.Get(), &byte, 1)) << "exit code " << GTestSupport::WaitChild(impostor);

    EXPECT_EQ(nullptr, CreateMutexW(nullptr, FALSE, u"Global\\Impostor"));
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE), GetLastError());
    const std::string text = SystemText(ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_NE(std::string::npos, text.find("runs as")) << text;
    EXPECT_NE(std::string::npos, text.find("was not used")) << text;
    EXPECT_EQ(0, GTestSupport::WaitChild(impostor)) << "1: the program sent it a request, 2, 3: it failed";
}

TEST(ObjectServiceStart, AnEarlierVersionsHeldStoreKeepsTheServiceFromStartingUntilLetGo)
{
    const OwnRoot root;
    const std::string store = root.Kernel() + "/objects";
    const std::string folder = store + "/u" + std::to_string(geteuid());
    const std::string object = folder + "/Global.Earlier";
    ASSERT_EQ(0, mkdir(root.Kernel().c_str(), 0700));
    ASSERT_EQ(0, mkdir(store.c_str(), 0700));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const Descriptor made(open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(made);
    const std::string ready = root.Path() + "/holds";
    const pid_t holder = GTestSupport::StartChild("HoldsAnEarlierVersionsObject", {object, ready});
    GTestSupport::ChildScope scope({holder});
    ASSERT_TRUE(ReadyOrEnded(ready, holder)) << "exit code " << GTestSupport::WaitChild(holder);

    EXPECT_EQ(nullptr, CreateMutexW(nullptr, FALSE, u"Global\\Earlier"));
    EXPECT_EQ(DWORD(ERROR_EXCL_SEM_ALREADY_OWNED), GetLastError());
    const std::string text = SystemText(ERROR_EXCL_SEM_ALREADY_OWNED);
    EXPECT_NE(std::string::npos, text.find(object)) << text;
    EXPECT_NE(std::string::npos, text.find("earlier version")) << text;
    EXPECT_TRUE(Exists(object)) << "the held store was taken out";
    EXPECT_EQ(0, ServiceOf(root.Path())) << "a service serves beside the earlier version's program";

    GTestSupport::KillChild(holder);
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, u"Global\\Earlier"));
    EXPECT_TRUE(mutex) << GetLastError();
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    EXPECT_FALSE(Exists(store)) << "the earlier version's store was left";
}

}  // namespace

}  // namespace ServiceLifeTests
