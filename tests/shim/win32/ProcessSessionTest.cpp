// Terminal Services sessions: the session list every process of a root
// agrees on, the session of each process, the process list with owners.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include <wtsapi32.h>

#include "KernelTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSessions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"

namespace ProcessSessionTests {

using namespace KernelTestSupport;
using namespace SettingsTestSupport;

namespace {

struct SessionListScope {
    ~SessionListScope() { Win32Shim::SetSessionList({}); }
};

std::vector<std::pair<DWORD, std::string>> EnumerateSessionsA()
{
    PWTS_SESSION_INFOA sessions = nullptr;
    DWORD count = 0;
    EXPECT_TRUE(WTSEnumerateSessionsA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
    std::vector<std::pair<DWORD, std::string>> result;
    for (DWORD i = 0; i < count; ++i)
        result.emplace_back(sessions[i].SessionId, sessions[i].pWinStationName);
    WTSFreeMemory(sessions);
    return result;
}

std::vector<BYTE> CurrentUserSid()
{
    WCHAR name[512];
    ULONG nameSize = 512;
    EXPECT_TRUE(GetUserNameExW(NameSamCompatible, name, &nameSize));
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    WCHAR domain[256];
    DWORD domainSize = 256;
    SID_NAME_USE use;
    EXPECT_TRUE(LookupAccountNameW(nullptr, name, sid, &sidSize, domain, &domainSize, &use));
    return std::vector<BYTE>(sid, sid + sidSize);
}

}  // namespace

// Ends with the number of sessions it sees, times 10, plus 1 when its own
// session is the one the argument names (its parent's: its user's).
G_TEST_CHILD(ReportSessions)
{
    DWORD own = 0;
    const bool known = ProcessIdToSessionId(GetCurrentProcessId(), &own);
    const bool parents = known && std::to_string(own) == inArguments.at(0);
    return static_cast<int>(EnumerateSessionsA().size() * 10 + (parents ? 1 : 0));
}

TEST(Win32ShimSessions, WithoutAListTheMachineHasServicesAndTheConsole)
{
    SessionListScope scope;
    Win32Shim::SetSessionList({});
    const auto sessions = EnumerateSessionsA();
    const std::vector<std::pair<DWORD, std::string>> expected{{0, "Services"},
                                                              {Win32Shim::GetSettings().SessionId, "Console"}};
    EXPECT_EQ(expected, sessions);
    EXPECT_EQ(Win32Shim::GetSettings().SessionId, WTSGetActiveConsoleSessionId());
}

TEST(Win32ShimSessions, EveryProcessOfTheRootSeesTheSameList)
{
    SessionListScope scope;
    Win32Shim::SetSessionList(
        {{0, "Services", WTSDisconnected}, {1, "Console", WTSActive}, {3, "RDP-Tcp#2", WTSActive}});
    PWTS_SESSION_INFOW sessions = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
    ASSERT_EQ(3u, count);
    EXPECT_EQ(3u, sessions[2].SessionId);
    EXPECT_EQ(u"RDP-Tcp#2", std::u16string(sessions[2].pWinStationName));
    EXPECT_EQ(WTSDisconnected, sessions[0].State);
    WTSFreeMemory(sessions);
    EXPECT_EQ(1u, WTSGetActiveConsoleSessionId());
    EXPECT_EQ(31, GTestSupport::RunChild("ReportSessions", {std::to_string(Win32Shim::GetSettings().SessionId)}));

    EXPECT_FALSE(WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 1, 1, &sessions, &count));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 2, &sessions, &count));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(Win32ShimSessions, TheCurrentSessionIsQueried)
{
    SettingsScope settings;
    Win32Shim::Settings changed = settings.Saved();
    changed.SessionId = 4;
    Win32Shim::SetSettings(changed);
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    ASSERT_TRUE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer,
                                            &bytes));
    ASSERT_EQ(sizeof(ULONG), bytes);
    EXPECT_EQ(4u, *reinterpret_cast<ULONG*>(buffer));
    WTSFreeMemory(buffer);
    ASSERT_TRUE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, &buffer,
                                            &bytes));
    EXPECT_EQ(Wide(changed.UserName), std::u16string(buffer));
    EXPECT_EQ((changed.UserName.size() + 1) * sizeof(WCHAR), bytes);
    WTSFreeMemory(buffer);
    LPSTR narrow = nullptr;
    ASSERT_TRUE(WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, 4, WTSSessionId, &narrow, &bytes));
    EXPECT_EQ(4u, *reinterpret_cast<ULONG*>(narrow));
    WTSFreeMemory(narrow);

    EXPECT_FALSE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, 77, WTSSessionId, &buffer, &bytes));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSClientAddress,
                                             &buffer, &bytes));
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
}

