// The printer-processor stand-in as a separate program, against the link:
// a job received exactly once and printed key by key, a peer that does not
// register, a peer that ends without listening, a slow peer, a peer that
// ends while registered, a peer killed while it holds the process table,
// and a broadcast to two peers.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GDict.h"
#include "io/GUTF8Encoding.h"
#include "platform/GProcessInfo.h"
#include "platform/win32/PWin32SharedMemory.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPProcesses.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "plugin/printerlink/GPPJobInfo.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "io/GPrefMemoryModule.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PauseRecorder.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"

namespace StandInTests {

using namespace PrinterLinkTestSupport;
using namespace StandInSupport;

namespace {

// U+1F600 is the surrogate pair D83D DE00. Encoded unit by unit, it gives the three bytes ED A0 BD
// and then ED B8 80, six in all, where standard UTF-8 would have the four bytes F0 9F 98 80. The
// tests expect this form both on the wire and in the peer's log.
const std::string cNonBMP = "\xED\xA0\xBD\xED\xB8\x80";  // U+1F600, each UTF-16 unit on its own

// The search resumes one character after the last hit, so overlapping matches count too. That
// makes no difference for texts such as CR LF that cannot overlap themselves.
size_t Count(const std::string& inText, const std::string& inWhat)
{
    size_t count = 0;
    for (size_t at = inText.find(inWhat); at != std::string::npos; at = inText.find(inWhat, at + 1))
        ++count;
    return count;
}

// Message 145 as the plug-in writes it: the dictionary text in UTF-8; the
// job's file exists. A value given as "-" leaves its key out.
GBuffer JobPayload(const GString& inPrinterName, const char* inJobPath = "C:\\Jobs\\export.pdf",
                   const char* inCopyCount = "1", const char* inUserName = "tester")
{
    // Folder and file are made on each call, whatever path is passed in, so the default job path
    // names an existing file by the time the peer checks it.
    std::filesystem::create_directories(GTestSupport::LinuxOf("C:/Jobs"));
    GTestSupport::WriteContent("C:/Jobs/export.pdf", "%PDF-1.4\n");
    GDict<GBuffer, GString> job;
    // Leaving the key out differs from an empty value: the peer is expected to call the first
    // "missing", while PrinterID below is sent empty and accepted.
    if (std::string(inUserName) != "-")
        job.Set(GBuffer("UserName"), GString(inUserName));
    job.Set(GBuffer("JobPath"), GString(inJobPath));
    job.Set(GBuffer("PrinterName"), inPrinterName);
    job.Set(GBuffer("PortName"), GString("10987"));
    job.Set(GBuffer("CopyCount"), GString(inCopyCount));
    // Set although empty, so that the peer's record closes with a PrinterID line. The expected
    // record and the search for the end of a record both rely on that line.
    job.Set(GBuffer("PrinterID"), GString());
    GString text;
    job.WriteText(text);
    return text.GetBuffer(GUTF8Encoding::GetInstance());
}

// Matches the record of a payload made with JobPayload's default path, copy count and user name,
// with the keys in the order they are set there. Just the sender and the printer name vary. The
// last line keeps the space after its colon, since the empty value follows it.
std::string ExpectedJob(int inSender, const std::string& inPrinterName)
{
    return "Job from process " + std::to_string(inSender) + "\r\n  UserName: tester\r\n"
           "  JobPath: C:\\Jobs\\export.pdf\r\n  PrinterName: " + inPrinterName + "\r\n"
           "  PortName: 10987\r\n  CopyCount: 1\r\n  PrinterID: \r\n";
}

// The Relvox's package as the plug-in reads it; its cache number, 0 when it cannot be read.
int32_t LoadPackage(const char* inRelvox, GPrefMemoryModule& outSettings, GPathName& outJobOptions)
{
    // The load has two results, success and the number. They fold into one here, so a test that
    // expects a number above 0 fails by itself when the package cannot be read.
    int32_t cacheNumber = 0;
    return LoadRelvoxPackage(GString(inRelvox), outJobOptions, outSettings, cacheNumber) ? cacheNumber : 0;
}

class StandInTest : public LinkSuite {
protected:
    GPPIPCManager& Manager() { return *GPPIPCManager::GetInstance(); }
    // Runs after a failed ASSERT as well, which leaves the test body early. Peers still waiting
    // for a job are thus ended before the next test starts its own.
    void TearDown() override { fPeers.EndAll(); }
    StandInPeers fPeers;
};

// Follows one job from end to end: the peer is found by its process and its registry entry, its
// package is opened, the payload's bytes are checked, and then it is sent. The peer ends by itself
// after that job, so its log can be compared as a whole.
TEST_F(StandInTest, AJobIsReceivedExactlyOnceAndPrintedByKey)
{
    const std::string log = HostFile("one.log");
    const int peer = fPeers.StartListening(StandInPeers::RelvoxArguments("Relvox A", log, 1), HostFile("one.out"));
    ASSERT_NE(0, peer);

    // The plug-in finds the peer by its executable's name, and the peer's
    // Relvox in the shared registry.
    GTable<int32_t> ids;
    GPPProcesses::GetPrinterProcessorIDs(ids);
    // Find gives an index, or a negative number when the id is absent. The peer has to be listed,
    // and the test's own process must not be.
    EXPECT_GE(ids.Find(peer), 0);
    EXPECT_LT(ids.Find(Self()), 0);
    GPPRegistry registry;
    GPPActorInfo info;
    ASSERT_TRUE(registry.GetActorInfo(GString("Relvox A"), info));
    EXPECT_TRUE(info.fIsPlugin);
    EXPECT_TRUE(info.fPDFSettings == GString("Relvox A"));
    // The number is read twice, here from the registry entry's application path and below from the
    // package itself. Both have to give 812.
    EXPECT_EQ(812, GPPRegistry::GetCacheNumber(info.fApplicationPath));
    GString cacheID;
    EXPECT_TRUE(GPPRegistry::GetCacheID(info, cacheID));
    EXPECT_FALSE(cacheID.IsEmpty());

    // Its package reads with the package password, here and in Python's
    // zipfile.
    GPathName jobOptions;
    GPrefMemoryModule settings;
    EXPECT_EQ(812, LoadPackage("Relvox A", settings, jobOptions));
    EXPECT_TRUE(settings.Get(GBuffer("PluginSettings"), GBuffer("UserSettings")) == GString("true"));
    EXPECT_EQ("PrinterFiles", GTestSupport::Utf8Of(jobOptions.GetBranch().GetLeaf()));
    QByteArray listing;
    // Python runs outside the layer and needs a Linux path, so the path from the registry entry is
    // converted first.
    const std::string package = GTestSupport::LinuxOf(
        GTestSupport::Utf8Of(info.fContextFilePath.GetCrossPlatformString()));
    // Bit 0 of a zip entry's flags marks it as encrypted. The script also reads each entry in full
    // with the password, so a wrong one raises an error instead of printing a line.
    EXPECT_EQ(0, ZipTestSupport::RunPython(
                     QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "for i in z.infolist(): print(i.filename, i.flag_bits & 1, len(z.read(i, pwd=sys.argv[2].encode())))\n"),
                     QStringList{QString::fromStdString(package),
                                 QString::fromStdString(GTestSupport::Utf8Of(GetRelvoxPackagePassword()))},
                     QStringLiteral("/"), &listing));
    // The "1 " after the name is the encryption flag. The length that follows is left open, as it
    // may vary with the content.
    EXPECT_NE(-1, listing.indexOf("PrinterFiles/Relvox.joboptions 1 "));
    EXPECT_NE(-1, listing.indexOf("Project/Project.prefs 1 ")) << listing.toStdString();

