// The book export with its package, the host simulator program run under an
// address-space limit (RLIMIT_AS) as a machine with little memory or a
// capped host gives it. The limit steps from the lowest at which the host
// starts upwards until the export goes through: at every step the host ends
// by itself (no signal, no abort, within a deadline) and tells what it met
// (an error box, the host's alert or its own message), the user's saved
// choices are still in the plug-in's preference file, and an export without
// the limit that follows reaches the printer processor with them.
//
// A host that cannot start its window system at a limit (Qt cannot load its
// platform's plug-in there, as where the user's locale takes more of the
// address space) says so with an exit code of its own before it loads the
// plug-in: that limit tells nothing about the plug-in. Any other abort
// fails.
//
// The steps are a sample in `./run.sh test`; where the sweeps run whole
// (tests/support/Sweeps.h, `./run.sh check`) every step is tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/GFileSystemBase.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/CheckingBuild.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/Sweeps.h"

namespace ExportAddressSpaceTests {

using namespace ExportTestSupport;
using StandInSupport::ReadHost;

namespace {

const uint64_t cMiB = 1024 * 1024;
const char* const cChosenRelvox = "Proof Relvox";

// The simulator's exit codes of a host that ended by itself (hostsim --help):
// 0 the export went through; 1 the dialog was not played (it never came);
// 2 the plug-in could not be loaded; 3 the export ended in an error box; 4
// the host ran out of memory itself; 5 the host could not start its window
// system, before it loaded the plug-in.
const int cHostCouldNotStart = 5;

bool EndedByItself(int inCode)
{
    return inCode >= 0 && inCode <= cHostCouldNotStart;
}


size_t Occurrences(const std::string& inText, const std::string& inPart)
{
    size_t count = 0;
    for (size_t at = inText.find(inPart); at != std::string::npos; at = inText.find(inPart, at + 1))
        ++count;
    return count;
}

std::string PrefFileText()
{
    const GPathName file = GFileSystem::GetSpecialPath(35) / GPathName("Dravik_CC2018_32_InDesign") /
                           GPathName("DravikPlugins.pref");
    return GTestSupport::ContentOf(file);
}

// What the host told the user: its error boxes, its alerts and its own
// messages (a library it cannot load, memory it ran out of).
std::vector<std::string> ToldLines(const std::string& inOutput)
{
    std::vector<std::string> told;
    std::istringstream lines(inOutput);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("  error box ", 0) == 0 || line.rfind("  host alert: ", 0) == 0 ||
            line.rfind("hostsim: ", 0) == 0)
            told.push_back(line);
    }
    return told;
}

class ExportAddressSpace : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        fDocuments = StandInSupport::HostFile("book.hostdocs");
        std::ofstream(fDocuments) << CatalogueWith("active-book \"Catalogue.indb\"\n");
        fOutput = StandInSupport::HostFile("hostsim.out");
    }

    // The host with the plug-in exporting the active book with its package,
    // under the limit (0: none); its exit code (128 + signal, or
    // GTestSupport::cChildTimedOut).
    int Export(uint64_t inLimit, const std::vector<std::string>& inMore = {})
    {
        std::vector<std::string> arguments = {G_PLUGIN_LIBRARY_PATH, fDocuments, "--export", "book", "--package", "yes"};
        arguments.insert(arguments.end(), inMore.begin(), inMore.end());
        const pid_t host = inLimit == 0
                               ? GTestSupport::StartProgram(G_HOSTSIM_PROGRAM_PATH, arguments, fOutput)
                               : GTestSupport::StartLimitedProgram(G_HOSTSIM_PROGRAM_PATH, arguments, fOutput, inLimit);
        if (host == 0)
            return -1;
        const GTestSupport::ChildScope scope({host});
        return GTestSupport::WaitChild(host);
    }

    // Whether the host starts under the limit: it comes to load a plug-in
    // (here one that does not exist) and says it cannot.
    bool Starts(uint64_t inLimit)
    {
        const pid_t host = GTestSupport::StartLimitedProgram(
            G_HOSTSIM_PROGRAM_PATH, {StandInSupport::HostFile("none.so")}, fOutput, inLimit);
        return host != 0 && GTestSupport::WaitChild(host) == 2 &&
               ReadHost(fOutput).find("hostsim: cannot load ") != std::string::npos;
    }

    // The lowest limit, in whole MiB from 32 to 512, at which the host
    // starts, found by halving the range (a limit at which the host starts
    // above one at which it does not), once for the tests of the process;
    // 0 when it does not start at 512 MiB.
    uint64_t LowestStartingLimit()
    {
        static uint64_t sLowest = 0;
        if (sLowest != 0)
            return sLowest;
        uint64_t low = 32, high = 512;
        if (!Starts(high * cMiB))
            return 0;
        if (Starts(low * cMiB))
            return sLowest = low * cMiB;
        while (high - low > 1) {
            const uint64_t middle = (low + high) / 2;
            (Starts(middle * cMiB) ? high : low) = middle;
        }
        return sLowest = high * cMiB;
    }

    // The host loading the plug-in under the limit: it loads it (outLoaded),
    // or ends by itself and tells why it did not.
    void LoadUnder(uint64_t inLimit, bool& outLoaded)
    {
        SCOPED_TRACE(std::to_string(inLimit / 1024) + " KB");
        const pid_t host =
            GTestSupport::StartLimitedProgram(G_HOSTSIM_PROGRAM_PATH, {G_PLUGIN_LIBRARY_PATH}, fOutput, inLimit);
        ASSERT_NE(0, host);
        const int code = GTestSupport::WaitChild(host);
        const std::string output = ReadHost(fOutput);
        outLoaded = output.find("Loaded ") != std::string::npos;
        ASSERT_TRUE(EndedByItself(code)) << "exit code " << code << ":\n" << output;
        ASSERT_FALSE(code == cHostCouldNotStart && outLoaded) << output;
        if (!outLoaded) {
            ASSERT_FALSE(ToldLines(output).empty()) << "exit code " << code << " with nothing told:\n" << output;
        }
    }

    std::string fDocuments;
    std::string fOutput;
};

