// A test program run again as a developer's shell runs it: without the
// layer's settings or a parent test program's (its root, the XDG folders of
// its home), without CTest's share of the tests or its report, with a
// temporary folder (TMPDIR) and home of the test's choosing. Tests of where
// the tests work run the program so.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TestRoot.h"

namespace GTestSupport {

// Gives the process, and the programs it starts from now on, that
// environment (for a child that starts the program itself).
void TakeDevelopersEnvironment(const std::string& inTemporary, const std::string& inHome);

// Starts this program with the arguments (GoogleTest's) in that
// environment, its output and errors going to the file; its process id,
// which WaitChild waits for (its exit code is the program's).
pid_t StartDevelopersRun(const std::vector<std::string>& inArguments, const std::string& inTemporary,
                         const std::string& inHome, const std::string& inOutput);

// The folders of a test's developer's runs, made in the program's private
// root, which is open to every user while they live (a run by root hands
// rows to an ordinary user): a folder named inName and a number of its own,
// new each time, with the temporary folder
// inTemporary and the home "home" in it, and the runs' output files.
class DevelopersFolders {
public:
    explicit DevelopersFolders(const std::string& inName, const std::string& inTemporary = "temporary");

    // Starts this program with the arguments in the folders (as
    // StartDevelopersRun), its output going to the file inOutput of Base.
    pid_t Start(const std::vector<std::string>& inArguments, const std::string& inOutput = "output.txt") const;
    // What a run wrote into its output file.
    std::string Told(const std::string& inOutput = "output.txt") const;

    const std::string Base;
    const std::string Temporary;
    const std::string Home;

private:
    const RootOpenToEveryUser fOpen;
};

}  // namespace GTestSupport
