// A user's layer at its default place in her home (no root set), which she
// then keeps as users do: moved to a bigger disk and linked back, opened to
// her own group as an earlier tool of the layer left it, or as a private
// group's umask (002) leaves the folders she made herself. Her next export
// goes to the Relvox she chose at the first, which is kept in the layer's
// state: her saved choices are there.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"

namespace DefaultRootExportTests {

namespace {

const uid_t cUser = GTestSupport::cFirstOtherUser;  // no entry in the user database; its own group
const char* const cChosenRelvox = "Proof Relvox";

}  // namespace

// Becomes the user with the umask of a distribution that gives each user a
// group of her own (002), HOME the first argument and no root set, starts
// her printer processor (the second argument, a copy every user may run)
// with the Relvoxes, and exports a document through the host simulator
// program (the third, with the plug-in's library of the fourth), the
// arguments after the fifth played in its dialog. What the host and the
// printer processor say goes to "<home>/<fifth argument>.out" and ".peer",
// and to standard error where the export failed. The host's exit code; 10:
// not the user; 11: no printer processor listened; 12: the printer
// processor took no job.
G_TEST_CHILD(UserExportsOnHerDefaultRoot)
{
    const std::string home = inArguments.at(0);
    const std::string tag = home + "/" + inArguments.at(4);
    if (!GTestSupport::BecomeUser(cUser, 002))
        return 10;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    unsetenv("WIN32SHIM_ROOT");
    Win32Shim::SetSettings(Win32Shim::DefaultSettings());
    StandInSupport::SetStandInProgram(inArguments.at(1));
    std::string whyNot;
    const pid_t peer =
        ExportTestSupport::StartListeningRelvox(tag + ".jobs", tag + ".peer", 1, whyNot, {"--relvox", cChosenRelvox});
    const GTestSupport::ChildScope peerScope({peer});
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return 11;
    }
    const std::string documents = home + "/flyer.hostdocs";
    std::ofstream(documents) << "document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n";
    std::vector<std::string> arguments = {inArguments.at(3), documents, "--export", "document"};
    arguments.insert(arguments.end(), inArguments.begin() + 5, inArguments.end());
    const pid_t host = GTestSupport::StartProgram(inArguments.at(2), arguments, tag + ".out");
    int code = host != 0 ? GTestSupport::WaitChild(host) : -1;
    if (code == 0 && GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline) != 0)
        code = 12;
    // What her programs said, told by her own process (the test reads no
    // file of hers to print it).
    if (code != 0)
        std::fprintf(stderr, "the host said:\n%s\nthe printer processor said:\n%s\n",
                     StandInSupport::ReadHost(tag + ".out").c_str(), StandInSupport::ReadHost(tag + ".peer").c_str());
    return code;
}

namespace {

// What the user does with her layer between the exports.
enum class Keeping { BehindALink, OpenToHerGroup, MadeUnderHerUmask };

struct KeepingRow {
    const char* Name;
    Keeping How;
};

void PrintTo(const KeepingRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const KeepingRow cKeepings[] = {
    {"MovedToAnotherDiskBehindALink", Keeping::BehindALink},
    // As the layer's tool of an earlier version left it: sticky, her group
    // (hers alone) may write in it.
    {"OpenToHerOwnGroup", Keeping::OpenToHerGroup},
    // As `mkdir -p ~/.win32shim/drive_c` leaves them under the umask 002.
    {"MadeByHerUnderTheUmaskOfHerGroup", Keeping::MadeUnderHerUmask},
};

}  // namespace

// Becomes the user and keeps her layer in her home (the first argument) as
// the row named by the second says; a folder of hers on the other disk is
// the third. 0 once done; 10: not the user; 11: no such row; 12: a step
// failed.
G_TEST_CHILD(UserKeepsHerLayer)
{
    if (!GTestSupport::BecomeUser(cUser, 002))
        return 10;
    const std::string root = inArguments.at(0) + "/.win32shim";
    for (const KeepingRow& row : cKeepings) {
        if (inArguments.at(1) != row.Name)
            continue;
        switch (row.How) {
        case Keeping::BehindALink: {
            const std::string moved = inArguments.at(2) + "/win32shim";
            return rename(root.c_str(), moved.c_str()) == 0 && symlink(moved.c_str(), root.c_str()) == 0 ? 0 : 12;
        }
        case Keeping::OpenToHerGroup:
            return chmod(root.c_str(), 01775) == 0 ? 0 : 12;
        case Keeping::MadeUnderHerUmask:
            return chmod(root.c_str(), 0775) == 0 && chmod((root + "/drive_c").c_str(), 0775) == 0 ? 0 : 12;
        }
    }
    return 11;
}

namespace {

class DefaultRootExport : public testing::TestWithParam<KeepingRow> {};

// Her home and what is in it are hers: the test looks at them without
// following a link, reads only her files and prints nothing of them, and
// she keeps her layer herself.
TEST_P(DefaultRootExport, HerNextExportGoesWithHerSavedChoices)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "a user without an account needs another uid: " << whyNot;
    GTestSupport::SharedMachine machine({cUser});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string home = machine.HomeOf(cUser);
    const std::string standIn = machine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
    const std::string host = machine.ProgramForEveryUser(G_HOSTSIM_PROGRAM_PATH);
    const std::string plugIn = machine.ProgramForEveryUser(G_PLUGIN_LIBRARY_PATH);
    ASSERT_FALSE(standIn.empty() || host.empty() || plugIn.empty());
    const auto exportAs = [&](const std::string& inTag, const std::vector<std::string>& inDialog) {
        std::vector<std::string> arguments = {home, standIn, host, plugIn, inTag};
        arguments.insert(arguments.end(), inDialog.begin(), inDialog.end());
        return GTestSupport::RunChild("UserExportsOnHerDefaultRoot", arguments);
    };
    const std::string said = "10: not the user, 11: no printer processor, 12: no job taken (her child tells what "
                             "her programs said)";

    ASSERT_EQ(0, exportAs("first", {"--pdf-setting", cChosenRelvox})) << said;
    struct stat status {};
    ASSERT_TRUE(GTestSupport::StatusWithoutLinks(home + "/.win32shim", status));
    ASSERT_EQ(0700u, status.st_mode & 07777);
    // A folder of hers on the other disk, which every user may enter.
    const std::string disk = machine.Folder() + "/disk";
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(disk, 0755));
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(disk + "/me", 0755));
    ASSERT_TRUE(GTestSupport::SetOwnerWithoutLinks(disk + "/me", cUser, cUser));
    ASSERT_EQ(0, GTestSupport::RunChild("UserKeepsHerLayer", {home, GetParam().Name, disk + "/me"}))
        << "10: not the user, 12: a step failed";

    ASSERT_EQ(0, exportAs("next", {})) << said;
    const std::string output = GTestSupport::ReadWithoutLinks(home + "/next.out", cUser);
    EXPECT_NE(std::string::npos, output.find(std::string("\\") + cChosenRelvox + "\\"))
        << "the export did not go to the Relvox she chose";
}

INSTANTIATE_TEST_SUITE_P(Keepings, DefaultRootExport, testing::ValuesIn(cKeepings),
                         [](const testing::TestParamInfo<KeepingRow>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace DefaultRootExportTests