    const GBuffer payload = JobPayload(GStringTestSupport::U16(u"Relvox A\U0001F600"));
    const std::string bytes = GTestSupport::StringOf(payload);
    // The wire form: the dictionary block in UTF-8 without byte-order mark
    // or terminator, one quoted key and value per CR LF line.
    EXPECT_EQ(0u, bytes.find("#BEGINDICT\r\n"));
    // "#ENDDICT" and its CR LF are 10 characters, so the last match has to start 10 before the
    // end: nothing may follow the block.
    EXPECT_EQ(bytes.size() - 10, bytes.rfind("#ENDDICT\r\n"));
    // The backslashes of the path are doubled on the wire, while the peer's log shows them single
    // again. The escaping is therefore checked here and the unescaping by the expected record
    // below.
    EXPECT_NE(std::string::npos, bytes.find("\r\n\"JobPath\" \"C:\\\\Jobs\\\\export.pdf\"\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\r\n\"PrinterID\" \"\"\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\"PrinterName\" \"Relvox A" + cNonBMP + "\"\r\n"));
    // One line for the block's start, six for the keys and one for its end make 8. A key added to
    // JobPayload changes this number.
    EXPECT_EQ(8u, Count(bytes, "\r\n"));
    EXPECT_TRUE(Manager().SendRaw(peer, GPPJobSubmitter::cJobMessage, payload));
    // The log is read after the peer has ended, so that a record still being written is not
    // compared.
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ(ExpectedJob(Self(), "Relvox A" + cNonBMP), ReadHost(log));
    // The job also goes to standard output. Counting its heading there shows that it was not
    // handled a second time.
    EXPECT_EQ(1u, Count(ReadHost(HostFile("one.out")), "Job from process"));
}

TEST_F(StandInTest, APeerThatEndsWithoutListeningIsGivenUpAtOnce)
{
    const std::string output = HostFile("early.out");
    const auto start = std::chrono::steady_clock::now();
    // StartListening gives 0 instead of a process id when the peer ends before it listens. The
    // other tests rely on this when they assert a result other than 0.
    EXPECT_EQ(0, fPeers.StartListening({"--no-register", "--exit-abruptly"}, output));
    // A third of the deadline is far less than waiting it out, so the wait must have ended because
    // the peer was gone.
    EXPECT_LT(std::chrono::steady_clock::now() - start, cListenDeadline / 3);
    EXPECT_NE(std::string::npos, ReadHost(output).find("running")) << ReadHost(output);
}

TEST_F(StandInTest, APeerThatDoesNotRegisterIsSkipped)
{
    const std::string output = HostFile("unregistered.out");
    const int peer = fPeers.Start({"--no-register"}, output);
    // Start does not wait for the peer to be ready. Without this wait, the state asked for below
    // could be "not registered" merely because the peer had not got that far.
    ASSERT_TRUE(WaitFor([&] { return ReadHost(output).find("running") != std::string::npos; }, peer));
    EXPECT_EQ(GPPIPCManager::cNotRegistered, Manager().GetListeningState(peer));
    EXPECT_FALSE(Manager().SendRaw(peer, GPPJobSubmitter::cJobMessage, JobPayload(GString("R"))));
    // A job for an unregistered peer is refused outright and not kept for a later attempt.
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
}

TEST_F(StandInTest, ASlowPeerDoesNotTakeTheJobAndNothingIsLeftForIt)
{
    const std::string log = HostFile("slow.log");
    const int peer = fPeers.StartListening({"--slow", "--log", NativeOf(log)}, HostFile("slow.out"));
    ASSERT_NE(0, peer);
    {
        // The sender's polls take no time here: the peer reads only every
        // 5 s, so the budget runs out before it reads.
        GTestSupport::PauseRecorder pauses;
        EXPECT_FALSE(Manager().SendRaw(peer, GPPJobSubmitter::cJobMessage, JobPayload(GString("R"))));
        // The send gives up after 11 pauses. The recorder takes them without waiting, so a changed
        // retry budget shows up here as another count.
        EXPECT_EQ(11u, pauses.Pauses().size());
    }
    // The flags are down again and no queue of the peer is left open.
    GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);
    // An entry holds the session first, then the process id and the number of its queue. The last
    // two together form the queue's memory name.
    GTable<GPair<int32_t, GPair<int32_t, int32_t>>> entries;
    table.GetRegistered(entries);
    int found = 0;
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        if (entries[i].fSecond.fFirst != peer)
            continue;
        ++found;
        const int32_t session = entries[i].fFirst;
        // The shared memory path depends on the session: an entry of the current session keeps its
        // number, and one of another session is looked up with -1, which also selects the global
        // table below.
        const int32_t pathSession = session == CurrentSession() ? session : -1;
        GPPIPCMessageQueueMgr& owner = table;
        std::unique_ptr<GPPIPCMessageQueueMgr> global;
        GPPIPCMessageQueueMgr* flags = &owner;
        if (pathSession == -1) {
            global.reset(new GPPIPCMessageQueueMgr(true, GPPIPCMessageQueueMgr::cNormalTable));
            flags = global.get();
        }
        EXPECT_FALSE(flags->IsBusy(peer, entries[i].fSecond.fSecond));
        // The name of the queue's shared memory is this prefix followed by the id built from
        // process and queue number. If the sender had left its queue open, the memory would still
        // exist under that name.
        GBuffer name("OrvShD");
        name += GPPIPCMessageQueue::ConvertToMemoryID(peer, entries[i].fSecond.fSecond).GetBuffer();
        EXPECT_FALSE(PWin32SharedMemory::Exists(GPPIPCMessageQueue::GetMemoryPath(pathSession), name));
    }
    // Without an entry for the peer the loop would check nothing and the test would pass for no
    // reason.
    EXPECT_GE(found, 1);
    EXPECT_EQ(0, Manager().GetDelayedMessageCount());
    EXPECT_EQ("", ReadHost(log));
}

