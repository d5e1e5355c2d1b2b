#include "tests/support/TestProcess.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/TestRoot.h"

namespace GTestSupport {

namespace {

// Closes the root again after each test that left it open to other users
// (RootOpenToEveryUser opens it for the test that holds it alone), and
// fails the run.
class RootClosedBetweenTests : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& inTest) override
    {
        if (!CloseRootToEveryUser())
            return;
        ADD_FAILURE() << inTest.test_suite_name() << "." << inTest.name()
                      << " left the program's root open to other users";
    }
};

}  // namespace

void KeepLargeBlocksInTheHeap()
{
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void DefaultToOffscreenPlatform()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void InstallRootOfTheTests()
{
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
        AdoptParentsRoot();
        return;
    }
    InstallPrivateRoot();
    testing::UnitTest::GetInstance()->listeners().Append(new RootClosedBetweenTests);
}

}  // namespace GTestSupport
