// The private root every test program works in (tests/support/TestRoot.h):
// the layer's drive C: lies in it and a child works in its parent's; where
// the system's temporary folder cannot hold one, the program stops before
// its first test, says why and where, and leaves the developer's default
// root as it was; two runs of one program at once keep to their own roots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DevelopersRun.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/TestRoot.h"

namespace PrivateTestRootTests {

namespace {

// The exit code of a child whose machine permits no mounts of a test's own.
constexpr int cNoOwnMounts = 77;
// The exit codes of a child that could not break the folder, or start the
// program.
constexpr int cNotBroken = 90;
constexpr int cNotStarted = 91;

// The test that the runs below start.
const std::string cProbeFilter = "--gtest_filter=PrivateTestRoot.DriveCAndTheChildrenAreInTheProgramsRoot";

// The name of a folder of developer's runs (DevelopersFolders) made anew in
// the program's root for each run of a test, so that a repeated test meets
// none of an earlier run's roots, nor folders it gave to other users; every
// user passes through it, as through the folders DevelopersFolders makes.
std::string FreshRunsName(const std::string& inStem)
{
    const std::string folder = GTestSupport::FreshFolderInRoot(inStem);
    chmod(folder.c_str(), 0755);
    return std::filesystem::path(folder).filename().string();
}

std::string ReadText(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every entry below the folder with the content of each file, one a line in
// the order of their names: what a run must leave as it found it.
std::string TreeOf(const std::string& inFolder)
{
    std::set<std::string> lines;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(inFolder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        std::string line = entry->path().lexically_relative(inFolder).string();
        if (entry->is_regular_file(error))
            line += ": " + ReadText(entry->path().string());
        lines.insert(line);
    }
    std::string tree;
    for (const std::string& line : lines)
        tree += line + "\n";
    return tree;
}

// Every entry below the folder with its kind, size and time, one a line in
// the order of their names, nothing of it read or followed: the shape of a
// folder that another user may change.
std::string ShapeOf(const std::string& inFolder)
{
    std::set<std::string> lines;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(inFolder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        struct stat status {};
        if (lstat(entry->path().c_str(), &status) != 0)
            continue;
        lines.insert(entry->path().lexically_relative(inFolder).string() + ": " +
                     std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
                     std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec));
    }
    std::string shape;
    for (const std::string& line : lines)
        shape += line + "\n";
    return shape;
}

// This program, as a child may start it where a folder laid over its home
// hides the build (the program's file stays open to the kernel).
const char* const cThisProgram = "/proc/self/exe";

// Takes every file the file system of the folder has left.
bool TakeFiles(const std::string& inFolder)
{
    for (int number = 0;; ++number) {
        const std::string path = inFolder + "/file" + std::to_string(number);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0)
            return errno == ENOSPC;
        close(file);
    }
}

}  // namespace

// A way the system's temporary folder cannot hold a root.
struct BrokenFolder {
    const char* Name;
    const char* Reason;  // the system's, as the program tells it
};

const BrokenFolder cBrokenFolders[] = {
    {"Missing", "No such file or directory"},
    {"ReadOnly", "Read-only file system"},
    {"Full", "No space left on device"},
    {"OutOfFiles", "No space left on device"},
};