TEST_F(StandInTest, APeerThatEndedWhileRegisteredIsCleanedOut)
{
    // The table outlives the peer only while a process holds it: here the
    // test (the manager opens it at its first use).
    GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);
    const int peer = fPeers.Start({"--exit-abruptly"}, HostFile("ended.out"));
    // The peer has to be gone before the table is asked, so that the entry checked next is that of
    // an ended process.
    ASSERT_EQ(0, GTestSupport::WaitChild(peer));
    ASSERT_TRUE(table.IsRegistered(peer));
    // Asking for the state is also what cleans up: the call finds the entry without a living
    // listener, reports "not listening" and removes it. The check before it and the one after it
    // therefore cannot change places.
    EXPECT_EQ(GPPIPCManager::cNotListening, Manager().GetListeningState(peer));
    EXPECT_FALSE(table.IsRegistered(peer));
    if (Manager().HasGlobalTable()) {
        // Opens the global table just for this question. The entry must be gone from there too,
        // not just from the session's table.
        EXPECT_FALSE(GPPIPCMessageQueueMgr(true, GPPIPCMessageQueueMgr::cNormalTable).IsRegistered(peer));
    }
    EXPECT_FALSE(Manager().SendRaw(peer, GPPJobSubmitter::cJobMessage, JobPayload(GString("R"))));
}

