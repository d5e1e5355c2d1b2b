// Users logged on to one machine print at once: two or three Linux users
// (real uids) share one layer root, each in a session of its own with its
// own printer-processor stand-in and host. Whichever user's printer
// processor starts first, and however it waits for the link (listening, or
// only registered, holding none of the link's objects meanwhile), each
// user's export reaches that user's printer processor, and never another's;
// also where a user's printer processor quits or crashes while another
// user's printer processor holds the link's objects it made, and starts
// again. And while a third user, who runs her own printer processor, makes
// at every entry of the root she can reach each move an ordinary user can
// make (tests/support/RootMoves.h), the two users' exports go as before.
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
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/RootMoves.h"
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
// run) and waits until it listens ("listening") or, by its words, until it
// registered ("registered"), then
// exports a document through a host of the user's own once the go marker is
// there (ExportTestSupport::RunHostExport, whose exit codes it returns), and
// waits until the printer processor took its one job (12 when it did not).
// Before, maybe a first printer processor that ends, once the signal
// "end-first" is there, before the one that takes the job starts ("quits":
// it quits; "crashes": it is killed; "-": there is none); and a file to wait
// for before the host starts, or "-". Its signals ("first-up", "listening",
// "ready", and "end-first", which it waits for) are the files of the last
// argument's names followed by these words, in the machine's folder of
// signals: no test run by root looks for a file in a user's folder.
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
    const bool registered = inArguments.at(7) == "registered";
    const std::string firstEnds = inArguments.at(8), hostWhen = inArguments.at(9), marks = inArguments.at(10);
    if (!GTestSupport::EnterMachineAs(root, uid, name, session))
        return 10;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    const std::string document = name + "'s Flyer.indd";
    const std::string documents = "document \"" + document + "\"\n  page 595.276 841.89\nfront \"" + document + "\"\n";

    std::string whyNot;
    if (firstEnds != "-") {
        const std::vector<std::string> ends =
            firstEnds == "quits" ? std::vector<std::string>{"--end-when", StandInSupport::NativeOf(marks + "end-first")}
                                 : std::vector<std::string>();
        // Waited for by its words: this process holds none of the link's
        // objects, so that only the others' programs keep them meanwhile.
        const pid_t first =
            ExportTestSupport::StartRegisteredRelvox(home + "/first.log", home + "/first.out", 0, whyNot, ends);
        if (!whyNot.empty()) {
            GTestSupport::KillChild(first);
            std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
            return 11;
        }
        std::ofstream(marks + "first-up") << "up";
        if (firstEnds == "crashes") {
            if (!PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(marks + "end-first").good(); }, first))
                return 13;
            GTestSupport::KillChild(first);
        } else if (const int code = GTestSupport::WaitChild(first, StandInSupport::cListenDeadline)) {
            std::fprintf(stderr, "%s's first printer processor ended with %d: %s\n", name.c_str(), code,
                         StandInSupport::ReadHost(home + "/first.out").c_str());
            return 13;
        }
    }
    const pid_t peer =
        registered ? ExportTestSupport::StartRegisteredRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot)
                   : ExportTestSupport::StartListeningRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot);
    if (!whyNot.empty()) {
        GTestSupport::KillChild(peer);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
        return 11;
    }
    if (hostWhen != "-") {
        std::ofstream(marks + "listening") << "up";
        if (!PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(hostWhen).good(); }, peer))
            return 11;
    }
    const int code = ExportTestSupport::RunHostExport(documents, marks + "ready", go);
    const int peerCode = GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline);
    if (code != 0)
        return code;
    return peerCode == 0 ? 0 : 12;
}

namespace {

// A user's session with a printer processor that comes to listen, or is
// waited for until it registered.
struct Session {
    size_t User;        // of cUsers
    const char* Start;  // "listening" or "registered"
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
    {"AdasPrinterProcessorFirst", {{0, "listening"}, {1, "listening"}}, false},
    {"BosPrinterProcessorFirst", {{1, "listening"}, {0, "listening"}}, false},
    // The second printer processor opens the link's objects the first made.
    {"BothRegistered", {{1, "registered"}, {0, "registered"}}, false},
    {"BothRegisteredTheFirstEndsBeforeTheSecondExports", {{1, "registered"}, {0, "registered"}}, true},
    {"BosRegisteredFirst", {{1, "registered"}, {0, "listening"}}, false},
    {"ThreeUsers", {{0, "registered"}, {1, "listening"}, {2, "registered"}}, false},