TEST(Win32ShimSessions, ProcessesHaveTheSessionOfTheirSettings)
{
    const std::string signal = SignalPath(UniqueName("end"));
    StartedProcess child;
    {
        SettingsScope settings;
        Win32Shim::Settings changed = settings.Saved();
        changed.SessionId = 3;
        Win32Shim::SetSettings(changed);
        Start(child, ChildCommandLine("WaitThenExit", u"\"" + Wide(signal) + u"\" 0"));
    }
    ASSERT_TRUE(child.Started);
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(child.Info.dwProcessId, &session));
    EXPECT_EQ(3u, session);
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(Win32Shim::GetSettings().SessionId, session);
    EXPECT_FALSE(ProcessIdToSessionId(0x7FFFFFF0, &session));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());

    // The process list names each process with its session and owner.
    PWTS_PROCESS_INFOW processes = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count));
    const std::vector<BYTE> user = CurrentUserSid();
    bool sawChild = false, sawSelf = false;
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i].ProcessId == child.Info.dwProcessId) {
            sawChild = true;
            EXPECT_EQ(3u, processes[i].SessionId);
        }
        if (processes[i].ProcessId == GetCurrentProcessId()) {
            sawSelf = true;
            EXPECT_EQ(Win32Shim::GetSettings().SessionId, processes[i].SessionId);
            const std::string self = SelfPath();
            EXPECT_EQ(Wide(self.substr(self.rfind('/') + 1)), std::u16string(processes[i].pProcessName));
            ASSERT_TRUE(processes[i].pUserSid);
            EXPECT_TRUE(EqualSid(processes[i].pUserSid, const_cast<BYTE*>(user.data())));
        }
    }
    WTSFreeMemory(processes);
    EXPECT_TRUE(sawChild);
    EXPECT_TRUE(sawSelf);
    Touch(signal);
    WaitForSingleObject(child.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds);
}

// Becomes the user of the first argument ("-": stays root), with the
// layer's session set to the second ("-": none), and writes the session of
// the layer's defaults into the file of the third.
G_TEST_CHILD(ReportDefaultSession)
{
    if (inArguments.at(0) != "-" && !GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(0))), 077))
        return 10;
    if (inArguments.at(1) == "-")
        unsetenv("WIN32SHIM_SESSION");
    else
        setenv("WIN32SHIM_SESSION", inArguments.at(1).c_str(), 1);
    std::ofstream(inArguments.at(2)) << Win32Shim::DefaultSettings().SessionId;
    return 0;
}

// Two users logged on to Windows are never in one session: by default each
// Linux user of a root has a session of its own, so neither user's session
// objects are in the other's namespace. A session that is set is kept.
TEST(Win32ShimSessions, EveryLinuxUserHasASessionOfItsOwnUnlessOneIsSet)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "other users need other uids: " << whyNot;
    GTestSupport::SharedMachine machine({});
    ASSERT_FALSE(machine.Folder().empty());
    // Another user's child reports in the machine's folder of signals, a
    // file of hers there that the test reads as such and never prints;
    // root's own child in the machine's folder, which only root writes.
    auto session = [&](const std::string& inUser, const std::string& inSet) {
        const std::string name = "session-" + inUser + "-" + inSet;
        const bool roots = inUser == "-";
        const std::string file = (roots ? machine.Folder() : machine.Signals()) + "/" + name;
        EXPECT_EQ(0, GTestSupport::RunChild("ReportDefaultSession", {inUser, inSet, file})) << inUser;
        return roots ? GTestSupport::ReadWithoutLinks(file, 0)
                     : machine.SignalFolder()
                           .ReadOf(name, static_cast<uid_t>(std::stoul(inUser)))
                           .value_or(std::string());
    };
    const std::string first = std::to_string(GTestSupport::cFirstOtherUser);
    const std::string second = std::to_string(GTestSupport::cSecondOtherUser);
    const std::set<std::string> defaults{session("-", "-"), session(first, "-"), session(second, "-")};
    EXPECT_EQ(3u, defaults.size()) << "root's, the first user's and the second user's sessions";
    EXPECT_EQ(0u, defaults.count("")) << "a session was not told";
    EXPECT_TRUE(session(first, "7") == "7") << "the first user's session set to 7";
    EXPECT_TRUE(session(second, "7") == "7") << "the second user's session set to 7";
}

TEST(Win32ShimSessions, AProgramOutsideTheLayerIsInTheConsoleSession)
{
    SessionListScope scope;
    Win32Shim::SetSessionList({{0, "Services", WTSDisconnected}, {2, "Console", WTSActive}});
    char program[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {program, seconds, nullptr};
    char* envp[] = {nullptr};
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, program, nullptr, nullptr, argv, envp));
    DWORD session = 0;
    EXPECT_TRUE(ProcessIdToSessionId(static_cast<DWORD>(pid), &session));
    EXPECT_EQ(2u, session);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

