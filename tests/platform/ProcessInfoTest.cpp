// The process-information service and external processes over the Windows
// layer, between real processes: finding running processes by the leaf name
// of their executable (also a name longer than the 15 characters Linux keeps
// as a process name), liveness, children, exit codes, priorities,
// termination, detaching, the working folder, and the service's installation
// by the platform start-up.
#include <gtest/gtest.h>

#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GExternalProcess.h"
#include "platform/GPathName.h"
#include "platform/GProcessInfo.h"
#include "platform/win32/PWinProcessInfo.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/ProcessPriorities.h"
#include "tests/support/TestRoot.h"

namespace {
namespace ProcessInfoTestLocal {

using GStringTestSupport::Text;
using GStringTestSupport::U16;

// Sleeps until the test ends it, for the children's deadline at most.
G_TEST_CHILD(ProcessInfoSleep)
{
    std::this_thread::sleep_for(GTestSupport::cChildDeadline);
    return 0;
}

// Ends with the exit code given as its argument.
G_TEST_CHILD(ProcessInfoExitWith)
{
    return inArguments.empty() ? 99 : std::stoi(inArguments[0]);
}

// 0 when the current folder is the Windows path given as argument (letter
// case aside).
G_TEST_CHILD(ProcessInfoCheckFolder)
{
    WCHAR folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string current = Win32Shim::ToUtf8(folder, length);
    if (inArguments.empty() || strcasecmp(current.c_str(), inArguments[0].c_str()) != 0) {
        fprintf(stderr, "current folder %s\n", current.c_str());
        return 1;
    }
    return 0;
}

// Lists the processes named like its own executable after giving up root:
// 0 when it finds itself but not its parent (a process of root that it may
// not open), 2 when it misses itself, 3 when it sees its parent.
G_TEST_CHILD(ProcessInfoListAsOtherUser)
{
    if (!GBasicFrameworkCoreLayer::Initialize())
        return 10;
    const GString name = PWinProcessInfo().GetApplicationPath().GetLeaf();
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 11;
    prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    GTable<int32_t> ids;
    GProcessInfo::GetInstance()->GetProcessIDs(name, ids, false);
    if (ids.Find(static_cast<int32_t>(getpid())) < 0)
        return 2;
    if (ids.Find(static_cast<int32_t>(getppid())) >= 0)
        return 3;
    return 0;
}

// The framework runs: strings need their encodings, and the platform start-up
// installs the process information.
class ProcessInfoTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    static void TearDownTestSuite() { GBasicFrameworkCoreLayer::Finalize(); }

    static GProcessInfo& Info() { return *GProcessInfo::GetInstance(); }

    static GPathName ThisProgram() { return PWinProcessInfo().GetApplicationPath(); }

    static GTable<GString> Arguments(const std::vector<std::u16string>& inTexts)
    {
        GTable<GString> arguments;
        for (const std::u16string& text : inTexts)
            arguments.Append(U16(text));
        return arguments;
    }

    // Starts this program as the named child through the external process.
    static void RunChild(GExternalProcess& ioProcess, const std::u16string& inChild,
                         const std::vector<std::u16string>& inArguments = {},
                         const GPathName& inProgram = GPathName(), const GPathName& inFolder = GPathName())
    {
        std::vector<std::u16string> words{u"--child=" + inChild};
        words.insert(words.end(), inArguments.begin(), inArguments.end());
        ASSERT_TRUE(ioProcess.Run(inProgram.IsEmpty() ? ThisProgram() : inProgram, Arguments(words), false, false,
                                  inFolder));
        ASSERT_NE(0, ioProcess.GetProcessID());
    }

    // Polls until the process has ended; false when it still runs at the
    // children's deadline.
    static bool WaitUntilEnded(GExternalProcess& ioProcess)
    {
        return GTestSupport::WaitFor([&] { return !ioProcess.IsRunning(); });
    }

    // Ends a process that a failed test may have left running.
    static void EndProcess(int32_t inProcessID)
    {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(inProcessID));
        if (!process)
            return;
        TerminateProcess(process, 0);
        WaitForSingleObject(process, GTestSupport::cChildDeadlineMilliseconds);
        CloseHandle(process);
    }
};

