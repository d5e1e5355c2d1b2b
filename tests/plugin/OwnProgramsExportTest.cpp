// An export beside other programs of the user's own that share the machine's
// named objects with it: a printer processor built on an earlier version of
// the system's object layer (played by the stand-in whose layer keeps and
// seeks its objects only where that version did), and a stuck program that
// keeps the lock of the named objects. The export reaches the earlier
// printer processor; where the two versions cannot meet (the host made the
// link's tables before the earlier printer processor started; an earlier
// host beside today's printer processor), the program of this version tells
// the user which program holds the name and what to do, and doing so makes
// the export go; a stuck program is named as the user's own, never as
// another user's. A printer processor on a slow file system (a network
// home) holds the lock of the named objects for no more than a lookup of a
// few files, and reads nothing of the machine's processes while it does: the
// export goes. Each case runs in a child of its own, a host of its own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/printerlink/GPPIPCManager.h"
#include "shim/Win32ShimSystem.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/AnsiText.h"
#include "tests/support/CallWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace OwnProgramsExportTests {

namespace {

const char* const cDocument = "document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n";
// What the plug-in adds to the system's words about a program of the user's.
const char* const cUntilThen =
    " Until then the job cannot reach your printer processor: export again once you have done so.";

int Fail(const std::string& inWhat)
{
    std::fprintf(stderr, "%s\n", inWhat.c_str());
    return 1;
}

// A stand-in of the Relvox that takes one job, listening (its pid), built
// on this version of the layer or, with inEarlier, on an earlier one
// (ExportTestSupport::StartEarlierListeningRelvox); 0 with the reason
// printed when it does not come to listen. Its output goes to
// <files>.peer, its jobs to <files>.jobs.
pid_t StartProcessor(const std::string& inFiles, bool inEarlier)
{
    std::remove((inFiles + ".jobs").c_str());
    std::string whyNot;
    const pid_t peer =
        inEarlier ? ExportTestSupport::StartEarlierListeningRelvox(inFiles + ".jobs", inFiles + ".peer", 1, whyNot)
                  : ExportTestSupport::StartListeningRelvox(inFiles + ".jobs", inFiles + ".peer", 1, whyNot);
    if (whyNot.empty())
        return peer;
    GTestSupport::KillChild(peer);
    std::fprintf(stderr, "%s\n", whyNot.c_str());
    return 0;
}

pid_t StartPrinterProcessor(const std::string& inFiles)
{
    return StartProcessor(inFiles, false);
}

pid_t StartEarlierPrinterProcessor(const std::string& inFiles)
{
    return StartProcessor(inFiles, true);
}

// A printer processor started by one of the above, ended with the scope.
class PrinterProcessor {
public:
    PrinterProcessor(pid_t (*inStart)(const std::string&), const std::string& inFiles)
        : fPeer(inStart(inFiles)), fScope({fPeer})
    {}
    // Its process id; 0 when it did not come to listen.
    pid_t Get() const { return fPeer; }

private:
    const pid_t fPeer;
    const GTestSupport::ChildScope fScope;
};

// The export of a host of its own: its one error box's text, or empty when
// it went without one (the reason of another outcome printed).
std::string ExportTold(const std::string& inFiles, int& outCode)
{
    std::vector<ExportTestSupport::ShownError> errors;
    outCode = ExportTestSupport::RunHostExport(cDocument, inFiles + ".ready", inFiles + ".ready", &errors);
    return errors.size() == 1 ? errors[0].Text : std::string();
}

// The files of a case (its outputs and cues) in a folder of their own, made
// fresh below the layer's root, which the child shares with the test: no cue
// an earlier run of the case left is taken for this run's.
std::string CaseFiles(const std::string& inName)
{
    return GTestSupport::FreshFolderInRoot(inName) + "/" + inName;
}

std::string ProgramOf(const std::string& inPath)
{
    return std::filesystem::path(inPath).filename().string();
}

// This test program, whose children play the user's other programs.
std::string ThisProgram()
{
    return ProgramOf(std::filesystem::read_symlink("/proc/self/exe").string());
}

}  // namespace

// The earlier printer processor listens; the host exports. 0 when the job
// reached it without an error box; 1 otherwise.
G_TEST_CHILD(ExportToAnEarlierPrinterProcessor)
{
    const std::string files = CaseFiles("to-earlier");
    const PrinterProcessor peer(&StartEarlierPrinterProcessor, files);
    if (!peer.Get())
        return 1;
    int code = 0;
    const std::string told = ExportTold(files, code);
    if (code != 0)
        return Fail("the export ended with " + std::to_string(code) + ": " + told);
    if (GTestSupport::WaitChild(peer.Get()) != 0 ||
        StandInSupport::ReadHost(files + ".jobs").find("Flyer.pdf") == std::string::npos)
        return Fail("the job did not reach the earlier printer processor: " +
                    StandInSupport::ReadHost(files + ".peer"));
    return 0;
}

