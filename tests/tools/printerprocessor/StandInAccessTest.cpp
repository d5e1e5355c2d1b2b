// The printer-processor link against peers that misbehave or are not the
// user's own: a peer keeping the process table locked, a peer of another
// table version, and a process of another user.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"
#include "platform/GSharedMemory.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPJobInfo.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/PauseRecorder.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestRoot.h"

namespace StandInAccessTests {

using namespace PrinterLinkTestSupport;
using namespace StandInSupport;

namespace {

// The id of a block every authenticated user may open: the other user's
// process shows with it that it reaches the layer at all.
const char* const cControlID = "AccessControl";

// A job for an existing PDF (the stand-in counts only jobs whose file is
// there).
GPPJobInfo Job(const char* inRelvox)
{
    std::filesystem::create_directories(GTestSupport::LinuxOf("C:/Jobs"));
    GTestSupport::WriteContent("C:/Jobs/export.pdf", "%PDF-1.4\n");
    GPathName path;
    path.SetNativePathString(GString("C:\\Jobs\\export.pdf"));
    return GPPJobInfo(GString("tester"), path, GString(inRelvox), GString("10987"), 1, GString());
}

// The exception id of the submission, 0 when it returned; its result in
// outTaken.
int32_t SubmissionFailure(const GPPJobInfo& inJob, bool& outTaken, std::string& outText)
{
    outTaken = false;
    try {
        GPPJobSubmitter submitter(inJob);
        outTaken = submitter.SubmitToPrinterProcessors();
        return 0;
    } catch (const GException& inFailure) {
        outText = GTestSupport::AsciiOf(inFailure.GetDescription());
        return inFailure.GetExceptionID();
    }
}

class StandInAccessTest : public LinkSuite {
protected:
    GPPIPCManager& Manager() { return *GPPIPCManager::GetInstance(); }
    void TearDown() override { fPeers.EndAll(); }
    bool WaitForOutput(int inPeer, const std::string& inOutput, const std::string& inText)
    {
        return WaitFor([&] { return ReadHost(inOutput).find(inText) != std::string::npos; }, inPeer);
    }
    StandInPeers fPeers;
};

TEST_F(StandInAccessTest, APeerKeepingTheTableLockedIsReportedAsBusyAndTakesTheJobOnceItLetsGo)
{
    const std::string output = HostFile("holder.out");
    const std::string release = HostFile("release");
    std::remove(release.c_str());  // left by an earlier run
    const std::string log = HostFile("holder.log");
    std::vector<std::string> arguments = StandInPeers::RelvoxArguments("Relvox H", log, 1);
    arguments.insert(arguments.end(), {"--hold-mutex", "--hold-until", NativeOf(release)});
    GPPIPCManager::Finalize();
    const int peer = fPeers.Start(arguments, output);
    ASSERT_TRUE(WaitForOutput(peer, output, "Holding"));

    // The manager starts without touching a table: a peer keeping it locked
    // cannot hold the plug-in's start.
    GPPIPCManager::Initialize();
    ASSERT_NE(nullptr, GPPIPCManager::GetInstance());

    // The lookup gives up after the limit, and the submission says why.
    const GPPJobInfo job = Job("Relvox H");
    bool taken = true;
    std::string text;
    EXPECT_EQ(GPPIPCAccess::cPrinterProcessorBusy, SubmissionFailure(job, taken, text));
    EXPECT_NE(std::string::npos, text.find("either the printer processor does not respond, or a program of another user")) << text;

    // Busy is not broken: the peer keeps its entries and takes the job once
    // it lets go.
    std::ofstream(release) << "go";
    ASSERT_TRUE(WaitFor([&] { return Manager().GetListeningState(peer) == GPPIPCManager::cListening; }, peer));
    EXPECT_EQ(0, SubmissionFailure(job, taken, text)) << text;
    EXPECT_TRUE(taken);
    EXPECT_EQ(0, GTestSupport::WaitChild(peer)) << ReadHost(output);
    EXPECT_NE(std::string::npos, ReadHost(log).find("PrinterName: Relvox H")) << ReadHost(log);
}

// A printer processor that stalls with the job in its queue, keeping the
// queue locked past the sender's wait and its take-back: the user is told
// that the job may already have reached it, not that the printer processor
// does not respond, and the printer processor prints the job once it goes on. (The link's waits are
// shortened; the peer is caught holding before the take-back.)
TEST_F(StandInAccessTest, APeerStallingWithTheJobInItsQueueIsToldAsMaybeReachedAndPrintsIt)
{
    const LinkWaitsScope waits(1, 1);
    const std::string output = HostFile("stalled.out");
    const std::string release = HostFile("release");
    std::remove(release.c_str());  // left by an earlier run
    const std::string log = HostFile("stalled.log");
    std::vector<std::string> arguments = StandInPeers::RelvoxArguments("Relvox S", log, 1);
    arguments.insert(arguments.end(), {"--hold-queue", "--hold-until", NativeOf(release)});
    const int peer = fPeers.StartListening(arguments, output);
    ASSERT_NE(0, peer);

    GTestSupport::PauseRecorder pauses;
    int count = 0;
    pauses.onPause = [&](int32_t) {
        if (++count == GPPIPCManager::cSendBudget / GPPIPCManager::cSendPoll + 1) {
            EXPECT_TRUE(WaitForOutput(peer, output, "Holding the queue")) << ReadHost(output);
        }
    };
    const GPPJobInfo job = Job("Relvox S");
    bool taken = true;
    std::string text;
    EXPECT_EQ(GPPIPCAccess::cJobFateUnknown, SubmissionFailure(job, taken, text));
    EXPECT_NE(std::string::npos, text.find("may already have reached it")) << text;
    EXPECT_EQ(std::string::npos, text.find("does not respond")) << text;

    std::ofstream(release) << "go";
    EXPECT_EQ(0, GTestSupport::WaitChild(peer)) << ReadHost(output);
    EXPECT_NE(std::string::npos, ReadHost(log).find("PrinterName: Relvox S")) << ReadHost(log);
}

// A table that a printer processor of another version wrote (another
// version, an end off the entry grid) is reported as such, and the next
// submission asks afresh.
TEST_F(StandInAccessTest, ATableOfAnotherVersionIsReportedAndTheNextSubmissionTriesAgain)
{
    const struct {
        const char* fName;
        int32_t fOffset;
        int32_t fValue;
    } cCases[] = {{"version", 0, 2}, {"end", 8, 13}};
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        const std::string log = HostFile(std::string(test.fName) + ".log");
        const int peer = fPeers.StartListening(StandInPeers::RelvoxArguments("Relvox V", log, 1),
                                               HostFile(std::string(test.fName) + ".out"));
        ASSERT_NE(0, peer);
        GSharedMemory table(GPPIPCMessageQueueMgr::GetMemoryPath(false),
                            GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable));
        int32_t kept = 0;
        table.SetCursor(test.fOffset);
        table.ReadLong(kept);
        table.SetCursor(test.fOffset);
        table.WriteLong(test.fValue);
        const GPPJobInfo job = Job("Relvox V");
        bool taken = true;
        std::string text;
        EXPECT_EQ(GPPIPCAccess::cOtherLinkVersion, SubmissionFailure(job, taken, text));
        EXPECT_NE(std::string::npos, text.find("another version")) << text;

