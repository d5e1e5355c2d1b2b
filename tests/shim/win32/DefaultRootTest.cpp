// The layer's default root for a uid without an entry in the user database
// (as a container gives one): in HOME when that is a folder of the user's
// own, else a folder of the uid's own in the system's temporary folder,
// never one that other such users share. The first call of a user without
// the root makes it there, the user's alone. A name in the temporary folder
// can be taken first by another user: the root there is used only where it
// is the user's own, and anything else there is refused before anything is
// written in it, the text naming the place and whose it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/OwnMounts.h"

namespace DefaultRootTests {

namespace {

const uid_t cUser = GTestSupport::cFirstOtherUser;  // no entry in the user database
const uid_t cOther = GTestSupport::cSecondOtherUser;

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

// ---- The place in the temporary folder, taken first ------------------------

namespace {

// The exit code of a child whose machine permits no mount namespace of its
// own; its row is skipped.
const int cNoOwnMounts = 77;

// The default root of the user in the temporary folder, and its name there.
const std::string cPlaceLeaf = ".win32shim-" + std::to_string(cUser);
const std::string cPlace = "/tmp/" + cPlaceLeaf;

// A first start's calls that need the root, each with the Windows error it
// ended with (0: done).
struct FirstCall {
    const char* Name;
    DWORD (*Run)();
};

const FirstCall cFirstCalls[] = {
    {"special folder",
     [] {
         WCHAR path[MAX_PATH] = {};
         const HRESULT result =
             SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
         return result == S_OK ? DWORD(ERROR_SUCCESS) : DWORD(HRESULT_CODE(result));
     }},
    {"named object",
     [] {
         HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\DefaultRootTest");
         const DWORD error = mutex ? DWORD(ERROR_SUCCESS) : GetLastError();
         if (mutex)
             CloseHandle(mutex);
         return error;
     }},
    {"user's key",
     [] {
         HKEY key = nullptr;
         const LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\DefaultRootTest", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr);
         if (key)
             RegCloseKey(key);
         return DWORD(result);
     }},
    {"machine's key",
     [] {
         HKEY key = nullptr;
         const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key);
         if (key)
             RegCloseKey(key);
         return DWORD(result);
     }},
    {"file on C:",
     [] {
         HANDLE file = CreateFileW(u"C:\\DefaultRootTest.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE)
             return GetLastError();
         CloseHandle(file);
         return DWORD(ERROR_SUCCESS);
     }},
};

}  // namespace

// Lays the folder of the first argument over /tmp in a mount namespace of
// its own, becomes the user without an account with neither HOME nor a root
// set, and makes a first start's calls (cFirstCalls): writes each one's
// error, one a line, then the system's text of ERROR_UNTRUSTED_MOUNT_POINT,
// into the file of the second argument.
G_TEST_CHILD(FirstStartInTheTemporaryFolder)
{
    const int report = open(inArguments.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (report < 0)
        return 10;
    const std::string whyNot = GTestSupport::EnterOwnMountNamespace();
    if (!whyNot.empty() || !GTestSupport::LayFolderOver(inArguments.at(0), "/tmp")) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return cNoOwnMounts;
    }
    if (!GTestSupport::BecomeUser(cUser, 077))
        return 10;
    unsetenv("HOME");
    unsetenv("WIN32SHIM_ROOT");
    Win32Shim::SetSettings(Win32Shim::DefaultSettings());
    std::string text;
    for (const FirstCall& call : cFirstCalls)
        text += std::to_string(call.Run()) + "\n";
    char told[4096] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_UNTRUSTED_MOUNT_POINT,
                   0, told, sizeof told, nullptr);
    text += told;
    const bool written = write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(report);
    return written ? 0 : 10;
}

namespace {

// What is at the user's place in the temporary folder before the first
// start: nothing, a folder of the user's own, or what another user made
// first (or the user made open to others).
enum class Place { Nothing, Own, OwnOpenToOthers, Others0755, Others1777, LinkToOthers, DanglingLink, File };

struct PlaceRow {
    const char* Name;
    Place State;
    // What the text says is there (null where the root is used), and whose.
    const char* Told;
    uid_t Owner;
};

const PlaceRow cPlaceRows[] = {
    {"Nothing", Place::Nothing, nullptr, cUser},
    {"OwnFolder", Place::Own, nullptr, cUser},
    {"OwnFolderOthersMayWriteIn", Place::OwnOpenToOthers, "but other users may write in it", cUser},
    {"AnotherUsersFolder0755", Place::Others0755, "it belongs to", cOther},
    {"AnotherUsersFolder1777", Place::Others1777, "it belongs to", cOther},
    {"ALinkToAnotherUsersFolder", Place::LinkToOthers, "it is a link", cOther},
    {"ADanglingLink", Place::DanglingLink, "it is a link", cOther},
    {"AFile", Place::File, "it is not a folder", cOther},
};

void PrintTo(const PlaceRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

bool MakeFolder(const std::string& inPath, mode_t inMode, uid_t inOwner)
{
    return mkdir(inPath.c_str(), 0700) == 0 && chown(inPath.c_str(), inOwner, inOwner) == 0 &&
           chmod(inPath.c_str(), inMode) == 0;
}

// A folder that another user made open to every user to catch what others
// put in it, drive C:'s folder in it ready.
bool MakeTrap(const std::string& inPath)
{
    return MakeFolder(inPath, 01777, cOther) && MakeFolder(inPath + "/drive_c", 01777, cOther);
}

// Puts the place (inTemporary the folder laid over /tmp) in the row's state.
bool Prepare(const PlaceRow& inRow, const std::string& inTemporary)
{
    const std::string place = inTemporary + "/" + cPlaceLeaf;
    switch (inRow.State) {
    case Place::Nothing:
        return true;
    case Place::Own:
        return MakeFolder(place, 0700, cUser);
    case Place::OwnOpenToOthers:
        return MakeFolder(place, 01777, cUser);
    case Place::Others0755:
        return MakeFolder(place, 0755, cOther);
    case Place::Others1777:
        return MakeTrap(place);
    case Place::LinkToOthers:
        return MakeTrap(inTemporary + "/trap") && symlink("trap", place.c_str()) == 0 &&
               lchown(place.c_str(), cOther, cOther) == 0;
    case Place::DanglingLink:
        return symlink("missing", place.c_str()) == 0 && lchown(place.c_str(), cOther, cOther) == 0;
    case Place::File:
        return std::ofstream(place).good() && chown(place.c_str(), cOther, cOther) == 0;
    }
    return false;
}

// Every entry below the folder, links not followed: name, kind and modes,
// owner, and a link's target.
std::string Entries(const std::string& inFolder)
{
    std::string listing;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(inFolder, error)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        listing += entry.path().string().substr(inFolder.size()) + " " + std::to_string(status.st_mode) + " " +
                   std::to_string(status.st_uid);
        if (S_ISLNK(status.st_mode))
            listing += " -> " + std::filesystem::read_symlink(entry.path(), error).string();
        listing += "\n";
    }
    return listing;
}

std::string TextOf(const std::string& inPath)
{
    std::ifstream file(inPath);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class DefaultRootPlaceTest : public testing::TestWithParam<PlaceRow> {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "a user without an account needs another uid: " << whyNot;
        fFolder = std::filesystem::temp_directory_path().string() + "/win32shim-place-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&fFolder[0]));
        // The temporary folder of the child's own, as /tmp is.
        ASSERT_EQ(0, mkdir(Temporary().c_str(), 0700));
        ASSERT_EQ(0, chmod(Temporary().c_str(), 01777));
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!fFolder.empty())
            std::filesystem::remove_all(fFolder, ignored);
    }
    std::string Temporary() const { return fFolder + "/tmp"; }

