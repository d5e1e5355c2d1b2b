// The children that re-run tests at a display setting run every test their
// filter names, also where the program itself runs as one shard of several
// (ctest hands each shard its share through the environment, which the
// children inherit).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/DisplaySettings.h"
#include "tests/support/TestRoot.h"

namespace DisplaySettingChildTests {

namespace {

const char* const cMarkVariable = "G_DISPLAY_CHILD_MARK";

// An environment variable set for the scope, then as it was.
class VariableScope {
public:
    VariableScope(const char* inName, const std::string& inValue) : fName(inName)
    {
        if (const char* saved = getenv(inName))
            fSaved = saved;
        setenv(inName, inValue.c_str(), 1);
    }
    ~VariableScope()
    {
        if (fSaved)
            setenv(fName, fSaved->c_str(), 1);
        else
            unsetenv(fName);
    }
    VariableScope(const VariableScope&) = delete;
    VariableScope& operator=(const VariableScope&) = delete;

private:
    const char* const fName;
    std::optional<std::string> fSaved;
};

// Run by the test below in a child: writes the child's setting into the file
// the variable names. Elsewhere it does nothing.
TEST(DisplaySettingChildMark, WritesTheSetting)
{
    if (const char* mark = getenv(cMarkVariable))
        std::ofstream(mark) << GTestSupport::CurrentDisplaySetting().Name;
}

TEST(DisplaySettingChildren, RunTheirFiltersTestsInAnyShardOfTheProgram)
{
    const std::string mark = GTestSupport::PrivateRootFolder() + "/display-child-mark";
    std::filesystem::remove(mark);
    const VariableScope markScope(cMarkVariable, mark);
    // The second of two shards: the filter's one test falls in the first.
    const VariableScope total("GTEST_TOTAL_SHARDS", "2");
    const VariableScope index("GTEST_SHARD_INDEX", "1");
    const GTestSupport::DisplaySetting& setting = GTestSupport::DisplaySettings().front();
    EXPECT_EQ(0, GTestSupport::RunTestsAt(setting, "DisplaySettingChildMark.*"));
    std::string written;
    std::ifstream(mark) >> written;
    EXPECT_EQ(written, setting.Name);
    std::filesystem::remove(mark);
}

}  // namespace

}  // namespace DisplaySettingChildTests