void PrintTo(const BrokenFolder& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// The temporary folder (TMPDIR) a row gives the program.
std::string TemporaryOf(const BrokenFolder& inRow, const std::string& inFolder)
{
    return std::string(inRow.Name) == "Missing" ? inFolder + "/missing" : inFolder;
}

// Writes "written" into the file of the name the argument gives in its
// private root.
G_TEST_CHILD(WriteInThePrivateRoot)
{
    std::ofstream file(GTestSupport::PrivateRootFolder() + "/" + inArguments.at(0));
    file << "written";
    return file.flush() ? 0 : 1;
}

// The test the runs of the program below start: a file on drive C: and a
// child's file each land in the program's own root.
TEST(PrivateTestRoot, DriveCAndTheChildrenAreInTheProgramsRoot)
{
    const std::string root = GTestSupport::PrivateRootFolder();
    const HANDLE file =
        CreateFileW(u"C:\\private root.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << GetLastError();
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/drive_c/private root.txt"));
    EXPECT_TRUE(DeleteFileW(u"C:\\private root.txt"));

    EXPECT_EQ(0, GTestSupport::RunChild("WriteInThePrivateRoot", {"child's file.txt"}));
    EXPECT_EQ("written", ReadText(root + "/child's file.txt"));
    std::remove((root + "/child's file.txt").c_str());
}

// Starts this program on the probe test in a mount namespace of the
// child's own, where a home of the test's (the second argument) is laid
// over the user's home, where the layer keeps the developer's default root,
// with its temporary folder (the first argument) broken as the row named by
// the third says; the program's output goes to the file of the fourth. Its
// exit code.
G_TEST_CHILD(RunWithABrokenTemporaryFolder)
{
    const std::string& folder = inArguments.at(0);
    const std::string& home = inArguments.at(1);
    const std::string& name = inArguments.at(2);
    std::string whyNot = GTestSupport::EnterOwnMountNamespace();
    const passwd* entry = getpwuid(geteuid());
    if (whyNot.empty() && entry != nullptr && std::string(entry->pw_dir) != "/" &&
        std::filesystem::is_directory(entry->pw_dir) && !GTestSupport::LayFolderOver(home, entry->pw_dir))
        whyNot = std::string("cannot lay a folder over the home ") + entry->pw_dir;
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return cNoOwnMounts;
    }
    if (name != "Missing") {
        whyNot = GTestSupport::MountMemoryFileSystem(folder, 1 << 20, name == "OutOfFiles" ? 16 : 1024);
        if (!whyNot.empty()) {
            std::fprintf(stderr, "%s\n", whyNot.c_str());
            return cNoOwnMounts;
        }
        bool bound = false;
        const bool broken = name == "Full"         ? GTestSupport::FillFileSystem(folder + "/filler")
                            : name == "OutOfFiles" ? TakeFiles(folder)
                                                   : GTestSupport::SetFolderReadOnly(folder, true, bound);
        if (!broken)
            return cNotBroken;
    }
    for (const BrokenFolder& row : cBrokenFolders)
        if (name == row.Name)
            GTestSupport::TakeDevelopersEnvironment(TemporaryOf(row, folder), home);
    const pid_t program = GTestSupport::StartProgram(cThisProgram, {cProbeFilter}, inArguments.at(3));
    return program != 0 ? GTestSupport::WaitChild(program) : cNotStarted;
}

class PrivateTestRootBrokenFolder : public testing::TestWithParam<BrokenFolder> {};

TEST_P(PrivateTestRootBrokenFolder, TheProgramStopsBeforeItsFirstTestAndLeavesTheDefaultRoot)
{
    const BrokenFolder& row = GetParam();
    const GTestSupport::DevelopersFolders run(std::string("broken ") + row.Name);
    const std::string& folder = run.Temporary;
    const std::string& home = run.Home;
    // The developer's state in her default root.
    std::filesystem::create_directories(home + "/.win32shim/drive_c");
    ASSERT_EQ(0, chmod((home + "/.win32shim").c_str(), 0700));
    std::ofstream(home + "/.win32shim/drive_c/her file.txt") << "her text";
    const std::string before = TreeOf(home);

    const int code =
        GTestSupport::RunChild("RunWithABrokenTemporaryFolder", {folder, home, row.Name, run.Base + "/output.txt"});
    if (code == cNoOwnMounts)
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own (its reason is above)";
    const std::string told = run.Told();
    EXPECT_EQ(GTestSupport::cNoPrivateRoot, code) << told;
    EXPECT_NE(std::string::npos, told.find("no private root of the Windows layer can be made in " +
                                           TemporaryOf(row, folder) + ": " + row.Reason))
        << told;
    EXPECT_EQ(std::string::npos, told.find("[ RUN")) << told;
    EXPECT_EQ(before, TreeOf(home));
}

INSTANTIATE_TEST_SUITE_P(Folders, PrivateTestRootBrokenFolder, testing::ValuesIn(cBrokenFolders),
                         [](const testing::TestParamInfo<BrokenFolder>& inInfo) {
                             return std::string(inInfo.param.Name);
                         });

TEST(PrivateTestRoot, TwoRunsOfAProgramAtOnceKeepToTheirOwnRoots)
{
    const GTestSupport::DevelopersFolders run("two runs");
    const std::vector<pid_t> runs = {run.Start({cProbeFilter}, "first.txt"), run.Start({cProbeFilter}, "second.txt")};
    EXPECT_EQ((std::vector<int>{0, 0}), GTestSupport::WaitChildren(runs))
        << run.Told("first.txt") << run.Told("second.txt");
    EXPECT_EQ("", TreeOf(run.Temporary)) << "each run removes its root, and only its own";
    EXPECT_EQ("", TreeOf(run.Home));
}

// The tests in a temporary folder whose name has a space and letters
// outside ASCII: the rows that pass its paths on command lines and find
// them in the texts of the ANSI functions.
TEST(PrivateTestRootTemporaryFolder, TheRowsPassInAFolderWithASpaceAndLettersOutsideAscii)
{
    const GTestSupport::DevelopersFolders run("any folder", "temporary \u00FC \u00E9 \u03A9");
    const int code = GTestSupport::WaitChild(run.Start(
        {cProbeFilter + ":Win32ShimProcesses.*:*Win32ShimProcessPriorities.*:Calls/FileSystemWithoutLocks.*"}));
    EXPECT_EQ(0, code) << run.Told();
}

// A program run by root whose temporary folder only root reaches (TMPDIR of
// mode 0700, as pam_tmpdir gives it) runs its rows as an ordinary user all
// the same: that user's root lies in a temporary folder of its own.
TEST(PrivateTestRootTemporaryFolder, OnlyRootReachesItAndTheRowsPassAsAnOrdinaryUser)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "an ordinary user's rows need root's program: " << whyNot;
    const GTestSupport::DevelopersFolders run("root's own");
    ASSERT_EQ(0, chmod(run.Temporary.c_str(), 0700));
    const int code = GTestSupport::WaitChild(run.Start({"--gtest_filter=PrivateTestRootAsOrdinaryUser.*"}));
    const std::string told = run.Told();
    EXPECT_EQ(0, code) << told;
    EXPECT_NE(std::string::npos, told.find("[       OK ] PrivateTestRootAsOrdinaryUser.")) << "not run: " << told;
}

