#include "tests/support/AsOrdinaryUser.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The tests in a child; inFolder: where it lays the file system without
// user attributes (empty: nowhere).
int RunTestsChild(const std::string& inFolder, const std::string& inFilter)
{
    return RunChild(cChildName, {inFolder.empty() ? "-" : inFolder, "--gtest_filter=" + inFilter});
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