    // Bo's printer processor holds the link's objects Ada's made: Ada's
    // restart opens them, and Bo's host meets his own printer processor.
    {"AdasPrinterProcessorQuitsAndStartsAgain", {{0, "listening"}, {1, "listening"}}, false, "quits"},
    {"AdasPrinterProcessorCrashesAndStartsAgain", {{0, "listening"}, {1, "listening"}}, false, "crashes"},
};

// The machine of the users' sessions: its shared root, the session list its
// administrator wrote, and the printer processor every user may run.
class UsersMachine {
public:
    explicit UsersMachine(const std::vector<uid_t>& inUsers) : fMachine(inUsers)
    {
        if (fMachine.Folder().empty())
            return;
        // The machine's sessions and a key of the machine's, which every
        // user reads, as its administrator's process sets them.
        GTestSupport::ShimSettingsScope settings;
        settings->RootFolder = fMachine.Root();
        settings->Drives = {{'C', fMachine.Root() + "/drive_c"}, {'Z', "/"}};
        settings->UserIsAdmin = true;
        settings.Apply();
        Win32Shim::SetSessionList({{0, "Services", WTSDisconnected},
                                   {cUsers[0].Session, "Console", WTSActive},
                                   {cUsers[1].Session, "RDP-Tcp#0", WTSActive},
                                   {cUsers[2].Session, "RDP-Tcp#1", WTSActive}});
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orlavex", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        RegCloseKey(key);
        fStandIn = fMachine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
    }

    // Empty when the machine could not be made.
    const std::string& StandIn() const { return fStandIn; }
    const GTestSupport::SharedMachine& Get() const { return fMachine; }

    // Runs the sessions of the row: each user's export reaches her printer
    // processor and no other.
    void ExpectEachUsersJobInHerPrinterProcessor(const Sessions& inRow);

private:
    GTestSupport::SharedMachine fMachine;
    std::string fStandIn;
};

void UsersMachine::ExpectEachUsersJobInHerPrinterProcessor(const Sessions& inRow)
{
    const GTestSupport::SharedMachine& machine = fMachine;
    GTestSupport::UserChildren children;
    const bool restarts = std::string(inRow.FirstRestarts) != "-";
    for (size_t index = 0; index < inRow.Started.size(); ++index) {
        const User& user = cUsers[inRow.Started[index].User];
        const std::string home = machine.HomeOf(user.Id);
        const bool first = index == 0;
        // The go markers lie in the machine's own folder, which only the
        // test writes; the child's signals in the machine's folder of
        // signals.
        children.Add(GTestSupport::StartChild(
            "UserExportsInOwnSession",
            {std::to_string(user.Id), user.Name, std::to_string(user.Session), machine.Root(), home,
             machine.Folder() + "/go" + std::to_string(index), fStandIn, inRow.Started[index].Start,
             first ? inRow.FirstRestarts : "-", restarts && !first ? machine.Folder() + "/hosts" : "-",
             machine.Signals() + "/" + user.Name + " "}));
        // Its printer processor listens (and its host is up) before the
        // next user's starts.
        const std::string up = std::string(user.Name) + (!restarts ? " ready" : first ? " first-up" : " listening");
        ASSERT_TRUE(machine.WaitForSignal(up, children.Get().back()))
            << user.Name << "'s session did not come up: " << GTestSupport::WaitChild(children.Get().back());
    }
    if (restarts) {
        // The first user's printer processor ends and starts again while the
        // others' hold the link's objects; then the others' hosts start.
        const std::string first = cUsers[inRow.Started[0].User].Name;
        machine.GiveSignal(first + " end-first");
        ASSERT_TRUE(machine.WaitForSignal(first + " ready", children.Get().front()))
            << "the restart did not come up: " << GTestSupport::WaitChild(children.Get().front());
        std::ofstream(machine.Folder() + "/hosts") << "go";
        for (size_t index = 1; index < inRow.Started.size(); ++index) {
            ASSERT_TRUE(machine.WaitForSignal(cUsers[inRow.Started[index].User].Name + std::string(" ready"),
                                              children.Get()[index]))
                << "a host did not come up: " << GTestSupport::WaitChild(children.Get()[index]);
        }
    }
    std::vector<int> codes;
    if (inRow.FirstEnds) {
        std::ofstream(machine.Folder() + "/go0") << "go";
        codes.push_back(GTestSupport::WaitChild(children.Get().front()));
    }
    for (size_t index = codes.size(); index < inRow.Started.size(); ++index)
        std::ofstream(machine.Folder() + "/go" + std::to_string(index)) << "go";
    for (size_t index = codes.size(); index < inRow.Started.size(); ++index)
        codes.push_back(GTestSupport::WaitChild(children.Get()[index]));
    EXPECT_EQ(std::vector<int>(inRow.Started.size(), 0), codes)
        << "10: not the user, 11: no printer processor, 3: an export error, 12: no job taken, 13: the first "
           "printer processor did not quit";
    // The users' logs are files of theirs in folders of theirs: read only
    // as such, and never printed (HeldFolder.h).
    for (const Session& session : inRow.Started) {
        const User& user = cUsers[session.User];
        SCOPED_TRACE(user.Name);
        const std::string log = GTestSupport::ReadWithoutLinks(machine.HomeOf(user.Id) + "/jobs.log", user.Id);
        const std::vector<std::string> paths = ExportTestSupport::JobPaths(log);
        ASSERT_EQ(1u, paths.size()) << "jobs in her printer processor's log";
        EXPECT_TRUE(std::string("C:\\Users\\") + user.Name + "\\AppData\\Local\\Temp\\" + user.Name +
                        "\\Demo Relvox\\" + user.Name + "'s Flyer.pdf" ==
                    paths[0])
            << "her job is not her export's document";
        EXPECT_NE(std::string::npos, log.find(std::string("  UserName: ") + user.Name + "\r\n"))
            << "her job is not in her name";
    }
}

// The tests of a table of rows, skipped where children cannot become other
// users.
template <typename Row>
class UsersTest : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "the users need uids of their own: " << whyNot;
    }
};

