// The messaging manager: its counted life, the registration of a process
// with its first receiver, delivery by message id, waiting messages, targets
// that failed, listening states, and messages exchanged with other processes
// that register, send, receive and die.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GBasicSignals.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "platform/GIPCManager.h"
#include "platform/GIPCMessage.h"
#include "platform/GIPCMessageQueue.h"
#include "platform/GIPCMessageQueueMgr.h"
#include "platform/GIPCReceiver.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/CallWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace {
namespace IPCManagerTestLocal {

using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using IPCTestSupport::CurrentSessionID;
using IPCTestSupport::FilledPayload;
using IPCTestSupport::QueueName;
using IPCTestSupport::RawMapping;
using IPCTestSupport::RawOffset;
using IPCTestSupport::SessionObjectPath;
using IPCTestSupport::ThrownID;

enum {
    cJob = 145,     // a job for the child: answered with cReply and the same payload
    cReply = 146,
    cQuit = 147,    // ends the child's loop
    cHello = 148    // broadcast; the child answers with cReply "hello"
};

int32_t Self()
{
    return GProcessInfo::GetInstance()->GetCurrentProcessID();
}

// Records "name:id:payload" of every message into a shared log; the payload
// is shortened to its length when longer than 16 bytes. An action may run
// after recording.
class LogReceiver : public GIPCReceiver {
public:
    LogReceiver(const std::string& inName, std::vector<std::string>& ioLog) : fName(inName), fLog(&ioLog) {}

    void Receive(const GIPCMessage& inMessage) override
    {
        const GBuffer& data = inMessage.GetRawMessageData();
        const std::string payload = data.GetLength() > 16 ? std::to_string(data.GetLength()) : StringOf(data);
        fLog->push_back(fName + ":" + std::to_string(inMessage.GetMessageID()) + ":" + payload);
        fSenders.push_back(inMessage.GetSenderProcessID());
        if (fAction)
            fAction(inMessage);
    }

    std::function<void(const GIPCMessage&)> fAction;
    std::vector<int32_t> fSenders;

private:
    std::string fName;
    std::vector<std::string>* fLog;
};

class IPCManagerTest : public IPCTestSupport::FrameworkSuite {
protected:
    void SetUp() override { GIPCManager::Initialize(); }
    void TearDown() override { GIPCManager::Finalize(); }

    GIPCManager& Manager() { return GIPCManager::GetInstance(); }