namespace {

// What was put where the machine's session list goes, in a root whose
// administrator wrote none, by the one user besides root who may write in
// the root's kernel folder: its owner, the object service's account. A
// child of that user's lays it (KernelsOwnerLaysList), so that the test
// itself acts on no name in a folder another user may change.
struct PlantedList {
    const char* Name;
    // Lays it at inList; inElsewhere is a list of root's outside the
    // kernel folder, which the test wrote.
    bool (*Lay)(const std::string& inList, const std::string& inElsewhere);
    const char* Why;  // words of the cause told
};

void PrintTo(const PlantedList& inPlant, std::ostream* outStream)
{
    *outStream << inPlant.Name;
}

const char cPlantedText[] = "0\t4\tServices\n7\t0\tConsole\n";

const PlantedList cPlantedLists[] = {
    // Nobody writes to it: a reader that waits for a writer waits forever.
    {"Pipe", [](const std::string& inList, const std::string&) { return mkfifo(inList.c_str(), 0666) == 0; },
     "not a file"},
    // A list without the user's session, of a user other than root and the
    // root's owner.
    {"AnotherUsersList",
     [](const std::string& inList, const std::string&) {
         const int file = open(inList.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
         const ssize_t size = static_cast<ssize_t>(sizeof cPlantedText - 1);
         const bool written = file >= 0 && write(file, cPlantedText, sizeof cPlantedText - 1) == size;
         if (file >= 0)
             close(file);
         return written;
     },
     "another user"},
    // A link to a list of root's elsewhere.
    {"LinkToRootsList",
     [](const std::string& inList, const std::string& inElsewhere) {
         return symlink(inElsewhere.c_str(), inList.c_str()) == 0;
     },
     "link"},
};

}  // namespace

// As the owner of the root's kernel folder (the first argument): lays the
// planted list of the row named by the third argument at the second, a link
// leading to the fourth. 0 once laid; 10: not the user; 11: no such row;
// 12: not laid.
G_TEST_CHILD(KernelsOwnerLaysList)
{
    if (!GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(0))), 022))
        return 10;
    for (const PlantedList& plant : cPlantedLists)
        if (inArguments.at(2) == plant.Name)
            return plant.Lay(inArguments.at(1), inArguments.at(3)) ? 0 : 12;
    return 11;
}

// As the first other user in session 1 of the root (the first argument),
// its errors going to the file of the second, which it makes: asks for its
// own session, which needs no list, and then for the machine's sessions. 0
// when its own session was told without a word and the machine's sessions
// are the services' and its own; 10: not the user, 11: its own session
// wrong or told with a word, 12: the machine's sessions wrong.
G_TEST_CHILD(UserAsksForSessions)
{
    if (!GTestSupport::EnterMachineAs(inArguments.at(0), GTestSupport::cFirstOtherUser, "Ada", 1))
        return 10;
    const int told = open(inArguments.at(1).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (told < 0 || dup2(told, 2) < 0)
        return 10;
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer, &bytes))
        return 11;
    const ULONG own = *reinterpret_cast<ULONG*>(buffer);
    WTSFreeMemory(buffer);
    struct stat status {};
    if (own != 1 || fstat(told, &status) != 0 || status.st_size != 0)
        return 11;
    const std::vector<std::pair<DWORD, std::string>> expected{{0, "Services"}, {1, "Console"}};
    return EnumerateSessionsA() == expected && WTSGetActiveConsoleSessionId() == 1 ? 0 : 12;
}

namespace {

class PlantedListTest : public testing::TestWithParam<PlantedList> {};

// The list is not read: the user's processes neither wait on it nor take
// it for the machine's sessions, and say once why. What the user's child
// was told is a file of hers: compared, never printed.
TEST_P(PlantedListTest, IsNotReadAndIsToldOnce)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "other users need other uids: " << whyNot;
    GTestSupport::SharedMachine machine({GTestSupport::cFirstOtherUser});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string list = machine.Root() + "/kernel/sessions";
    const std::string elsewhere = machine.Folder() + "/sessions elsewhere";
    ASSERT_TRUE(GTestSupport::WriteWithoutLinks(elsewhere, cPlantedText, 0644));
    ASSERT_EQ(0, GTestSupport::RunChild("KernelsOwnerLaysList", {std::to_string(GTestSupport::cServiceAccount), list,
                                                                 GetParam().Name, elsewhere}))
        << "10: not the kernel folder's owner, 12: not laid";
    EXPECT_EQ(0, GTestSupport::RunChild("UserAsksForSessions", {machine.Root(), machine.Signals() + "/told"}))
        << "11: its own session wrong or told, 12: the machine's sessions wrong, -2: still waiting at the deadline";
    const std::string said = machine.SignalFolder().ReadOf("told", GTestSupport::cFirstOtherUser).value_or("");
    EXPECT_EQ(1u, std::count(said.begin(), said.end(), '\n')) << "lines told";
    EXPECT_NE(std::string::npos, said.find(list + " is not read")) << "the list's path and that it is not read";
    EXPECT_NE(std::string::npos, said.find(GetParam().Why)) << "the cause: " << GetParam().Why;
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedListTest, testing::ValuesIn(cPlantedLists),
                         [](const testing::TestParamInfo<PlantedList>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace ProcessSessionTests
