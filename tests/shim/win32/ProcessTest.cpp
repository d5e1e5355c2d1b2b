// Processes between real processes: starting programs with their command
// lines and folders, exit codes, waiting, termination, rights, priorities,
// image names and snapshots.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessPriorities.h"
#include "tests/support/TestRoot.h"

namespace ProcessTests {

using namespace KernelTestSupport;

namespace {

// A Linux path as one argument of a command line: quoted, since the layer's
// root may lie in a folder whose name has a space.
std::u16string Argument(const std::string& inPath)
{
    return u"\"" + Wide(inPath) + u"\"";
}

// Tests make files through this Linux path and then name them to the layer as C: paths: a file at
// DriveC() + "/Jobs/text.exe" is started as C:\Jobs\text.exe.
std::string DriveC()
{
    return Win32Shim::GetSettings().RootFolder + "/drive_c";
}

// An empty line stays as an empty string, so an empty argument in a report is still counted. A
// file that cannot be opened gives no lines, so callers check the size before they index.
std::vector<std::string> ReadLines(const std::string& inPath)
{
    std::ifstream file(inPath);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
std::string Leaf(const std::string& inPath)
{
    return inPath.substr(inPath.rfind('/') + 1);
}

// The processes of a snapshot by id.
std::vector<PROCESSENTRY32W> Snapshot()
{
    std::vector<PROCESSENTRY32W> entries;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(INVALID_HANDLE_VALUE, snapshot);
    PROCESSENTRY32W entry{};
    // The size must be set before the first call: an entry with size 0 is refused with
    // ERROR_BAD_LENGTH, and the list would come back empty.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        entries.push_back(entry);
    // The loop stops at any failure, and only the last error tells the end of the list from a real
    // one. It is read before CloseHandle, which may change it.
    EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), GetLastError());
    CloseHandle(snapshot);
    return entries;
}

// The result points into the given vector and is valid only as long as that vector. Given a
// temporary Snapshot(), it may only be tested for null.
const PROCESSENTRY32W* FindEntry(const std::vector<PROCESSENTRY32W>& inEntries, DWORD inPid)
{
    for (const PROCESSENTRY32W& entry : inEntries)
        if (entry.th32ProcessID == inPid)
            return &entry;
    return nullptr;
}

// Gives the state letter of a process from /proc, such as 'Z' for one that has ended and not been
// collected, or 0 when there is no such process or the line is too short.
char StateOf(pid_t inPid)
{
    std::ifstream stat("/proc/" + std::to_string(inPid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name stands in parentheses and may itself hold spaces or parentheses, so the last ')' is
    // sought. In "12 (a) b) Z 1" it is the one after b, and the state follows two characters
    // later.
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

// Writes to the file of its first argument: its command line, its current
// folder, the arguments after the child's name as CommandLineToArgvW splits
// the command line, then "--", then the arguments as Linux gave them.
G_TEST_CHILD(ReportStart)
{
    std::ofstream report(inArguments.at(0));
    report << Win32Shim::ToUtf8(GetCommandLineW()) << "\n";
    char folder[PATH_MAX + 1] = {};
    // A failed getcwd still writes an empty line, so that the arguments always begin at the third
    // line of the report.
    report << (getcwd(folder, PATH_MAX) ? folder : "") << "\n";
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 3; i < count; ++i)  // after the program, --child= and the report file
        report << Win32Shim::ToUtf8(arguments[i]) << "\n";
    // CommandLineToArgvW returns the array and its strings as one block, so a single LocalFree
    // releases everything.
    LocalFree(arguments);
    report << "--\n";
    // The report file is the first element here, so index 1 is the same argument as index 3 of the
    // split command line above.
    for (size_t i = 1; i < inArguments.size(); ++i)
        report << inArguments[i] << "\n";
    return 0;
}

// Ends with the exit code of its second argument once the file of its first exists.
G_TEST_CHILD(WaitThenExit)
{
    // The code 100 is none that the tests ask for, so a child that gave up waiting cannot be taken
    // for one that ended as told.
    if (!WaitForFile(inArguments.at(0)))
        return 100;
    return std::stoi(inArguments.at(1));
}

TEST(Win32ShimProcesses, AProgramGetsItsCommandLineArgumentsAndFolder)
{
    const std::string report = SignalPath(UniqueName("report"));
    std::filesystem::create_directories(DriveC() + "/Work Folder");
    // The raw string keeps its backslashes for the splitter. Those of C:\dir\file stand before no
    // quote and stay as they are; the two before the closing quote of "C:\trail\\" become one and
    // the quote still ends the argument; "" is an argument of no characters.
    const std::u16string arguments =
        Argument(report) + uR"( plain "with space" "say \"hi\"" C:\dir\file "C:\trail\\" "" é€)";
    const std::u16string line = ChildCommandLine("ReportStart", arguments);
    StartedProcess process;
    Start(process, line, CREATE_NEW_CONSOLE, u"c:\\WORK folder");  // names ignore case
    ASSERT_TRUE(process.Started) << process.Error;
    // The report is read only after the child has ended, when its stream has been flushed and
    // closed.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds));
    DWORD code = 1;
    ASSERT_TRUE(GetExitCodeProcess(process.Info.hProcess, &code));
    EXPECT_EQ(0u, code);

    const std::vector<std::string> expected{"plain", "with space", "say \"hi\"", "C:\\dir\\file", "C:\\trail\\",
                                            "", "é€"};
    std::vector<std::string> lines = ReadLines(report);
    // Guards the two indexed lines and the begin() + 2 below, which would be out of range if the
    // child had written nothing.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Win32Shim::ToUtf8(line), lines[0]) << "GetCommandLineW gives the line unchanged";
    // The folder was asked for as c:\WORK folder, yet the child must be in the one folder that
    // exists on disk, spelled as it was created.
    EXPECT_EQ(DriveC() + "/Work Folder", lines[1]);
    // What remains is the seven arguments as the layer split them, "--", and the same seven as
    // Linux passed them, 15 lines in all. Both halves must agree, so the layer's splitting and the
    // arguments it hands to the new program are checked together.
    std::vector<std::string> split(lines.begin() + 2, lines.end());
    std::vector<std::string> expectedReport = expected;
    expectedReport.push_back("--");
    expectedReport.insert(expectedReport.end(), expected.begin(), expected.end());
    EXPECT_EQ(expectedReport, split);
}

TEST(Win32ShimProcesses, ARunningProgramIsWaitedForAndLeavesItsExitCode)
{
    // The child runs until this file exists, so the checks before Touch surely see a running
    // process, however slow the machine is.
    const std::string signal = SignalPath(UniqueName("end"));
    StartedProcess process;
    Start(process, ChildCommandLine("WaitThenExit", Argument(signal) + u" 7"));
    ASSERT_TRUE(process.Started) << process.Error;
    EXPECT_NE(0u, process.Info.dwProcessId);
    EXPECT_EQ(process.Info.dwProcessId, GetProcessId(process.Info.hProcess));
    // The first thread of a Linux process has the id of the process itself, and the layer passes
    // that on.
    EXPECT_EQ(process.Info.dwProcessId, GetThreadId(process.Info.hThread));

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.Info.hProcess, &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(process.Info.hProcess, 0));
    // A timeout of 0 only polls, while 10 ms really waits and must run out; both forms are
    // checked, on the process and on its thread.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(process.Info.hThread, 10));
    Touch(signal);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.Info.hThread, GTestSupport::cChildDeadlineMilliseconds));
    // A timeout of 0 is enough here: once the thread's handle is signaled, the process's handle
    // must be signaled too, with no further wait.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.Info.hProcess, 0));
    ASSERT_TRUE(GetExitCodeProcess(process.Info.hProcess, &code));
    EXPECT_EQ(7u, code);
    ASSERT_TRUE(GetExitCodeThread(process.Info.hThread, &code));
    EXPECT_EQ(7u, code);
    EXPECT_FALSE(TerminateProcess(process.Info.hProcess, 1)) << "it has ended";
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
}

