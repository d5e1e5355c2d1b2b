// The tests whose outcome hangs on permissions, run again as an ordinary
// user. A program run by root (as in CI) passes every permission check, so
// the order in which the kernel checks a caller's permissions and asks the
// file system is met only by users: a test names rows of its program to run
// again in a child that becomes a user without an account (cFirstOtherUser,
// umask 022) in a private root of its own. Rows that need a file system
// without user attributes run in a child that first lays one (ramfs, which
// keeps modes and locks) over a fresh folder in a mount namespace of its own.
#pragma once

#include <string>
#include <vector>

namespace GTestSupport {

// The exit code of a child that could not run the tests as asked: it could
// not become the user, lay the file system, or reach the program as the
// user (what stopped it goes to standard error).
constexpr int cTestsCannotRun = 77;

// Runs the tests that the filter names (as --gtest_filter) in a child that
// becomes the ordinary user; the child's exit code (0: every test passed).
// Only from a program that runs as root (WhyNoOtherUsers tells why not).
// The child keeps its private root in a temporary folder of the user's own
// (TMPDIR), made in the program's root, which is open to every user while
// the child runs (RootOpenToEveryUser, TestRoot.h), and runs the program, and
// the other programs of the build that the rows start (inPrograms, Linux
// paths), from copies there where the user cannot reach the build
// (ProgramForThisUser, ChildProcess.h, finds them).
int RunTestsAsOrdinaryUser(const std::string& inFilter, const std::vector<std::string>& inPrograms = {});

// The test that runs the rows the filter names again as the ordinary user
// and expects them to pass; skipped where the program does not run as root
// (its rows ran as its user) or the child could not become the user.
void ExpectTestsPassAsOrdinaryUser(const std::string& inFilter, const std::vector<std::string>& inPrograms = {});

// Runs the tests that the filter names in a child on a file system without
// user attributes: as the ordinary user where the program runs as root,
// else as the program's own user (without the capabilities that its mount
// namespace would give it). The child's exit code.
int RunTestsWithoutAttributes(const std::string& inFilter);

// In a child of RunTestsWithoutAttributes: the Linux folder of its file
// system without user attributes (mode 1777); empty elsewhere.
const std::string& FolderWithoutAttributes();

}  // namespace GTestSupport