    // Ticks until the log has inCount entries or the children's deadline
    // passes.
    bool TickUntil(const std::vector<std::string>& inLog, size_t inCount)
    {
        return GTestSupport::WaitFor([&] {
            GBasicSignals::DevoteTimeToRepeaters();
            return inLog.size() >= inCount;
        });
    }
};

// ---- Life and registration -----------------------------------------------------------

TEST_F(IPCManagerTest, LifeIsCounted)
{
    // The framework start-up holds one count and the fixture another.
    const int32_t held = GIPCManager::sInitialized;
    ASSERT_GE(held, 1);
    GIPCManager* first = &Manager();
    GIPCManager::Initialize();
    EXPECT_EQ(first, &Manager());
    for (int32_t count = 0; count < held; ++count) {
        GIPCManager::Finalize();
        EXPECT_EQ(first, GIPCManager::sInstance);
    }
    GIPCManager::Finalize();
    EXPECT_EQ(nullptr, GIPCManager::sInstance);
    EXPECT_EQ(2450, ThrownID([] { GIPCManager::GetInstance(); }));
    GIPCManager::Finalize();  // unbalanced: nothing happens
    EXPECT_EQ(0, GIPCManager::sInitialized);
    for (int32_t count = 0; count < held; ++count)
        GIPCManager::Initialize();  // for TearDown and the framework's shut-down
}

TEST_F(IPCManagerTest, FirstReceiverRegistersTheProcessAndTheLastUnregistersIt)
{
    GIPCMessageQueueMgr table;
    std::vector<std::string> log;
    LogReceiver a("a", log);
    LogReceiver b("b", log);
    EXPECT_EQ(GIPCManager::cNotRegistered, Manager().GetListeningState(Self()));

    a.Register(7);
    const int32_t number = Manager().GetRegistrationNumber();
    EXPECT_GT(number, 0);
    EXPECT_TRUE(table.IsRegistered(Self()));
    EXPECT_TRUE(Manager().IsSubscribed(101));
    EXPECT_TRUE(IPCTestSupport::OtherProcessFindsMapping(QueueName(Self(), number)));
    EXPECT_EQ(GIPCManager::cListening, Manager().GetListeningState(Self()));

    b.Register(8);
    EXPECT_EQ(number, Manager().GetRegistrationNumber());
    int32_t session = -5;
    GTable<int32_t> numbers;
    table.GetRegistered(Self(), session, numbers);
    ASSERT_EQ(1, numbers.GetCount());
    EXPECT_EQ(number, numbers[0]);
    EXPECT_EQ(CurrentSessionID(), session);

    a.Unregister(7);
    EXPECT_TRUE(table.IsRegistered(Self()));
    b.Unregister(8);
    EXPECT_EQ(0, Manager().GetRegistrationNumber());
    EXPECT_FALSE(table.IsRegistered(Self()));
    EXPECT_FALSE(Manager().IsSubscribed(101));
    EXPECT_FALSE(IPCTestSupport::OtherProcessFindsMapping(QueueName(Self(), number)));
    EXPECT_EQ(0, a.GetMessageIDs().GetCount());
}

TEST_F(IPCManagerTest, ReceiverUnregistersWhenDestroyed)
{
    GIPCMessageQueueMgr table;
    std::vector<std::string> log;
    {
        LogReceiver a("a", log);
        a.Register(7);
        a.Register(9);
        LogReceiver copy(a);  // holds the ids but is not registered
        EXPECT_EQ(2, copy.GetMessageIDs().GetCount());
    }
    EXPECT_FALSE(table.IsRegistered(Self()));
    EXPECT_FALSE(Manager().IsSubscribed(101));
}

// A full table: the process is not reachable, and says so.
TEST_F(IPCManagerTest, FullTableMakesTheFirstRegistrationFail)
{
    GIPCMessageQueueMgr table;
    RawMapping raw(SessionObjectPath() + "OrvShDGIPC");
    for (int32_t i = 0; i < 1024; ++i) {
        raw.WriteInt32(RawOffset(12 + 8 * i), 5000 + i);
        raw.WriteInt32(RawOffset(16 + 8 * i), i + 1);
    }
    raw.WriteInt32(RawOffset(8), 8204);
    std::vector<std::string> log;
    LogReceiver a("a", log);
    EXPECT_EQ(40160, ThrownID([&] { a.Register(7); }));
    EXPECT_EQ(0, a.GetMessageIDs().GetCount());
    EXPECT_EQ(0, Manager().GetRegistrationNumber());
    EXPECT_FALSE(Manager().IsSubscribed(101));
    EXPECT_FALSE(IPCTestSupport::OtherProcessFindsMapping(QueueName(Self(), 0)));

    raw.WriteInt32(RawOffset(8), 12);
    a.Register(7);
    EXPECT_TRUE(table.IsRegistered(Self()));
}

// ---- Delivery ----------------------------------------------------------------------------

TEST_F(IPCManagerTest, MessagesReachTheReceiversOfTheirIdInRegistrationOrder)
{
    std::vector<std::string> log;
    LogReceiver a("a", log);
    LogReceiver b("b", log);
    LogReceiver c("c", log);
    a.Register(7);
    b.Register(7);
    c.Register(8);
    Manager().SendRaw(Self(), 7, BufferOf("x"));
    Manager().Send(Self(), 9);  // nobody listens: dropped
    Manager().SendRaw(Self(), 8, BufferOf("y"));
    EXPECT_TRUE(log.empty());  // nothing happens between ticks
    GBasicSignals::DevoteTimeToRepeaters();
    EXPECT_EQ((std::vector<std::string>{"a:7:x", "b:7:x", "c:8:y"}), log);
    EXPECT_EQ(Self(), a.fSenders.at(0));
    GBasicSignals::DevoteTimeToRepeaters();
    EXPECT_EQ(3u, log.size());
}

TEST_F(IPCManagerTest, ReceiverThatThrowsDoesNotLoseTheRestOfTheBatch)
{
    std::vector<std::string> log;
    LogReceiver a("a", log);
    LogReceiver b("b", log);
    a.fAction = [](const GIPCMessage&) { throw GSimpleException(40155); };
    a.Register(7);
    b.Register(7);
    Manager().SendRaw(Self(), 7, BufferOf("1"));
    Manager().SendRaw(Self(), 7, BufferOf("2"));
    EXPECT_EQ(40155, ThrownID([&] { Manager().ForceProcessPendingMessages(); }));
    EXPECT_EQ((std::vector<std::string>{"a:7:1", "b:7:1", "a:7:2", "b:7:2"}), log);
    EXPECT_EQ(0, ThrownID([&] { Manager().ForceProcessPendingMessages(); }));
    EXPECT_EQ(4u, log.size());
}

TEST_F(IPCManagerTest, ReceiversMayUnregisterDuringDelivery)
{
    GIPCMessageQueueMgr table;
    std::vector<std::string> log;
    LogReceiver a("a", log);
    LogReceiver b("b", log);
    LogReceiver c("c", log);
    a.fAction = [&](const GIPCMessage&) { a.Unregister(7); };
    a.Register(7);
    b.Register(7);
    c.Register(8);
    c.fAction = [&](const GIPCMessage&) {  // the last receiver leaves
        b.Unregister(7);
        c.Unregister(8);
    };
    Manager().SendRaw(Self(), 7, BufferOf("1"));
    Manager().SendRaw(Self(), 8, BufferOf("2"));
    Manager().SendRaw(Self(), 7, BufferOf("3"));
    GBasicSignals::DevoteTimeToRepeaters();
    EXPECT_EQ((std::vector<std::string>{"a:7:1", "b:7:1", "c:8:2"}), log);
    EXPECT_FALSE(table.IsRegistered(Self()));
    EXPECT_FALSE(Manager().IsSubscribed(101));
}

TEST_F(IPCManagerTest, DamagedOwnQueueDeliversTheGoodMessagesAndReports)
{
    std::vector<std::string> log;
    LogReceiver a("a", log);
    a.Register(7);
    Manager().SendRaw(Self(), 7, BufferOf("good"));
    Manager().SendRaw(Self(), 7, BufferOf("bad"));
    RawMapping raw(QueueName(Self(), Manager().GetRegistrationNumber()));
    raw.WriteInt32(RawOffset(8 + 24 + 4), -1);  // the second record's length
    EXPECT_EQ(40163, ThrownID([&] { Manager().ForceProcessPendingMessages(); }));
    EXPECT_EQ((std::vector<std::string>{"a:7:good"}), log);
    Manager().SendRaw(Self(), 7, BufferOf("next"));
    Manager().ForceProcessPendingMessages();
    EXPECT_EQ((std::vector<std::string>{"a:7:good", "a:7:next"}), log);
}

// ---- Sending -------------------------------------------------------------------------------

TEST_F(IPCManagerTest, MessageWaitsInTheSenderWhileTheQueueIsFull)
{
    std::vector<std::string> log;
    LogReceiver a("a", log);
    a.Register(7);
    Manager().SendRaw(Self(), 7, FilledPayload(32000));
    Manager().SendRaw(Self(), 7, FilledPayload(1000));  // 1020 bytes, 740 left
    EXPECT_EQ(1, Manager().GetWaitingMessageCount());
    Manager().ForceProcessPendingMessages();  // still full when retried, then emptied
    EXPECT_EQ((std::vector<std::string>{"a:7:32000"}), log);
    EXPECT_EQ(1, Manager().GetWaitingMessageCount());
    Manager().ForceProcessPendingMessages();
    EXPECT_EQ((std::vector<std::string>{"a:7:32000", "a:7:1000"}), log);
    EXPECT_EQ(0, Manager().GetWaitingMessageCount());
}

TEST_F(IPCManagerTest, MessageLargerThanAnEmptyQueueIsRefused)
{
    std::vector<std::string> log;
    LogReceiver a("a", log);
    a.Register(7);
    EXPECT_EQ(40153, ThrownID([&] { Manager().SendRaw(Self(), 7, FilledPayload(32741)); }));
    EXPECT_EQ(40153, ThrownID([&] { Manager().SendOnceRaw(Self(), 7, FilledPayload(32741)); }));
    EXPECT_EQ(0, ThrownID([&] { Manager().BroadcastRaw(7, FilledPayload(32741)); }));
    EXPECT_EQ(0, Manager().GetWaitingMessageCount());
    EXPECT_TRUE(GIPCMessageQueueMgr().IsRegistered(Self()));  // not treated as a failed target
    Manager().SendRaw(Self(), 7, FilledPayload(32740));
    Manager().ForceProcessPendingMessages();
    EXPECT_EQ((std::vector<std::string>{"a:7:32740"}), log);
}

TEST_F(IPCManagerTest, SendingOnceAddsNothingThatIsQueuedAlready)
{
    std::vector<std::string> log;
    LogReceiver a("a", log);
    a.Register(7);
    Manager().SendRaw(Self(), 7, BufferOf("a"));
    RawMapping raw(QueueName(Self(), Manager().GetRegistrationNumber()));
    const int32_t writeOffset = raw.ReadInt32(RawOffset(4));
    Manager().SendOnceRaw(Self(), 7, BufferOf("a"));
    Manager().SendOnce(Self(), 7);
    Manager().SendOnce(Self(), 7);
    EXPECT_EQ(writeOffset + 20, raw.ReadInt32(RawOffset(4)));
    Manager().BroadcastOnceRaw(7, BufferOf("a"));
    Manager().BroadcastOnce(7);
    Manager().ForceProcessPendingMessages();
    EXPECT_EQ((std::vector<std::string>{"a:7:a", "a:7:"}), log);
}

TEST_F(IPCManagerTest, ProcessWithoutRegistrationGetsNothing)
{
    EXPECT_EQ(0, ThrownID([&] { Manager().Send(Self(), 7); }));
    EXPECT_EQ(0, Manager().GetWaitingMessageCount());
    EXPECT_EQ(0, ThrownID([&] { Manager().ForceProcessPendingMessages(); }));
}

// A registered target whose queue is gone: the sender hears of it, the target
// leaves the table and its waiting messages are discarded.
TEST_F(IPCManagerTest, TargetWithoutQueueIsCleanedUp)
{
    const int32_t cGone = 999001;
    GIPCMessageQueueMgr table;
    const int32_t number = table.Register(cGone);
    ASSERT_GT(number, 0);
    auto queue = std::unique_ptr<GIPCMessageQueue>([&] {
        bool created = false;
        return new GIPCMessageQueue(CurrentSessionID(), cGone, number, created);
    }());
    std::unique_ptr<RawMapping> raw(new RawMapping(QueueName(cGone, number)));
    raw->WriteInt32(RawOffset(4), 32768);  // full
    Manager().SendRaw(cGone, 7, BufferOf("waits"));
    EXPECT_EQ(1, Manager().GetWaitingMessageCount());
    EXPECT_EQ(GIPCManager::cNotListening, Manager().GetListeningState(cGone));  // not running
    queue.reset();
    raw.reset();
    ASSERT_FALSE(IPCTestSupport::OtherProcessFindsMapping(QueueName(cGone, number)));

    EXPECT_EQ(2450, ThrownID([&] { Manager().SendRaw(cGone, 8, BufferOf("fails")); }));
    EXPECT_FALSE(table.IsRegistered(cGone));
    EXPECT_EQ(0, Manager().GetWaitingMessageCount());
    EXPECT_EQ(GIPCManager::cNotRegistered, Manager().GetListeningState(cGone));
}

TEST_F(IPCManagerTest, BroadcastReachesTheOwnQueueAndSkipsFailedTargets)
{
    const int32_t cGone = 999002;
    GIPCMessageQueueMgr table;
    table.Register(cGone);  // no queue
    std::vector<std::string> log;
    LogReceiver a("a", log);
    a.Register(7);
    EXPECT_EQ(0, ThrownID([&] { Manager().BroadcastRaw(7, BufferOf("all")); }));
    EXPECT_EQ(0, ThrownID([&] { Manager().Broadcast(7); }));
    EXPECT_FALSE(table.IsRegistered(cGone));
    Manager().ForceProcessPendingMessages();
    EXPECT_EQ((std::vector<std::string>{"a:7:all", "a:7:"}), log);
}

// ---- Watching ---------------------------------------------------------------------------

TEST_F(IPCManagerTest, WaitingForAProcessThatDoesNotRunFailsAtOnce)
{
    // A child that has ended: its id runs no more.
    const pid_t child = GTestSupport::StartChild("IPCManagerIdle", {"0"});
    ASSERT_EQ(0, GTestSupport::WaitChild(child));
    EXPECT_EQ(40152, ThrownID([&] { Manager().WaitTillListening(child); }));
}

// Argument: milliseconds. Sleeps, then ends without registering.
G_TEST_CHILD(IPCManagerIdle)
{
    usleep(static_cast<useconds_t>(std::stoi(inArguments.at(0))) * 1000);
    return 0;
}

TEST_F(IPCManagerTest, WaitingForAProcessThatEndsWithoutListeningFails)
{
    const pid_t child = GTestSupport::StartChild("IPCManagerIdle", {"300"});
    EXPECT_EQ(40152, ThrownID([&] { Manager().WaitTillListening(child); }));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

// ---- Other processes ---------------------------------------------------------------------

// Argument: the parent's process id. Waits 200 ms, registers for jobs,
// hellos and quit, answers every job with a reply of the same payload and
// every hello with "hello", until told to quit. Exit code 0, 1 when the
// parent never said quit.
G_TEST_CHILD(IPCManagerEcho)
{
    IPCTestSupport::ChildFramework framework;
    GIPCManager::Initialize();
    const int32_t parent = std::stoi(inArguments.at(0));
    int exitCode = 1;
    {
        std::vector<std::string> log;
        bool quit = false;
        LogReceiver jobs("job", log);
        jobs.fAction = [&](const GIPCMessage& inMessage) {
            GIPCManager::GetInstance().SendRaw(inMessage.GetSenderProcessID(), cReply, inMessage.GetRawMessageData());
        };
        LogReceiver hellos("hello", log);
        hellos.fAction = [&](const GIPCMessage&) {
            GIPCManager::GetInstance().SendRaw(parent, cReply, BufferOf("hello"));
        };
        LogReceiver quits("quit", log);
        quits.fAction = [&](const GIPCMessage&) { quit = true; };
        usleep(200000);
        jobs.Register(cJob);
        hellos.Register(cHello);
        quits.Register(cQuit);
        if (GTestSupport::WaitFor([&] {
                GBasicSignals::DevoteTimeToRepeaters();
                return quit;
            }))
            exitCode = 0;
    }
    GIPCManager::Finalize();
    return exitCode;
}

TEST_F(IPCManagerTest, MessagesTravelBetweenTwoProcesses)
{
    std::vector<std::string> log;
    LogReceiver replies("reply", log);
    replies.Register(cReply);
    const pid_t child = GTestSupport::StartChild("IPCManagerEcho", {std::to_string(Self())});
    Manager().WaitTillListening(child);
    EXPECT_EQ(GIPCManager::cListening, Manager().GetListeningState(child));

    Manager().SendRaw(child, cJob, BufferOf("job 1"));
    Manager().SendRaw(child, cJob, FilledPayload(30000));
    ASSERT_TRUE(TickUntil(log, 2));
    EXPECT_EQ((std::vector<std::string>{"reply:146:job 1", "reply:146:30000"}), log);
    EXPECT_EQ(child, replies.fSenders.at(0));

    Manager().Broadcast(cHello);  // reaches the child, and this process, which has no receiver for it
    ASSERT_TRUE(TickUntil(log, 3));
    EXPECT_EQ("reply:146:hello", log.at(2));

    Manager().Send(child, cQuit);
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
    EXPECT_EQ(GIPCManager::cNotRegistered, Manager().GetListeningState(child));  // it left the table
}

// A sender that finds a process in the table finds its queue: the moment the
// entry shows is the one a sender acts on. The child's file opens are slow,
// as on a loaded machine, so that a queue made after the entry would still
// be missing then.
TEST_F(IPCManagerTest, AProcessShowsInTheTableOnlyOnceItsQueueOpens)
{
    GIPCMessageQueueMgr table;
    pid_t child = 0;
    {
        const GTestSupport::CallWatchScope slowOpens(20);
        child = GTestSupport::StartChild("IPCManagerEcho", {std::to_string(Self())});
    }
    const GTestSupport::ChildScope running({child});
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return table.IsRegistered(child); }, child));
    ASSERT_EQ(GIPCManager::cListening, Manager().GetListeningState(child));
    Manager().Send(child, cQuit);
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