using TwoUsersExport = UsersTest<Sessions>;

TEST_P(TwoUsersExport, EachUsersJobReachesThatUsersPrinterProcessorAndNoOther)
{
    std::vector<uid_t> ids;
    for (const Session& session : GetParam().Started)
        ids.push_back(cUsers[session.User].Id);
    UsersMachine machine(ids);
    ASSERT_FALSE(machine.StandIn().empty());
    machine.ExpectEachUsersJobInHerPrinterProcessor(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoUsersExport, testing::ValuesIn(cSessions),
                         [](const testing::TestParamInfo<Sessions>& inInfo) { return inInfo.param.Name; });

}  // namespace

// The third user (arguments: uid, name, session, root, home, the printer
// processor every user may run, the move, the moved file): becomes her,
// starts her printer processor and waits until it listens, then makes the
// move at every entry of the root she can reach (MakeMoveAndTell,
// RootMoves.h: the moved file its signal) and keeps all (her printer
// processor too) until she is ended. 10: not the user, 11: no printer
// processor, 12: no such move, 13: the move failed, 14: it reached nothing
// it is about.
G_TEST_CHILD(UserMovesBesideHerPrinterProcessor)
{
    const uid_t uid = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const std::string root = inArguments.at(3), home = inArguments.at(4);
    StandInSupport::SetStandInProgram(inArguments.at(5));
    const GTestSupport::RootMove* move = GTestSupport::FindRootMove(inArguments.at(6));
    if (!move)
        return 12;
    if (!GTestSupport::EnterMachineAs(root, uid, inArguments.at(1),
                                      static_cast<DWORD>(std::stoul(inArguments.at(2))), 022))
        return 10;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot);
    if (!whyNot.empty()) {
        GTestSupport::KillChild(peer);
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return 11;
    }
    if (const int code = GTestSupport::MakeMoveAndTell(*move, root, inArguments.at(7)))
        return code;
    GTestSupport::HoldUntilEnded();
}

namespace {

using MovedExport = UsersTest<GTestSupport::RootMove>;

// The third user's printer processor listens, and she makes the row's move;
// then the first two users' printer processors start and their exports run:
// each job reaches its user's printer processor and no other, as where
// nobody moves.
TEST_P(MovedExport, EachUsersJobReachesThatUsersPrinterProcessorWhileAThirdUserMoves)
{
    const GTestSupport::RootMove& move = GetParam();
    const User& mover = cUsers[2];
    UsersMachine machine({cUsers[0].Id, cUsers[1].Id, mover.Id});
    ASSERT_FALSE(machine.StandIn().empty());
    const std::string moved = machine.Get().Signals() + "/moved";
    GTestSupport::OtherUsersProcesses third(GTestSupport::StartChild(
        "UserMovesBesideHerPrinterProcessor",
        {std::to_string(mover.Id), mover.Name, std::to_string(mover.Session), machine.Get().Root(),
         machine.Get().HomeOf(mover.Id), machine.StandIn(), move.Name, moved}));
    ASSERT_TRUE(machine.Get().WaitForSignal("moved", third.Get()))
        << "11: her printer processor did not listen, 13: the move failed, 14: it reached nothing it is about "
           "(what it did is on its standard error): "
        << GTestSupport::ExitOf(third.Get());
    machine.ExpectEachUsersJobInHerPrinterProcessor(Sessions{"", {{0, "listening"}, {1, "listening"}}, false});
    EXPECT_FALSE(GTestSupport::HasChildEnded(third.Get())) << "the third user's program ended while she moved";
}

INSTANTIATE_TEST_SUITE_P(Moves, MovedExport, testing::ValuesIn(GTestSupport::RootMoves()),
                         [](const testing::TestParamInfo<GTestSupport::RootMove>& inInfo) {
                             return std::string(inInfo.param.Name);
                         });

}  // namespace

}  // namespace TwoUsersExportTests
