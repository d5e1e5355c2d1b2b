// Cross-process tests: the test program re-runs itself in a child mode that
// runs one registered child function instead of the tests.
//
//   G_TEST_CHILD(HoldMutexAndDie) { ...; return 0; }
//   int exitCode = GTestSupport::RunChild("HoldMutexAndDie", {"arg"});
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace GTestSupport {

typedef int (*ChildMain)(const std::vector<std::string>& inArguments);

struct ChildRegistration {
    ChildRegistration(const char* inName, ChildMain inMain);
};

// Runs the child named on the command line ("--child=<name> args...") and
// returns true with its exit code; false when the program was not started
// as a child. The child works in its parent's private root (TestRoot.h); an
// exception out of it is told on standard error and ends it with
// cChildThrew.
bool RunChildMode(int argc, char** argv, int& outExitCode);
constexpr int cChildThrew = 125;

// Starts this program as the named child; returns its process id.
pid_t StartChild(const std::string& inName, const std::vector<std::string>& inArguments = {});
// The same from a copy of this program (inProgram, a Linux path).
pid_t StartChildOf(const std::string& inProgram, const std::string& inName, const std::vector<std::string>& inArguments);
// A program of the build (a Linux path) as this process may start it:
// itself where the process may run it, else its copy beside this program
// (a child run as another user from a copy of the test program, beside
// which the programs its rows start are copied too: AsOrdinaryUser.h).
std::string ProgramForThisUser(const std::string& inProgram);
// Starts another program with the arguments, its output and its errors going
// to the file (made anew); its process id, or 0 when it could not be started.
// It is waited for as a child.
pid_t StartProgram(const std::string& inProgram, const std::vector<std::string>& inArguments,
                   const std::string& inOutput);
// StartProgram with the program's address space limited to inBytes
// (RLIMIT_AS), as a machine with little memory or a capped process gives it.
// Its layout is not randomised, so that a run under a limit meets what the
// same run met before (as setarch -R starts it). It reads the machine's font
// configuration and caches but writes font caches into a folder of its own,
// since fontconfig, out of memory, would write empty ones over the machine's.
pid_t StartLimitedProgram(const std::string& inProgram, const std::vector<std::string>& inArguments,
                          const std::string& inOutput, uint64_t inAddressSpace);
// How long a test waits for its children, or for a step of another process
// (a handshake, a marker file), before it takes them as hung. It bounds a
// hang, never a speed: it lies far beyond what any child needs on a machine
// however busy (a sweep's child included), and below CTest's time-out of an
// entry, so that a hang is told by the test that met it. A test that waits
// for what may rightly never come (a message that must not arrive) waits a
// time of its own.
constexpr std::chrono::milliseconds cChildDeadline{300000};
// The deadline as the count of milliseconds that the layer's waits
// (WaitForSingleObject) and Qt's take.
constexpr uint32_t cChildDeadlineMilliseconds = static_cast<uint32_t>(cChildDeadline.count());
// What the waits return for a child that missed its deadline (it is killed).
constexpr int cChildTimedOut = -2;

// Waits for a child until the deadline; its exit code, 128 + signal number
// when it was killed, cChildTimedOut when it was still running at the deadline
// (it is then killed, so no test leaves a child behind).
int WaitChild(pid_t inChild, std::chrono::milliseconds inDeadline = cChildDeadline);
// Waits for several children at once; their exit codes in order. As soon as
// one ends with a code other than 0 the others are killed (128 + 9), so a
// child that dies early fails the test at once instead of leaving its
// partners waiting for it.
std::vector<int> WaitChildren(const std::vector<pid_t>& inChildren,
                              std::chrono::milliseconds inDeadline = cChildDeadline);
// Without waiting: whether the child has ended, and then its exit code (a later
// WaitChild returns the same code). A process id of 0 or below (no child) has
// ended, with -1.
bool HasChildEnded(pid_t inChild, int* outExitCode = nullptr);
// The exit code of a child that has ended, as text for a test's message;
// "running" while it runs.
std::string ExitOf(pid_t inChild);
// Kills the child unless it has ended; reaps it either way.
void KillChild(pid_t inChild);
// StartChild then WaitChild.
int RunChild(const std::string& inName, const std::vector<std::string>& inArguments = {},
             std::chrono::milliseconds inDeadline = cChildDeadline);

// A sweep of faults, one child each: the named child is run with the fault's
// number (1, then each number inNext gives, below 1000) as its argument, and
// exits 0 when the fault held and 1 when the number lies past the faults
// there are. The sweep ends at the first child that exits otherwise. What
// went wrong, empty when every fault held and more than inAtLeast were run.
std::string SweepChildren(const std::string& inName, uint64_t inAtLeast, uint64_t (*inNext)(uint64_t) = nullptr);
// The sweep as a sample where the sweeps do not run whole
// (tests/support/Sweeps.h): the faults 1 to 8, then each twice the one
// before until a child says it lies past the faults, then the last fault,
// found by halving the range between, and the inLast - 1 before it; else
// SweepChildren.
std::string SampleChildren(const std::string& inName, uint64_t inAtLeast, uint64_t inLast = 1);

// The GoogleTest arguments of a child that runs tests of its program, as a
// main's (after a name of the program). Every test the filter names runs:
// the share of the program's tests that ctest gave the parent (a shard) is
// dropped from the environment, and the parent's report file (GTEST_OUTPUT,
// which GoogleTest read as the program started) is written by the parent
// alone.
class ChildTestArguments {
public:
    ChildTestArguments(std::vector<std::string>::const_iterator inBegin,
                       std::vector<std::string>::const_iterator inEnd);
    ChildTestArguments(const ChildTestArguments&) = delete;
    ChildTestArguments& operator=(const ChildTestArguments&) = delete;

    int Count() const { return static_cast<int>(fWords.size()); }
    char** Values() { return fValues.data(); }

private:
    std::vector<std::string> fWords;
    std::vector<char*> fValues;
};

// A deadline for a polling loop in a test: Passed() turns true once the
// given time is over.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds inTime = cChildDeadline)
        : fEnd(std::chrono::steady_clock::now() + inTime)
    {
    }
    bool Passed() const { return std::chrono::steady_clock::now() >= fEnd; }

private:
    std::chrono::steady_clock::time_point fEnd;
};

