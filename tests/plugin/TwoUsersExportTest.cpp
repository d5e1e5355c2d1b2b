// Users logged on to one machine print at once: two or three Linux users
// (real uids) share one layer root, each in a session of its own with its
// own printer-processor stand-in and host, the stand-in of this version of
// the object layer or of an earlier one (which opens another user's objects
// where that version keeps them, as that version does). Whichever user's
// printer processor starts first, of whichever version, each user's export
// of this version reaches that user's printer processor, and never
// another's; also where the user's earlier printer processor holds objects
// of another user's whose earlier printer processor has ended, and where a
// user's printer processor quits or crashes while another user's printer
// processor holds the link's objects it made, and starts again.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <wtsapi32.h>

#include <cstdio>
#include <filesystem>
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

const User cUsers[] = {{GTestSupport::cFirstOtherUser, "Ada", 1},
                       {GTestSupport::cSecondOtherUser, "Bo", 2},
                       {GTestSupport::cThirdOtherUser, "Cy", 3}};

}  // namespace

// A user's session on the machine (its folder given): becomes the user,
// starts the user's printer processor (the copy given, which every user may
// run; "earlier" or "today", the version of the layer it is built on) and
// waits until it listens, then
// exports a document through a host of the user's own once the go marker is
// there (ExportTestSupport::RunHostExport, whose exit codes it returns), and
// waits until the printer processor took its one job (12 when it did not).
// Before, maybe a first printer processor that ends, once the file
// "<home>/end-first" is there, before the one that takes the job starts
// ("quits": it quits; "crashes": it is killed; "-": there is none); and a
// file to wait for before the host starts, or "-".
// 10: the user could not be taken on; 11: the printer processor never
// listened; 13: the first printer processor did not quit, or ended before
// it was to crash.
G_TEST_CHILD(UserExportsInOwnSession)
{
    const uid_t uid = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const std::string name = inArguments.at(1);
    const DWORD session = static_cast<DWORD>(std::stoul(inArguments.at(2)));
    const std::string root = inArguments.at(3);
    const std::string home = inArguments.at(4);
    const std::string go = inArguments.at(5);
    StandInSupport::SetStandInProgram(inArguments.at(6));
    const bool earlier = inArguments.at(7) == "earlier";
    const std::string firstEnds = inArguments.at(8), hostWhen = inArguments.at(9);
    if (!GTestSupport::EnterMachineAs(root, uid, name, session))
        return 10;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    const std::string document = name + "'s Flyer.indd";
    const std::string documents = "document \"" + document + "\"\n  page 595.276 841.89\nfront \"" + document + "\"\n";

    std::string whyNot;
    if (firstEnds != "-") {
        const std::vector<std::string> ends =
            firstEnds == "quits" ? std::vector<std::string>{"--end-when", StandInSupport::NativeOf(home + "/end-first")} : std::vector<std::string>();
        // Waited for by its words: this process holds none of the link's
        // objects, so that only the others' programs keep them meanwhile.
        const pid_t first =
            ExportTestSupport::StartRegisteredRelvox(home + "/first.log", home + "/first.out", 0, whyNot, ends);
        if (!whyNot.empty()) {
            GTestSupport::KillChild(first);
            std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
            return 11;
        }
        std::ofstream(home + "/first-up") << "up";
        if (firstEnds == "crashes") {
            if (!PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(home + "/end-first").good(); }, first))
                return 13;
            GTestSupport::KillChild(first);
        } else if (const int code = GTestSupport::WaitChild(first, StandInSupport::cListenDeadline)) {
            std::fprintf(stderr, "%s's first printer processor ended with %d: %s\n", name.c_str(), code,
                         StandInSupport::ReadHost(home + "/first.out").c_str());
            return 13;
        }
    }
    const pid_t peer =
        earlier ? ExportTestSupport::StartEarlierListeningRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot)
                : ExportTestSupport::StartListeningRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot);
    if (!whyNot.empty()) {
        GTestSupport::KillChild(peer);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
        return 11;
    }
    if (hostWhen != "-") {
        std::ofstream(home + "/listening") << "up";
        if (!PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(hostWhen).good(); }, peer))
            return 11;
    }
    const int code = ExportTestSupport::RunHostExport(documents, home + "/ready", go);
    const int peerCode = GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline);
    if (code != 0)
        return code;
    return peerCode == 0 ? 0 : 12;
}

