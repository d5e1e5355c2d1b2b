// Two users logged on to one machine (two real uids sharing one layer root,
// each in a session of its own): what one user's side of the printer link
// makes of the other user's printer processor, whose queues it cannot open.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GTable.h"
#include "platform/win32/PSystem.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPIPCReceiver.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace PPUsersTests {

using namespace PrinterLinkTestSupport;

namespace {

enum { cJob = 145 };

// Counts every message it receives.
class CountingReceiver : public GPPIPCReceiver {
public:
    void Receive(const GPPIPCMessage&) override { ++fCount; }
    int fCount = 0;
};

// The queue numbers of this process in the global table.
GTable<int32_t> OwnGlobalNumbers()
{
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    GPPIPCMessageQueueMgr(true, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(Self(), session, numbers);
    return numbers;
}

// A receiver of a user (arguments: root, user, session, ready file, go
// file): registers, which enters it in its session's table and the global
// one, holds its global queues open (as a sender of its own user does while
// it waits on them), makes the ready file and takes what comes until the go
// file exists. 0 when nothing came; 2 when something did; 3 without a
// global queue; 10 when it could not become the user.
G_TEST_CHILD(PPUserReceiverHoldingItsQueues)
{
    if (!GTestSupport::EnterMachineAs(inArguments.at(0), std::stoul(inArguments.at(1)), "Ada",
                                      std::stoul(inArguments.at(2))))
        return 10;
    ChildLink link;
    CountingReceiver receiver;
    receiver.Register(cJob);
    const GTable<int32_t> numbers = OwnGlobalNumbers();
    if (numbers.IsEmpty())
        return 3;
    std::vector<std::unique_ptr<GPPIPCMessageQueue>> queues;
    for (int32_t i = 0; i < numbers.GetCount(); ++i) {
        bool created = false;
        queues.emplace_back(new GPPIPCMessageQueue(-1, Self(), numbers[i], created));
    }
    std::ofstream(inArguments.at(3)) << "ready";
    GTestSupport::WaitFor([&] {
        GPPIPCManager::GetInstance()->ForceProcessPendingMessages();
        return std::ifstream(inArguments.at(4)).good();
    });
    return receiver.fCount == 0 ? 0 : 2;
}

// The other user's side (arguments: root, user, session, the receiver's
// process id): the receiver is not listening, a message sent to it anyway
// is not taken, and the receiver stays in the global table. 0; 10 when it
// could not become the user; 11 + the state for another listening state; 15
// for a message taken; 16 when the receiver left the table; 17 for a
// failure of this side.
G_TEST_CHILD(PPOtherUserAsksForTheReceiver)
{
    if (!GTestSupport::EnterMachineAs(inArguments.at(0), std::stoul(inArguments.at(1)), "Bo",
                                      std::stoul(inArguments.at(2))))
        return 10;
    const int32_t peer = std::stoi(inArguments.at(3));
    ChildLink link;
    GPPIPCManager& manager = *GPPIPCManager::GetInstance();
    try {
        const GPPIPCManager::ListeningState state = manager.GetListeningState(peer);
        if (state != GPPIPCManager::cNotListening)
            return 11 + state;
    } catch (const GException&) {
        return 17;
    }
    try {
        if (manager.SendRaw(peer, cJob, GTestSupport::BufferOf("not for you")))
            return 15;
    } catch (const GException&) {
        // Its queue does not open for this user.
    }
    return GPPIPCMessageQueueMgr(true, GPPIPCMessageQueueMgr::cNormalTable).IsRegistered(peer) ? 0 : 16;
}

TEST(PPUsers, AnotherUsersPrinterProcessorIsNotListeningTakesNothingAndStaysInTheTables)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    GTestSupport::SharedMachine machine({});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string ready = machine.Signals() + "/ready";
    const std::string go = machine.Signals() + "/go";
    GTestSupport::UserChildren children;
    const pid_t receiver = GTestSupport::StartChild(
        "PPUserReceiverHoldingItsQueues",
        {machine.Root(), std::to_string(GTestSupport::cFirstOtherUser), "1", ready, go});
    children.Add(receiver);
    ASSERT_TRUE(machine.WaitForSignal("ready", receiver));
    EXPECT_EQ(0, GTestSupport::RunChild("PPOtherUserAsksForTheReceiver",
                                        {machine.Root(), std::to_string(GTestSupport::cSecondOtherUser), "2",
                                         std::to_string(receiver)}))
        << "11 + the listening state, 15: taken, 16: dropped from the table, 17: a failure";
    machine.GiveSignal("go");
    EXPECT_EQ(0, GTestSupport::WaitChild(receiver)) << "2: the other user's message came";
}

}  // namespace

}  // namespace PPUsersTests
