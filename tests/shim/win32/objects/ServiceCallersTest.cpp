// The object service between real processes and what its callers do to it:
// callers killed while they own a mutex or wait for one, two hundred
// callers of four users at once, a caller that floods it or never reads,
// and bytes that are no request.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "ServiceTestSupport.h"
#include "tests/shim/win32/KernelTestSupport.h"
#include "tests/shim/win32/UsersTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace ServiceCallersTests {

namespace {

using namespace ServiceTestSupport;
using KernelTestSupport::OwnedHandle;
using KernelTestSupport::ReadyOrEnded;
using KernelTestSupport::Touch;
using KernelTestSupport::UniqueName;
using KernelTestSupport::Wide;

// What a waiter's WaitForSingleObject returned, as its exit code.
enum Waited { cGranted = 0, cAbandoned = 1, cTimedOut = 2, cFailed = 3, cNoMutex = 4 };

int ExitCodeOf(DWORD inResult)
{
    switch (inResult) {
    case WAIT_OBJECT_0:
        return cGranted;
    case WAIT_ABANDONED:
        return cAbandoned;
    case WAIT_TIMEOUT:
        return cTimedOut;
    default:
        return cFailed;
    }
}

// Arguments: root, mutex name, ready file. Makes the mutex owned, says so,
// and holds it until killed.
G_TEST_CHILD(ServiceOwner)
{
    UseRoot(inArguments.at(0));
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, Wide(inArguments.at(1)).c_str());
    if (!mutex || GetLastError() != ERROR_SUCCESS)
        return cNoMutex;
    Touch(inArguments.at(2));
    GTestSupport::HoldUntilEnded();
}

// Arguments: root, mutex name, ready file. Opens the mutex, says so, waits
// for it (a Waited), and releases it again.
G_TEST_CHILD(ServiceWaiter)
{
    UseRoot(inArguments.at(0));
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inArguments.at(1)).c_str()));
    if (!mutex)
        return cNoMutex;
    Touch(inArguments.at(2));
    const DWORD result = WaitForSingleObject(mutex, GTestSupport::cChildDeadlineMilliseconds);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        ReleaseMutex(mutex);
    return ExitCodeOf(result);
}

TEST(ObjectServiceCallers, AnOwnerKilledHandsItsMutexToOneWaiterAbandonedAndThenToTheNextSound)
{
    const OwnRoot root;
    const std::string name = "Global\\" + UniqueName("Killed");
    const std::string owns = root.Path() + "/owns", first = root.Path() + "/first", second = root.Path() + "/second";
    const pid_t owner = GTestSupport::StartChild("ServiceOwner", {root.Path(), name, owns});
    GTestSupport::ChildScope ownerScope({owner});
    ASSERT_TRUE(ReadyOrEnded(owns, owner)) << "exit code " << GTestSupport::WaitChild(owner);
    const std::vector<pid_t> waiters = {GTestSupport::StartChild("ServiceWaiter", {root.Path(), name, first}),
                                        GTestSupport::StartChild("ServiceWaiter", {root.Path(), name, second})};
    GTestSupport::ChildScope waitersScope(waiters);
    ASSERT_TRUE(ReadyOrEnded(first, waiters[0]));
    ASSERT_TRUE(ReadyOrEnded(second, waiters[1]));

    ASSERT_EQ(0, kill(owner, SIGKILL));
    EXPECT_EQ(128 + SIGKILL, GTestSupport::WaitChild(owner));
    std::vector<int> results = {GTestSupport::WaitChild(waiters[0]), GTestSupport::WaitChild(waiters[1])};
    std::sort(results.begin(), results.end());
    EXPECT_EQ((std::vector<int>{cGranted, cAbandoned}), results)
        << "0: granted, 1: abandoned, 2: timed out, 3: failed, 4: no mutex";
}