TEST(Win32ShimProcesses, TerminateProcessEndsItWithTheGivenCode)
{
    StartedProcess process;
    // Nothing creates the file, so the child cannot end by itself in the meantime. Its own code
    // would be 0 or 100, never the 42 given below.
    Start(process, ChildCommandLine("WaitThenExit", Argument(SignalPath(UniqueName("never"))) + u" 0"));
    ASSERT_TRUE(process.Started);
    // Each right serves one call below: PROCESS_TERMINATE for the termination, SYNCHRONIZE for the
    // wait and PROCESS_QUERY_LIMITED_INFORMATION for the exit code.
    HANDLE opened = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                process.Info.dwProcessId);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(TerminateProcess(opened, 42));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(opened, GTestSupport::cChildDeadlineMilliseconds));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(42u, code);
    EXPECT_TRUE(GetExitCodeProcess(process.Info.hProcess, &code));
    EXPECT_EQ(42u, code) << "every handle of the process sees the code";
    CloseHandle(opened);
}

TEST(Win32ShimProcesses, AProcessStartedOtherwiseIsWatchedToo)
{
    const std::string signal = SignalPath(UniqueName("end"));
    // This child is started by the test support and not by CreateProcess, so the layer knows
    // nothing of it until OpenProcess is given its id.
    const pid_t child = GTestSupport::StartChild("WaitThenExit", {signal, "9"});
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child));
    ASSERT_TRUE(process);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    Touch(signal);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, GTestSupport::cChildDeadlineMilliseconds));
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(9u, code) << "read while its parent has not collected it";
    CloseHandle(process);
    // The layer may read the exit code but must not collect the child: that belongs to whoever
    // started it, and this wait would otherwise find no child and no code.
    EXPECT_EQ(9, GTestSupport::WaitChild(child));
}

