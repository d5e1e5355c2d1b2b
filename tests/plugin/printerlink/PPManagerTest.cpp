// The printer-processor messaging manager: the layer's count, sends to
// unknown processes, listening states of live and ended peers, the delayed
// list for a full queue, the clean-up of a process whose queue is damaged,
// a running receiver kept whatever its queue's failure, the busy flag of two
// senders, and a global table that failed to open. Peers are child
// processes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/GException.h"
#include "platform/win32/PSystem.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessage.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPIPCReceiver.h"
#include "plugin/printerlink/GPPJobInfo.h"
#include "io/GUTF8Encoding.h"
#include "shim/Win32Shim.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PauseRecorder.h"
#include "tests/support/TestRoot.h"

namespace PPManagerTests {

using IPCTestSupport::RawMapping;
using IPCTestSupport::ThrownID;
using namespace PrinterLinkTestSupport;

namespace {

enum { cJob = 145 };

GPPIPCManager& Manager()
{
    return *GPPIPCManager::GetInstance();
}

// Counts the messages of one id whose payload is the expected one.
class CountingReceiver : public GPPIPCReceiver {
public:
    explicit CountingReceiver(const GBuffer& inExpected) : fExpected(inExpected) {}
    void Receive(const GPPIPCMessage& inMessage) override
    {
        if (inMessage.fData == fExpected)
            ++fGood;
        else
            ++fBad;
    }
    GBuffer fExpected;
    int fGood = 0;
    int fBad = 0;
};

// Registers for message 145 and listens until one message with the payload
// of the first argument arrived (exit 0), a wrong one arrived (2) or 20 s
// passed (3). A second argument ("-": none) puts the process into that
// session; a third names the file whose making lets it read (4: never made).
G_TEST_CHILD(PPListenForOneJob)
{
    if (inArguments.size() > 1 && inArguments[1] != "-") {
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        settings.SessionId = static_cast<DWORD>(std::stoul(inArguments.at(1)));
        Win32Shim::SetSettings(settings);
    }
    ChildLink link;
    CountingReceiver receiver(GTestSupport::BufferOf(inArguments.at(0)));
    receiver.Register(cJob);
    // Registered and listening, it reads nothing before the file its parent
    // makes to let it (a third argument) exists.
    if (inArguments.size() > 2 && !WaitFor([&] { return std::filesystem::exists(inArguments[2]); }))
        return 4;
    WaitFor([&] {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        return receiver.fGood + receiver.fBad != 0;
    });
    return receiver.fBad ? 2 : receiver.fGood == 1 ? 0 : 3;
}

// Reads one job record from message 145 as UTF-8 text and checks its user
// name and native path against the arguments: exit 0 when they match, 2 when
// another record arrived, 3 when none came within 20 s.
G_TEST_CHILD(PPListenForOneJobRecord)
{
    ChildLink link;
    class JobReceiver : public GPPIPCReceiver {
    public:
        void Receive(const GPPIPCMessage& inMessage) override
        {
            fJob.reset(new GPPJobInfo(GString(inMessage.fData, GUTF8Encoding::GetInstance())));
        }
        std::unique_ptr<GPPJobInfo> fJob;
    } receiver;
    receiver.Register(cJob);
    WaitFor([&] {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        return receiver.fJob != nullptr;
    });
    if (!receiver.fJob)
        return 3;
    const GPPJobInfo& job = *receiver.fJob;
    const bool same = job.IsValid() && job.fUserName == GString(inArguments.at(0).c_str(), GUTF8Encoding::GetInstance())
                      && job.fJobPath.GetNativePathString() == GString(inArguments.at(1).c_str());
    return same ? 0 : 2;
}

// Registers and ends at once, leaving its entries behind.
G_TEST_CHILD(PPRegisterAndEnd)
{
    ChildLink link;
    CountingReceiver receiver{GBuffer()};
    receiver.Register(cJob);
    std::_Exit(0);
}

// Runs without registering until killed (at most the children's deadline).
G_TEST_CHILD(PPRunUnregistered)
{
    ChildLink link;
    std::this_thread::sleep_for(GTestSupport::cChildDeadline);
    return 0;
}

// Unregisters itself, and the other receiver, when its first message comes.
class LeavingReceiver : public GPPIPCReceiver {
public:
    void Receive(const GPPIPCMessage&) override
    {
        ++fCalls;
        Unregister(cJob);
        if (fOther)
            fOther->Unregister(cJob);
    }
    LeavingReceiver* fOther = nullptr;
    int fCalls = 0;
};

// Two receivers of message 145 that unregister both during the first call:
// exit 0 when exactly one was called once and the process left the tables.
G_TEST_CHILD(PPLeaveDuringDelivery)
{
    ChildLink link;
    LeavingReceiver first;
    LeavingReceiver second;
    first.fOther = &second;
    second.fOther = &first;
    first.Register(cJob);
    second.Register(cJob);
    WaitFor([&] {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        return first.fCalls + second.fCalls != 0;
    });
    const bool registered = GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).IsRegistered(Self());
    return first.fCalls + second.fCalls == 1 && !registered ? 0 : 1;
}

// Arguments: the cue folder. Registers for message 145 and reads its queue
// only when told: once at the cue "tick" (then cues "ticked" with what it
// received), then, from the cue "go-on", every 20 ms until the job "B" has
// come. Exit 0 when it received "A", then "B"; 2 when "B" did not come
// before the deadline; 3 when a cue did not come; 4 for any other message.
G_TEST_CHILD(PPReceiveOnCue)
{
    const std::string folder = inArguments.at(0);
    ChildLink link;
    TextReceiver receiver;
    receiver.Register(cJob);
    if (!AwaitCue(folder, "tick"))
        return 3;
    GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
    Cue(folder, "ticked", receiver.fReceived);
    if (!AwaitCue(folder, "go-on"))
        return 3;
    WaitFor([&] {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        return receiver.fReceived != "A";
    });
    return receiver.fReceived == "AB" ? 0 : receiver.fReceived == "A" ? 2 : 4;
}

// Arguments: the cue folder, the receiving process, the payload. Sends the
// job at the cue "send": exit 0 when it was taken, 1 when not, 2 when the
// send failed, 3 when the cue did not come.
G_TEST_CHILD(PPSendOnCue)
{
    const std::string folder = inArguments.at(0);
    ChildLink link;
    if (!AwaitCue(folder, "send"))
        return 3;
    try {
        return GPPIPCManager::GetInstance()->SendRaw(std::stoi(inArguments.at(1)), cJob,
                                                     GTestSupport::BufferOf(inArguments.at(2)))
                   ? 0
                   : 1;
    } catch (const GException&) {
        return 2;
    }
}

// Whether the entry found under the session shows the busy flag, in the
// table that holds it by the namespace rule (the global table for another
// session's entry where there is one).
bool IsBusy(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber)
{
    const bool global = Manager().HasGlobalTable() && inSession != CurrentSession();
    return GPPIPCMessageQueueMgr(global, GPPIPCMessageQueueMgr::cNormalTable).IsBusy(inProcessID, inQueueNumber);
}

// The queue the manager sends to for a process with one entry: the session
// of its path (-1: the global path) by the namespace rule, and its number (0
// when the process has not exactly one entry).
struct SendQueue {
    int32_t fPathSession;
    int32_t fNumber;
};

SendQueue SendQueueOf(int32_t inProcessID)
{
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(inProcessID, session, numbers);
    const bool global = Manager().HasGlobalTable() && session != CurrentSession();
    return {global ? -1 : session, numbers.GetCount() == 1 ? numbers[0] : 0};
}

// What holds a queue's name so that a sender cannot open the queue.
class QueueObstacle {
public:
    virtual ~QueueObstacle() = default;
};

// Another kind of kernel object under the queue's mapping name: the mapping
// can be neither opened nor made.
class ObjectOfAnotherKind : public QueueObstacle {
public:
    explicit ObjectOfAnotherKind(const std::string& inName) : fMutex(CreateMutexA(nullptr, FALSE, inName.c_str()))
    {
        EXPECT_NE(nullptr, fMutex);
    }
    ~ObjectOfAnotherKind() override
    {
        if (fMutex)
            CloseHandle(fMutex);
    }

private:
    HANDLE fMutex;
};

// A block under the queue's name as a peer of another kind would make it.
class ForeignBlock : public QueueObstacle {
public:
    ForeignBlock(const std::string& inName, int32_t inPayloadSize, int32_t inVersion)
        : fMapping(inName, static_cast<DWORD>(inPayloadSize + 4))
    {
        EXPECT_TRUE(fMapping.IsOpen());
        fMapping.WriteInt32(0, inPayloadSize + 4);
        fMapping.WriteInt32(RawOffset(0), inVersion);
        fMapping.WriteInt32(RawOffset(4), 8);
    }

private:
    RawMapping fMapping;
};

struct QueueFailureCase {
    const char* fName;
    std::unique_ptr<QueueObstacle> (*fPlace)(const std::string& inQueueName);
    int32_t fSendFailure;       // the exception of the send
    int32_t fListeningFailure;  // the exception of the listening state; 0: it is "not listening"
};

const QueueFailureCase cQueueFailures[] = {
    {"ObjectOfAnotherKind",
     [](const std::string& inName) -> std::unique_ptr<QueueObstacle> {
         return std::make_unique<ObjectOfAnotherKind>(inName);
     },
     2450, 2450},
    {"QueueOfAnotherSize",
     [](const std::string& inName) -> std::unique_ptr<QueueObstacle> {
         return std::make_unique<ForeignBlock>(inName, 104, 1);
     },
     40168, 0},
    {"QueueOfAnotherVersion",
     [](const std::string& inName) -> std::unique_ptr<QueueObstacle> {
         return std::make_unique<ForeignBlock>(inName, GPPIPCMessageQueue::cQueueSize, 2);
     },
     40154, 0},
};

class PPManagerTest : public LinkSuite {};

class PPQueueFailureTest : public LinkSuite, public testing::WithParamInterface<size_t> {};

TEST_F(PPManagerTest, LayerIsCounted)
{
    const int32_t held = GPPLayer::GetCount();
    ASSERT_GE(held, 1);
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(GPPLayer::Initialize());
    EXPECT_EQ(manager, GPPIPCManager::GetInstance());
    GPPLayer::Finalize();
    EXPECT_EQ(held, GPPLayer::GetCount());
    EXPECT_EQ(manager, GPPIPCManager::GetInstance());
}

TEST_F(PPManagerTest, SendToAnUnknownProcessSendsNothing)
{
    EXPECT_EQ(GPPIPCManager::cNotRegistered, Manager().GetListeningState(987654));
    EXPECT_FALSE(Manager().SendRaw(987654, cJob, GTestSupport::BufferOf("job")));
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
}

TEST_F(PPManagerTest, OneJobToAListeningPeer)
{
    const int child = GTestSupport::StartChild("PPListenForOneJob", {"the job"});
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    EXPECT_TRUE(Manager().SendRaw(child, cJob, GTestSupport::BufferOf("the job")));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

TEST_F(PPManagerTest, AJobRecordCrossesAsUTF8Text)
{
    const std::string user = "t\xC3\xA9ster";
    const std::string path = "C:\\Jobs\\out put.pdf";
    const int child = GTestSupport::StartChild("PPListenForOneJobRecord", {user, path});
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    GPathName jobPath;
    jobPath.SetNativePathString(GString(path.c_str()));
    const GPPJobInfo job(GString(user.c_str(), GUTF8Encoding::GetInstance()), jobPath, GString("Relvox A"), GString("10987"), 1, GString());
    EXPECT_TRUE(Manager().SendJob(child, cJob, job));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

TEST_F(PPManagerTest, WaitingForAPeerToListenIsBounded)
{
    EXPECT_EQ(40152, ThrownID([] { Manager().WaitTillListening(987655, 10000); }));
    const int idle = GTestSupport::StartChild("PPRunUnregistered");
    EXPECT_FALSE(Manager().WaitTillListening(idle, 300));
    GTestSupport::KillChild(idle);
    const int child = GTestSupport::StartChild("PPListenForOneJob", {"job"});
    EXPECT_TRUE(Manager().WaitTillListening(child, 15000));
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    EXPECT_TRUE(Manager().SendRaw(child, cJob, GTestSupport::BufferOf("job")));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

TEST_F(PPManagerTest, ReceiversMayLeaveDuringDelivery)
{
    const int child = GTestSupport::StartChild("PPLeaveDuringDelivery");
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    EXPECT_TRUE(Manager().SendRaw(child, cJob, GTestSupport::BufferOf("bye")));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

TEST_F(PPManagerTest, AnEndedPeerIsListedAsNotListeningAndCleanedOut)
{
    // The table held open here, so the ended peer's entry outlives it (the
    // manager opens its table only when it needs it).
    GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);
    const int child = GTestSupport::StartChild("PPRegisterAndEnd");
    ASSERT_EQ(0, GTestSupport::WaitChild(child));
    ASSERT_TRUE(table.IsRegistered(child));
    EXPECT_EQ(GPPIPCManager::cNotListening, Manager().GetListeningState(child));
    EXPECT_FALSE(table.IsRegistered(child));
    EXPECT_EQ(GPPIPCManager::cNotRegistered, Manager().GetListeningState(child));
}

// A broadcast reaches the registration an ended peer left behind, and does
// not wait for a reader that can no longer come.
TEST_F(PPManagerTest, ABroadcastDoesNotWaitForAnEndedPeer)
{
    GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);
    const int child = GTestSupport::StartChild("PPRegisterAndEnd");
    ASSERT_EQ(0, GTestSupport::WaitChild(child));
    ASSERT_TRUE(table.IsRegistered(child));
    GTestSupport::PauseRecorder pauses;
    EXPECT_EQ(0, Manager().BroadcastRaw(cJob, GTestSupport::BufferOf("nobody reads")));
    EXPECT_EQ(std::vector<int32_t>{}, pauses.Pauses());
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
}

TEST_F(PPManagerTest, AFullQueueDelaysTheMessageWhichIsNotCountedAsTaken)
{
    // The peer reads its queue only once let, after the filler's queue is
    // gone: what the flag and the queue hold until then is the manager's
    // doing alone.
    const std::string letRead = GTestSupport::PrivateRootFolder() + "/let-read-" + std::to_string(getpid());
    const int child = GTestSupport::StartChild("PPListenForOneJob", {"late job", "-", letRead});
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);
    table.GetRegistered(child, session, numbers);
    ASSERT_EQ(1, numbers.GetCount());
    {
        // Filled while the busy flag is down: the peer does not read it.
        bool created = false;
        GPPIPCMessageQueue filler(session, child, numbers[0], created);
        ASSERT_TRUE(filler.TryToAddRawMessage(1, Filled(32740)));
        EXPECT_FALSE(Manager().SendRaw(child, cJob, GTestSupport::BufferOf("late job")));
        EXPECT_EQ(1, Manager().GetDelayedMessageCount());
        // The queue still holds a record, so the flag stays up for the peer
        // to read it and make room.
        EXPECT_TRUE(IsBusy(session, child, numbers[0]));
    }
    // The filler's queue is gone with its last holder; the retry gets through
    // to the peer, which reads again.
    std::ofstream(letRead) << "read";
    Manager().SendDelayedMessages();
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
    EXPECT_EQ(0, GTestSupport::WaitChild(child)) << "2: another job, 3: no job, 4: never let read";
    std::filesystem::remove(letRead);
}

TEST_F(PPManagerTest, ADamagedQueueRemovesItsProcessFromBothTables)
{
    // Both of its queues (session and global) hold version 2, so whichever
    // table the lookup finds it in first, the send meets the damage.
    const int32_t ghost = 876543;
    GPPIPCMessageQueueMgr sessionTable(false, GPPIPCMessageQueueMgr::cNormalTable);
    std::vector<std::pair<int32_t, int32_t>> queues = {{CurrentSession(), sessionTable.Register(ghost)}};
    std::unique_ptr<GPPIPCMessageQueueMgr> globalTable;
    if (Manager().HasGlobalTable()) {
        globalTable.reset(new GPPIPCMessageQueueMgr(true, GPPIPCMessageQueueMgr::cNormalTable));
        queues.push_back({-1, globalTable->Register(ghost)});
    }
    std::vector<std::unique_ptr<GPPIPCMessageQueue>> held;
    for (const auto& queue : queues) {
        bool created = false;
        held.emplace_back(new GPPIPCMessageQueue(queue.first, ghost, queue.second, created));
        RawMapping(QueueName(queue.first, ghost, queue.second)).WriteInt32(4, 2);
    }
    EXPECT_EQ(40154, ThrownID([&] { Manager().SendRaw(ghost, cJob, GTestSupport::BufferOf("job")); }));
    EXPECT_FALSE(sessionTable.IsRegistered(ghost));
    if (globalTable) {
        EXPECT_FALSE(globalTable->IsRegistered(ghost));
    }
}

TEST_F(PPManagerTest, TooLargeAMessageIsRefused)
{
    const int32_t ghost = 876544;
    GPPIPCMessageQueueMgr sessionTable(false, GPPIPCMessageQueueMgr::cNormalTable);
    sessionTable.Register(ghost);
    EXPECT_EQ(40153, ThrownID([&] { Manager().SendRaw(ghost, cJob, Filled(32741)); }));
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
}

TEST_P(PPQueueFailureTest, ARunningReceiverKeepsItsEntriesAndTakesTheNextSend)
{
    const QueueFailureCase& failure = cQueueFailures[GetParam()];
    const int child = GTestSupport::StartChild("PPListenForOneJob", {"job"});
    const GTestSupport::ChildScope scope({child});
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    const SendQueue queue = SendQueueOf(child);
    ASSERT_NE(0, queue.fNumber);
    {
        const std::unique_ptr<QueueObstacle> obstacle =
            failure.fPlace(QueueName(queue.fPathSession, child, queue.fNumber));
        EXPECT_EQ(failure.fSendFailure,
                  ThrownID([&] { Manager().SendRaw(child, cJob, GTestSupport::BufferOf("job")); }));
        EXPECT_TRUE(GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).IsRegistered(child));
        if (failure.fListeningFailure != 0) {
            EXPECT_EQ(failure.fListeningFailure, ThrownID([&] { Manager().GetListeningState(child); }));
        } else {
            EXPECT_EQ(GPPIPCManager::cNotListening, Manager().GetListeningState(child));
        }
    }
    EXPECT_EQ(GPPIPCManager::cListening, Manager().GetListeningState(child));
    EXPECT_TRUE(Manager().SendRaw(child, cJob, GTestSupport::BufferOf("job")));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

INSTANTIATE_TEST_SUITE_P(Failures, PPQueueFailureTest,
                         testing::Range<size_t>(0, sizeof cQueueFailures / sizeof cQueueFailures[0]),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return cQueueFailures[inInfo.param].fName;
                         });

TEST_F(PPManagerTest, ASenderLeavesTheBusyFlagUpForAnotherSendersJob)
{
    const std::string folder = GTestSupport::LinuxOf(GTestSupport::TestFolder());
    const int receiver = GTestSupport::StartChild("PPReceiveOnCue", {folder});
    const int otherSender = GTestSupport::StartChild("PPSendOnCue", {folder, std::to_string(receiver), "B"});
    const GTestSupport::ChildScope scope({receiver, otherSender});
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(receiver) == GPPIPCManager::cListening; }, receiver));
    const SendQueue sendQueue = SendQueueOf(receiver);
    ASSERT_NE(0, sendQueue.fNumber);

    // This process is sender A: it raises the flag and adds "A"; at its
    // first poll the receiver reads, then B adds "B"; then A finishes.
    GTestSupport::PauseRecorder pauses;
    bool driven = false;
    pauses.onPause = [&](int32_t) {
        if (driven)
            return;
        driven = true;
        Cue(folder, "tick");
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(folder + "/ticked"); }, receiver));
        EXPECT_EQ("A", CueContent(folder, "ticked"));
        Cue(folder, "send");
        bool created = false;
        GPPIPCMessageQueue queue(sendQueue.fPathSession, receiver, sendQueue.fNumber, created);
        EXPECT_TRUE(WaitFor([&] { return queue.ContainsRawMessage(cJob, GTestSupport::BufferOf("B")); }, otherSender));
    };
    EXPECT_TRUE(Manager().SendRaw(receiver, cJob, GTestSupport::BufferOf("A")));
    EXPECT_TRUE(driven);
    Cue(folder, "go-on");
    EXPECT_EQ(0, GTestSupport::WaitChild(otherSender)) << "1: B's job was not taken";
    EXPECT_EQ(0, GTestSupport::WaitChild(receiver)) << "2: B's job did not come";
}

