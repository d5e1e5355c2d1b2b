#include "tests/support/AsOrdinaryUser.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestRoot.h"

extern char** environ;

namespace GTestSupport {

namespace {

const char* const cChildName = "TestsAsOrdinaryUser";
std::string sFolderWithoutAttributes;

// The folder in which a program run by root keeps what the ordinary user's
// rows need: copies of the programs where the build lies where the user
// cannot go (a checkout in a private folder, as CI makes), a temporary
// folder of the user's own for each child, and the folders that file
// systems without user attributes are laid over. It lies in the program's
// root, which is made where every user reaches it and is opened to them
// while such a child runs (RunTestsChild); it is made once and goes with the
// root. Empty, with the reason on standard error, when it cannot be made.
const std::string& FolderForTheUser()
{
    static const std::string sFolder = [] {
        std::string folder;
        try {
            folder = FreshFolderInRoot("ordinary-user");
        } catch (const std::system_error& inError) {
            std::cerr << "Cannot make a folder for the ordinary user: " << inError.what() << "\n";
            return std::string();
        }
        if (chmod(folder.c_str(), 0755) != 0) {
            std::cerr << "Cannot let the ordinary user into " << folder << ": " << std::strerror(errno) << "\n";
            return std::string();
        }
        return folder;
    }();
    return sFolder;
}

// A copy of the program in the folder that every user may run (made once);
// empty when it could not be made.
std::string CopyForEveryUser(const std::string& inProgram, const std::string& inFolder)
{
    const std::string copy = inFolder + "/" + std::filesystem::path(inProgram).filename().string();
    std::error_code error;
    std::filesystem::copy_file(inProgram, copy, std::filesystem::copy_options::skip_existing, error);
    return error || chmod(copy.c_str(), 0755) != 0 ? std::string() : copy;
}

std::string OwnProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// What RunTestsChild made for one child, removed at the end of its scope.
struct ChildFolders {
    std::string UserTemporary;      // the user's temporary folder, or empty
    std::string WithoutAttributes;  // the folder a file system is laid over, or empty

    ~ChildFolders()
    {
        if (!UserTemporary.empty())
            RemoveTree(UserTemporary);  // the user's, with what the user put in it
        if (!WithoutAttributes.empty())
            rmdir(WithoutAttributes.c_str());  // (the file system over it went with the child's namespace)
    }
};

// Makes the folders of a child of a program run by root in the folder for
// the user; false when it cannot (what stopped it goes to standard error).
bool MakeUsersFolders(const std::string& inFolder, bool inWithoutAttributes, ChildFolders& outFolders)
{
    static unsigned sChildren = 0;
    const std::string number = std::to_string(++sChildren);
    const std::string temporary = inFolder + "/user-" + number;
    if (mkdir(temporary.c_str(), 0700) != 0 || chown(temporary.c_str(), cFirstOtherUser, cFirstOtherUser) != 0) {
        std::cerr << "Cannot make the ordinary user's temporary folder " << temporary << ": " << std::strerror(errno)
                  << "\n";
        rmdir(temporary.c_str());
        return false;
    }
    outFolders.UserTemporary = temporary;
    if (inWithoutAttributes) {
        const std::string over = inFolder + "/noattributes-" + number;
        if (mkdir(over.c_str(), 0755) != 0)
            return false;
        outFolders.WithoutAttributes = over;
    }
    return true;
}

// The tests in a child; with inWithoutAttributes, on a file system without
// user attributes. Where the program runs as root, the child becomes the
// ordinary user: it runs the program, and the programs inPrograms that its
// rows start, from copies every user reaches where the user cannot reach
// the build, and keeps its private root in a temporary folder of its own,
// since the system's temporary folder may be root's alone (a TMPDIR of
// mode 0700 or 0755).
int RunTestsChild(bool inWithoutAttributes, const std::string& inFilter, const std::vector<std::string>& inPrograms)
{
    ChildFolders folders;
    std::string program = OwnProgram();
    // The ordinary user reaches the folder for the user while the child runs.
    const RootOpenToEveryUser open;
    if (geteuid() == 0) {
        const std::string folder = FolderForTheUser();
        if (folder.empty())
            return cTestsCannotRun;
        if (!EveryUserReaches(std::filesystem::path(program).parent_path())) {
            program = CopyForEveryUser(program, folder);
            for (const std::string& other : inPrograms)
                if (!program.empty() && CopyForEveryUser(other, folder).empty())
                    program.clear();
            if (program.empty()) {
                std::cerr << "Cannot copy the programs for the ordinary user into " << folder << "\n";
                return cTestsCannotRun;
            }
        }
        if (!MakeUsersFolders(folder, inWithoutAttributes, folders))
            return cTestsCannotRun;
    } else if (inWithoutAttributes) {
        folders.WithoutAttributes = FreshFolderInRoot("noattributes");
        if (chmod(folders.WithoutAttributes.c_str(), 0755) != 0)
            return cTestsCannotRun;
    }
    const auto orDash = [](const std::string& inText) { return inText.empty() ? std::string("-") : inText; };
    return WaitChild(
        StartChildOf(program, cChildName,
                     {orDash(folders.WithoutAttributes), orDash(folders.UserTemporary), "--gtest_filter=" + inFilter}));
}

// Forgets the layer's settings that the parent exported (its user, its
// session, its root), so that the child takes its own user's, and the
// parent's runtime folder, which is the parent's user's.
void ForgetParentsSettings()
{
    unsetenv("XDG_RUNTIME_DIR");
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

int RunTestsAsOrdinaryUser(const std::string& inFilter, const std::vector<std::string>& inPrograms)
{
    return RunTestsChild(false, inFilter, inPrograms);
}

int RunTestsWithoutAttributes(const std::string& inFilter)
{
    return RunTestsChild(true, inFilter, {});
}

void ExpectTestsPassAsOrdinaryUser(const std::string& inFilter, const std::vector<std::string>& inPrograms)
{
    const std::string whyNot = WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "the rows ran as the program's user: " << whyNot;
    const int code = RunTestsAsOrdinaryUser(inFilter, inPrograms);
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
// over ("-": none), the user's temporary folder ("-": the system's), then
// the GoogleTest arguments.
G_TEST_CHILD(TestsAsOrdinaryUser)
{
    using namespace GTestSupport;
    if (inArguments.size() < 2)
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
    if (inArguments[1] != "-")
        setenv("TMPDIR", inArguments[1].c_str(), 1);
    ChildTestArguments arguments(inArguments.begin() + 2, inArguments.end());
    ForgetParentsSettings();
    int count = arguments.Count();
    testing::InitGoogleTest(&count, arguments.Values());
    InstallRootOfTheTests();
    const int result = RUN_ALL_TESTS();
    RemovePrivateRoot();
    return result;
}