TEST_F(StandInTest, APeerKilledWhileHoldingTheTableLeavesItUsable)
{
    const std::string output = HostFile("holder.out");
    GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cNormalTable);  // outlives the peer
    const int peer = fPeers.Start({"--hold-mutex"}, output);
    // The kill has to hit while the table is held, so the test waits until the peer says so.
    ASSERT_TRUE(WaitFor([&] { return ReadHost(output).find("Holding") != std::string::npos; }, peer));
    kill(peer, SIGKILL);
    // A child ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    EXPECT_EQ(128 + SIGKILL, GTestSupport::WaitChild(peer));
    // The same question gives two answers in a row. The first call meets the dead peer's entry and
    // removes it, and the second no longer finds one. Both go through the table that the killed
    // peer was holding.
    EXPECT_EQ(GPPIPCManager::cNotListening, Manager().GetListeningState(peer));
    EXPECT_EQ(GPPIPCManager::cNotRegistered, Manager().GetListeningState(peer));
}

TEST_F(StandInTest, ABroadcastReachesTwoPeersOnceEach)
{
    const std::string firstLog = HostFile("first.log");
    const std::string secondLog = HostFile("second.log");
    const int first = fPeers.StartListening({"--log", NativeOf(firstLog), "--jobs", "1"}, HostFile("first.out"));
    const int second = fPeers.StartListening({"--log", NativeOf(secondLog), "--jobs", "1"}, HostFile("second.out"));
    // Both peers must be listening before the broadcast, since its result counts the peers that
    // took the message.
    ASSERT_NE(0, first);
    ASSERT_NE(0, second);
    EXPECT_EQ(2, Manager().BroadcastRaw(GPPJobSubmitter::cJobMessage, JobPayload(GString("Both"))));
    EXPECT_EQ(0, GTestSupport::WaitChild(first));
    EXPECT_EQ(0, GTestSupport::WaitChild(second));
    // The whole log is compared, so a second copy of the job in either one would fail the test.
    EXPECT_EQ(ExpectedJob(Self(), "Both"), ReadHost(firstLog));
    EXPECT_EQ(ExpectedJob(Self(), "Both"), ReadHost(secondLog));
}

