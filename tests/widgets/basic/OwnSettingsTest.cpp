// Where a Qt program of the tests keeps what Qt keeps for its user: in its
// own root, never in the home of the developer who runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DevelopersRun.h"

namespace {

// A developer's run of the rows whose file dialogs are chosen in (Qt's file
// dialog writes its last folder and history into Qt's settings) leaves her
// home as it was: empty here.
TEST(QtSettingsOfTheTests, ADevelopersRunWritesNothingIntoHerHome)
{
    const GTestSupport::DevelopersFolders run("settings");
    const int code = GTestSupport::WaitChild(run.Start({"--gtest_filter=RememberingFileDialogs.*"}));
    ASSERT_EQ(0, code) << run.Told();
    ASSERT_NE(std::string::npos, run.Told().find("[       OK ] RememberingFileDialogs.")) << run.Told();
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Home))
        written.push_back(entry.path().string());
    EXPECT_EQ(std::vector<std::string>(), written);
}

}  // namespace