// ---- The service ---------------------------------------------------------------------

TEST_F(ProcessInfoTest, PlatformStartUpInstallsTheWindowsService)
{
    EXPECT_NE(nullptr, dynamic_cast<PWinProcessInfo*>(GProcessInfo::GetInstance()));
    EXPECT_EQ(static_cast<int32_t>(getpid()), Info().GetCurrentProcessID());
}

class CountedProcessInfo : public PWinProcessInfo {
public:
    explicit CountedProcessInfo(int& ioDeleted) : fDeleted(ioDeleted) {}
    ~CountedProcessInfo() override { ++fDeleted; }

private:
    int& fDeleted;
};

TEST_F(ProcessInfoTest, SetInstanceDeletesTheServiceInstalledBefore)
{
    int firstDeleted = 0;
    int secondDeleted = 0;
    CountedProcessInfo* first = new CountedProcessInfo(firstDeleted);
    GProcessInfo::SetInstance(first);
    GProcessInfo::SetInstance(first);  // the same one again stays
    EXPECT_EQ(0, firstDeleted);
    GProcessInfo::SetInstance(new CountedProcessInfo(secondDeleted));
    EXPECT_EQ(1, firstDeleted);
    GProcessInfo::SetInstance(nullptr);
    EXPECT_EQ(1, secondDeleted);
    EXPECT_EQ(nullptr, GProcessInfo::GetInstance());
    GProcessInfo::SetInstance(new PWinProcessInfo);
}

TEST_F(ProcessInfoTest, MemoryFiguresAreTheSystemsIn64Bits)
{
    const Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings settings = saved;
    settings.Memory.TotalPhys = 8ULL << 30;
    settings.Memory.AvailPhys = (3ULL << 30) + 5;
    Win32Shim::SetSettings(settings);
    EXPECT_EQ(int64_t(8) << 30, Info().GetTotalPhysicalMemory());
    EXPECT_EQ((int64_t(3) << 30) + 5, Info().GetAvailablePhysicalMemory());
    EXPECT_EQ((int64_t(3) << 30) + 5, Info().GetFreeMemory());
    Win32Shim::SetSettings(saved);
}

TEST_F(ProcessInfoTest, ApplicationPathIsTheExecutablesWindowsPath)
{
    WCHAR module[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
    ASSERT_GT(length, 0u);
    const GPathName path = PWinProcessInfo().GetApplicationPath();
    EXPECT_EQ(std::u16string(module, length), Text(path.GetNativePathString()));
    const std::string leaf = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(std::u16string(leaf.begin(), leaf.end()), Text(path.GetLeaf()));
}

// ---- Listing by name -------------------------------------------------------------------

// A running copy of this program under a long name of its own, which is
// longer than the 15 characters Linux keeps as a process name: found by its
// exact name in both listings, not by a name that differs in case or is cut.
TEST_F(ProcessInfoTest, ProcessesAreFoundByTheExactLeafOfTheirExecutable)
{
    // A name no other program uses, this run's process id in it: other test
    // programs, and other runs of this one, go on at the same time.
    const auto U16Text = [](const std::string& inASCII) { return std::u16string(inASCII.begin(), inASCII.end()); };
    const std::string stem = "ProcessInfoProbe" + std::to_string(getpid());
    const std::u16string leaf = U16Text(stem + ".exe");
    const std::string folder = GTestSupport::PrivateRootFolder() + "/drive_c/Programs";
    const std::string whyNot = GTestSupport::WhyProgramsDoNotRunIn(GTestSupport::PrivateRootFolder());
    if (!whyNot.empty())
        GTEST_SKIP() << "a program on C: cannot be started: " << whyNot;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/proc/self/exe", folder + "/" + stem + ".exe",
                               std::filesystem::copy_options::overwrite_existing);
    GExternalProcess copy;
    RunChild(copy, u"ProcessInfoSleep", {}, GPathName(("C:/Programs/" + stem + ".exe").c_str()));
    const int32_t copyID = copy.GetProcessID();

    struct Case {
        std::u16string fName;
        bool fCurrentUserOnly;
        bool fFound;
    };
    const Case cases[] = {
        {leaf, false, true},
        {leaf, true, true},
        {U16Text("processInfoProbe" + stem.substr(16) + ".exe"), false, false},  // case counts
        {U16Text("PROCESSINFOPROBE" + stem.substr(16) + ".EXE"), true, false},
        {U16Text(stem), false, false},           // the whole leaf, extension included
        {leaf.substr(0, 15), false, false},      // not the cut process name
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(GStringTestSupport::Printable(test.fName) + (test.fCurrentUserOnly ? " user" : " all"));
        GTable<int32_t> ids;
        ids.Append(-5);  // emptied first
        Info().GetProcessIDs(U16(test.fName), ids, test.fCurrentUserOnly);
        if (test.fFound) {
            ASSERT_EQ(1, ids.GetCount());
            EXPECT_EQ(copyID, ids[0]);
        } else {
            EXPECT_EQ(0, ids.GetCount());
        }
    }

    EXPECT_TRUE(copy.TerminateProcess());
    EXPECT_TRUE(WaitUntilEnded(copy));
    GTable<int32_t> ids;
    Info().GetProcessIDs(U16(leaf), ids, false);
    EXPECT_EQ(0, ids.GetCount());
}

