// The first start on a layer root that nothing prepared, in each state a
// new machine leaves it: the layer makes what is missing (the root the
// user's alone, drive C:'s folder, the profile), and the printer processor
// and an export through the host go as on a prepared root, on a disk
// mounted noexec (as hardening guides ask it for /home) as on any other. Where the root's
// place refuses it (a read-only medium, a file in the place of drive C:'s
// folder), the printer processor and the host tell the folder and the
// system's reason, the host once at its own refresh and again at the export
// the user asks for.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/TestRoot.h"

namespace FirstStartExportTests {

namespace {

enum class Place { Missing, Empty, OnlyDriveC, ReadOnlyWithOnlyDriveC, FileForDriveC, MissingOnANoexecDisk };

struct RootState {
    const char* Name;
    Place State;
    // What the printer processor and the host tell when the first start
    // cannot make what is missing ("%root%" the root's Linux path); null
    // when the export goes.
    const char* Folder;
    const char* Reason;
};

const RootState cStates[] = {
    {"Missing", Place::Missing, nullptr, nullptr},
    {"Empty", Place::Empty, nullptr, nullptr},
    {"OnlyDriveC", Place::OnlyDriveC, nullptr, nullptr},
    {"ReadOnlyWithOnlyDriveC", Place::ReadOnlyWithOnlyDriveC, "C:\\Users\\", ": The media is write protected."},
    {"AFileForDriveC", Place::FileForDriveC, "The folder %root%/drive_c,", "it is not a folder"},
    {"MissingOnANoexecDisk", Place::MissingOnANoexecDisk, nullptr, nullptr},
};

// The exit code of a child whose machine permits no mount namespace of its
// own; its row is skipped.
const int cNoOwnMounts = 77;

int Fail(const std::string& inWhat)
{
    std::fprintf(stderr, "%s\n", inWhat.c_str());
    return 1;
}

mode_t ModeOf(const std::string& inPath)
{
    struct stat status {};
    return lstat(inPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::string WithRoot(std::string inText, const std::string& inRoot)
{
    const size_t at = inText.find("%root%");
    return at == std::string::npos ? inText : inText.replace(at, 6, inRoot);
}

// Whether the text names the folder and the reason of the row.
bool Tells(const std::string& inText, const RootState& inRow, const std::string& inRoot)
{
    return inText.find(WithRoot(inRow.Folder, inRoot)) != std::string::npos &&
           inText.find(inRow.Reason) != std::string::npos;
}

// Puts the root in the row's state.
bool Prepare(const RootState& inRow, const std::string& inRoot)
{
    switch (inRow.State) {
    case Place::Missing:
    case Place::MissingOnANoexecDisk:
        return true;
    case Place::Empty:
        return mkdir(inRoot.c_str(), 0755) == 0;
    case Place::OnlyDriveC:
    case Place::ReadOnlyWithOnlyDriveC:
        return mkdir(inRoot.c_str(), 0755) == 0 && mkdir((inRoot + "/drive_c").c_str(), 0755) == 0;
    case Place::FileForDriveC:
        return mkdir(inRoot.c_str(), 0755) == 0 && std::ofstream(inRoot + "/drive_c").good();
    }
    return false;
}

}  // namespace

// The row (inArguments[0], its index) in a root below the folder
// inArguments[1], which holds the case's own files beside it: the root is
// put in the row's state (a read-only one, or the folder on a noexec disk,
// in a mount namespace of the child's own, which the programs it starts
// share) and taken as the layer's
// root; a printer processor starts with the Relvox, and a host exports.
// 0 when the export reached the printer processor with the root's folders
// made in their modes, or when both told the row's folder and reason (the
// host in an alert at its refresh and one at the user's export); 1
// otherwise, the reason on standard error.
G_TEST_CHILD(FirstStartOnARoot)
{
    const RootState& row = cStates[std::stoul(inArguments.at(0))];
    const std::string folder = inArguments.at(1);
    const std::string root = folder + "/layer";
    if (row.State == Place::MissingOnANoexecDisk) {
        // The case's folder, the root and the job files with it, on a disk
        // of the child's own that runs nothing.
        const std::string whyNot = GTestSupport::EnterOwnMemoryFileSystem(folder, 64 << 20, 4096, true);
        if (!whyNot.empty()) {
            std::fprintf(stderr, "%s\n", whyNot.c_str());
            return cNoOwnMounts;
        }
    }
    if (!Prepare(row, root))
        return Fail("the root could not be put in its state");
    if (row.State == Place::ReadOnlyWithOnlyDriveC) {
        const std::string whyNot = GTestSupport::EnterOwnMountNamespace();
        bool bound = false;
        if (!whyNot.empty()) {
            std::fprintf(stderr, "%s\n", whyNot.c_str());
            return cNoOwnMounts;
        }
        if (!GTestSupport::SetFolderReadOnly(root, true, bound))
            return Fail("the root could not be made read-only");
    }
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = root;
    settings.Drives = {{'C', root + "/drive_c"}, {'Z', "/"}};
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
    const std::string jobs = folder + "/jobs.log", output = folder + "/peer.out", ready = folder + "/ready";
    const std::string document = "document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n";

    if (row.Folder) {
        const pid_t peer = StandInSupport::StartStandIn(
            StandInSupport::StandInPeers::RelvoxArguments(ExportTestSupport::cRelvox, jobs, 1), output);
        const int peerCode = GTestSupport::WaitChild(peer);
        const std::string told = StandInSupport::ReadHost(output);
        if (peerCode != 1 || !Tells(told, row, root))
            return Fail("the printer processor ended with " + std::to_string(peerCode) + ": " + told);
        std::vector<ExportTestSupport::ShownError> alerts;
        const int code = ExportTestSupport::RunHostExport(document, ready, ready, &alerts);
        const auto tells = [&](const ExportTestSupport::ShownError& inAlert) { return Tells(inAlert.Text, row, root); };
        if (code != 2 || alerts.size() != 2 || !std::all_of(alerts.begin(), alerts.end(), tells))
            return Fail("the host ended with " + std::to_string(code) + " after " + std::to_string(alerts.size()) +
                        " alerts" + (alerts.empty() ? std::string() : ", the first: " + alerts[0].Text));
        return 0;
    }

    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(jobs, output, 1, whyNot);
    const GTestSupport::ChildScope peerScope({peer});
    if (!whyNot.empty())
        return Fail(whyNot);
    const int code = ExportTestSupport::RunHostExport(document, ready, ready);
    if (code != 0)
        return Fail("the export ended with " + std::to_string(code));
    if (GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline) != 0 ||
        ExportTestSupport::JobPaths(StandInSupport::ReadHost(jobs)).size() != 1)
        return Fail("the printer processor took no job: " + StandInSupport::ReadHost(output));
    // What the layer made has the modes of a new machine's.
    const std::string profile = root + "/drive_c/Users/" + settings.UserName;
    const bool missing = row.State == Place::Missing || row.State == Place::MissingOnANoexecDisk;
    if ((missing && ModeOf(root) != 0700) ||
        (row.State != Place::OnlyDriveC && ModeOf(root + "/drive_c") != 0755) ||
        ModeOf(root + "/drive_c/Users") != 01777 || ModeOf(profile) != 0700)
        return Fail("modes made: root " + std::to_string(ModeOf(root)) +
                    ", drive C: " + std::to_string(ModeOf(root + "/drive_c")) + ", users " +
                    std::to_string(ModeOf(root + "/drive_c/Users")) + ", profile " + std::to_string(ModeOf(profile)));
    return 0;
}

namespace {

class FirstStartExport : public testing::TestWithParam<size_t> {};

TEST_P(FirstStartExport, TheLayerMakesWhatIsMissingOrTellsTheFolderAndWhy)
{
    const std::string folder = GTestSupport::FreshFolderInRoot("first-start");
    const int result = GTestSupport::RunChild("FirstStartOnARoot", {std::to_string(GetParam()), folder});
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (result == cNoOwnMounts)
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    EXPECT_EQ(0, result) << "see the child's output";
}

INSTANTIATE_TEST_SUITE_P(States, FirstStartExport, testing::Range<size_t>(0, std::size(cStates)),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return std::string(cStates[inInfo.param].Name);
                         });

}  // namespace

}  // namespace FirstStartExportTests