namespace {

// A user's session with a printer processor of a version.
struct Session {
    size_t User;          // of cUsers
    const char* Version;  // "earlier" or "today"
};

// The sessions in the order their printer processors start, each once the
// one before listens; with FirstEnds, the first user exports (and that
// printer processor ends with its job) before the others do. With
// FirstRestarts ("quits" or "crashes"), the first user's first printer
// processor ends that way once the others' printer processors listen, and
// the first user's printer processor starts again; the others' hosts start
// after that.
struct Sessions {
    const char* Name;
    std::vector<Session> Started;
    bool FirstEnds;
    const char* FirstRestarts = "-";
};

void PrintTo(const Sessions& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const Sessions cSessions[] = {
    {"AdasPrinterProcessorFirst", {{0, "today"}, {1, "today"}}, false},
    {"BosPrinterProcessorFirst", {{1, "today"}, {0, "today"}}, false},
    // The second earlier printer processor opens the first user's objects.
    {"BothEarlier", {{1, "earlier"}, {0, "earlier"}}, false},
    {"BothEarlierTheFirstEndsBeforeTheSecondExports", {{1, "earlier"}, {0, "earlier"}}, true},
    // Another user's earlier printer processor keeps nobody from printing.
    {"BosEarlierFirst", {{1, "earlier"}, {0, "today"}}, false},
    {"AdasEarlierSecond", {{1, "today"}, {0, "earlier"}}, false},
    {"ThreeUsers", {{0, "earlier"}, {1, "today"}, {2, "earlier"}}, false},
    // Bo's printer processor holds the link's objects Ada's made: Ada's
    // restart opens them, and Bo's host meets his own printer processor.
    {"AdasPrinterProcessorQuitsAndStartsAgain", {{0, "today"}, {1, "today"}}, false, "quits"},
    {"AdasPrinterProcessorCrashesAndStartsAgain", {{0, "today"}, {1, "today"}}, false, "crashes"},
};

class TwoUsersExport : public testing::TestWithParam<Sessions> {
};

// The removed files of the machine's object store (inStore, a folder below
// its root) that a process holds: a program holding one has an object that
// no other program opening its name meets.
std::vector<std::string> RemovedObjectFilesHeld(const std::string& inStore)
{
    std::vector<std::string> held;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        std::error_code none;
        for (const auto& descriptor : std::filesystem::directory_iterator(process.path() / "fd", none)) {
            const std::string target = std::filesystem::read_symlink(descriptor.path(), none).string();
            if (target.compare(0, inStore.size(), inStore) == 0 &&
                target.size() > 10 && target.compare(target.size() - 10, 10, " (deleted)") == 0)
                held.push_back(process.path().filename().string() + ": " + target);
        }
    }
    return held;
}

TEST_P(TwoUsersExport, EachUsersJobReachesThatUsersPrinterProcessorAndNoOther)
{
    const Sessions& row = GetParam();
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    std::vector<uid_t> ids;
    for (const Session& session : row.Started)
        ids.push_back(cUsers[session.User].Id);
    GTestSupport::SharedMachine machine(ids);
    ASSERT_FALSE(machine.Folder().empty());
    {
        // The machine's sessions, as its administrator's process sees them.
        GTestSupport::ShimSettingsScope settings;
        settings->RootFolder = machine.Root();
        settings.Apply();
        Win32Shim::SetSessionList({{0, "Services", WTSDisconnected},
                                   {cUsers[0].Session, "Console", WTSActive},
                                   {cUsers[1].Session, "RDP-Tcp#0", WTSActive},
                                   {cUsers[2].Session, "RDP-Tcp#1", WTSActive}});
    }
    const std::string standIn = machine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
    ASSERT_FALSE(standIn.empty());
    GTestSupport::UserChildren children;
    const bool restarts = std::string(row.FirstRestarts) != "-";
    for (size_t index = 0; index < row.Started.size(); ++index) {
        const User& user = cUsers[row.Started[index].User];
        const std::string home = machine.HomeOf(user.Id);
        const bool first = index == 0;
        children.Add(GTestSupport::StartChild(
            "UserExportsInOwnSession",
            {std::to_string(user.Id), user.Name, std::to_string(user.Session), machine.Root(), home,
             machine.Folder() + "/go" + std::to_string(index), standIn, row.Started[index].Version,
             first ? row.FirstRestarts : "-", restarts && !first ? machine.Folder() + "/hosts" : "-"}));
        // Its printer processor listens (and its host is up) before the
        // next user's starts.
        const std::string up = home + (!restarts ? "/ready" : first ? "/first-up" : "/listening");
        ASSERT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(up).good(); },
                                                    children.Get().back()))
            << user.Name << "'s session did not come up: " << GTestSupport::WaitChild(children.Get().back());
    }
    if (restarts) {
        // The first user's printer processor ends and starts again while the
        // others' hold the link's objects; then the others' hosts start.
        const std::string home = machine.HomeOf(cUsers[row.Started[0].User].Id);
        std::ofstream(home + "/end-first") << "end";
        ASSERT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(home + "/ready").good(); },
                                                    children.Get().front()))
            << "the restart did not come up: " << GTestSupport::WaitChild(children.Get().front());
        std::ofstream(machine.Folder() + "/hosts") << "go";
        for (size_t index = 1; index < row.Started.size(); ++index) {
            const std::string ready = machine.HomeOf(cUsers[row.Started[index].User].Id) + "/ready";
            ASSERT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(ready).good(); },
                                                        children.Get()[index]))
                << "a host did not come up: " << GTestSupport::WaitChild(children.Get()[index]);
        }
    }
    // Every user's printer processor and host are up: none holds a removed
    // object of a name.
    EXPECT_EQ(std::vector<std::string>(), RemovedObjectFilesHeld(machine.Root() + "/kernel/objects/"));
    std::vector<int> codes;
    if (row.FirstEnds) {
        std::ofstream(machine.Folder() + "/go0") << "go";
        codes.push_back(GTestSupport::WaitChild(children.Get().front()));
    }
    for (size_t index = codes.size(); index < row.Started.size(); ++index)
        std::ofstream(machine.Folder() + "/go" + std::to_string(index)) << "go";
    for (size_t index = codes.size(); index < row.Started.size(); ++index)
        codes.push_back(GTestSupport::WaitChild(children.Get()[index]));
    EXPECT_EQ(std::vector<int>(row.Started.size(), 0), codes)
        << "10: not the user, 11: no printer processor, 3: an export error, 12: no job taken, 13: the first "
           "printer processor did not quit";
    for (const Session& session : row.Started) {
        const User& user = cUsers[session.User];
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

INSTANTIATE_TEST_SUITE_P(Orders, TwoUsersExport, testing::ValuesIn(cSessions),
                         [](const testing::TestParamInfo<Sessions>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace TwoUsersExportTests