TEST(ObjectServiceCallers, ACallerKilledWhileItWaitsIsNeverGrantedTheMutexAndKeepsNobodyWaiting)
{
    const OwnRoot root;
    const std::string name = "Global\\" + UniqueName("Waiting");
    OwnedHandle mutex(CreateMutexW(nullptr, TRUE, Wide(name).c_str()));
    ASSERT_TRUE(mutex);
    const std::string doomedReady = root.Path() + "/doomed", nextReady = root.Path() + "/next";
    const pid_t doomed = GTestSupport::StartChild("ServiceWaiter", {root.Path(), name, doomedReady});
    GTestSupport::ChildScope doomedScope({doomed});
    ASSERT_TRUE(ReadyOrEnded(doomedReady, doomed));
    // Its wait is with the service: it sleeps on its connection.
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return StateOf(doomed) == 'S'; }, doomed));
    ASSERT_EQ(0, kill(doomed, SIGKILL));
    EXPECT_EQ(128 + SIGKILL, GTestSupport::WaitChild(doomed));

    const pid_t next = GTestSupport::StartChild("ServiceWaiter", {root.Path(), name, nextReady});
    GTestSupport::ChildScope nextScope({next});
    ASSERT_TRUE(ReadyOrEnded(nextReady, next));
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return StateOf(next) == 'S'; }, next));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(cGranted, GTestSupport::WaitChild(next))
        << "0: granted, 1: abandoned, 2: timed out, 3: failed, 4: no mutex";
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(mutex, GTestSupport::cChildDeadlineMilliseconds));
    ReleaseMutex(mutex);
}

TEST(ObjectServiceCallers, ARequestOfACallerThatEndedBeforeItWasReadIsNotServed)
{
    const OwnRoot root;
    OwnedHandle mutex;
    const pid_t service = root.Serve(mutex, u"Global\\Left");
    ASSERT_NE(0, service);
    Descriptor caller = Connect(root.Path());
    Protocol::Reply reply;
    ASSERT_TRUE(caller && Send(caller.Get(), OpenMessage(Protocol::Kind::Mutex, 0, "Left", 0)));
    ASSERT_EQ(1, Receive(caller.Get(), reply));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), reply.Error);
    // The caller asks for the mutex and ends before the service reads it.
    StoppedService stopped(service);
    ASSERT_TRUE(stopped.Stopped());
    ASSERT_TRUE(Send(caller.Get(), AcquireMessage(INFINITE)));
    caller.Reset();
    stopped.Continue();
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(mutex, GTestSupport::cChildDeadlineMilliseconds))
        << "the mutex went to a caller that had ended (128: abandoned)";
    ReleaseMutex(mutex);
}

// --- Two hundred callers of four users ---------------------------------

const uid_t cUsers[] = {GTestSupport::cFirstOtherUser, GTestSupport::cSecondOtherUser, GTestSupport::cThirdOtherUser,
                        GTestSupport::cServiceAccount - 1};
const int cCallers = 200;
const int cCallersPerUser = cCallers / 4;
const uint32_t cRounds = 10;

// The global block every caller counts in, under the global mutex, and the
// steps the test tells them; each user's callers count in a block of their
// session under its mutex as well.
struct Tally {
    uint32_t Count;
    uint32_t Ready;
    uint32_t Go;
    uint32_t Done;
    uint32_t End;
    uint32_t Made[4];  // the users' session blocks made
};

uint32_t Load(const uint32_t& inValue)
{
    return __atomic_load_n(&inValue, __ATOMIC_SEQ_CST);
}

void Add(uint32_t& ioValue)
{
    __atomic_fetch_add(&ioValue, 1, __ATOMIC_SEQ_CST);
}

// Adds one to the count, read and written apart, as only a mutex keeps
// sound.
bool CountUnder(HANDLE inMutex, uint32_t& ioCount)
{
    if (WaitForSingleObject(inMutex, GTestSupport::cChildDeadlineMilliseconds) != WAIT_OBJECT_0)
        return false;
    volatile uint32_t& count = ioCount;
    const uint32_t value = count;
    sched_yield();
    count = value + 1;
    return ReleaseMutex(inMutex) != FALSE;
}