// Installs a private root as a test program does, with the temporary
// folder of the first argument, and writes into the file of the second
// where it lies and the folder for what other users must reach.
G_TEST_CHILD(TellWhereTheRootLies)
{
    setenv("TMPDIR", inArguments.at(0).c_str(), 1);
    GTestSupport::InstallPrivateRoot();
    std::ofstream(inArguments.at(1)) << GTestSupport::PrivateRootFolder() << "\n"
                                     << GTestSupport::TemporaryFolderForEveryUser() << "\n";
    GTestSupport::RemovePrivateRoot();
    return 0;
}

// A temporary folder that users other than root and its own may change.
struct ChangeableFolder {
    const char* Name;
    bool OtherUsers;  // another user's (only root's program makes one)
    mode_t Mode;
};

const ChangeableFolder cChangeableFolders[] = {
    {"AnotherUsers", true, 0755},
    {"EveryoneWritesWithoutStickyBit", false, 0777},
    {"GroupWritesWithoutStickyBit", false, 0775},
};

void PrintTo(const ChangeableFolder& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

class PrivateTestRootChangeableFolder : public testing::TestWithParam<ChangeableFolder> {};

// A program keeps its root, and what other users must reach, out of a TMPDIR
// another user could replace them in (one of hers, as "sudo -E" keeps it,
// or one that others may write in without the sticky bit): that user could
// lead its writes anywhere.
TEST_P(PrivateTestRootChangeableFolder, AProgramKeepsOutOfIt)
{
    const ChangeableFolder& row = GetParam();
    if (row.OtherUsers && geteuid() != 0)
        GTEST_SKIP() << "only root makes a folder of another user's";
    const GTestSupport::RootOpenToEveryUser open;
    const std::string base = GTestSupport::PrivateRootFolder() + "/changeable " + row.Name;
    const std::string folder = base + "/temporary";
    std::filesystem::create_directories(folder);
    const uid_t owner = row.OtherUsers ? GTestSupport::cFirstOtherUser : geteuid();
    ASSERT_EQ(0, chown(folder.c_str(), owner, owner));
    ASSERT_EQ(0, chmod(folder.c_str(), row.Mode));
    ASSERT_EQ(0, GTestSupport::RunChild("TellWhereTheRootLies", {folder, base + "/told.txt"}));
    std::ifstream told(base + "/told.txt");
    std::string root, forEveryUser;
    std::getline(told, root);
    std::getline(told, forEveryUser);
    EXPECT_FALSE(root.empty());
    EXPECT_FALSE(forEveryUser.empty());
    EXPECT_NE(0u, root.rfind(folder, 0)) << root;
    EXPECT_NE(0u, forEveryUser.rfind(folder, 0)) << forEveryUser;
}

INSTANTIATE_TEST_SUITE_P(Folders, PrivateTestRootChangeableFolder, testing::ValuesIn(cChangeableFolders),
                         [](const testing::TestParamInfo<ChangeableFolder>& inInfo) {
                             return std::string(inInfo.param.Name);
                         });

// Arguments: the user, the temporary folder, the home, the output file,
// then the program's. Runs the program as that user in a developer's
// environment (DevelopersRun.h); its exit code.
G_TEST_CHILD(DevelopersRunAsUser)
{
    if (!GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(0))), 022))
        return cNotStarted;
    const std::vector<std::string> arguments(inArguments.begin() + 4, inArguments.end());
    return GTestSupport::WaitChild(
        GTestSupport::StartDevelopersRun(arguments, inArguments.at(1), inArguments.at(2), inArguments.at(3)));
}

