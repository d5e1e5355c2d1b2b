// CI's look outside its own folders (tools/ci/outside_check.py): a listing
// before and after a run, compared, names what the run left or changed in
// the account's home at any depth and in the system's temporary folder
// (TMPDIR), and passes over what the build is meant to write and what other
// users keep in the folders every user writes in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestRoot.h"

namespace OutsideCheckTests {

namespace {

// The folders a row's listings cover: the account's home, a folder every
// user writes in (standing for /tmp) and the system's temporary folder.
struct Outside {
    std::string Base = GTestSupport::FreshFolderInRoot("outside");
    std::string Home = Base + "/home";
    std::string Shared = Base + "/shared";
    std::string Temporary = Base + "/temporary";
};

struct Change {
    const char* Name;
    std::function<void(const Outside&)> Make;
    int Code;           // compare's exit status
    const char* Named;  // the path it names, below the base; empty: none
    bool OtherUser = false;  // it makes a file of another user's (run as root only)
};

void Write(const std::string& inPath, const std::string& inText)
{
    std::filesystem::create_directories(std::filesystem::path(inPath).parent_path());
    std::ofstream(inPath, std::ios::binary | std::ios::app) << inText;
}

const Change cChanges[] = {
    {"Nothing", [](const Outside&) {}, 0, ""},
    {"AFileChangedDeepInTheHome",
     [](const Outside& inOutside) { Write(inOutside.Home + "/.win32shim/drive_c/Users/her/settings.txt", "more"); }, 1,
     "/home/.win32shim/drive_c/Users/her/settings.txt"},
    {"ANewFileDeepInTheHome",
     [](const Outside& inOutside) { Write(inOutside.Home + "/.local/state/app/deeper/new.txt", "new"); }, 1,
     "/home/.local/state/app/deeper/new.txt"},
    {"AModeChangedInTheHome",
     [](const Outside& inOutside) { chmod((inOutside.Home + "/.local/state/app").c_str(), 0777); }, 1,
     "/home/.local/state/app"},
    {"AFolderLeftInTheTemporaryFolder",
     [](const Outside& inOutside) {
         std::filesystem::create_directories(inOutside.Temporary + "/win32shim-test-left");
     },
     1, "/temporary/win32shim-test-left"},
    {"AFileLeftInTheSharedFolder", [](const Outside& inOutside) { Write(inOutside.Shared + "/runtime-left", ""); }, 1,
     "/shared/runtime-left"},
    {"AnEndedProgramsRootRemoved",
     [](const Outside& inOutside) { std::filesystem::remove_all(inOutside.Temporary + "/win32shim-test-ended"); }, 0,
     ""},
    {"AFileRemovedFromTheHome",
     [](const Outside& inOutside) { std::filesystem::remove(inOutside.Home + "/.local/state/app/state.txt"); }, 1,
     "/home/.local/state/app/state.txt"},
    {"TheCompilerCacheWritten",
     [](const Outside& inOutside) { Write(inOutside.Home + "/.cache/ccache/a/b/entry", "compiled"); }, 0, ""},
    {"AnotherUsersFileInTheSharedFolder",
     [](const Outside& inOutside) {
         Write(inOutside.Shared + "/hers", "");
         ASSERT_EQ(0, chown((inOutside.Shared + "/hers").c_str(), GTestSupport::cFirstOtherUser,
                            GTestSupport::cFirstOtherUser));
     },
     0, "", true},
};

void PrintTo(const Change& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// Runs the script with the arguments, TMPDIR naming the temporary folder;
// its exit status, and what it wrote into outTold.
int RunCheck(const Outside& inOutside, const std::vector<std::string>& inArguments, std::string& outTold)
{
    std::vector<std::string> arguments{"TMPDIR=" + inOutside.Temporary, G_PYTHON3, G_OUTSIDE_CHECK};
    arguments.insert(arguments.end(), inArguments.begin(), inArguments.end());
    const std::string output = inOutside.Base + "/told.txt";
    const int code = GTestSupport::WaitChild(GTestSupport::StartProgram("/usr/bin/env", arguments, output));
    std::ifstream file(output, std::ios::binary);
    outTold.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return code;
}

class OutsideCheck : public testing::TestWithParam<Change> {};

TEST_P(OutsideCheck, NamesWhatARunLeftOrChanged)
{
    const Change& row = GetParam();
    const std::string whyNot = row.OtherUser ? GTestSupport::WhyNoOtherUsers() : std::string();
    if (!whyNot.empty())
        GTEST_SKIP() << "files of other users need other uids: " << whyNot;
    const Outside outside;
    Write(outside.Home + "/.win32shim/drive_c/Users/her/settings.txt", "hers");
    Write(outside.Home + "/.local/state/app/state.txt", "state");
    Write(outside.Home + "/.cache/ccache/stats", "0");
    std::filesystem::create_directories(outside.Shared);
    std::filesystem::create_directories(outside.Temporary + "/win32shim-test-ended");
    const std::vector<std::string> listing{outside.Home, "--shared", outside.Shared, "--ignore",
                                           outside.Home + "/.cache/ccache"};
    std::string told;
    std::vector<std::string> list{"list", outside.Base + "/before.json"};
    list.insert(list.end(), listing.begin(), listing.end());
    ASSERT_EQ(0, RunCheck(outside, list, told)) << told;

    row.Make(outside);
    list[1] = outside.Base + "/after.json";
    ASSERT_EQ(0, RunCheck(outside, list, told)) << told;
    EXPECT_EQ(row.Code, RunCheck(outside,
                                 {"compare", outside.Base + "/before.json", outside.Base + "/after.json", "--owner",
                                  std::to_string(geteuid()), "--ignore", outside.Home + "/.cache/ccache"},
                                 told))
        << told;
    if (*row.Named != '\0') {
        EXPECT_NE(std::string::npos, told.find(outside.Base + row.Named + " (")) << told;
    }
}

// Arguments it cannot take get its usage and exit status 2, never a
// traceback: CI then stops on what it was given.
TEST(OutsideCheckArguments, WrongOnesGetTheUsage)
{
    const Outside outside;
    std::string told;
    ASSERT_EQ(0, RunCheck(outside, {"list", outside.Base + "/listing.json", outside.Base}, told)) << told;
    const std::string listing = outside.Base + "/listing.json";
    const std::vector<std::vector<std::string>> wrong = {
        {"compare", listing, listing, "--owner", "her"},
        {"compare", listing, listing, "--owner", "0", "--owner", "1"},
        {"compare", listing, listing, "--owner"},
        {"compare", listing, listing, "--shared", outside.Base},
        {"list", listing, outside.Base, "--owner", "0"},
        {"forget", listing, listing},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        EXPECT_EQ(2, RunCheck(outside, arguments, told)) << arguments[0] << " ... " << arguments.back() << ": " << told;
        EXPECT_NE(std::string::npos, told.find("Usage:")) << told;
        EXPECT_EQ(std::string::npos, told.find("Traceback")) << told;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, OutsideCheck, testing::ValuesIn(cChanges),
                         [](const testing::TestParamInfo<Change>& inInfo) { return std::string(inInfo.param.Name); });

}  // namespace

}  // namespace OutsideCheckTests
