// The printer-processor link against peers that misbehave or are not the
// user's own: a peer keeping the process table locked, a peer of another
// table version, and a process of another user of a machine users share.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <wtsapi32.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/GException.h"
#include "platform/GSessionInfo.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSessions.h"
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
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/PauseRecorder.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"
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

}  // namespace

// Another user (arguments: her uid, the machine's root, the user's
// session, the user's printer processor, its queue number), in a session of
// her own: opens the control block the user made for every user in her
// session (exit 10 when it cannot), then must fail to open the process
// table of the user's session (11) and the queue of the user's printer
// processor (12), the user's alone. 9: she could not be taken on.
G_TEST_CHILD(PPOtherUserProbe)
{
    const uid_t other = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const int32_t session = std::stoi(inArguments.at(2));
    if (!GTestSupport::EnterMachineAs(inArguments.at(1), other, "Bo", other + 1))
        return 9;
    ChildLink link;
    try {
        GSharedMemory control(GPPIPCMessageQueue::GetMemoryPath(session), GBuffer(cControlID));
    } catch (const GException&) {
        return 10;
    }
    try {
        GSharedMemory table(GSessionInfo::GetInstance()->GetMemoryPath(session),
                            GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable));
        return 11;
    } catch (const GException&) {
    }
    try {
        GPPIPCMessageQueue queue(session, std::stoi(inArguments.at(3)), std::stoi(inArguments.at(4)));
        return 12;
    } catch (const GException&) {
    }
    return 0;
}

// The user (arguments: her uid, the machine's root, the printer processor
// every user may run, the waiting file, the probed file, her own folder,
// where the printer processor's output and log go), in her own
// session: her printer processor listens; a job waits in its queue (its busy
// flag down, so the printer processor leaves it there) and a control block
// for every user is there; the waiting file names the session, the printer
// processor and its queue. Once the probed file exists, the printer
// processor takes the job. 0 when it did; 9: not the user, 10: no printer
// processor, 11: no queue, 12: the job not queued, 13: an object's sharing
// not as made, 14: the job not taken.
G_TEST_CHILD(UserKeepsAJobWhileAnotherUserProbes)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    SetStandInProgram(inArguments.at(2));
    if (!GTestSupport::EnterMachineAs(inArguments.at(1), user, "Ada", user + 1))
        return 9;
    ChildLink link;
    StandInPeers peers;
    const std::string log = inArguments.at(5) + "/own.log";
    const int peer =
        peers.StartListening(StandInPeers::RelvoxArguments("Relvox U", log, 1), inArguments.at(5) + "/own.out");
    if (peer == 0)
        return 10;
    // Its queues, in the first table that lists it; the job goes to the
    // queue of the user's session.
    GTable<int32_t> numbers;
    const int32_t session = CurrentSession();
    int32_t listed = session;
    GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(peer, listed, numbers);
    if (numbers.IsEmpty())
        return 11;
    bool created = false;
    auto queue = std::make_unique<GPPIPCMessageQueue>(session, peer, numbers[0], created);
    GString jobText;
    Job("Relvox U").WriteText(jobText);
    if (!queue->TryToAddRawMessage(GPPJobSubmitter::cJobMessage,
                                   GTestSupport::BufferOf(GTestSupport::AsciiOf(jobText))))
        return 12;
    bool controlCreated = false;
    GSharedMemory control(GPPIPCMessageQueue::GetMemoryPath(session), GBuffer(cControlID), 4, controlCreated);
    // The queue and the session's table are the user's own; their mutexes,
    // named without a session part, are every user's to take.
    const std::string queueID = "P" + std::to_string(peer) + "MQ" + std::to_string(numbers[0]);
    for (const std::string& name :
         {QueueName(session, peer, numbers[0]), TableName(false, GPPIPCMessageQueueMgr::cNormalTable)})
        if (IPCTestSupport::SharingOf(name) != IPCTestSupport::cMakerOnly)
            return 13;
    for (const std::string& name : {"Global\\OrvShL" + queueID, std::string("Global\\OrvShLGIPC_PP")})
        if (IPCTestSupport::SharingOf(name) != IPCTestSupport::cEveryUser)
            return 13;

    std::ofstream(inArguments.at(3) + ".part")
        << session << " " << peer << " " << numbers[0];
    std::rename((inArguments.at(3) + ".part").c_str(), inArguments.at(3).c_str());
    if (!WaitFor([&] { return std::ifstream(inArguments.at(4)).good(); }))
        return 14;
    // The user's own printer processor still takes a job.
    queue.reset();
    if (!GPPIPCManager::GetInstance()->SendJob(peer, GPPJobSubmitter::cJobMessage, Job("Relvox U")) ||
        GTestSupport::WaitChild(peer) != 0 || ReadHost(log).find("PrinterName: Relvox U") == std::string::npos)
        return 14;
    return 0;
}

namespace {

// A user's job waits in the queue of her printer processor; another user of
// the machine, in a session of her own, reaches the objects the user made
// for every user, yet opens neither the process table of the user's session
// nor the queue, and the user's printer processor takes the job.
TEST(StandInUsersAccessTest, AnotherUserCanNeitherOpenTheLinkNorReadAJobWhileTheUsersOwnPeerTakesIt)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    const uid_t user = GTestSupport::cFirstOtherUser, other = GTestSupport::cSecondOtherUser;
    GTestSupport::SharedMachine machine({user, other});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string standIn = machine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
    ASSERT_FALSE(standIn.empty());
    {
        // The machine's sessions, as its administrator's process sees them.
        GTestSupport::ShimSettingsScope settings;
        settings->RootFolder = machine.Root();
        settings.Apply();
        Win32Shim::SetSessionList({{0, "Services", WTSDisconnected},
                                   {user + 1, "Console", WTSActive},
                                   {other + 1, "RDP-Tcp#0", WTSActive}});
    }
    const std::string waiting = machine.Signals() + "/waiting", probed = machine.Signals() + "/probed";
    GTestSupport::OtherUsersProcesses users(GTestSupport::StartChild(
        "UserKeepsAJobWhileAnotherUserProbes",
        {std::to_string(user), machine.Root(), standIn, waiting, probed, machine.HomeOf(user)}));
    ASSERT_TRUE(machine.WaitForSignal("waiting", users.Get()))
        << "9: not the user, 10: no printer processor, 11: no queue, 12: no job, 13: an object's sharing: "
        << GTestSupport::ExitOf(users.Get());
    // The user's signal, read as a file of hers (never printed).
    std::string what;
    const std::optional<std::string> said = machine.SignalFolder().ReadOf("waiting", user, &what);
    ASSERT_TRUE(said.has_value()) << "the waiting signal is " << what;
    std::string session, peer, number;
    std::istringstream(*said) >> session >> peer >> number;
    EXPECT_EQ(0, GTestSupport::RunChild("PPOtherUserProbe", {std::to_string(other), machine.Root(), session, peer,
                                                             number}))
        << "9: not the other user, 10: no layer, 11: table opened, 12: queue opened";
    machine.GiveSignal("probed");
    EXPECT_EQ(0, GTestSupport::WaitChild(users.Get())) << "14: the job not taken";
}

}  // namespace

}  // namespace StandInAccessTests