// The caller is listed too, and every process of one executable: the caller
// and a child of the same program.
TEST_F(ProcessInfoTest, ListingsIncludeTheCallerAndItsChildren)
{
    const pid_t child = GTestSupport::StartChild("ProcessInfoSleep");
    const GString name = ThisProgram().GetLeaf();
    for (bool currentUserOnly : {false, true}) {
        SCOPED_TRACE(currentUserOnly ? "current user" : "all users");
        GTable<int32_t> ids;
        Info().GetProcessIDs(name, ids, currentUserOnly);
        EXPECT_GE(ids.Find(static_cast<int32_t>(getpid())), 0);
        EXPECT_GE(ids.Find(static_cast<int32_t>(child)), 0);

        GTable<GString> names;
        Info().GetProcessNames(names, currentUserOnly);
        int32_t named = 0;
        for (int32_t i = 0; i < names.GetCount(); ++i)
            named += names[i] == name ? 1 : 0;
        EXPECT_GE(named, 2);  // duplicates are kept
    }
    kill(child, SIGKILL);
    GTestSupport::WaitChild(child);
}

TEST_F(ProcessInfoTest, ProcessesTheCallerMayNotOpenAreSkipped)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    EXPECT_EQ(0, GTestSupport::RunChild("ProcessInfoListAsOtherUser"));
}

// ---- Liveness and children ---------------------------------------------------------------

TEST_F(ProcessInfoTest, LivenessAndChildrenComeFromTheSnapshot)
{
    const pid_t child = GTestSupport::StartChild("ProcessInfoSleep");
    EXPECT_TRUE(Info().IsProcessRunning(static_cast<int32_t>(getpid())));
    EXPECT_TRUE(Info().IsProcessRunning(static_cast<int32_t>(child)));
    EXPECT_FALSE(Info().IsProcessRunning(0));
    EXPECT_FALSE(Info().IsProcessRunning(-1));

    const GTable<int32_t> children = Info().GetChildProcessIDs(static_cast<int32_t>(getpid()));
    EXPECT_GE(children.Find(static_cast<int32_t>(child)), 0);
    EXPECT_EQ(0, Info().GetChildProcessIDs(static_cast<int32_t>(child)).GetCount());

    kill(child, SIGKILL);
    GTestSupport::WaitChild(child);
    EXPECT_FALSE(Info().IsProcessRunning(static_cast<int32_t>(child)));
    EXPECT_LT(Info().GetChildProcessIDs(static_cast<int32_t>(getpid())).Find(static_cast<int32_t>(child)), 0);
}

// ---- External processes ------------------------------------------------------------------

