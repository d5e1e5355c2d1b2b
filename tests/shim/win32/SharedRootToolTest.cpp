// The administrator's tool that makes the shared folders of a layer root
// (win32shim-share-root), run by root on a root that someone prepared
// badly, or another user tampered with, before it: a link or a file where
// a shared folder or drive C: goes, a root an ordinary user owns, a folder
// above the root that every user may write without the sticky bit. The
// tool refuses each, says why, and changes nothing, inside the root or
// outside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/OtherUsers.h"

namespace SharedRootToolTests {

namespace {

using GTestSupport::cFirstOtherUser;

// A folder of the given user's with the mode given.
bool MakeFolderOf(const std::string& inPath, uid_t inUser, mode_t inMode)
{
    return mkdir(inPath.c_str(), 0700) == 0 && chown(inPath.c_str(), inUser, inUser) == 0 &&
           chmod(inPath.c_str(), inMode) == 0;
}

// Every entry below the folder (links not entered): its kind, owner and
// modes, and where a link leads.
std::map<std::string, std::string> Snapshot(const std::string& inFolder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(inFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat status {};
        if (lstat(entry->path().c_str(), &status) != 0)
            continue;
        std::string what = std::to_string(status.st_uid) + " " + std::to_string(status.st_mode);
        if (S_ISLNK(status.st_mode))
            what += " -> " + std::filesystem::read_symlink(entry->path(), error).string();
        entries[entry->path().string()] = what;
    }
    struct stat top {};
    lstat(inFolder.c_str(), &top);
    entries[inFolder] = std::to_string(top.st_uid) + " " + std::to_string(top.st_mode);
    return entries;
}

// What was planted before the administrator runs the tool on a root whose
// shared folders are not made yet: the machine, its root; true once laid.
struct Plant {
    const char* Name;
    std::function<bool(const GTestSupport::SharedMachine& inMachine, const std::string& inRoot)> Lay;
    // Words of the tool's reason (besides the path it names).
    const char* Why;
    // The path the reason names, below the machine's folder ("" for the
    // folder itself).
    const char* Names;
};

void PrintTo(const Plant& inPlant, std::ostream* outStream)
{
    *outStream << inPlant.Name;
}

const Plant cPlants[] = {
    // Drive C:'s folder is a link to a folder of the other user's holding a
    // private folder "users": followed, the tool would give it to every user.
    {"LinkedDriveC",
     [](const GTestSupport::SharedMachine& inMachine, const std::string& inRoot) {
         const std::string elsewhere = inMachine.HomeOf(cFirstOtherUser) + "/c";
         std::error_code error;
         std::filesystem::remove_all(inRoot + "/drive_c", error);
         return !error && MakeFolderOf(elsewhere, cFirstOtherUser, 0700) &&
                MakeFolderOf(elsewhere + "/users", cFirstOtherUser, 0700) &&
                symlink(elsewhere.c_str(), (inRoot + "/drive_c").c_str()) == 0;
     },
     "link", "/root/drive_c"},
    {"LinkedUsers",
     [](const GTestSupport::SharedMachine& inMachine, const std::string& inRoot) {
         const std::string elsewhere = inMachine.HomeOf(cFirstOtherUser) + "/users";
         return MakeFolderOf(elsewhere, cFirstOtherUser, 0700) &&
                symlink(elsewhere.c_str(), (inRoot + "/drive_c/Users").c_str()) == 0;
     },
     "link", "/root/drive_c/Users"},
    {"ProgramDataAFile",
     [](const GTestSupport::SharedMachine&, const std::string& inRoot) {
         const std::string file = inRoot + "/drive_c/ProgramData";
         return close(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0 &&
                chown(file.c_str(), cFirstOtherUser, cFirstOtherUser) == 0;
     },
     "not a folder", "/root/drive_c/ProgramData"},
    // The root made by an ordinary user, who may move whatever it holds aside.
    {"RootOfAnotherUser",
     [](const GTestSupport::SharedMachine&, const std::string& inRoot) {
         return chown(inRoot.c_str(), cFirstOtherUser, cFirstOtherUser) == 0 && chmod(inRoot.c_str(), 0755) == 0;
     },
     "belongs to", "/root"},
    // The folder that holds the root lets every user replace it.
    {"FolderAboveOpenToAll",
     [](const GTestSupport::SharedMachine& inMachine, const std::string&) {
         return chmod(inMachine.Folder().c_str(), 0777) == 0;
     },
     "may replace", ""},
};

class SharedRootToolTest : public testing::TestWithParam<Plant> {};

TEST_P(SharedRootToolTest, RefusesAndChangesNothing)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "the tool runs as root beside another user: " << whyNot;
    GTestSupport::SharedMachine machine({cFirstOtherUser});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string root = machine.Root();
    // The administrator has made nothing in the root yet.
    std::error_code error;
    for (const char* made : {"kernel", "drive_c/Users", "drive_c/ProgramData"})
        std::filesystem::remove_all(root + "/" + made, error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(GetParam().Lay(machine, root));
    const std::map<std::string, std::string> before = Snapshot(machine.Folder());

    const std::string errors = machine.Folder() + ".errors";
    const int code = GTestSupport::ShareRoot(root, 0, errors);
    std::ifstream file(errors);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(errors, error);
    EXPECT_EQ(1, code) << said;
    EXPECT_TRUE(before == Snapshot(machine.Folder())) << "the tool changed something; it said:\n" << said;
    EXPECT_NE(std::string::npos, said.find(machine.Folder() + GetParam().Names + ":")) << said;
    EXPECT_NE(std::string::npos, said.find(GetParam().Why)) << said;
}

INSTANTIATE_TEST_SUITE_P(Plants, SharedRootToolTest, testing::ValuesIn(cPlants),
                         [](const testing::TestParamInfo<Plant>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace SharedRootToolTests