// Waits until the condition holds, the child (when given) has ended, or the
// deadline has passed; whether the condition holds at the end. The test's
// one way to wait for a step of another process or thread: it polls the
// condition every millisecond, so it returns as soon as the condition holds
// and bounds a hang only, never a speed. A child that ended is reaped
// (WaitChild still gives its exit code).
bool WaitFor(const std::function<bool()>& inCondition, pid_t inWhileRuns = 0,
             std::chrono::milliseconds inDeadline = cChildDeadline);

// In a child that keeps what it holds until the test ends it: ends (exit
// code 0, without running its destructors) once it is killed, its parent
// has ended, or the children's deadline has passed, so that no test that
// died leaves a holder behind.
[[noreturn]] void HoldUntilEnded();

// Kills the given children, where still running, when the scope ends: a test
// that stops at a failed assertion leaves no child behind.
class ChildScope {
public:
    explicit ChildScope(std::vector<pid_t> inChildren) : fChildren(std::move(inChildren)) {}
    ChildScope(const ChildScope&) = delete;
    ChildScope& operator=(const ChildScope&) = delete;
    ~ChildScope()
    {
        for (pid_t child : fChildren)
            KillChild(child);
    }

private:
    std::vector<pid_t> fChildren;
};

}  // namespace GTestSupport

#define G_TEST_CHILD(name)                                                              \
    static int name##_ChildMain(const std::vector<std::string>& inArguments);           \
    static GTestSupport::ChildRegistration name##_ChildRegistration(#name, name##_ChildMain); \
    static int name##_ChildMain(const std::vector<std::string>& inArguments)
