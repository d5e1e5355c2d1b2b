// A test's child that ends on an exception (a framework call that throws,
// an assertion of a helper) is told as such, and the processes it started
// in scopes end with it: none is left running for later runs to meet.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace ChildExceptionTests {

// Runs until it is killed (or the children's deadline passes).
G_TEST_CHILD(RunUntilKilled)
{
    GTestSupport::WaitFor([] { return false; });
    return 0;
}

// Starts a child that runs until it is killed, held in a scope, writes its
// process id into the file of the argument, and throws.
G_TEST_CHILD(ThrowWhileHoldingAChild)
{
    const pid_t held = GTestSupport::StartChild("RunUntilKilled");
    const GTestSupport::ChildScope scope({held});
    std::ofstream(inArguments.at(0)) << held;
    throw std::runtime_error("a step failed");
}

TEST(ChildException, IsToldAndWhatTheChildHeldEndsWithIt)
{
    const std::string file = GTestSupport::PrivateRootFolder() + "/held child.txt";
    EXPECT_EQ(GTestSupport::cChildThrew, GTestSupport::RunChild("ThrowWhileHoldingAChild", {file}));
    pid_t held = 0;
    std::ifstream(file) >> held;
    ASSERT_GT(held, 0);
    const bool ended = kill(held, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(ended) << "the held child " << held << " still runs";
    if (!ended)
        kill(held, SIGKILL);
}

}  // namespace ChildExceptionTests