// A developer whose TMPDIR others may write in without the sticky bit, and
// another user who watches it: whatever appears there, that user moves
// aside and puts a link to the developer's default root in its place. The
// program makes its root elsewhere, passes, and leaves the developer's
// state as it was.
TEST(PrivateTestRootTemporaryFolder, AnotherUsersSwapInAnOpenTemporaryFolderReachesNothingOfTheDevelopers)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "the developer and the other user are children of root's program: " << whyNot;
    if (!GTestSupport::EveryUserReaches(std::filesystem::read_symlink("/proc/self/exe").parent_path()))
        GTEST_SKIP() << "the developer, another user than root, cannot reach this program";
    const GTestSupport::DevelopersFolders run(FreshRunsName("swapped"));
    const uid_t developer = GTestSupport::cFirstOtherUser;
    const std::string state = run.Home + "/.win32shim";
    std::filesystem::create_directories(state + "/drive_c");
    std::ofstream(state + "/drive_c/her file.txt") << "her text";
    std::ofstream(run.Base + "/output.txt");
    for (const std::string& path : {run.Home, state, state + "/drive_c", state + "/drive_c/her file.txt",
                                    run.Temporary, run.Base + "/output.txt"})
        ASSERT_EQ(0, chown(path.c_str(), developer, developer)) << path;
    ASSERT_EQ(0, chmod(run.Temporary.c_str(), 0777));
    const std::string before = ShapeOf(run.Home);

    GTestSupport::OtherUsersProcesses swapper(
        GTestSupport::StartLinkPlanter(GTestSupport::cThirdOtherUser, run.Temporary, state, {}));
    ASSERT_NE(0, swapper.Get());
    const int code = GTestSupport::RunChild(
        "DevelopersRunAsUser",
        {std::to_string(developer), run.Temporary, run.Home, run.Base + "/output.txt", cProbeFilter});
    swapper.End();
    EXPECT_EQ(0, code) << run.Told();
    EXPECT_EQ(before, ShapeOf(run.Home));
}

// Run only by the rows below (--gtest_also_run_disabled_tests): tells its
// root on a line of its own, then waits to be ended.
TEST(PrivateTestRootEnded, DISABLED_WaitsToBeEnded)
{
    // As a terminal's program takes Ctrl-C, whatever a shell that started
    // the run in its background left ignored.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    std::printf("root: %s\n", GTestSupport::PrivateRootFolder().c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(GTestSupport::cChildDeadline);
}