TEST_F(StandInTest, AnInvalidJobIsShownAsSuchAndNotCounted)
{
    std::filesystem::create_directories(GTestSupport::LinuxOf("C:/Jobs/Brochure Folder"));
    // The five invalid jobs come before the three valid ones, and the peer ends at its third valid
    // job. A job placed after that would find no peer, so the last case must stay a valid one, and
    // the count given with --jobs must match the number of valid cases.
    const struct {
        const char* Name;
        const char* JobPath;
        const char* CopyCount;
        const char* UserName;
        const char* Shown;  // empty: a valid job
    } cCases[] = {
        {"no user", "C:\\Jobs\\export.pdf", "1", "-", "Invalid job: UserName is missing"},
        {"no copies", "C:\\Jobs\\export.pdf", "0", "tester", "Invalid job: CopyCount is not above 0"},
        {"no such file", "C:\\Jobs\\none.pdf", "1", "tester", "Invalid job: JobPath names no existing file or folder"},
        {"a URL without the package query", "file:C:/Jobs/Brochure%20Folder", "1", "tester",
         "Invalid job: JobPath is no package URL of an existing folder"},
        {"a URL of no folder", "file:C:/Jobs/None%20Folder?isinddpkg=true", "1", "tester",
         "Invalid job: JobPath is no package URL of an existing folder"},
        {"a package folder", "C:\\Jobs\\Brochure Folder", "1", "tester", ""},
        {"a package URL", "file:C:/Jobs/Brochure%20Folder?isinddpkg=true", "1", "tester", ""},
        {"a PDF", "C:\\Jobs\\export.pdf", "1", "tester", ""},
    };
    const std::string log = HostFile("checked.log");
    // Ends after the three valid jobs: the invalid ones are not counted.
    const int peer = fPeers.StartListening({"--log", NativeOf(log), "--jobs", "3"}, HostFile("checked.out"));
    ASSERT_NE(0, peer);
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        // Delivery and validity are separate: the send succeeds for an invalid job too, and the
        // peer judges the content after receiving it. A send that fails stops the test, because
        // the records below are matched by position.
        ASSERT_TRUE(Manager().SendRaw(peer, GPPJobSubmitter::cJobMessage, JobPayload(GString("R"), test.JobPath, test.CopyCount, test.UserName)));
    }
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    // One record a job, in the order sent, each ending with its PrinterID line.
    const std::string text = ReadHost(log);
    size_t from = 0;
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        // An invalid job has its reason on a line before the usual heading, for example "Invalid
        // job: UserName is missing", CR LF, "Job from process". A valid one starts with the
        // heading at once.
        const std::string shown = std::string(test.Shown) + (test.Shown[0] ? "\r\n" : "") + "Job from process";
        EXPECT_EQ(shown, text.substr(from, shown.size())) << text;
        const size_t end = text.find("  PrinterID: \r\n", from);
        ASSERT_NE(std::string::npos, end) << text;
        // The closing line is 15 characters long: two spaces, "PrinterID:" with 10, one space and
        // CR LF. The next record starts right behind it, at the end of the text at the latest, so
        // substr stays in range.
        from = end + 15;
    }
    EXPECT_EQ(5u, Count(text, "Invalid job: "));
}

