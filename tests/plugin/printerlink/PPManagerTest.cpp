// The printer-processor messaging manager: the layer's count, sends to
// unknown processes, listening states of live and ended peers, the delayed
// list for a full queue, and the clean-up of a process whose queue is
// damaged. Peers are child processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"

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
// of the argument arrived (exit 0), a wrong one arrived (2) or 20 s passed
// (3).
G_TEST_CHILD(PPListenForOneJob)
{
    ChildLink link;
    CountingReceiver receiver(GTestSupport::BufferOf(inArguments.at(0)));
    receiver.Register(cJob);
    for (int i = 0; i < 200 && receiver.fGood + receiver.fBad == 0; ++i) {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        PSystem::MilliSleep(100);
    }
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
    for (int i = 0; i < 200 && !receiver.fJob; ++i) {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        PSystem::MilliSleep(100);
    }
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

// Runs without registering until killed (at most 20 s).
G_TEST_CHILD(PPRunUnregistered)
{
    ChildLink link;
    PSystem::MilliSleep(20000);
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
    for (int i = 0; i < 200 && first.fCalls + second.fCalls == 0; ++i) {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        PSystem::MilliSleep(100);
    }
    const bool registered = GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).IsRegistered(Self());
    return first.fCalls + second.fCalls == 1 && !registered ? 0 : 1;
}

class PPManagerTest : public LinkSuite {};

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

TEST_F(PPManagerTest, AFullQueueDelaysTheMessageWhichIsNotCountedAsTaken)
{
    const int child = GTestSupport::StartChild("PPListenForOneJob", {"late job"});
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
        EXPECT_FALSE(table.IsBusy(child, numbers[0]));
    }
    // The filler's queue is gone with its last holder; the retry gets through.
    Manager().SendDelayedMessages();
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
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

}  // namespace

}  // namespace PPManagerTests
