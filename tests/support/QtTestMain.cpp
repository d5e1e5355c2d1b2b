// Main of the test programs of the Qt-based folders: like TestMain, with a
// QApplication living for the whole run, so widgets, timers and event loops
// work in every test. Qt runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestRoot.h"

int main(int argc, char** argv)
{
    GTestSupport::KeepLargeBlocksInTheHeap();
    GTestSupport::DefaultToOffscreenPlatform();
    int exitCode = 0;
    if (GTestSupport::RunChildMode(argc, argv, exitCode))
        return exitCode;  // a child uses the root its parent exported
    testing::InitGoogleTest(&argc, argv);
    GTestSupport::InstallPrivateRoot();
    int result = 0;
    {
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    GTestSupport::RemovePrivateRoot();
    return result;
}
