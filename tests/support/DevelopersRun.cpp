/*
 * Runs this test program again with the test variables gone from its environment, a temporary
 * folder and home of its own, and its output in a file. DevelopersFolders makes the folders, and
 * Start hands them through StartDevelopersRun to the child as its first three arguments. The child
 * changes its own environment, so the parent's stays as it was, and then execs the program, which
 * keeps the process id that Start returned.
 */
#include "tests/support/DevelopersRun.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace GTestSupport {

void TakeDevelopersEnvironment(const std::string& inTemporary, const std::string& inHome)
{
    // The names are gathered first because unsetenv alters the array this loop walks.
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // rfind from position 0 matches a prefix only: GTEST_FILTER goes, MY_GTEST_FILTER stays.
        if (name.rfind("WIN32SHIM", 0) == 0 || name.rfind("GTEST_", 0) == 0 || name.rfind("G_TEST_", 0) == 0 ||
            name.rfind("XDG_", 0) == 0)
            names.push_back(name);
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
    setenv("TMPDIR", inTemporary.c_str(), 1);
    setenv("HOME", inHome.c_str(), 1);
}

pid_t StartDevelopersRun(const std::vector<std::string>& inArguments, const std::string& inTemporary,
                         const std::string& inHome, const std::string& inOutput)
{
    std::vector<std::string> arguments{inTemporary, inHome, inOutput};
    arguments.insert(arguments.end(), inArguments.begin(), inArguments.end());
    return StartChild("DevelopersRun", arguments);
}

namespace {

// A folder of its own for each set of folders the program makes, so that a
// row run again (--gtest_repeat) meets nothing of its earlier run.
std::string FreshBase(const std::string& inName)
{
    static std::atomic<unsigned> sMade{0};
    return PrivateRootFolder() + "/" + inName + " " + std::to_string(++sMade);
}

}  // namespace

// Temporary and Home are built from Base, so the class must declare Base before them.
DevelopersFolders::DevelopersFolders(const std::string& inName, const std::string& inTemporary)
    : Base(FreshBase(inName)), Temporary(Base + "/" + inTemporary), Home(Base + "/home")
{
    std::filesystem::create_directories(Temporary);
    std::filesystem::create_directories(Home);
}

pid_t DevelopersFolders::Start(const std::vector<std::string>& inArguments, const std::string& inOutput) const
{
    return StartDevelopersRun(inArguments, Temporary, Home, Base + "/" + inOutput);
}

std::string DevelopersFolders::Told(const std::string& inOutput) const
{
    std::ifstream file(Base + "/" + inOutput, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace GTestSupport

// Arguments: the temporary folder, the home, the output file, then the
// program's. Becomes the program in the developer's environment.
G_TEST_CHILD(DevelopersRun)
{
    if (inArguments.size() < 3)
        return 127;
    GTestSupport::TakeDevelopersEnvironment(inArguments[0], inArguments[1]);
    // The exec closes this descriptor, while its copies 1 and 2 do not carry O_CLOEXEC and stay
    // open.
    const int output = open(inArguments[2].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0)
        return 126;
    // The first word fills argv[0], so the caller's arguments start at argv[1], where RunChildMode
    // looks for a child's name.
    std::vector<std::string> words{"test"};
    words.insert(words.end(), inArguments.begin() + 3, inArguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    // Returns only when it fails, so the line below is reached in no other case.
    execv("/proc/self/exe", argv.data());
    return 126;
}
