// The layer's default root for a uid without an entry in the user database
// (as a container gives one): in HOME when that is a folder of the user's
// own, else a folder of the uid's own in the system's temporary folder,
// never one that other such users share. The first call of a user without
// the root makes it there, the user's alone.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <windows.h>

#include <shlobj.h>

#include <fstream>
#include <string>

#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace DefaultRootTests {

namespace {

const uid_t cUser = GTestSupport::cFirstOtherUser;  // no entry in the user database

mode_t ModeOf(const std::string& inPath)
{
    struct stat status {};
    return lstat(inPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

// Becomes the user without an account, with HOME the first argument ("-":
// unset) and no root set; writes the default root into the file of the
// second argument. With a third argument "make", the user's first call (a
// special folder) then runs on that root.
G_TEST_CHILD(ReportDefaultRoot)
{
    if (!GTestSupport::BecomeUser(cUser, 077))
        return 10;
    if (inArguments.at(0) == "-")
        unsetenv("HOME");
    else
        setenv("HOME", inArguments.at(0).c_str(), 1);
    unsetenv("WIN32SHIM_ROOT");
    const Win32Shim::Settings settings = Win32Shim::DefaultSettings();
    std::ofstream(inArguments.at(1)) << settings.RootFolder;
    if (inArguments.size() < 3)
        return 0;
    Win32Shim::SetSettings(settings);
    WCHAR path[MAX_PATH] = {};
    return SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? 0
                                                                                                                   : 11;
}

TEST(Win32ShimDefaultRoot, AUserWithoutAnAccountKeepsItsRootInAFolderOfItsOwn)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "a user without an account needs another uid: " << whyNot;
    GTestSupport::SharedMachine machine({cUser, GTestSupport::cSecondOtherUser});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string home = machine.HomeOf(cUser);
    const std::string ownTemporary = "/tmp/.win32shim-" + std::to_string(cUser);
    const struct {
        std::string Home;  // "-": unset
        std::string Root;
    } cases[] = {
        {home, home + "/.win32shim"}, {machine.HomeOf(GTestSupport::cSecondOtherUser), ownTemporary},  // another user's
        {"/", ownTemporary},                                                                           // root's
        {"relative", ownTemporary},   {"-", ownTemporary},
    };
    const std::string report = home + "/root.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE("HOME " + c.Home);
        ASSERT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {c.Home, report}));
        std::string root;
        std::getline(std::ifstream(report), root);
        EXPECT_EQ(c.Root, root);
    }

    // The user's first call makes the root there, the user's alone.
    EXPECT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {home, report, "make"}));
    EXPECT_EQ(0700u, ModeOf(home + "/.win32shim"));
    EXPECT_EQ(0755u, ModeOf(home + "/.win32shim/drive_c"));
}

}  // namespace DefaultRootTests