        // Once the table is as this version writes it, the job goes through.
        table.SetCursor(test.fOffset);
        table.WriteLong(kept);
        EXPECT_EQ(0, SubmissionFailure(job, taken, text)) << text;
        EXPECT_TRUE(taken);
        EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    }
}

// Run as another user: opens the control block (exit 10 when it cannot),
// then must fail to open the process table (11), the queue of the process,
// number and session given (12), and to read the queue's file in the
// layer's object store (13).
G_TEST_CHILD(PPOtherUserProbe)
{
    ChildLink link;
    try {
        GSharedMemory control(GPPIPCMessageQueue::GetMemoryPath(CurrentSession()), GBuffer(cControlID));
    } catch (const GException&) {
        return 10;
    }
    try {
        GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);
        return 11;
    } catch (const GException&) {
    }
    const int32_t peer = std::stoi(inArguments.at(0));
    const int32_t number = std::stoi(inArguments.at(1));
    const int32_t session = std::stoi(inArguments.at(2));
    try {
        GPPIPCMessageQueue queue(session, peer, number);
        return 12;
    } catch (const GException&) {
    }
    return 0;
}

TEST_F(StandInAccessTest, AnotherUserCanNeitherOpenTheLinkNorReadAJobWhileTheUsersOwnPeerTakesIt)
{
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running a process as another user needs root and setpriv";
    // The other user reaches the layer's root and this program.
    const GTestSupport::RootOpenToEveryUser openToOthers;

    const std::string log = HostFile("own.log");
    const int peer = fPeers.StartListening(StandInPeers::RelvoxArguments("Relvox U", log, 1), HostFile("own.out"));
    ASSERT_NE(0, peer);
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(peer, session, numbers);
    ASSERT_FALSE(numbers.IsEmpty());

    // A job waits in the peer's queue (its busy flag down, so the peer
    // leaves it there) while the other user tries to get at it.
    bool created = false;
    auto queue = std::make_unique<GPPIPCMessageQueue>(session, peer, numbers[0], created);
    GString jobText;
    Job("Relvox U").WriteText(jobText);
    ASSERT_TRUE(queue->TryToAddRawMessage(GPPJobSubmitter::cJobMessage, GTestSupport::BufferOf(GTestSupport::AsciiOf(jobText))));
    bool controlCreated = false;
    GSharedMemory control(GPPIPCMessageQueue::GetMemoryPath(CurrentSession()), GBuffer(cControlID), 4, controlCreated);

    // The queue and the session's table are the user's own; their mutexes,
    // named without a session part, are every user's to take.
    const std::string queueID = "P" + std::to_string(peer) + "MQ" + std::to_string(numbers[0]);
    for (const std::string& name :
         {QueueName(session, peer, numbers[0]), TableName(false, GPPIPCMessageQueueMgr::cNormalTable)})
        EXPECT_EQ(IPCTestSupport::cMakerOnly, IPCTestSupport::SharingOf(name)) << name;
    for (const std::string& name : {"Global\\OrvShL" + queueID, std::string("Global\\OrvShLGIPC_PP")})
        EXPECT_EQ(IPCTestSupport::cEveryUser, IPCTestSupport::SharingOf(name)) << name;

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" + self
                                + "' --child=PPOtherUserProbe " + std::to_string(peer) + " "
                                + std::to_string(numbers[0]) + " " + std::to_string(session);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "10: no layer, 11: table opened, 12: queue opened";

    // The user's own printer processor still takes a job.
    queue.reset();
    EXPECT_TRUE(Manager().SendJob(peer, GPPJobSubmitter::cJobMessage, Job("Relvox U")));
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_NE(std::string::npos, ReadHost(log).find("PrinterName: Relvox U")) << ReadHost(log);
}

}  // namespace

}  // namespace StandInAccessTests
