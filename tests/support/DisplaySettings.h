// Display settings that Qt test programs re-run tests at: a font resolution
// (QT_FONT_DPI), a scale factor (QT_SCALE_FACTOR) or a larger application
// font. Qt reads the first two once, as the application starts, so each
// setting runs in a child process of its own: the test program re-run with
// a fresh QApplication at that setting, running the tests a filter names,
// whose failures are its own output and its exit code.
//
//   class AtEachSetting : public testing::TestWithParam<DisplaySetting> {};
//   TEST_P(AtEachSetting, DialogFits) { EXPECT_EQ(0, RunTestsAt(GetParam(), "DialogDisplay.*")); }
//   INSTANTIATE_TEST_SUITE_P(Display, AtEachSetting, testing::ValuesIn(DisplaySettings()), DisplaySettingName);
//
// The tests named run in the program's own run too, at its own setting.
// The suites over the settings are instantiated as "Display": the entries
// that run a program again under a test font set leave them out, but where
// the sweeps run whole (cmake/GTestFonts.cmake).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace GTestSupport {

struct DisplaySetting {
    const char* Name;
    int FontDpi;      // QT_FONT_DPI; 0: the platform's own
    int ScaleFactor;  // QT_SCALE_FACTOR; 0: none
    int FontPoints;   // the application font's point size; 0: Qt's own
};

inline void PrintTo(const DisplaySetting& inSetting, std::ostream* outStream)
{
    *outStream << inSetting.Name;
}

// 96, 144 and 192 dpi, twice the scale and a 16-point font.
const std::vector<DisplaySetting>& DisplaySettings();

// The setting this process runs at: in a child of RunTestsAt, its setting;
// else "Own" (every value 0).
const DisplaySetting& CurrentDisplaySetting();

// Runs the program's tests that match the GoogleTest filter in a child at
// the setting, in a private root of the child's own; the child's exit code
// (0: they ran and passed). The child runs all of them, whichever shard of
// the program's tests the parent runs.
int RunTestsAt(const DisplaySetting& inSetting, const std::string& inFilter);

// Name generator of a suite instantiated over DisplaySettings().
std::string DisplaySettingName(const testing::TestParamInfo<DisplaySetting>& inInfo);

// Runs the tests of the command line in a private root of the Windows layer
// with a QApplication living for the whole run, at the current setting: the
// test main of the Qt programs, and its children of RunTestsAt. Without a
// font, or under a test font set whose family is not the application font,
// it runs none and fails (TestFontSet.h).
int RunQtTests(int argc, char** argv);

}  // namespace GTestSupport
