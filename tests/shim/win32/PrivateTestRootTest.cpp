// The private root every test program works in (tests/support/TestRoot.h):
// the layer's drive C: lies in it and a child works in its parent's; where
// the system's temporary folder cannot hold one, the program stops before
// its first test, says why and where, and leaves the developer's default
// root as it was; two runs of one program at once keep to their own roots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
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

// A temporary folder that users other than root may change.
struct ChangeableFolder {
    const char* Name;
    uid_t Owner;
    mode_t Mode;
};

const ChangeableFolder cChangeableFolders[] = {
    {"AnotherUsers", GTestSupport::cFirstOtherUser, 0755},
    {"EveryoneWritesWithoutStickyBit", 0, 0777},
};

void PrintTo(const ChangeableFolder& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

class PrivateTestRootChangeableFolder : public testing::TestWithParam<ChangeableFolder> {};

// A program run by root keeps its root, and what other users must reach,
// out of a TMPDIR another user could replace them in (one of hers, as
// "sudo -E" keeps it): that user could lead root's writes anywhere.
TEST_P(PrivateTestRootChangeableFolder, ARunByRootKeepsOutOfIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a program run by root keeps out of its TMPDIR";
    const ChangeableFolder& row = GetParam();
    const GTestSupport::RootOpenToEveryUser open;
    const std::string base = GTestSupport::PrivateRootFolder() + "/changeable " + row.Name;
    const std::string folder = base + "/temporary";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(0, chown(folder.c_str(), row.Owner, row.Owner));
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

// Where the program runs as root, the rows run again as an ordinary user.
TEST(PrivateTestRootAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser(
        "PrivateTestRoot.*:*PrivateTestRootBrokenFolder.*:PrivateTestRootTemporaryFolder.*");
}

}  // namespace PrivateTestRootTests