TEST_F(ProcessInfoTest, RunStartsAProgramAndSeesItsExitCode)
{
    GExternalProcess process;
    EXPECT_EQ(0, process.GetProcessID());
    RunChild(process, u"ProcessInfoExitWith", {u"7"});
    EXPECT_EQ(0, process.GetReturnValue());  // none seen yet
    ASSERT_TRUE(WaitUntilEnded(process));
    EXPECT_EQ(7, process.GetReturnValue());
    EXPECT_FALSE(process.IsRunning());
    EXPECT_EQ(7, process.GetReturnValue());
    EXPECT_FALSE(process.TerminateProcess());  // nothing left to end

    // The handle takes the next program; the exit code is that one's.
    const int32_t first = process.GetProcessID();
    RunChild(process, u"ProcessInfoExitWith", {u"3"});
    EXPECT_NE(first, process.GetProcessID());
    ASSERT_TRUE(WaitUntilEnded(process));
    EXPECT_EQ(3, process.GetReturnValue());
}

TEST_F(ProcessInfoTest, RunWithoutAnExecutableFileChangesNothing)
{
    GExternalProcess process;
    RunChild(process, u"ProcessInfoExitWith", {u"4"});
    const int32_t id = process.GetProcessID();
    ASSERT_TRUE(WaitUntilEnded(process));

    const std::string jobs = GTestSupport::PrivateRootFolder() + "/drive_c/Jobs";
    std::filesystem::create_directories(jobs);
    FILE* batch = fopen((jobs + "/start.BAT").c_str(), "w");
    ASSERT_NE(nullptr, batch);
    fputs("@echo off\r\n", batch);
    fclose(batch);

    const GTable<GString> none;
    // A missing file, a folder, a relative path; and a batch file, which this
    // system has no command interpreter for.
    for (const char* path : {"C:/Tools/missing.exe", "C:/Jobs", "Tools/conv.exe", "C:/Jobs/start.BAT"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(process.Run(GPathName(path), none, true, false, GPathName()));
        EXPECT_EQ(id, process.GetProcessID());
        EXPECT_EQ(4, process.GetReturnValue());
    }
}

TEST_F(ProcessInfoTest, RunStartsTheProgramInTheWorkingFolder)
{
    std::filesystem::create_directories(GTestSupport::PrivateRootFolder() + "/drive_c/Work Folder");
    GExternalProcess process;
    RunChild(process, u"ProcessInfoCheckFolder", {u"C:\\Work Folder"}, GPathName(), GPathName("C:/Work Folder"));
    ASSERT_TRUE(WaitUntilEnded(process));
    EXPECT_EQ(0, process.GetReturnValue());
}

TEST_F(ProcessInfoTest, AHandleOnIdZeroNeverOpensAnything)
{
    GExternalProcess process(0);
    EXPECT_FALSE(process.IsRunning());
    EXPECT_FALSE(process.SetPriority(GExternalProcess::cIdle));
    EXPECT_FALSE(process.TerminateProcess());
    EXPECT_EQ(0, process.GetReturnValue());
    EXPECT_EQ(0, process.GetProcessID());
}

// A handle made from an id opens the process on first use: it watches it,
// sets its priority and ends it.
TEST_F(ProcessInfoTest, AHandleOnAnIdWatchesSetsPriorityAndTerminates)
{
    const std::string whyNot = GTestSupport::WhyNoNiceValue(10);
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    const pid_t child = GTestSupport::StartChild("ProcessInfoSleep");
    {
        GExternalProcess process(static_cast<int32_t>(child));
        EXPECT_EQ(static_cast<int32_t>(child), process.GetProcessID());
        EXPECT_TRUE(process.IsRunning());
        EXPECT_TRUE(process.SetPriority(GExternalProcess::cBelowNormal));
        HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child));
        ASSERT_NE(nullptr, query);
        EXPECT_EQ(static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS), GetPriorityClass(query));
        CloseHandle(query);
        EXPECT_EQ(0, process.GetChildProcessIDs().GetCount());
        EXPECT_TRUE(process.TerminateProcess());
    }
    EXPECT_EQ(128 + SIGKILL, GTestSupport::WaitChild(child));
}

