// An export after another program cleaned the machine's shared memory
// (removed the files of /dev/shm, as a clean-up or a logout's removal of a
// user's shared memory does) while a printer processor held the
// printer-processor link: the link stays one for every process, so a job
// the printer processor did not read is told to the user with the reason
// that holds, and once a printer processor reads again the next export
// reaches it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/host/GIDDQPIDs.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace ExportCleanUpTests {

using namespace ExportTestSupport;
using StandInSupport::ReadHost;

// The printer processor that holds the link when the clean-up comes.
struct Peer {
    const char* Name;
    bool KeepsTheLinkLocked;  // holds the session table's lock until let go; else never reads its queue
    const char* Told;         // what the export's user reads
};

void PrintTo(const Peer& inPeer, std::ostream* outStream)
{
    *outStream << inPeer.Name;
}

const Peer cPeers[] = {
    {"KeepingTheLinkLocked", true,
     "The printer-processor link has stayed locked for more than 3 seconds: either the printer processor does not "
     "respond, or a program of another user of this computer holds the link. If another user of this computer is "
     "exporting or printing, export again once that user has finished; otherwise restart the printer processor and "
     "export again."},
    {"NeverReading", false, "Unable to automatically launch Relvox. Launch the Relvox manually and try again."},
};

class ExportCleanUp : public ExportTest, public testing::WithParamInterface<Peer> {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        fHost.SetDocuments(SimDocumentSet::Parse("document \"Brochure.indd\"\n"
                                                 "  page 595.276 841.89\n"
                                                 "front \"Brochure.indd\"\n"));
    }
};

TEST_P(ExportCleanUp, AJobThePrinterProcessorDidNotReadIsToldAndTheNextExportReachesIt)
{
    const Peer& row = GetParam();
    const std::string release = StandInSupport::HostFile("cleaned release");
    std::remove(release.c_str());  // left by an earlier run
    const int peer =
        row.KeepsTheLinkLocked
            ? StartPeerShowing("cleaned", 1, {"--hold-mutex", "--hold-until", StandInSupport::NativeOf(release)},
                               "Holding")
            : StartPeer("cleaned", 0, false);
    ASSERT_NE(0, peer);
    GTestSupport::CleanSharedMemory();
    RestartPlugIn();  // the host the user starts next opens the link afresh

    if (row.KeepsTheLinkLocked)
        fHost.RunAction(kGIDDQPExportDocumentActionID);
    else
        ExportWithoutWaitingForTheDeafPeer([&] { fHost.RunAction(kGIDDQPExportDocumentActionID); });
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
    EXPECT_EQ(row.Told, ShownErrors()[0].Text);
    EXPECT_TRUE(JobPaths(ReadHost(fLog)).empty()) << ReadHost(fLog);

    // A printer processor reads again: the holder lets go, the deaf one
    // makes way for one that listens. It takes the next job, and only that.
    ClearShownErrors();
    int reader = peer;
    if (row.KeepsTheLinkLocked) {
        std::ofstream(release) << "go";
        ASSERT_TRUE(PrinterLinkTestSupport::WaitFor(
            [&] { return ReadHost(StandInSupport::HostFile("cleaned.out")).find("Let go") != std::string::npos; },
            peer));
    } else {
        fPeers.EndAll();
        reader = StartPeer("listening", 1);
        ASSERT_NE(0, reader);
    }
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    EXPECT_EQ(0, GTestSupport::WaitChild(reader));
    const std::string log = ReadHost(fLog);
    EXPECT_EQ(1u, JobPaths(log).size()) << log;
    EXPECT_TRUE(JobsInOrder(log, {"Brochure.pdf"})) << log;
}

INSTANTIATE_TEST_SUITE_P(Peers, ExportCleanUp, testing::ValuesIn(cPeers),
                         [](const testing::TestParamInfo<Peer>& inInfo) { return inInfo.param.Name; });

}  // namespace ExportCleanUpTests
