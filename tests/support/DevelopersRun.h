// A test program run again as a developer's shell runs it: without the
// layer's settings or a parent test program's, without CTest's share of the
// tests or its report, with a temporary folder (TMPDIR) and home of the
// test's choosing. Tests of where the tests work run the program so.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace GTestSupport {

// Gives the process, and the programs it starts from now on, that
// environment (for a child that starts the program itself).
void TakeDevelopersEnvironment(const std::string& inTemporary, const std::string& inHome);

// Starts this program with the arguments (GoogleTest's) in that
// environment, its output and errors going to the file; its process id,
// which WaitChild waits for (its exit code is the program's).
pid_t StartDevelopersRun(const std::vector<std::string>& inArguments, const std::string& inTemporary,
                         const std::string& inHome, const std::string& inOutput);

}  // namespace GTestSupport