TEST(Win32ShimProcesses, HandlesGiveOnlyTheirRights)
{
    EXPECT_FALSE(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    // 0x7FFFFFF0 is 2147483632, far above the highest process id Linux hands out (4194304), so no
    // process can have it.
    EXPECT_FALSE(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0x7FFFFFF0));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());

    // The handle is to the test program itself and has a single right. Reading the exit code needs
    // no more; each call after it needs a right that is missing and must fail before it has any
    // effect, or TerminateProcess would end the tests.
    HANDLE limited = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_TRUE(limited);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(limited, &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    EXPECT_FALSE(TerminateProcess(limited, 1));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(limited, 0));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_FALSE(SetPriorityClass(limited, NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    WCHAR path[MAX_PATH];
    EXPECT_EQ(0u, GetModuleFileNameExW(limited, nullptr, path, MAX_PATH));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(limited);

    // The pseudo handle of the current process is not opened with chosen rights and may be queried
    // without any OpenProcess.
    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    EXPECT_EQ(GetCurrentProcessId(), GetProcessId(GetCurrentProcess()));
    // 4000 is a number that no call here returned as a handle. It must give ERROR_INVALID_HANDLE,
    // not the ERROR_ACCESS_DENIED of a real handle that lacks a right.
    EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(4000), &code));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(Win32ShimProcesses, ProgramsThatCannotStartGiveWindowsErrors)
{
    const std::string c = DriveC();
    std::filesystem::create_directories(c + "/Jobs");
    std::ofstream(c + "/Jobs/start.BAT") << "@echo off\r\n";
    // The two .exe files hold the same text and differ only in their mode. With 0755 the start
    // gets as far as the contents and fails on them; with 0644 it already fails because the file
    // may not be executed.
    std::ofstream(c + "/Jobs/text.exe") << "no program\n";
    chmod((c + "/Jobs/text.exe").c_str(), 0755);
    std::ofstream(c + "/Jobs/closed.exe") << "no program\n";
    chmod((c + "/Jobs/closed.exe").c_str(), 0644);
    // A command line that would start well, so the rows that use it can fail only through their
    // folder or their flags.
    const std::u16string self = ChildCommandLine("WaitThenExit", u"x 0");
    // A disk mounted noexec runs nothing: told as the access it denies.
    const DWORD notAProgram =
        GTestSupport::WhyProgramsDoNotRunIn(c).empty() ? DWORD(ERROR_BAD_EXE_FORMAT) : DWORD(ERROR_ACCESS_DENIED);
    const struct {
        // Null takes the program from the first word of Line; otherwise this path is the program
        // and Line is only what it is told.
        const char16_t* Application;
        std::u16string Line;
        DWORD Flags;
        // Null lets the program start in the current folder of the tests.
        const char16_t* Folder;
        DWORD Error;
    } cases[] = {
        {u"C:\\Jobs\\missing.exe", u"missing.exe", 0, nullptr, ERROR_FILE_NOT_FOUND},
        {u"C:\\NoFolder\\missing.exe", u"missing.exe", 0, nullptr, ERROR_PATH_NOT_FOUND},
        {nullptr, u"no-such-program-anywhere a", 0, nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, u"C:\\Jobs\\start.BAT a b", 0, nullptr, ERROR_BAD_EXE_FORMAT},
        {nullptr, u"C:\\Jobs\\text.exe", 0, nullptr, notAProgram},
        {nullptr, u"C:\\Jobs\\closed.exe", 0, nullptr, ERROR_ACCESS_DENIED},
        {u"C:\\Jobs", u"Jobs", 0, nullptr, ERROR_ACCESS_DENIED},
        {nullptr, self, 0, u"C:\\NoFolder", ERROR_DIRECTORY},
        {nullptr, self, CREATE_SUSPENDED, nullptr, ERROR_INVALID_PARAMETER},
        {nullptr, self, IDLE_PRIORITY_CLASS | HIGH_PRIORITY_CLASS, nullptr, ERROR_INVALID_PARAMETER},
    };
    // Within the loop c is the row and hides the string c, the folder of drive C:.
    for (const auto& c : cases) {
        StartedProcess process;
        Start(process, c.Line, c.Flags, c.Folder, c.Application);
        EXPECT_FALSE(process.Started) << Win32Shim::ToUtf8(c.Line);
        EXPECT_EQ(c.Error, process.Error) << Win32Shim::ToUtf8(c.Line);
    }
}

