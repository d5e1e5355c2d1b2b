#include "tests/support/AsOrdinaryUser.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <iostream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/TestRoot.h"

extern char** environ;

namespace GTestSupport {

namespace {

const char* const cChildName = "TestsAsOrdinaryUser";
std::string sFolderWithoutAttributes;

// Whether a user who is neither the owner of the path's folders nor in
// their groups may pass through each of them to the program.
bool OthersReach(const std::filesystem::path& inProgram)
{
    for (std::filesystem::path folder = inProgram.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
        if (folder == folder.root_path())
            break;
    }
    return true;
}

const char* const cCopiesPrefix = "win32shim-program-";

// Removes the folders of the copies that processes of this user, now
// ended, made and could not remove (killed): "<prefix><pid>-<random>".
void RemoveCopiesOfEndedProcesses(const std::filesystem::path& inTemporary)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(inTemporary, error)) {
        const std::string leaf = entry.path().filename().string();
        struct stat status {};
        if (leaf.rfind(cCopiesPrefix, 0) != 0 || lstat(entry.path().c_str(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
            continue;
        const pid_t process = static_cast<pid_t>(std::atol(leaf.c_str() + std::strlen(cCopiesPrefix)));
        if (process > 0 && kill(process, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// This program where the ordinary user can run it, as the tests start it
// again: itself, or, where it lies in a folder others may not pass (a
// checkout in a private temporary folder, as CI makes), a copy in a folder
// of the system's temporary folder that every user reaches, made once and
// removed at the program's end (or by the next such program, where this
// one was killed). Empty when no copy could be made.
std::string ProgramTheUserReaches()
{
    static const std::string sProgram = [] {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        if (OthersReach(self))
            return self;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        RemoveCopiesOfEndedProcesses(temporary);
        static std::string sFolder =
            temporary.string() + "/" + cCopiesPrefix + std::to_string(getpid()) + "-XXXXXX";
        if (!mkdtemp(&sFolder[0]) || chmod(sFolder.c_str(), 0755) != 0)
            return std::string();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(sFolder, ignored);
        });
        const std::string copy = sFolder + "/" + std::filesystem::path(self).filename().string();
        std::error_code error;
        std::filesystem::copy_file(self, copy, error);
        return error || chmod(copy.c_str(), 0755) != 0 ? std::string() : copy;
    }();
    return sProgram;
}

// The tests in a child; inFolder: where it lays the file system without
// user attributes (empty: nowhere).
int RunTestsChild(const std::string& inFolder, const std::string& inFilter)
{
    const std::string program =
        geteuid() == 0 ? ProgramTheUserReaches() : std::filesystem::read_symlink("/proc/self/exe").string();
    if (program.empty())
        return cTestsCannotRun;
    return WaitChild(
        StartChildOf(program, cChildName, {inFolder.empty() ? "-" : inFolder, "--gtest_filter=" + inFilter}));
}

// Forgets the layer's settings that the parent exported (its user, its
// session, its root), so that the child takes its own user's.
void ForgetParentsSettings()
{
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.compare(0, 9, "WIN32SHIM") == 0)
            names.push_back(text.substr(0, text.find('=')));
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
}

// Becomes the ordinary user (or, where the program is not root's, stays its
// user without the capabilities a user namespace gave it), and checks that
// the user reaches the program, which the tests may start again.
std::string BecomeOrdinaryUser(bool inInOwnNamespace)
{
    if (geteuid() == 0) {
        if (!BecomeUser(cFirstOtherUser, 022))
            return "cannot become the user " + std::to_string(cFirstOtherUser);
    } else if (inInOwnNamespace && !DropCapabilities()) {
        return "cannot give up the capabilities of the user namespace";
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || access(program.c_str(), X_OK) != 0)
        return "the user " + std::to_string(geteuid()) + " cannot run " + program.string();
    return std::string();
}

}  // namespace

int RunTestsAsOrdinaryUser(const std::string& inFilter)
{
    return RunTestsChild(std::string(), inFilter);
}

int RunTestsWithoutAttributes(const std::string& inFilter)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/win32shim-noattributes-XXXXXX";
    if (!mkdtemp(&pattern[0]) || chmod(pattern.c_str(), 0755) != 0)
        return cTestsCannotRun;
    const int code = RunTestsChild(pattern, inFilter);
    rmdir(pattern.c_str());  // (the file system over it went with the child's namespace)
    return code;
}

void ExpectTestsPassAsOrdinaryUser(const std::string& inFilter)
{
    const std::string whyNot = WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "the rows ran as the program's user: " << whyNot;
    const int code = RunTestsAsOrdinaryUser(inFilter);
    if (code == cTestsCannotRun)
        GTEST_SKIP() << "the child could not become an ordinary user (its reason is above)";
    EXPECT_EQ(0, code);
}

const std::string& FolderWithoutAttributes()
{
    return sFolderWithoutAttributes;
}

}  // namespace GTestSupport

// Arguments: the folder to lay the file system without user attributes
// over ("-": none), then the GoogleTest arguments.
G_TEST_CHILD(TestsAsOrdinaryUser)
{
    using namespace GTestSupport;
    if (inArguments.empty())
        return 127;
    const std::string folder = inArguments[0] == "-" ? std::string() : inArguments[0];
    std::string whyNot;
    if (!folder.empty()) {
        whyNot = EnterOwnMountNamespace();
        if (whyNot.empty())
            whyNot = MountFileSystemWithoutAttributes(folder);
        sFolderWithoutAttributes = folder;
    }
    if (whyNot.empty())
        whyNot = BecomeOrdinaryUser(!folder.empty());
    // A working folder the user may not reach by its path (the test
    // program's, in a private checkout) is left for the root folder: the
    // tests take the current folder's path and go back to it.
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    if (whyNot.empty() && (error || access(working.c_str(), X_OK) != 0) && chdir("/") != 0)
        whyNot = "cannot leave a working folder the user may not reach";
    if (!whyNot.empty()) {
        std::cerr << "The tests cannot run as an ordinary user: " << whyNot << "\n";
        return cTestsCannotRun;
    }
    ChildTestArguments arguments(inArguments.begin() + 1, inArguments.end());
    ForgetParentsSettings();
    int count = arguments.Count();
    testing::InitGoogleTest(&count, arguments.Values());
    InstallPrivateRoot();
    const int result = RUN_ALL_TESTS();
    RemovePrivateRoot();
    return result;
}
