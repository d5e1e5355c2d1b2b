// A send whose wait for the receiver fails on the sender's side: memory runs
// out as the sender looks whether the receiver took the message. The failure
// passes, and the message is not left in the queue for the receiver to read
// after the sender said that it failed, even where the receiver holds its
// queue open then. The receiver is a child process that reads its queue when
// cued; the sender's pauses let no time pass, so it reads only after the
// send has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "core/GAllocator.h"
#include "core/GAutoPtr.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "shim/host/HostRuntime.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PauseRecorder.h"

namespace PPFailedWaitTests {

using namespace PrinterLinkTestSupport;

namespace {

enum { cJob = 145 };

// A job's text is a few hundred bytes: the look at the queue reads it into
// a buffer of its own.
GBuffer Payload()
{
    return Filled(300, 'j');
}

// Arguments: the cue folder, "hold" or "-". Registers for message 145; with
// "hold", opens its queue at the cue "hold" (and cues "holding") and keeps
// it open, as a receiver does that is about to read it; reads its queue at
// the cue "read". Exit 0 when it received the job, 1 when it received
// nothing, 2 for anything else, 3 when a cue did not come.
G_TEST_CHILD(PPReadWhenCued)
{
    const std::string folder = inArguments.at(0);
    ChildLink link;
    TextReceiver receiver;
    receiver.Register(cJob);
    GPPIPCManager& manager = *GPPIPCManager::GetInstance();
    GAutoPtr<GPPIPCMessageQueue> held;
    if (inArguments.at(1) == "hold") {
        if (!AwaitCue(folder, "hold"))
            return 3;
        GTable<int32_t> numbers;
        int32_t session = CurrentSession();
        GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(Self(), session, numbers);
        if (numbers.GetCount() != 1)
            return 2;
        held.Reset(new GPPIPCMessageQueue(session, Self(), numbers[0]));
        Cue(folder, "holding");
    }
    if (!AwaitCue(folder, "read"))
        return 3;
    manager.ForceProcessPendingMessages();
    const GBuffer payload = Payload();
    const std::string job(reinterpret_cast<const char*>(payload.GetPtr()), static_cast<size_t>(payload.GetLength()));
    return receiver.fReceived == job ? 0 : receiver.fReceived.empty() ? 1 : 2;
}

struct FailedLook {
    const char* fName;
    bool fReceiverHoldsItsQueue;  // while the sender looks, fails and lets go of the queue
};

std::ostream& operator<<(std::ostream& ioStream, const FailedLook& inLook)
{
    return ioStream << inLook.fName;
}

const FailedLook cLooks[] = {
    // The message would outlive the sender's hold of the queue: it comes
    // back out first.
    {"ReceiverHoldsItsQueue", true},
    // A guard: the queue goes with the sender's hold, and the message with it.
    {"NobodyElseHoldsTheQueue", false},
};

class PPFailedWaitTest : public LinkSuite, public testing::WithParamInterface<FailedLook> {};

TEST_P(PPFailedWaitTest, TheFailureIsToldAndTheReceiverNeverGetsTheMessage)
{
    const FailedLook& look = GetParam();
    const std::string folder = GTestSupport::LinuxOf(GTestSupport::TestFolder());
    const int child = GTestSupport::StartChild("PPReadWhenCued", {folder, look.fReceiverHoldsItsQueue ? "hold" : "-"});
    const GTestSupport::ChildScope scope({child});
    GPPIPCManager& manager = *GPPIPCManager::GetInstance();
    ASSERT_TRUE(WaitFor([&] { return manager.GetListeningState(child) == GPPIPCManager::cListening; }, child));

    // At the wait's first pause (the message is in the queue, looked at
    // once) the next allocation is made to fail: the framework's allocator
    // gives its free blocks back first, so that the next look takes the
    // buffer it reads the message into from the heap.
    GTestSupport::PauseRecorder pauses;
    bool armed = false;
    pauses.onPause = [&](int32_t) {
        if (armed)
            return;
        armed = true;
        if (look.fReceiverHoldsItsQueue) {
            Cue(folder, "hold");
            EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(folder + "/holding"); }, child));
        }
        GAllocator::GetInstance().ReleaseFreeLists(-1);
        HostRuntime::FailAllocationAt(1, HostRuntime::Attempts::All, HostRuntime::Callers::ThisModule);
    };
    const GBuffer payload = Payload();
    const uint64_t failedBefore = HostRuntime::GetCounters().FailedAttempts;
    bool taken = false;
    int32_t failure = 0;
    try {
        taken = manager.SendRaw(child, cJob, payload);
    } catch (const GException& inFailure) {
        failure = inFailure.GetExceptionID();
    }
    HostRuntime::FailAllocationAt(0);
    EXPECT_TRUE(armed);
    EXPECT_EQ(failedBefore + 1, HostRuntime::GetCounters().FailedAttempts) << "the allocation did not fail";
    Cue(folder, "read");
    EXPECT_EQ(GMessageIDs::cOutOfMemory, failure);
    EXPECT_FALSE(taken);
    EXPECT_EQ(1, GTestSupport::WaitChild(child)) << "0: the receiver got the message the send failed to deliver";
}

INSTANTIATE_TEST_SUITE_P(Looks, PPFailedWaitTest, testing::ValuesIn(cLooks),
                         [](const testing::TestParamInfo<FailedLook>& inInfo) { return inInfo.param.fName; });

}  // namespace

}  // namespace PPFailedWaitTests