// A host that makes the link's tables at once (argument: the case's files),
// makes <files>.tables, and exports once <files>.peer-up names the process
// of the earlier printer processor that started meanwhile. 0 when the user
// reads that the printer processor (named, with its process) holds the name
// as a program of the user's, of an earlier version; 1 otherwise.
G_TEST_CHILD(HostThatMadeTheTablesFirst)
{
    const std::string files = inArguments.at(0);
    const PrinterLinkTestSupport::ChildLink link;  // the host's, open until its end
    GPPIPCManager::GetInstance()->CheckSessionTable();
    std::ofstream(files + ".tables") << "made";
    if (!PrinterLinkTestSupport::WaitFor([&] { return !StandInSupport::ReadHost(files + ".peer-up").empty(); }))
        return Fail("no printer processor started");
    int code = 0;
    const std::string told = ExportTold(files, code);
    // The system's text, through the ANSI code page as the framework reads it.
    const std::string expected = GTestSupport::ThroughAnsi(
        "A program of yours, " + ProgramOf(G_PRINTER_PROCESSOR_PATH) + " (process " +
        StandInSupport::ReadHost(files + ".peer-up") + "), holds " + Win32Shim::KernelObjectStore() + "/");
    if (code != 3 || told.compare(0, expected.size(), expected) != 0 ||
        told.find("earlier version") == std::string::npos ||
        told.compare(told.size() - std::strlen(cUntilThen), std::string::npos, cUntilThen) != 0)
        return Fail("the export ended with " + std::to_string(code) + ", the user read: " + told);
    return 0;
}

// The host has made the link's tables; then the earlier printer processor
// starts, and makes its own where its version keeps them. 0 when the host's
// export tells so (HostThatMadeTheTablesFirst), and a host started again
// while that printer processor runs reaches it; 1 otherwise.
G_TEST_CHILD(ExportOfAHostThatMadeTheTablesBeforeAnEarlierPrinterProcessor)
{
    const std::string files = CaseFiles("before-earlier");
    const pid_t host = GTestSupport::StartChild("HostThatMadeTheTablesFirst", {files});
    const GTestSupport::ChildScope hostScope({host});
    if (!PrinterLinkTestSupport::WaitFor([&] { return std::filesystem::exists(files + ".tables"); }, host))
        return Fail("the host made no tables");
    const PrinterProcessor peer(&StartEarlierPrinterProcessor, files);
    if (!peer.Get())
        return 1;
    std::ofstream(files + ".peer-up") << peer.Get();
    if (GTestSupport::WaitChild(host) != 0)
        return Fail("the host did not tell the earlier printer processor (see its output)");
    const int code = GTestSupport::RunChild("ExportOnce", {files});
    if (code != 0)
        return Fail("the host started again: the export ended with " + std::to_string(code));
    return GTestSupport::WaitChild(peer.Get()) == 0 ? 0
                                                    : Fail("the earlier printer processor did not end with the job");
}

// A host of its own exports once (argument: the case's files): the exit
// code of ExportTestSupport::RunHostExport.
G_TEST_CHILD(ExportOnce)
{
    int code = 0;
    ExportTold(inArguments.at(0), code);
    return code;
}

// This version's printer processor listens; then a host of an earlier
// version makes the link's session table where its version keeps it, and
// holds it. 0 when the printer processor tells once
// that this program (named, with its process) holds the name, as a program
// of the user's; 1 otherwise.
G_TEST_CHILD(EarlierHostBesideAPrinterProcessor)
{
    const std::string files = CaseFiles("earlier-host");
    const PrinterProcessor peer(&StartPrinterProcessor, files);
    if (!peer.Get())
        return Fail("the printer processor does not listen");
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.EarlierObjectLayout = true;
    Win32Shim::SetSettings(settings);
    const PrinterLinkTestSupport::ChildLink link;
    GPPIPCManager::GetInstance()->CheckSessionTable();
    const std::string expected = "Printer processor kept from the link: A program of yours, " + ThisProgram() +
                                 " (process " + std::to_string(getpid()) + "), holds ";
    const bool told = PrinterLinkTestSupport::WaitFor(
        [&] { return StandInSupport::ReadHost(files + ".peer").find(expected) != std::string::npos; }, peer.Get());
    return told ? 0 : Fail("the printer processor told: " + StandInSupport::ReadHost(files + ".peer"));
}