// Registers for jobs, then dies inside a lock scope of the process table
// without unregistering (exit code 9).
G_TEST_CHILD(IPCManagerRegisterAndDie)
{
    IPCTestSupport::ChildFramework framework;
    GIPCManager::Initialize();
    std::vector<std::string> log;
    LogReceiver* jobs = new LogReceiver("job", log);  // never destroyed
    jobs->Register(cJob);
    GSharedMemory table(GSessionInfo::GetInstance()->GetMemoryPath(CurrentSessionID()),
                        GShMemID::GetSpecialID(GShMemID::cIDGIPC));
    GSharedMemoryLocker lock(table);
    _exit(9);
}

TEST_F(IPCManagerTest, ProcessThatDiedRegisteredIsCleanedUpByTheNextSender)
{
    GIPCMessageQueueMgr table;
    const pid_t child = GTestSupport::StartChild("IPCManagerRegisterAndDie");
    ASSERT_EQ(9, GTestSupport::WaitChild(child));
    EXPECT_TRUE(table.IsRegistered(child));
    EXPECT_EQ(GIPCManager::cNotListening, Manager().GetListeningState(child));
    EXPECT_EQ(2450, ThrownID([&] { Manager().SendRaw(child, cJob, BufferOf("job")); }));
    EXPECT_FALSE(table.IsRegistered(child));
    EXPECT_EQ(GIPCManager::cNotRegistered, Manager().GetListeningState(child));
}

}  // namespace IPCManagerTestLocal
}  // namespace