TEST_F(StandInTest, HelpListsEveryOptionAndTheLogTakesALinuxPathOrSaysWhyNot)
{
    const std::string help = HostFile("help.out");
    const int helper = fPeers.Start({"--help"}, help);
    ASSERT_EQ(0, GTestSupport::WaitChild(helper));
    // The spaces around the name make it match a whole option in the help's list, not a part of a
    // longer one or a mention inside a word.
    for (const char* option :
         {"--help", "--relvox", "--cache-number", "--adjust", "--log", "--jobs", "--run-for", "--slow", "--no-register",
          "--no-listen", "--exit-abruptly", "--hold-mutex", "--hold-queue", "--hold-until", "--end-when", "--table-version",
          "--lock-wait"})
        EXPECT_NE(std::string::npos, ReadHost(help).find(std::string("  ") + option + " ")) << option;

    // A Linux path is the layer's drive Z:.
    const std::string log = HostFile("linux.log");
    // The log's path goes in unconverted, unlike in the other tests, which pass it through
    // NativeOf.
    const int peer = fPeers.StartListening({"--log", log, "--jobs", "1"}, HostFile("linux.out"));
    ASSERT_NE(0, peer);
    EXPECT_TRUE(Manager().SendRaw(peer, GPPJobSubmitter::cJobMessage, JobPayload(GString("Linux"))));
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ(ExpectedJob(Self(), "Linux"), ReadHost(log));

    const struct {
        std::string Path;
        const char* Reason;
    } cRefused[] = {
        {"jobs.log", "not an absolute path"},
        {HostFile("missing/jobs.log"), "its folder does not exist"},
    };
    for (const auto& test : cRefused) {
        SCOPED_TRACE(test.Path);
        const std::string output = HostFile("refused.out");
        const int refused = fPeers.Start({"--log", test.Path}, output);
        // An unusable log path ends the program with code 2 before it serves any job, and the
        // message repeats the path just as it was given.
        EXPECT_EQ(2, GTestSupport::WaitChild(refused));
        EXPECT_NE(std::string::npos, ReadHost(output).find("Cannot write the job log " + test.Path + ": " + test.Reason))
            << ReadHost(output);
    }
}

TEST_F(StandInTest, TheCacheNumberAndThePackagesPageAdjustmentsAreTheOnesAskedFor)
{
    const std::string output = HostFile("adjusted.out");
    // --adjust is given twice to show that the adjustments add up and the later one does not
    // replace the earlier. No job is sent in this test, so the peer is still waiting at its end
    // and TearDown ends it.
    const int peer = fPeers.StartListening({"--relvox", "Relvox URL", "--cache-number", "637640", "--adjust",
                                            "BleedChoice=BleedValueSet", "--adjust", "Trim=true", "--jobs", "1"},
                                           output);
    ASSERT_NE(0, peer);
    GPathName jobOptions;
    GPrefMemoryModule settings;
    EXPECT_EQ(637640, LoadPackage("Relvox URL", settings, jobOptions));
    EXPECT_TRUE(settings.Get(GBuffer("PluginSettings"), GBuffer("BleedChoice")) == GString("BleedValueSet"));
    EXPECT_TRUE(settings.Get(GBuffer("PluginSettings"), GBuffer("Trim")) == GString("true"));
    // This setting was not asked for. It shows that the adjustments are written beside the
    // package's usual settings.
    EXPECT_TRUE(settings.Get(GBuffer("PluginSettings"), GBuffer("UserSettings")) == GString("true"));
}

}  // namespace

}  // namespace StandInTests