// The plug-in's library loaded at every limit from the lowest at which the
// host starts, 32 KB apart, up to the first at which it loads: at each the
// host loads it or says it cannot and ends by itself. The loader takes the
// library's records and, at its first use, the library's thread-local data
// from the heap, and a failure there would end the host inside the loader,
// where nothing can tell it; the limits at which that could happen lie
// within a few tens of KB below the first at which the library loads. The
// sample steps 4 MiB apart up to the first limit that loads the library,
// then 512 KB apart through the 4 MiB below it, then 32 KB apart through
// the 128 KB below the first limit that loads it.
TEST_F(ExportAddressSpace, ThePlugInIsLoadedOrRefusedAtEveryLimitUpToItsLoad)
{
    if (GTestSupport::cAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
    const uint64_t lowest = LowestStartingLimit();
    ASSERT_NE(0u, lowest) << ReadHost(fOutput);
    const uint64_t fine = 32 * 1024;
    // Each pass: its step, and how far below the first limit that loaded the
    // library in the pass before it its first limit lies (one step above the
    // last limit of that pass that did not load it).
    struct Pass {
        uint64_t Step, Back;
    };
    const std::vector<Pass> passes =
        GTestSupport::WholeSweeps()
            ? std::vector<Pass>{{fine, 0}}
            : std::vector<Pass>{{128 * fine, 0}, {16 * fine, 128 * fine - 16 * fine}, {fine, 4 * fine - fine}};
    uint64_t loadedAt = lowest;
    for (const Pass& pass : passes) {
        bool loaded = false;
        uint64_t limit = std::max(lowest, loadedAt - pass.Back);
        for (; limit <= lowest + 64 * cMiB; limit += pass.Step) {
            ASSERT_NO_FATAL_FAILURE(LoadUnder(limit, loaded));
            if (loaded)
                break;
        }
        ASSERT_TRUE(loaded) << "no limit let the plug-in load";
        loadedAt = limit;
    }
}

// The limits 12 MiB apart in the sample, 1 MiB apart in the whole sweep.
// Without the limit, an export follows every failed limit in the whole
// sweep; in the sample, the first limited export that goes through meets
// what the failed ones before it left, and goes to the user's choice.
TEST_F(ExportAddressSpace, AtEachLimitTheHostTellsWhatItMetAndKeepsTheUsersChoices)
{
    if (GTestSupport::cAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
    const uint64_t step = (GTestSupport::WholeSweeps() ? 1 : 12) * cMiB;
    ASSERT_NE(0, StartPeer("limits", 1000, true, {"--relvox", cChosenRelvox}));

    // The user's choices: the Relvox and, for it, the file package.
    ASSERT_EQ(0, Export(0, {"--pdf-setting", cChosenRelvox})) << ReadHost(fOutput);
    const std::string chosen = GTestSupport::Utf16LeBytesOf("\"LastSelectedPDFSetting\" \"" + std::string(cChosenRelvox) + "\"");
    const std::string packageChosen = GTestSupport::Utf16LeBytesOf("\"IncludeFilePackageChecked\" \"true\"");
    ASSERT_NE(std::string::npos, PrefFileText().find(chosen));
    ASSERT_EQ(1u, Occurrences(PrefFileText(), packageChosen));

    const uint64_t lowest = LowestStartingLimit();
    ASSERT_NE(0u, lowest) << ReadHost(fOutput);
    bool wentThrough = false;
    for (uint64_t limit = lowest; !wentThrough && limit <= 1024 * cMiB; limit += step) {
        SCOPED_TRACE(std::to_string(limit / cMiB) + " MiB");
        const int code = Export(limit);
        const std::string output = ReadHost(fOutput);
        ASSERT_TRUE(EndedByItself(code)) << "exit code " << code << ":\n" << output;
        EXPECT_EQ(std::string::npos, output.find("terminate called")) << output;
        EXPECT_EQ(std::string::npos, output.find("BREACH")) << output;
        wentThrough = code == 0;
        if (!wentThrough) {
            EXPECT_FALSE(ToldLines(output).empty()) << "exit code " << code << " with nothing told:\n" << output;
        }
        const std::string prefs = PrefFileText();
        EXPECT_NE(std::string::npos, prefs.find(chosen)) << output;
        EXPECT_EQ(1u, Occurrences(prefs, packageChosen)) << output;
        // The next export goes to the Relvox the user chose.
        if (wentThrough) {
            EXPECT_NE(std::string::npos, output.find(std::string("\\") + cChosenRelvox + "\\")) << output;
        } else if (GTestSupport::WholeSweeps()) {
            ASSERT_EQ(0, Export(0)) << ReadHost(fOutput);
            EXPECT_NE(std::string::npos, ReadHost(fOutput).find(std::string("\\") + cChosenRelvox + "\\"))
                << ReadHost(fOutput);
        }
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(wentThrough) << "no limit let the export go through";
}

}  // namespace

}  // namespace ExportAddressSpaceTests
