// A receiver that stalls while it holds a lock of the link, past the link's
// lock limit, at a chosen step of taking a job: the sender's answer is
// whether the receiver got the job, a job the receiver then has is never
// reported as a failure of the printer processor, and a job whose fate the
// sender cannot learn is reported as such. The receiver is a child process;
// the sender's pauses cue it, so every step is reached in every run. The
// link's limits are shortened for the suite (the stalls still outlast them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GErrorReporter.h"
#include "core/GException.h"
#include "platform/GSharedMemory.h"
#include "platform/win32/PSystem.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessage.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPIPCReceiver.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PauseRecorder.h"

namespace PPStalledReceiverTests {

using namespace PrinterLinkTestSupport;

namespace {

enum { cJob = 145 };

// The link's lock limit for the suite, and how long a stalled receiver
// holds a lock: past the limit by a whole limit.
constexpr int32_t cLockSeconds = 1;
constexpr int cHoldMilliseconds = 2 * cLockSeconds * 1000;

// The pause of the send's wait at which the receiver is cued: the first, or
// the last before the budget is spent (the take-back comes next).
enum { cFirstPause = 1, cLastPause = GPPIPCManager::cSendBudget / GPPIPCManager::cSendPoll + 1 };

// The steps at which the receiver stalls, holding a lock.
const char* const cQueueBeforeReading = "queue-before-reading";     // the queue's, the job still in it
const char* const cQueueAfterTakingOut = "queue-after-taking-out";  // the queue's, the job taken out
const char* const cTableAfterReading = "table-after-reading";       // the session table's, the job read
const char* const cQueueBeforeReadingThenEnd = "queue-then-end";    // the queue's, then it ends unread

// Arguments: the cue folder, the step, the hold in milliseconds (0: until
// the cue "release"). Registers for message 145 and, at the cue "stall",
// takes the step's lock, cues "holding", holds it, and reads its queue before or after the hold as the
// step says; the manager's own reading nests in the held lock (the mutex is
// the thread's). Exit 0 when it received the job "job", 1 when it received
// nothing, 2 for anything else, 3 when a cue did not come.
// Holds for inMilliseconds, or until the cue "release" when 0.
bool Hold(const std::string& inFolder, int inMilliseconds)
{
    if (inMilliseconds == 0)
        return AwaitCue(inFolder, "release");
    PSystem::MilliSleep(inMilliseconds);
    return true;
}

G_TEST_CHILD(PPStallAtStep)
{
    const std::string folder = inArguments.at(0);
    const std::string step = inArguments.at(1);
    const int hold = std::stoi(inArguments.at(2));
    ChildLink link;
    TextReceiver receiver;
    receiver.Register(cJob);
    if (!AwaitCue(folder, "stall"))
        return 3;
    GPPIPCManager& manager = *GPPIPCManager::GetInstance();
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(Self(), session, numbers);
    if (numbers.GetCount() != 1)
        return 2;
    GPPIPCMessageQueue queue(session, Self(), numbers[0]);
    if (step == cTableAfterReading) {
        manager.ForceProcessPendingMessages();
        GSharedMemory table(GPPIPCMessageQueueMgr::GetMemoryPath(false),
                            GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable),
                            GPPIPCAccess::BlockAccess());
        GSharedMemoryLocker lock(table);
        Cue(folder, "holding");
        if (!Hold(folder, hold))
            return 3;
    } else {
        GPPIPCMessageQueue::Locker lock(queue);
        if (step == cQueueAfterTakingOut)
            manager.ForceProcessPendingMessages();
        Cue(folder, "holding");
        if (!Hold(folder, hold))
            return 3;
        if (step == cQueueBeforeReadingThenEnd)
            std::_Exit(receiver.fReceived.empty() ? 1 : 2);  // the lock is left abandoned
        if (step == cQueueBeforeReading)
            manager.ForceProcessPendingMessages();
    }
    return receiver.fReceived == "job" ? 0 : receiver.fReceived.empty() ? 1 : 2;
}

struct StallCase {
    const char* fName;
    const char* fStep;
    int fCuedAtPause;
    int32_t fTakeBackSeconds;  // the take-back's bound for the row
    bool fReceived;            // whether the receiver gets the job
    int32_t fSendFailure;      // the send's exception; 0: it answers
    // Whether the receiver holds its lock until the sender's answer is in
    // (else for cHoldMilliseconds, past the lock's limit by a whole limit).
    bool fHoldsTillAnswered;
    // The lock failures recorded on the sender's side.
    size_t fRecorded;
};

const StallCase cStalls[] = {
    {"QueueLockBeforeReading", cQueueBeforeReading, cFirstPause, 30, true, 0, false, 0},
    {"QueueLockBeforeReadingAtTheTakeBack", cQueueBeforeReading, cLastPause, 30, true, 0, false, 0},
    {"QueueLockAfterTakingTheJobOut", cQueueAfterTakingOut, cFirstPause, 30, true, 0, false, 0},
    // The busy flag that could not be cleared after the job was taken is
    // recorded.
    {"TableLockAfterReading", cTableAfterReading, cFirstPause, 30, true, 0, false, 1},
    {"QueueLockTillTheReceiverEnds", cQueueBeforeReadingThenEnd, cFirstPause, 30, false, 0, false, 0},
    // The receiver ends while the take-back waits for its lock: the lock it
    // leaves abandoned is the take-back's, which takes the job back.
    {"QueueLockTillTheReceiverEndsAtTheTakeBack", cQueueBeforeReadingThenEnd, cLastPause, 30, false, 0, false, 0},
    // The take-back's bound passes before the receiver lets go: the sender
    // cannot tell, and says that the job may have reached the receiver. The
    // queue's lock, still held as the sender lets go of the queue, is
    // recorded.
    {"QueueLockPastTheTakeBack", cQueueBeforeReading, cLastPause, cLockSeconds, true, GPPIPCAccess::cJobFateUnknown,
     true, 1},
};

// The suite's limits in force while a test runs.
class PPStalledReceiverTest : public LinkSuite, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override { fWaits.reset(new LinkWaitsScope(cLockSeconds, cStalls[GetParam()].fTakeBackSeconds)); }
    void TearDown() override
    {
        GErrorReporter::SetInstance(nullptr);
        fWaits.reset();
    }

