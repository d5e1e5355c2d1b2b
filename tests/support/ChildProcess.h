// Cross-process tests: the test program re-runs itself in a child mode that
// runs one registered child function instead of the tests.
//
//   G_TEST_CHILD(HoldMutexAndDie) { ...; return 0; }
//   int exitCode = GTestSupport::RunChild("HoldMutexAndDie", {"arg"});
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace GTestSupport {

typedef int (*ChildMain)(const std::vector<std::string>& inArguments);

struct ChildRegistration {
    ChildRegistration(const char* inName, ChildMain inMain);
};

// Runs the child named on the command line ("--child=<name> args...") and
// returns true with its exit code; false when the program was not started as a child.
bool RunChildMode(int argc, char** argv, int& outExitCode);

// Starts this program as the named child; returns its process id.
pid_t StartChild(const std::string& inName, const std::vector<std::string>& inArguments = {});
// Waits for a child; its exit code, or 128 + signal number when it was killed.
int WaitChild(pid_t inChild);
// StartChild then WaitChild.
int RunChild(const std::string& inName, const std::vector<std::string>& inArguments = {});

}  // namespace GTestSupport

#define G_TEST_CHILD(name)                                                              \
    static int name##_ChildMain(const std::vector<std::string>& inArguments);           \
    static GTestSupport::ChildRegistration name##_ChildRegistration(#name, name##_ChildMain); \
    static int name##_ChildMain(const std::vector<std::string>& inArguments)
