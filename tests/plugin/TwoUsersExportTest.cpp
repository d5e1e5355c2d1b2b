// Two users logged on to one machine print at once: two Linux users (two
// real uids) share one layer root, each in a session of its own with its own
// printer-processor stand-in and host. Whichever user's printer processor
// starts first, each user's export reaches that user's printer processor,
// and never the other's.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <wtsapi32.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/GException.h"
#include "shim/Win32ShimSessions.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace TwoUsersExportTests {

namespace {

struct User {
    uid_t Id;
    const char* Name;
    DWORD Session;
};

const User cUsers[] = {{GTestSupport::cFirstOtherUser, "Ada", 1}, {GTestSupport::cSecondOtherUser, "Bo", 2}};

}  // namespace

// A user's session on the machine (its folder given): becomes the user,
// starts the user's printer processor (the copy given, which every user may
// run) and waits until it listens, then
// exports a document through a host of the user's own once the go marker is
// there (ExportTestSupport::RunHostExport, whose exit codes it returns), and
// waits until the printer processor took its one job (12 when it did not).
// 10: the user could not be taken on; 11: the printer processor never
// listened.
G_TEST_CHILD(UserExportsInOwnSession)
{
    const uid_t uid = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const std::string name = inArguments.at(1);
    const DWORD session = static_cast<DWORD>(std::stoul(inArguments.at(2)));
    const std::string root = inArguments.at(3);
    const std::string home = inArguments.at(4);
    const std::string go = inArguments.at(5);
    StandInSupport::SetStandInProgram(inArguments.at(6));
    if (!GTestSupport::EnterMachineAs(root, uid, name, session))
        return 10;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);

    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot);
    if (!whyNot.empty()) {
        GTestSupport::KillChild(peer);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
        return 11;
    }
    const std::string document = name + "'s Flyer.indd";
    const int code = ExportTestSupport::RunHostExport(
        "document \"" + document + "\"\n  page 595.276 841.89\nfront \"" + document + "\"\n", home + "/ready", go);
    const int peerCode = GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline);
    if (code != 0)
        return code;
    return peerCode == 0 ? 0 : 12;
}

namespace {

// The parameter: the index of the user whose printer processor starts first.
class TwoUsersExport : public testing::TestWithParam<size_t> {
};

TEST_P(TwoUsersExport, EachUsersJobReachesThatUsersPrinterProcessorAndNoOther)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    GTestSupport::SharedMachine machine({cUsers[0].Id, cUsers[1].Id});
    ASSERT_FALSE(machine.Folder().empty());
    {
        // The machine's sessions, as its administrator's process sees them.
        GTestSupport::ShimSettingsScope settings;
        settings->RootFolder = machine.Root();
        settings.Apply();
        Win32Shim::SetSessionList({{0, "Services", WTSDisconnected},
                                   {cUsers[0].Session, "Console", WTSActive},
                                   {cUsers[1].Session, "RDP-Tcp#0", WTSActive}});
    }
    const std::string go = machine.Folder() + "/go";
    const std::string standIn = machine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
    ASSERT_FALSE(standIn.empty());
    GTestSupport::UserChildren children;
    bool up = true;
    const size_t first = GetParam();
    for (size_t index : {first, 1 - first}) {
        const User& user = cUsers[index];
        const std::string home = machine.HomeOf(user.Id);
        children.Add(GTestSupport::StartChild(
            "UserExportsInOwnSession",
            {std::to_string(user.Id), user.Name, std::to_string(user.Session), machine.Root(), home, go, standIn}));
        // Its printer processor listens (and its host is up) before the
        // other user's starts.
        up = PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(home + "/ready").good(); },
                                             children.Get().back());
        if (!up) {
            ADD_FAILURE() << user.Name << "'s session did not come up";
            break;
        }
    }
    ASSERT_TRUE(up);
    std::ofstream(go) << "go";
    EXPECT_EQ((std::vector<int>{0, 0}), GTestSupport::WaitChildren(children.Get()))
        << "10: not the user, 11: no printer processor, 3: an export error, 12: no job taken";
    for (const User& user : cUsers) {
        SCOPED_TRACE(user.Name);
        const std::string log = StandInSupport::ReadHost(machine.HomeOf(user.Id) + "/jobs.log");
        const std::vector<std::string> paths = ExportTestSupport::JobPaths(log);
        ASSERT_EQ(1u, paths.size()) << log;
        EXPECT_EQ(std::string("C:\\Users\\") + user.Name + "\\AppData\\Local\\Temp\\" + user.Name +
                      "\\Demo Relvox\\" + user.Name + "'s Flyer.pdf",
                  paths[0]);
        EXPECT_NE(std::string::npos, log.find(std::string("  UserName: ") + user.Name + "\r\n")) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoUsersExport, testing::Values(size_t(0), size_t(1)),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return std::string(cUsers[inInfo.param].Name) + "sPrinterProcessorFirst";
                         });

}  // namespace

}  // namespace TwoUsersExportTests
