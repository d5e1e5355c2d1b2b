/*
 * Re-runs chosen tests in a child process whose Qt starts at another display setting. RunTestsAt
 * hands the setting's name and a filter to the child function at the end, which points sCurrent at
 * the matching entry, exports the Qt variables and then enters RunQtTests. That order matters,
 * since RunQtTests reads sCurrent and creates the QApplication.
 */
#include "tests/support/DisplaySettings.h"

#include <stdlib.h>

#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QFont>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFontSet.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestRoot.h"

namespace GTestSupport {

namespace {

const DisplaySetting cOwnSetting = {"Own", 0, 0, 0};
const DisplaySetting* sCurrent = &cOwnSetting;

const char* const cChildName = "TestsAtDisplaySetting";

}  // namespace

const std::vector<DisplaySetting>& DisplaySettings()
{
    // clang-format off
    static const std::vector<DisplaySetting> settings = {
        {"Dpi96", 96, 0, 0},
        {"Dpi144", 144, 0, 0},
        {"Dpi192", 192, 0, 0},
        {"Scale2", 0, 2, 0},
        {"Font16pt", 0, 0, 16},
    };
    // clang-format on
    return settings;
}

const DisplaySetting& CurrentDisplaySetting()
{
    return *sCurrent;
}

int RunTestsAt(const DisplaySetting& inSetting, const std::string& inFilter)
{
    return RunChild(cChildName, {inSetting.Name, "--gtest_filter=" + inFilter});
}

std::string DisplaySettingName(const testing::TestParamInfo<DisplaySetting>& inInfo)
{
    return inInfo.param.Name;
}

int RunQtTests(int argc, char** argv)
{
    // GoogleTest takes its own flags out of argv here, so QApplication sees only what is left.
    testing::InitGoogleTest(&argc, argv);
    InstallRootOfTheTests();  // Qt's settings, caches and runtime folder with it
    int result = 0;
    {
        QApplication application(argc, argv);
        if (sCurrent->FontPoints > 0) {
            QFont font = QApplication::font();
            font.setPointSize(sCurrent->FontPoints);
            QApplication::setFont(font);
        }
        // Asked after the setting's font is applied and while the application lives, as the check
        // concerns the application font.
        const std::string problem = FontProblem();
        if (problem.empty())
            result = RUN_ALL_TESTS();
        else {
            std::cerr << problem;
            result = 1;
        }
    }
    // Outside the block above, so the QApplication is destroyed before its root is removed.
    RemovePrivateRoot();
    return result;
}

}  // namespace GTestSupport

// Arguments: the setting's name, then the GoogleTest arguments.
G_TEST_CHILD(TestsAtDisplaySetting)
{
    using namespace GTestSupport;
    if (inArguments.empty())
        return 127;
    for (const DisplaySetting& setting : DisplaySettings()) {
        if (inArguments[0] == setting.Name)
            sCurrent = &setting;
    }
    // An unknown name leaves sCurrent at cOwnSetting, whose name "Own" differs from it, and ends
    // in 127.
    if (sCurrent->Name != inArguments[0])
        return 127;
    ChildTestArguments arguments(inArguments.begin() + 1, inArguments.end());
    // A value of 0 leaves the variable as the environment already has it.
    if (sCurrent->FontDpi > 0)
        setenv("QT_FONT_DPI", std::to_string(sCurrent->FontDpi).c_str(), 1);
    if (sCurrent->ScaleFactor > 0)
        setenv("QT_SCALE_FACTOR", std::to_string(sCurrent->ScaleFactor).c_str(), 1);
    return RunQtTests(arguments.Count(), arguments.Values());
}