// The priority values in the order of falling priority from normal, each
// a raise of the one before or none, which needs no privilege; then, where
// the tests may raise a priority, the values above normal, and normal again
// after idle (any value but the six is normal).
TEST_F(ProcessInfoTest, PriorityValuesMapToTheirClasses)
{
    struct Row {
        int32_t Value;
        DWORD Class;
    };
    const Row falling[] = {
        {0, NORMAL_PRIORITY_CLASS},       {-18, NORMAL_PRIORITY_CLASS}, {19, NORMAL_PRIORITY_CLASS},
        {10, BELOW_NORMAL_PRIORITY_CLASS}, {20, IDLE_PRIORITY_CLASS},
    };
    const Row raised[] = {
        {-20, REALTIME_PRIORITY_CLASS}, {-19, HIGH_PRIORITY_CLASS}, {-10, ABOVE_NORMAL_PRIORITY_CLASS},
        {20, IDLE_PRIORITY_CLASS},      {-18, NORMAL_PRIORITY_CLASS},
    };
    const std::string whyNot = GTestSupport::WhyNoNiceValue(0);
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    GExternalProcess process;
    RunChild(process, u"ProcessInfoSleep");
    HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(process.GetProcessID()));
    ASSERT_NE(nullptr, query);
    const auto setEach = [&](const Row* inBegin, const Row* inEnd) {
        for (const Row* row = inBegin; row != inEnd; ++row) {
            SCOPED_TRACE(row->Value);
            EXPECT_TRUE(process.SetPriority(static_cast<GExternalProcess::Priority>(row->Value)));
            EXPECT_EQ(row->Class, GetPriorityClass(query));
        }
    };
    setEach(std::begin(falling), std::end(falling));
    const std::string whyNoRaise = GTestSupport::WhyNoNiceValue(-20);
    if (whyNoRaise.empty())
        setEach(std::begin(raised), std::end(raised));
    CloseHandle(query);
    EXPECT_TRUE(process.TerminateProcess());
    EXPECT_TRUE(WaitUntilEnded(process));
    if (!whyNoRaise.empty())
        GTEST_SKIP() << "the values above normal: " << whyNoRaise;
}

// After DetachProcess the handle no longer watches, but still works by id.
TEST_F(ProcessInfoTest, DetachedHandleStillTerminatesById)
{
    GExternalProcess process;
    RunChild(process, u"ProcessInfoSleep");
    const int32_t id = process.GetProcessID();
    ASSERT_TRUE(process.IsRunning());
    process.DetachProcess();
    EXPECT_FALSE(process.IsRunning());
    EXPECT_FALSE(process.SetPriority(GExternalProcess::cIdle));
    EXPECT_EQ(id, process.GetProcessID());
    EXPECT_EQ(0, process.GetChildProcessIDs().GetCount());
    EXPECT_TRUE(Info().IsProcessRunning(id));
    EXPECT_TRUE(process.TerminateProcess());
    GExternalProcess watcher(id);
    EXPECT_TRUE(WaitUntilEnded(watcher));
}

TEST_F(ProcessInfoTest, DestroyingTheHandleLeavesTheProcessRunning)
{
    int32_t id = 0;
    {
        GExternalProcess process;
        RunChild(process, u"ProcessInfoSleep");
        id = process.GetProcessID();
    }
    EXPECT_TRUE(Info().IsProcessRunning(id));
    EndProcess(id);
    EXPECT_FALSE(Info().IsProcessRunning(id));
}

// STILL_ACTIVE is what the system answers for a running process, so a
// process that ended with exit code 259 looks as if it still ran.
TEST_F(ProcessInfoTest, ExitCode259ReadsAsRunning)
{
    GExternalProcess process;
    RunChild(process, u"ProcessInfoSleep");
    HANDLE end = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(process.GetProcessID()));
    ASSERT_NE(nullptr, end);
    ASSERT_TRUE(TerminateProcess(end, STILL_ACTIVE));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(end, GTestSupport::cChildDeadlineMilliseconds));
    CloseHandle(end);
    EXPECT_FALSE(Info().IsProcessRunning(process.GetProcessID()));
    EXPECT_TRUE(process.IsRunning());
    EXPECT_EQ(0, process.GetReturnValue());
}

}  // namespace ProcessInfoTestLocal
}  // namespace