    std::string fFolder;
};

// The user's own folder, or none, is the root, made the user's alone where
// it was missing; anything else there is refused: every call that needs the
// root fails, nothing is written there or where it leads, and the text
// names the place, what is there and whose it is, and what the user can do.
TEST_P(DefaultRootPlaceTest, IsTheRootOnlyWhereItIsTheUsersOwn)
{
    const PlaceRow& row = GetParam();
    ASSERT_TRUE(Prepare(row, Temporary()));
    const std::string before = Entries(Temporary());
    const std::string report = fFolder + "/report.txt";
    const int result = GTestSupport::RunChild("FirstStartInTheTemporaryFolder", {Temporary(), report});
    if (result == cNoOwnMounts)
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    ASSERT_EQ(0, result);
    std::ifstream lines(report);
    for (const FirstCall& call : cFirstCalls) {
        DWORD error = 0;
        lines >> error;
        EXPECT_EQ(row.Told ? DWORD(ERROR_UNTRUSTED_MOUNT_POINT) : DWORD(ERROR_SUCCESS), error) << call.Name;
    }
    const std::string root = Temporary() + "/" + cPlaceLeaf;
    if (!row.Told) {
        struct stat status {};
        ASSERT_EQ(0, lstat(root.c_str(), &status));
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(cUser, status.st_uid);
        EXPECT_EQ(0700u, status.st_mode & 07777);
        EXPECT_EQ(0755u, ModeOf(root + "/drive_c"));
        EXPECT_NE(0u, ModeOf(root + "/drive_c/DefaultRootTest.txt"));
        return;
    }
    EXPECT_EQ(before, Entries(Temporary())) << "written in the place, or where it leads";
    const std::string told = TextOf(report);
    EXPECT_NE(std::string::npos, told.find("The folder " + cPlace + ",")) << told;
    EXPECT_NE(std::string::npos, told.find(row.Told)) << told;
    EXPECT_NE(std::string::npos, told.find("uid " + std::to_string(row.Owner))) << told;
    EXPECT_NE(std::string::npos, told.find("WIN32SHIM_ROOT")) << told;
    EXPECT_NE(std::string::npos, told.find("HOME")) << told;
}

INSTANTIATE_TEST_SUITE_P(Places, DefaultRootPlaceTest, testing::ValuesIn(cPlaceRows),
                         [](const testing::TestParamInfo<PlaceRow>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace DefaultRootTests