    std::unique_ptr<LinkWaitsScope> fWaits;
};

TEST_P(PPStalledReceiverTest, TheSendersAnswerIsWhetherTheReceiverGotTheJob)
{
    const StallCase& stall = cStalls[GetParam()];
    const std::string folder = GTestSupport::LinuxOf(GTestSupport::TestFolder());
    const int child =
        GTestSupport::StartChild("PPStallAtStep", {folder, stall.fStep,
                                                  std::to_string(stall.fHoldsTillAnswered ? 0 : cHoldMilliseconds)});
    const GTestSupport::ChildScope scope({child});
    GPPIPCManager& manager = *GPPIPCManager::GetInstance();
    ASSERT_TRUE(WaitFor([&] { return manager.GetListeningState(child) == GPPIPCManager::cListening; }, child));

    std::vector<std::string> recorded;
    GErrorReporter::SetInstance(new IPCTestSupport::RecordingReporter(recorded));
    GTestSupport::PauseRecorder pauses;
    int count = 0;
    bool cued = false;
    pauses.onPause = [&](int32_t) {
        if (cued || ++count < stall.fCuedAtPause)
            return;
        cued = true;
        Cue(folder, "stall");
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(folder + "/holding"); }, child));
    };
    bool taken = false;
    int32_t failure = 0;
    try {
        taken = manager.SendRaw(child, cJob, GTestSupport::BufferOf("job"));
    } catch (const GException& inFailure) {
        failure = inFailure.GetExceptionID();
    }
    if (stall.fHoldsTillAnswered)
        Cue(folder, "release");
    EXPECT_TRUE(cued);
    EXPECT_EQ(stall.fSendFailure, failure);
    const int received = GTestSupport::WaitChild(child);
    EXPECT_EQ(stall.fReceived ? 0 : 1, received);
    if (failure == 0) {
        EXPECT_EQ(received == 0, taken);
    }
    EXPECT_EQ(stall.fRecorded, recorded.size()) << testing::PrintToString(recorded);
}

INSTANTIATE_TEST_SUITE_P(Stalls, PPStalledReceiverTest, testing::Range<size_t>(0, sizeof cStalls / sizeof cStalls[0]),
                         [](const testing::TestParamInfo<size_t>& inInfo) { return cStalls[inInfo.param].fName; });

}  // namespace

}  // namespace PPStalledReceiverTests
