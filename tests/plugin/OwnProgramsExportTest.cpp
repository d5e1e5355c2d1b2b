// An export beside other programs of the user's own: a program built on an
// earlier version of the layer, which kept each named object in a file of
// the root's kernel folder and held it with a lock, still holds one of the
// root's objects there; and a printer processor on a slow file system (a
// network home). The earlier program keeps the root's object service from
// starting, for the two versions would not meet under one name: the user
// reads which program holds what, and what to do, and once it has ended
// her next export goes. The slow printer processor takes the job. Each
// case runs in a child of its own, a host of its own, in a root of its own
// where no object service runs yet.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/AnsiText.h"
#include "tests/support/CallWatch.h"
#include "tests/support/ChildProcess.h"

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

// A printer processor of the Relvox that takes one job and listens (its
// pid), its output in <files>.peer, its jobs in <files>.jobs; 0 with the
// reason printed when it does not come to listen.
pid_t StartPrinterProcessor(const std::string& inFiles)
{
    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(inFiles + ".jobs", inFiles + ".peer", 1, whyNot);
    if (whyNot.empty())
        return peer;
    GTestSupport::KillChild(peer);
    std::fprintf(stderr, "%s\n", whyNot.c_str());
    return 0;
}

// The export of a host of its own: its one error box's text, or empty when
// it went without one.
std::string ExportTold(const std::string& inFiles, int& outCode)
{
    std::vector<ExportTestSupport::ShownError> errors;
    outCode = ExportTestSupport::RunHostExport(cDocument, inFiles + ".ready", inFiles + ".ready", &errors);
    return errors.size() == 1 ? errors[0].Text : std::string();
}

std::string ThisProgram()
{
    return std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).filename().string();
}

}  // namespace

// A printer processor registered the Relvox and ended, and the service
// ended once idle; a program of an earlier version holds an object in the
// root's kernel folder, where that version kept them. 0 when the host's
// export tells that this program (named, with its process) holds the file,
// of an earlier version, and what to do, and once it has ended a printer
// processor listens again and the next export reaches it; 1 otherwise.
G_TEST_CHILD(ExportBesideAnEarlierVersionsProgram)
{
    const ExportTestSupport::CaseRoot root("earlier");
    const std::string files = root.Get() + "/earlier";
    const std::string whyNot = root.RegisterTheRelvoxAndLetTheServiceEnd(files);
    if (!whyNot.empty())
        return Fail(whyNot);
    const std::string folder = root.Get() + "/kernel/objects/u" + std::to_string(geteuid());
    const std::string object = folder + "/w32s.G.OrvShLGIPC_PP";
    std::filesystem::create_directories(folder);
    std::ofstream(object) << std::string(64, '\0');
    const pid_t holder = GTestSupport::StartChild("HoldsAnEarlierVersionsObject", {object, files + ".held"});
    GTestSupport::ChildScope holderScope({holder});
    if (!PrinterLinkTestSupport::WaitFor([&] { return std::filesystem::exists(files + ".held"); }, holder))
        return Fail("the earlier object was not held");

    int code = 0;
    const std::string told = ExportTold(files, code);
    // The system's text, through the ANSI code page as the framework reads it.
    const std::string expected = GTestSupport::ThroughAnsi("A program of yours, " + ThisProgram() + " (process " +
                                                           std::to_string(holder) + "), holds " + object + ",");
    if (code != 3 || told.compare(0, expected.size(), expected) != 0 ||
        told.find("earlier version") == std::string::npos || told.find("Quit that program") == std::string::npos ||
        told.size() < std::strlen(cUntilThen) ||
        told.compare(told.size() - std::strlen(cUntilThen), std::string::npos, cUntilThen) != 0)
        return Fail("the export ended with " + std::to_string(code) + ", the user read: " + told);

    GTestSupport::KillChild(holder);
    const pid_t peer = StartPrinterProcessor(files);
    const GTestSupport::ChildScope peerScope({peer});
    if (!peer)
        return Fail("no printer processor once the earlier program ended");
    ExportTold(files, code);
    if (code != 0)
        return Fail("once the earlier program ended, the export ended with " + std::to_string(code));
    return GTestSupport::WaitChild(peer) == 0 ? 0 : Fail("the printer processor did not end with the job");
}

// A printer processor each of whose file opens waits 100 ms, as on a slow
// network home, listens; the host exports. 0 when the job reached it
// without an error box; 1 otherwise.
G_TEST_CHILD(ExportToASlowPrinterProcessor)
{
    const ExportTestSupport::CaseRoot root("slow");
    const std::string files = root.Get() + "/slow";
    pid_t started = 0;
    {
        const GTestSupport::CallWatchScope slowOpens(100);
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
    return 0;
}

namespace {

class OwnProgramsExport : public testing::TestWithParam<const char*> {};

TEST_P(OwnProgramsExport, GoesOrTellsTheProgramAndWhatToDo)
{
    EXPECT_EQ(0, GTestSupport::RunChild(GetParam())) << "1: a wrong outcome (see the child's output)";
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnProgramsExport,
                         testing::Values("ExportBesideAnEarlierVersionsProgram", "ExportToASlowPrinterProcessor"),
                         [](const testing::TestParamInfo<const char*>& inInfo) { return std::string(inInfo.param); });

}  // namespace

}  // namespace OwnProgramsExportTests