// The root a run told (DISABLED_WaitsToBeEnded), once it told it; empty
// when the run ended first.
std::string ToldRoot(const GTestSupport::DevelopersFolders& inRun, pid_t inProgram)
{
    std::string root;
    GTestSupport::WaitFor(
        [&] {
            const std::string told = inRun.Told();
            const size_t line = told.find("root: ");
            const size_t end = line == std::string::npos ? line : told.find('\n', line);
            if (end != std::string::npos)
                root = told.substr(line + 6, end - line - 6);
            return !root.empty();
        },
        inProgram);
    return root;
}

// Whether the path is gone, or goes within the deadline.
bool Goes(const std::string& inPath)
{
    return GTestSupport::WaitFor([&] {
        struct stat status {};
        return lstat(inPath.c_str(), &status) != 0 && errno == ENOENT;
    });
}

class PrivateTestRootEndedBySignal : public testing::TestWithParam<int> {};

// A test program ended while its tests run, by Ctrl-C, CTest's end of the
// entry, a closed terminal, or a kill it cannot catch (CTest's time-out):
// its root goes all the same.
TEST_P(PrivateTestRootEndedBySignal, TheRootGoes)
{
    const GTestSupport::DevelopersFolders run(FreshRunsName("ended by " + std::to_string(GetParam())));
    const pid_t program = run.Start({"--gtest_filter=PrivateTestRootEnded.*", "--gtest_also_run_disabled_tests"});
    const std::string root = ToldRoot(run, program);
    ASSERT_FALSE(root.empty()) << run.Told();
    ASSERT_TRUE(std::filesystem::is_directory(root + "/drive_c"));
    ASSERT_EQ(0, kill(program, GetParam()));
    EXPECT_EQ(128 + GetParam(), GTestSupport::WaitChild(program));
    EXPECT_TRUE(Goes(root)) << root;
}

INSTANTIATE_TEST_SUITE_P(Signals, PrivateTestRootEndedBySignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const testing::TestParamInfo<int>& inInfo) {
                             return std::string(inInfo.param == SIGINT    ? "CtrlC"
                                                : inInfo.param == SIGTERM ? "Terminated"
                                                : inInfo.param == SIGHUP  ? "HungUp"
                                                                          : "Killed");
                         });

// The next run of the same user removes the root of an ended program, one
// whose life lock nobody holds (its cleaner ended with it), and leaves a
// live program's and another user's.
TEST(PrivateTestRootEnded, TheNextRunRemovesTheRootsOfEndedPrograms)
{
    const GTestSupport::DevelopersFolders run(FreshRunsName("next run"));
    const auto makeRoot = [&](const std::string& inName) {
        const std::string root = run.Temporary + "/win32shim-test-" + inName;
        EXPECT_EQ(0, mkdir(root.c_str(), 0700));
        EXPECT_EQ(0, mkdir((root + "/drive_c").c_str(), 0700));
        const int lock = open((root + "/life.lock").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_LE(0, lock);
        return std::make_pair(root, lock);
    };
    const auto ended = makeRoot("ended");
    close(ended.second);
    const auto live = makeRoot("live");
    ASSERT_EQ(0, flock(live.second, LOCK_EX));
    const auto others = makeRoot("others");
    close(others.second);
    const bool otherUsers = GTestSupport::WhyNoOtherUsers().empty();
    if (otherUsers) {
        ASSERT_EQ(0, chown(others.first.c_str(), GTestSupport::cFirstOtherUser, GTestSupport::cFirstOtherUser));
    }

    EXPECT_EQ(0, GTestSupport::WaitChild(run.Start({cProbeFilter}))) << run.Told();
    EXPECT_FALSE(std::filesystem::exists(ended.first));
    EXPECT_TRUE(std::filesystem::exists(live.first + "/drive_c"));
    if (otherUsers) {
        EXPECT_TRUE(std::filesystem::exists(others.first + "/drive_c"));
    }
    close(live.second);
}

// Where the program runs as root, the rows run again as an ordinary user.
TEST(PrivateTestRootAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser(
        "PrivateTestRoot.*:*PrivateTestRootBrokenFolder.*:PrivateTestRootTemporaryFolder.*");
}

}  // namespace PrivateTestRootTests
