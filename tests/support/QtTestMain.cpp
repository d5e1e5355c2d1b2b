// Main of the test programs of the Qt-based folders: like TestMain, with a
// QApplication living for the whole run, so widgets, timers and event loops
// work in every test. Qt runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "tests/support/ChildProcess.h"
#include "tests/support/DisplaySettings.h"
#include "tests/support/TestProcess.h"

int main(int argc, char** argv)
{
    GTestSupport::KeepLargeBlocksInTheHeap();
    GTestSupport::DefaultToOffscreenPlatform();
    int exitCode = 0;
    if (GTestSupport::RunChildMode(argc, argv, exitCode))
        return exitCode;  // a child uses the root its parent exported
    return GTestSupport::RunQtTests(argc, argv);
}