TEST(Win32ShimProcesses, BareNamesAreSearchedAndExeIsAppended)
{
    // Neither name has a folder or an extension, so each must be found by searching. The two
    // programs do nothing but end with 0 and 1, which shows that the right one ran.
    for (const auto& c : {std::make_pair(u"true", 0u), std::make_pair(u"false", 1u)}) {
        StartedProcess process;
        Start(process, c.first);
        ASSERT_TRUE(process.Started) << process.Error;
        WaitForSingleObject(process.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds);
        // 99 is the code of neither program, so a failed GetExitCodeProcess cannot pass for a
        // result.
        DWORD code = 99;
        GetExitCodeProcess(process.Info.hProcess, &code);
        EXPECT_EQ(c.second, code);
    }
    // Only the rest needs a program on drive C:, so the bare names above are checked even where
    // this skips.
    const std::string whyNot = GTestSupport::WhyProgramsDoNotRunIn(DriveC());
    if (!whyNot.empty())
        GTEST_SKIP() << "a program on C: cannot be started: " << whyNot;
    std::filesystem::create_directories(DriveC() + "/Tools");
    // The copy is this test program, so it understands --child=. A copy left by an earlier run is
    // replaced, or copy_file would throw.
    std::filesystem::copy_file(SelfPath(), DriveC() + "/Tools/Copy.exe",
                               std::filesystem::copy_options::overwrite_existing);
    StartedProcess process;
    // The file is Tools/Copy.exe but the line says TOOLS\copy: the layer has to ignore case in
    // both parts and append .exe.
    Start(process, u"c:\\TOOLS\\copy --child=WaitThenExit " + Argument(SignalPath("none")) + u" 5");
    // The child waits for the file, so it makes no difference whether it appears before or after
    // the child first looks.
    Touch(SignalPath("none"));
    ASSERT_TRUE(process.Started) << process.Error;
    WaitForSingleObject(process.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds);
    DWORD code = 0;
    GetExitCodeProcess(process.Info.hProcess, &code);
    EXPECT_EQ(5u, code);
}

// A process started at one class, whose class is then set in turn: each
// class must be its own nice value. Lowering needs no privilege; a raise
// that the user may not make is refused with ERROR_ACCESS_DENIED and leaves
// the class.
struct PriorityRow {
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* Name;
    int Nice;  // the lowest nice value of the row's classes, which the tests must be allowed
    // Passed among the creation flags, so it is the class of the process from its start.
    DWORD Started;
    // Set in this order, one after another. It may not be empty, since the test reads its last
    // element.
    std::vector<DWORD> Set;
};