// A printer processor listens, a program of the user's keeps the lock of
// the named objects, the host exports. 0 when the user reads that a program
// of the user's own (named, with its process) keeps the lock, and the next
// export, once it let go, reaches the printer processor; 1 otherwise.
G_TEST_CHILD(ExportWhileAProgramOfTheUsersKeepsTheLockOfTheObjects)
{
    const std::string files = CaseFiles("kept-lock");
    const PrinterProcessor peer(&StartPrinterProcessor, files);
    if (!peer.Get())
        return Fail("the printer processor does not listen");
    const std::string lock =
        std::filesystem::path(Win32Shim::KernelObjectStore()).parent_path().string() + "/objects.lock";
    const pid_t holder = GTestSupport::StartChild("KeepsAFileLock", {lock, files + ".held", files + ".let-go"});
    const GTestSupport::ChildScope holderScope({holder});
    if (!PrinterLinkTestSupport::WaitFor([&] { return std::filesystem::exists(files + ".held"); }, holder))
        return Fail("the lock was not taken");
    int code = 0;
    const std::string told = ExportTold(files, code);
    const std::string expected = GTestSupport::ThroughAnsi(
        "A program of yours, " + ThisProgram() + " (process " + std::to_string(holder) + "), holds " + lock +
        ", the lock that every user's programs take to make or open a named object");
    if (code != 3 || told.compare(0, expected.size(), expected) != 0 ||
        told.compare(told.size() - std::strlen(cUntilThen), std::string::npos, cUntilThen) != 0)
        return Fail("the export ended with " + std::to_string(code) + ", the user read: " + told);
    std::ofstream(files + ".let-go") << "go";
    if (GTestSupport::WaitChild(holder) != 0)
        return Fail("the holder did not end");
    ExportTold(files, code);
    return code == 0 ? 0 : Fail("once the lock was let go, the export ended with " + std::to_string(code));
}

// A printer processor each of whose file opens waits 100 ms, as on a slow
// network home, listens; the host exports. (Much slower, the printer
// processor takes a message past the link's budget of 3 seconds for a send
// however briefly it holds the lock of the objects: it opens its tables and
// queues again for each message.) 0 when the job reached it
// without an error box and the printer processor read nothing of the
// machine's processes while it held the lock of the named objects; 1
// otherwise.
G_TEST_CHILD(ExportToASlowPrinterProcessor)
{
    const std::string files = CaseFiles("slow");
    const std::string watched = files + ".watched";
    pid_t started = 0;
    {
        const GTestSupport::CallWatchScope watch(watched, 100);
        started = StartPrinterProcessor(files);
    }
    const GTestSupport::ChildScope scope({started});
    if (!started)
        return Fail("the printer processor does not listen");
    int code = 0;
    const std::string told = ExportTold(files, code);
    if (code != 0)
        return Fail("the export ended with " + std::to_string(code) + ", the user read: " + told +
                    "; the printer processor wrote: " + StandInSupport::ReadHost(files + ".peer"));
    if (GTestSupport::WaitChild(started, StandInSupport::cListenDeadline) != 0)
        return Fail("the printer processor did not take the job: " + StandInSupport::ReadHost(files + ".peer"));
    const std::vector<std::string> read = GTestSupport::OpenedUnderStoreLock(watched);
    return read.empty() ? 0 : Fail("the printer processor read " + read.front() + " under the lock of the objects");
}

TEST(SlowPrinterProcessorExport, GoesWhileEachFileThePrinterProcessorOpensIsLate)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ExportToASlowPrinterProcessor")) << "1: a wrong outcome (see the child's output)";
}

class OwnProgramsExport : public testing::TestWithParam<const char*> {
protected:
    // A program of the user's keeps the lock of the objects past the wait.
    GTestSupport::ShortSharedLockWait fWait;
};

TEST_P(OwnProgramsExport, GoesOrTellsTheProgramAndWhatToDo)
{
    EXPECT_EQ(0, GTestSupport::RunChild(GetParam())) << "1: a wrong outcome (see the child's output)";
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnProgramsExport,
                         testing::Values("ExportToAnEarlierPrinterProcessor",
                                         "ExportOfAHostThatMadeTheTablesBeforeAnEarlierPrinterProcessor",
                                         "EarlierHostBesideAPrinterProcessor",
                                         "ExportWhileAProgramOfTheUsersKeepsTheLockOfTheObjects"),
                         [](const testing::TestParamInfo<const char*>& inInfo) { return std::string(inInfo.param); });

}  // namespace OwnProgramsExportTests