bool WaitForStep(const uint32_t& inStep)
{
    return GTestSupport::WaitFor([&] { return Load(inStep) != 0; });
}

// Arguments: user, root, the user's number (0 to 3), the caller's number.
G_TEST_CHILD(ServiceUserCaller)
{
    if (!EnterAsUser(inArguments))
        return 10;
    const size_t number = std::stoul(inArguments.at(2));
    OwnedHandle block(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Global\\Tally"));
    Tally* tally = block ? static_cast<Tally*>(MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    if (!tally)
        return 11;
    OwnedHandle lock(CreateMutexW(nullptr, FALSE, u"Global\\TallyLock"));
    if (!lock || GetLastError() != ERROR_ALREADY_EXISTS)
        return 12;
    // The test's object for itself alone refuses this user, and keeps its name.
    if (OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\TestsOwn") || GetLastError() != ERROR_ACCESS_DENIED)
        return 13;
    if (CreateMutexW(nullptr, FALSE, u"Global\\TestsOwn") || GetLastError() != ERROR_ACCESS_DENIED)
        return 14;
    // The session's block and mutex, the user's alone: her first caller
    // makes them, the others meet them.
    OwnedHandle ownBlock(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Local\\Tally"));
    const bool made = GetLastError() == ERROR_SUCCESS;
    uint32_t* ownCount =
        ownBlock ? static_cast<uint32_t*>(MapViewOfFile(ownBlock, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    OwnedHandle ownLock(CreateMutexW(nullptr, FALSE, u"Local\\TallyLock"));
    if (!ownCount || !ownLock)
        return 15;
    if (made)
        Add(tally->Made[number]);

    Add(tally->Ready);
    if (!WaitForStep(tally->Go))
        return 16;
    const std::u16string own = u"Global\\Churn" + Wide(inArguments.at(3));
    for (uint32_t round = 0; round < cRounds; ++round) {
        if (!CountUnder(lock, tally->Count) || !CountUnder(ownLock, *ownCount))
            return 17;
        // A name of the caller's own, made, taken and let go anew each time.
        OwnedHandle churn(CreateMutexW(nullptr, TRUE, own.c_str()));
        if (!churn || GetLastError() != ERROR_SUCCESS || !ReleaseMutex(churn))
            return 18;
    }
    Add(tally->Done);
    if (!WaitForStep(tally->End))
        return 16;
    // Every caller of the user is done: her count is theirs.
    const uint32_t counted = Load(*ownCount);
    UnmapViewOfFile(ownCount);
    UnmapViewOfFile(tally);
    return counted == cRounds * cCallersPerUser ? 0 : 19;
}

class ObjectServiceUsers : public UsersTestSupport::UsersTest {};

TEST_F(ObjectServiceUsers, TwoHundredCallersOfFourUsersAtOnceMeetOneObjectPerNameAndTakeTurns)
{
    GTestSupport::ShimSettingsScope settings;
    settings->RootFolder = fMachine->Root();
    settings.Apply();
    UsersTestSupport::Access every("every");
    OwnedHandle block(CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, 4096, u"Global\\Tally"));
    ASSERT_TRUE(block) << GetLastError();
    Tally* tally = static_cast<Tally*>(MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(tally);
    OwnedHandle lock(CreateMutexW(every.Get(), FALSE, u"Global\\TallyLock"));
    OwnedHandle own(CreateMutexW(nullptr, FALSE, u"Global\\TestsOwn"));
    ASSERT_TRUE(lock && own);

    std::vector<pid_t> callers;
    for (int i = 0; i < cCallers; ++i)
        callers.push_back(Start("ServiceUserCaller", cUsers[i % 4], {std::to_string(i % 4), std::to_string(i)}));
    const auto anyEnded = [&] {
        for (pid_t caller : callers)
            if (GTestSupport::HasChildEnded(caller))
                return true;
        return false;
    };
    // All of them hold their objects before any counts, and until all counted.
    EXPECT_TRUE(GTestSupport::WaitFor([&] { return Load(tally->Ready) == cCallers || anyEnded(); }));
    Add(tally->Go);
    EXPECT_TRUE(GTestSupport::WaitFor([&] { return Load(tally->Done) == cCallers || anyEnded(); }));
    Add(tally->End);
    const std::vector<int> codes = GTestSupport::WaitChildren(callers);
    EXPECT_EQ(std::vector<int>(cCallers, 0), codes)
        << "10: no user, 11: no global block, 12: the global mutex made anew, 13, 14: the test's own mutex not "
           "refused, 15: no session objects, 16: a step never came, 17: a turn not taken, 18: its own name "
           "not its own, 19: the session's count wrong";
    EXPECT_EQ(cCallers * cRounds, Load(tally->Count)) << "two callers held the global mutex at once";
    for (int user = 0; user < 4; ++user)
        EXPECT_EQ(1u, Load(tally->Made[user])) << "user " << cUsers[user] << "'s session objects made that often";
    UnmapViewOfFile(tally);
}

// Arguments: user, root, ready file, end file. Holds connections to the
// service, as many as it takes, until its next named object is refused
// for want of quota; says so and keeps them until told. 0 once refused with
// ERROR_NOT_ENOUGH_QUOTA; 1 never refused, 2 refused otherwise, 3 no user.
G_TEST_CHILD(ServiceQuotaFiller)
{
    if (!EnterAsUser(inArguments))
        return 3;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<Descriptor> held;
    DWORD refusal = ERROR_SUCCESS;
    while (refusal == ERROR_SUCCESS && held.size() + 64 < limit.rlim_cur) {
        for (int i = 0; i < 64; ++i) {
            held.push_back(Connect(inArguments.at(1)));
            if (!held.back()) {
                std::fprintf(stderr, "no connection after %zu: %s\n", held.size(), std::strerror(errno));
                return 2;
            }
        }
        OwnedHandle probe(CreateMutexW(nullptr, FALSE, u"Global\\Probe"));
        if (!probe)
            refusal = GetLastError();
    }
    if (refusal != ERROR_NOT_ENOUGH_QUOTA) {
        std::fprintf(stderr, "refused with %u after %zu connections\n", static_cast<unsigned>(refusal), held.size());
        return refusal == ERROR_SUCCESS ? 1 : 2;
    }
    Touch(inArguments.at(2));
    return KernelTestSupport::WaitForFile(inArguments.at(3)) ? 0 : 2;
}

// Arguments: user, root. Makes, takes and lets go a mutex: 0 once done.
G_TEST_CHILD(ServiceQuotaBystander)
{
    if (!EnterAsUser(inArguments))
        return 3;
    OwnedHandle mutex(CreateMutexW(nullptr, TRUE, u"Global\\Bystander"));
    if (!mutex)
        return 1;
    return ReleaseMutex(mutex) ? 0 : 2;
}

TEST_F(ObjectServiceUsers, AUserAtHerQuotaOfHoldsIsRefusedWithTheQuotaErrorAndNobodyElse)
{
    const std::string full = Signal("full"), end = Signal("end");
    const pid_t filler = Start("ServiceQuotaFiller", GTestSupport::cFirstOtherUser, {full, end});
    ASSERT_TRUE(Signalled("full", filler))
        << "0: refused for want of quota, 1: never refused, 2: refused otherwise, 3: no user: "
        << GTestSupport::WaitChild(filler);
    EXPECT_EQ(0, GTestSupport::WaitChild(Start("ServiceQuotaBystander", GTestSupport::cSecondOtherUser, {})))
        << "another user was refused";
    GiveSignal("end");
    EXPECT_EQ(0, GTestSupport::WaitChild(filler));
}

// --- Callers that flood the service, never read, or send what is no request

// Arguments: root, rounds. Makes, takes, lets go and closes mutexes and a
// mapping of its own; 0 once every call did as it should.
G_TEST_CHILD(ServiceBusyCaller)
{
    UseRoot(inArguments.at(0));
    const int rounds = std::stoi(inArguments.at(1));
    for (int round = 0; round < rounds; ++round) {
        const std::u16string name = u"Global\\Busy" + Wide(std::to_string(getpid() * 10 + round % 4));
        OwnedHandle mutex(CreateMutexW(nullptr, TRUE, name.c_str()));
        if (!mutex || GetLastError() != ERROR_SUCCESS)
            return 1;
        if (WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0 || !ReleaseMutex(mutex) || !ReleaseMutex(mutex))
            return 2;
        OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str()));
        if (mapping || GetLastError() != ERROR_INVALID_HANDLE)
            return 3;
    }
    return 0;
}

TEST(ObjectServiceLoad, AFloodingOrNeverReadingCallerKeepsNoOtherCallerWaiting)
{
    const OwnRoot root;
    OwnedHandle held;
    const pid_t service = root.Serve(held, u"Global\\Held", TRUE);
    ASSERT_NE(0, service);
    const uint64_t before = ResidentKilobytes(service);

    // One connects and says nothing; one waits for the test's mutex and
    // never reads, not even its grant.
    const Descriptor silent = Connect(root.Path());
    const Descriptor deaf = Connect(root.Path());
    ASSERT_TRUE(silent && deaf);
    ASSERT_TRUE(Send(deaf.Get(), OpenMessage(Protocol::Kind::Mutex, 0, "Held")));
    ASSERT_TRUE(Send(deaf.Get(), AcquireMessage(INFINITE)));
    // One floods: it opens a mutex of its own and asks for it without end,
    // reading no answer. The service stops taking its requests once their
    // answers lie unread, or closes its connection.
    const Descriptor flooder = Connect(root.Path());
    ASSERT_TRUE(flooder && Send(flooder.Get(), OpenMessage(Protocol::Kind::Mutex, 0, "Flood")));
    const std::vector<unsigned char> ask = AcquireMessage(0);
    const size_t cMost = 200000;
    size_t sent = 0;
    bool closed = false;
    while (sent < cMost) {
        if (Send(flooder.Get(), ask, MSG_DONTWAIT)) {
            ++sent;
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            closed = true;
            break;
        }
        pollfd writable{flooder.Get(), POLLOUT, 0};
        if (poll(&writable, 1, 200) == 0)
            break;  // it takes no more
    }
    EXPECT_TRUE(closed || sent < cMost) << "the service took " << sent << " requests whose answers lay unread";

    // Meanwhile another process's calls are answered as ever, and the test's.
    EXPECT_EQ(0, GTestSupport::RunChild("ServiceBusyCaller", {root.Path(), "100"}))
        << "1: not made, 2: not taken in turn, 3: a mutex's name made a mapping";
    EXPECT_TRUE(ReleaseMutex(held));
    OwnedHandle mine(CreateMutexW(nullptr, FALSE, u"Global\\Mine"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(mine, GTestSupport::cChildDeadlineMilliseconds));
    EXPECT_TRUE(ReleaseMutex(mine));
    // The deaf caller was granted the test's mutex: it owns it, unread.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(held, 0));
    EXPECT_EQ(service, ServiceOf(root.Path())) << "the service ended";
    // What the flood left lies in the flooder's socket, not in the service.
    const uint64_t after = ResidentKilobytes(service);
    EXPECT_LT(after, before + 16384) << "the service grew from " << before << " kB to " << after << " kB";
}

// Bytes a caller sends that are no request of the protocol, on its own
// connection; true once sent. outWatch: a descriptor that tells, once its
// other end is closed everywhere, that the service kept no descriptor sent.
struct NoRequest {
    const char* Name;
    bool (*Send)(int inSocket, Descriptor& outWatch);
    bool AnsweredFirst;  // a request is answered before the one that breaks the protocol
};

void PrintTo(const NoRequest& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

bool SendOpenWithDescriptor(int inSocket, Descriptor& outWatch)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    outWatch.Reset(ends[0]);
    const Descriptor writer(ends[1]);
    const std::vector<unsigned char> open = OpenMessage(Protocol::Kind::Mutex, 0, "WithDescriptor");
    return Protocol::SendMessage(inSocket, 0, open.data(), open.size(), writer.Get()) ==
           static_cast<ssize_t>(open.size());
}

const NoRequest cNoRequests[] = {
    {"Garbage", [](int inSocket, Descriptor&) { return Send(inSocket, std::vector<unsigned char>(64, 0xA5)); }, false},
    {"AnotherVersion",
     [](int inSocket, Descriptor&) {
         std::vector<unsigned char> open = OpenMessage(Protocol::Kind::Mutex, 0, "Versioned");
         open[4] ^= 0x40;
         return Send(inSocket, open);
     },
     false},
    {"TooLong",
     [](int inSocket, Descriptor&) {
         std::vector<unsigned char> open = OpenMessage(Protocol::Kind::Mutex, 0, "Long");
         open.resize(Protocol::cMaxMessage * 4, 'x');
         return Send(inSocket, open);
     },
     false},
    {"Empty", [](int inSocket, Descriptor&) { return send(inSocket, "", 0, MSG_NOSIGNAL) == 0; }, false},
    {"AnOpenWithADescriptor", SendOpenWithDescriptor, false},
    {"AWaitBeforeAnyOpen", [](int inSocket, Descriptor&) { return Send(inSocket, AcquireMessage(0)); }, false},
    {"ASecondOpen",
     [](int inSocket, Descriptor&) {
         return Send(inSocket, OpenMessage(Protocol::Kind::Mutex, 0, "First")) &&
                Send(inSocket, OpenMessage(Protocol::Kind::Mutex, 0, "Second"));
     },
     true},
};

class ObjectServiceNoRequests : public testing::TestWithParam<NoRequest> {};

TEST_P(ObjectServiceNoRequests, CloseThatConnectionAloneAndTheServiceServesOthers)
{
    const OwnRoot root;
    OwnedHandle held;
    const pid_t service = root.Serve(held, u"Global\\Kept", TRUE);
    ASSERT_NE(0, service);
    const Descriptor caller = Connect(root.Path());
    ASSERT_TRUE(caller);
    Descriptor watch;
    ASSERT_TRUE(GetParam().Send(caller.Get(), watch));
    Protocol::Reply reply;
    if (GetParam().AnsweredFirst) {
        EXPECT_EQ(1, Receive(caller.Get(), reply));
    }
    EXPECT_EQ(0, Receive(caller.Get(), reply)) << "the connection was not closed (1: answered, -1: nothing)";
    if (watch) {
        // The descriptor sent was closed with the connection.
        pollfd entry{watch.Get(), POLLIN, 0};
        EXPECT_EQ(1, poll(&entry, 1, static_cast<int>(GTestSupport::cChildDeadline.count())));
        EXPECT_NE(0, entry.revents & POLLHUP) << "the service kept the descriptor sent to it";
    }

    EXPECT_EQ(service, ServiceOf(root.Path())) << "the service ended";
    OwnedHandle other(CreateMutexW(nullptr, FALSE, u"Global\\Other"));
    EXPECT_TRUE(other);
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(held, GTestSupport::cChildDeadlineMilliseconds));
    ReleaseMutex(held);
    ReleaseMutex(held);
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjectServiceNoRequests, testing::ValuesIn(cNoRequests),
                         [](const testing::TestParamInfo<NoRequest>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace ServiceCallersTests