const PriorityRow cPriorityRows[] = {
    {"Lowered", 10, BELOW_NORMAL_PRIORITY_CLASS, {IDLE_PRIORITY_CLASS}},
    {"Raised", -10, IDLE_PRIORITY_CLASS, {NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS}},
};

// GoogleTest finds this by the namespace of PriorityRow, so it must stay beside the type. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const PriorityRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

class Win32ShimProcessPriorities : public testing::TestWithParam<PriorityRow> {};

TEST_P(Win32ShimProcessPriorities, ClassesAreNiceValues)
{
    const PriorityRow& row = GetParam();
    // Checked for the lowest nice value of the row, the one that needs the most privilege; if that
    // is allowed, so are the others.
    const std::string whyNot = GTestSupport::WhyNoNiceValue(row.Nice);
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    StartedProcess process;
    Start(process, ChildCommandLine("WaitThenExit", Argument(SignalPath(UniqueName("never"))) + u" 0"),
          CREATE_NEW_CONSOLE | row.Started);
    ASSERT_TRUE(process.Started);
    EXPECT_EQ(row.Started, GetPriorityClass(process.Info.hProcess));
    for (DWORD priority : row.Set) {
        EXPECT_TRUE(SetPriorityClass(process.Info.hProcess, priority));
        EXPECT_EQ(priority, GetPriorityClass(process.Info.hProcess));
    }
    // Runs only where the user may not go back to nice value 0. In the row Lowered the class is
    // then IDLE_PRIORITY_CLASS, and the refused raise to normal must leave it so.
    if (!GTestSupport::WhyNoNiceValue(0).empty()) {
        EXPECT_FALSE(SetPriorityClass(process.Info.hProcess, NORMAL_PRIORITY_CLASS));
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        EXPECT_EQ(row.Set.back(), GetPriorityClass(process.Info.hProcess));
    }
    // 0x12345 is no priority class and is refused for its value, whatever the user may do.
    EXPECT_FALSE(SetPriorityClass(process.Info.hProcess, 0x12345));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    // The child waits for a file that never comes, so it is ended here and does not outlive the
    // test.
    TerminateProcess(process.Info.hProcess, 0);
    WaitForSingleObject(process.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds);
}

INSTANTIATE_TEST_SUITE_P(Priorities, Win32ShimProcessPriorities, testing::ValuesIn(cPriorityRows),
                         [](const testing::TestParamInfo<PriorityRow>& inInfo) {
                             // Gives names such as
                             // Priorities/Win32ShimProcessPriorities.ClassesAreNiceValues/Lowered
                             // in place of a bare index.
                             return std::string(inInfo.param.Name);
                         });

TEST(Win32ShimProcesses, ImageNamesAreWindowsPaths)
{
    const std::u16string self = Win32Shim::ToWindowsPath(SelfPath());
    // Room for 1040 characters, since the path of the test program on Linux may be longer than
    // MAX_PATH, which is 260.
    WCHAR name[MAX_PATH * 4];
    // Holds the room in characters before the call and the length without the closing null after
    // it, so it must be set again before each call.
    DWORD size = MAX_PATH * 4;
    ASSERT_TRUE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, name, &size));
    EXPECT_EQ(self, std::u16string(name, size));
    size = 3;
    EXPECT_FALSE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, name, &size));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());

    StartedProcess process;
    Start(process, ChildCommandLine("WaitThenExit", Argument(SignalPath(UniqueName("never"))) + u" 0"));
    ASSERT_TRUE(process.Started);
    EXPECT_EQ(self.size(), GetModuleFileNameExW(process.Info.hProcess, nullptr, name, MAX_PATH * 4));
    EXPECT_EQ(self, std::u16string(name));
    // Unlike QueryFullProcessImageNameW, this call cuts the path to fit: a room of 5 gives 4
    // characters and the null, and the 4 is returned as a success.
    EXPECT_EQ(4u, GetModuleFileNameExW(process.Info.hProcess, nullptr, name, 5)) << "truncated";
    EXPECT_EQ(self.substr(0, 4), std::u16string(name));
    const DWORD leafLength = GetModuleBaseNameW(process.Info.hProcess, nullptr, name, MAX_PATH);
    EXPECT_EQ(Wide(Leaf(SelfPath())), std::u16string(name, leafLength));
    // A null module means the program itself; 0x1000 is not a module of the child and must not be
    // answered with the program's path.
    EXPECT_FALSE(GetModuleFileNameExW(process.Info.hProcess, reinterpret_cast<HMODULE>(0x1000), name, MAX_PATH));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    TerminateProcess(process.Info.hProcess, 0);
    WaitForSingleObject(process.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds);
}

