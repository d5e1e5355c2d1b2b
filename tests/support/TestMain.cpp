// Main of every test program: either runs one child of a cross-process test
// (the program re-run with --child=<name>) or runs the tests in a private root
// of the Windows layer.
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestRoot.h"

int main(int argc, char** argv)
{
    GTestSupport::KeepLargeBlocksInTheHeap();
    int exitCode = 0;
    if (GTestSupport::RunChildMode(argc, argv, exitCode))
        return exitCode;  // a child uses the root its parent exported
    testing::InitGoogleTest(&argc, argv);
    GTestSupport::InstallRootOfTheTests();
    const int result = RUN_ALL_TESTS();
    GTestSupport::RemovePrivateRoot();
    return result;
}