TEST_F(PPManagerTest, AGlobalTableThatFailedToOpenIsOpenedAtTheNextUse)
{
    const std::string globalTable = TableName(true, GPPIPCMessageQueueMgr::cNormalTable);
    ASSERT_NE(TableName(false, GPPIPCMessageQueueMgr::cNormalTable), globalTable);  // sessions have namespaces
    // A manager whose first use is yet to come.
    GPPIPCManager::Finalize();
    GPPIPCManager::Initialize();
    {
        // An object of another kind under the global table's name: its
        // mapping can be neither opened nor made at the first use.
        const ObjectOfAnotherKind squatter(globalTable);
        EXPECT_EQ(GPPIPCManager::cNotRegistered, Manager().GetListeningState(987656));
        EXPECT_FALSE(Manager().HasGlobalTable());
    }
    // A printer processor of another session, which only the global table
    // shows.
    const int child = GTestSupport::StartChild("PPListenForOneJob", {"job", "2"});
    const GTestSupport::ChildScope scope({child});
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(child) == GPPIPCManager::cListening; }, child));
    EXPECT_TRUE(Manager().HasGlobalTable());
    EXPECT_TRUE(Manager().SendRaw(child, cJob, GTestSupport::BufferOf("job")));
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

}  // namespace

}  // namespace PPManagerTests