TEST(Win32ShimProcesses, SnapshotsListRunningProcessesByTheirFullExecutableName)
{
    const std::string whyNot = GTestSupport::WhyProgramsDoNotRunIn(DriveC());
    if (!whyNot.empty())
        GTEST_SKIP() << "a program on C: cannot be started: " << whyNot;
    // The name is longer than the kernel's 15-character process names.
    const std::string program = DriveC() + "/Jobs/VevozidUzerivedaDav.exe";
    std::filesystem::create_directories(DriveC() + "/Jobs");
    std::filesystem::copy_file(SelfPath(), program, std::filesystem::copy_options::overwrite_existing);
    const std::string signal = SignalPath(UniqueName("end"));
    StartedProcess process;
    Start(process, ChildCommandLine("WaitThenExit", Argument(signal) + u" 0", program));
    ASSERT_TRUE(process.Started) << process.Error;

    // Kept in a variable because child and self below point into it.
    std::vector<PROCESSENTRY32W> entries = Snapshot();
    const PROCESSENTRY32W* child = FindEntry(entries, process.Info.dwProcessId);
    ASSERT_TRUE(child);
    // The kernel's own name for this process stops at VevozidUzerived, so the full 23 characters
    // show that the layer does not rely on it.
    EXPECT_EQ(u"VevozidUzerivedaDav.exe", std::u16string(child->szExeFile));
    EXPECT_EQ(GetCurrentProcessId(), child->th32ParentProcessID);
    EXPECT_GE(child->cntThreads, 1u);
    const PROCESSENTRY32W* self = FindEntry(entries, GetCurrentProcessId());
    ASSERT_TRUE(self);
    EXPECT_EQ(Wide(Leaf(SelfPath())), std::u16string(self->szExeFile));
    // The child runs in the class it inherited from this process (8 unless
    // the tests themselves were started with a lower or higher priority).
    EXPECT_EQ(self->pcPriClassBase, child->pcPriClassBase);

    Touch(signal);
    WaitForSingleObject(process.Info.hProcess, GTestSupport::cChildDeadlineMilliseconds);
    EXPECT_FALSE(FindEntry(Snapshot(), process.Info.dwProcessId)) << "an ended process is not listed";

    // Nor is one that has ended and not been collected yet.
    const std::string zombieSignal = SignalPath(UniqueName("end"));
    // Created before the child starts, so that the child ends at once.
    Touch(zombieSignal);
    const pid_t zombie = GTestSupport::StartChild("WaitThenExit", {zombieSignal, "0"});
    // Ending takes a moment. Without this wait the snapshot could be taken while the child still
    // runs, and would rightly list it.
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return StateOf(zombie) == 'Z'; }));
    EXPECT_FALSE(FindEntry(Snapshot(), static_cast<DWORD>(zombie)));
    // Collected only after the snapshot: once collected, the process is gone from /proc and the
    // check above would prove nothing.
    GTestSupport::WaitChild(zombie);
}

TEST(Win32ShimProcesses, SnapshotEntriesNeedTheirSize)
{
    // One snapshot holds both lists here, and the process calls and the thread calls each walk
    // their own.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, snapshot);
    PROCESSENTRY32W entry{};
    // The entry is all zeros, so its dwSize is 0, which must be refused although the snapshot
    // itself is good.
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(DWORD(ERROR_BAD_LENGTH), GetLastError());
    EXPECT_FALSE(Process32FirstW(reinterpret_cast<HANDLE>(4000), &entry));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    THREADENTRY32 thread{};
    thread.dwSize = sizeof(thread);
    bool ownThread = false;
    // Both ids are compared within one entry, so the thread must be listed under its own process
    // and not merely somewhere in the list.
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
        ownThread = ownThread || (thread.th32ThreadID == GetCurrentThreadId() &&
                                  thread.th32OwnerProcessID == GetCurrentProcessId());
    EXPECT_TRUE(ownThread);
    CloseHandle(snapshot);
}

}  // namespace ProcessTests
