// The host simulator program with the plug-in library, as the demo runs it:
// a simulated user exports a page of the demo's brochure through the dialog
// to a printer-processor stand-in running as its own program. The exit code
// says whether the job reached the printer processor, and an export that
// ended in an error box prints the box's text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/plugin/ExportTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace HostSimProgramTests {

using namespace ExportTestSupport;
using StandInSupport::ReadHost;

struct Peer {
    const char* Name;
    bool Listens;       // else it registers its Relvox and never reads its queue
    int ExitCode;       // the simulator's
    const char* Shown;  // a line of the simulator's output
};

void PrintTo(const Peer& inPeer, std::ostream* outStream)
{
    *outStream << inPeer.Name;
}

const Peer cPeers[] = {
    {"TakingTheJob", true, 0, "  the host exported \"Brochure.indd\", pages 2, to "},
    {"NeverReading", false, 3,
     "  error box \"Export to Relvox error\": Unable to automatically launch Relvox. Launch the Relvox manually and "
     "try again.\n  EXPORT FAILED: the export ended in an error\n"},
};

class HostSimProgram : public ExportTest, public testing::WithParamInterface<Peer> {};

TEST_P(HostSimProgram, TheExitCodeSaysWhetherTheJobReachedThePrinterProcessor)
{
    const Peer& row = GetParam();
    ASSERT_NE(0, StartPeer("program", 1, row.Listens));
    const std::string output = StandInSupport::HostFile("hostsim.out");
    const pid_t host =
        GTestSupport::StartProgram(G_HOSTSIM_PROGRAM_PATH,
                                   {G_PLUGIN_LIBRARY_PATH, G_TEST_DATA_DIR "/hostsim/Demo.hostdocs", "--export",
                                    "document", "--pdf-setting", cRelvox, "--pages", "2", "--package", "no"},
                                   output);
    ASSERT_NE(0, host);
    const GTestSupport::ChildScope scope({host});
    EXPECT_EQ(row.ExitCode, GTestSupport::WaitChild(host)) << ReadHost(output);
    EXPECT_NE(std::string::npos, ReadHost(output).find(row.Shown)) << ReadHost(output);
    EXPECT_EQ(row.Listens ? 1u : 0u, JobPaths(ReadHost(fLog)).size()) << ReadHost(fLog);
}

INSTANTIATE_TEST_SUITE_P(Peers, HostSimProgram, testing::ValuesIn(cPeers),
                         [](const testing::TestParamInfo<Peer>& inInfo) { return inInfo.param.Name; });

}  // namespace HostSimProgramTests
