// The layer's default root for a uid without an entry in the user database
// (as a container gives one): in HOME when that is a folder of the user's
// own, else a folder of the uid's own in the system's temporary folder,
// never one that other such users share. The first call of a user without
// the root, whichever it is and whatever her umask, makes it there, the
// user's alone. What is at the place is used only where it is the user's
// own, judged by who else could have put it there or can change it: in the
// temporary folder, where another user can take the name first, only a
// real folder of hers that no one else may write in; in her home also her
// folder whose group has no other member, and her link to a folder of hers
// that no other user may write in or replace. Anything else is refused
// before anything is written in it, the text naming the place, whose it is
// and the step that mends it, never the removal of what is hers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileOpenings.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/SystemText.h"

namespace DefaultRootTests {

namespace {

const uid_t cUser = GTestSupport::cFirstOtherUser;  // no entry in the user database
const uid_t cOther = GTestSupport::cSecondOtherUser;

mode_t ModeOf(const std::string& inPath)
{
    struct stat status {};
    return lstat(inPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A machine with the user without an account and another user (whose home
// is not hers), the user's home ready; skipped where children cannot become
// other users.
class Win32ShimDefaultRoot : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "a user without an account needs another uid: " << whyNot;
        fMachine = std::make_unique<GTestSupport::SharedMachine>(std::vector<uid_t>{cUser, cOther});
        ASSERT_FALSE(fMachine->Folder().empty());
        fHome = fMachine->HomeOf(cUser);
    }

    std::unique_ptr<GTestSupport::SharedMachine> fMachine;
    std::string fHome;
};

}  // namespace

// Becomes the user without an account, with HOME the first argument ("-":
// unset) and no root set; writes the default root into the file of the
// second argument. With a third argument "make", the user's first call (a
// special folder) then runs on that root; where it fails, the system's text
// of ERROR_UNTRUSTED_MOUNT_POINT goes to the file of the second argument.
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
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
        return 0;
    std::ofstream(inArguments.at(1)) << GTestSupport::SystemText(ERROR_UNTRUSTED_MOUNT_POINT);
    return 11;
}

TEST_F(Win32ShimDefaultRoot, AUserWithoutAnAccountKeepsItsRootInAFolderOfItsOwn)
{
    const std::string ownTemporary = "/tmp/.win32shim-" + std::to_string(cUser);
    const struct {
        std::string Home;  // "-": unset
        std::string Root;
    } cases[] = {
        {fHome, fHome + "/.win32shim"},
        {fMachine->HomeOf(cOther), ownTemporary},  // another user's
        {"/", ownTemporary},                       // root's
        {"relative", ownTemporary},
        {"-", ownTemporary},
    };
    const std::string report = fHome + "/root.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE("HOME " + c.Home);
        ASSERT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {c.Home, report}));
        std::string root;
        std::getline(std::ifstream(report), root);
        EXPECT_EQ(c.Root, root);
    }

    // The user's first call makes the root there, the user's alone.
    EXPECT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {fHome, report, "make"}));
    EXPECT_EQ(0700u, ModeOf(fHome + "/.win32shim"));
    EXPECT_EQ(0755u, ModeOf(fHome + "/.win32shim/drive_c"));
}

// A named stream as the user's first call, under the umask of the
// distributions that give each user a group of its own (002): the root it
// makes is the user's alone, and the next start uses it.
G_TEST_CHILD(NamedStreamFirst)
{
    if (!GTestSupport::BecomeUser(cUser, 002))
        return 10;
    setenv("HOME", inArguments.at(0).c_str(), 1);
    unsetenv("WIN32SHIM_ROOT");
    Win32Shim::SetSettings(Win32Shim::DefaultSettings());
    const std::string main = inArguments.at(0) + "/letter.txt";
    if (!std::ofstream(main).good())
        return 11;
    std::string windows = "Z:" + main + ":note";
    std::replace(windows.begin(), windows.end(), '/', '\\');
    HANDLE stream = CreateFileW(Win32Shim::ToUtf16(windows).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_NOT_SUPPORTED ? 77 : 12;
    CloseHandle(stream);
    return 0;
}

TEST_F(Win32ShimDefaultRoot, ANamedStreamAsTheFirstCallMakesTheRootTheUsersAlone)
{
    const int made = GTestSupport::RunChild("NamedStreamFirst", {fHome});
    if (made == 77)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    ASSERT_EQ(0, made);
    EXPECT_EQ(0700u, ModeOf(fHome + "/.win32shim"));
    EXPECT_EQ(0755u, ModeOf(fHome + "/.win32shim/streams"));
    EXPECT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {fHome, fHome + "/root.txt", "make"}))
        << "the next start did not use the root";
}

// A folder below the user's default root that every user may write in (as
// she made it herself under the umask 000) keeps the root from being used:
// the text names it, whose it is, and the chmod that keeps the others out;
// not the administrator's tool, which shares a root among users.
TEST_F(Win32ShimDefaultRoot, AFolderBelowTheRootOthersMayWriteInIsToldWithItsMend)
{
    const std::string drive = fHome + "/.win32shim/drive_c";
    for (const auto& folder : {std::make_pair(fHome + "/.win32shim", 0700), std::make_pair(drive, 0777)}) {
        ASSERT_EQ(0, mkdir(folder.first.c_str(), 0700));
        ASSERT_EQ(0, chown(folder.first.c_str(), cUser, cUser));
        ASSERT_EQ(0, chmod(folder.first.c_str(), folder.second));
    }
    const std::string report = fHome + "/told.txt";
    ASSERT_EQ(11, GTestSupport::RunChild("ReportDefaultRoot", {fHome, report, "make"}));
    const std::string told = FileTestSupport::ReadLinuxFile(report);
    EXPECT_NE(std::string::npos, told.find("The folder " + drive + ", of the user of uid " + std::to_string(cUser)))
        << told;
    EXPECT_NE(std::string::npos, told.find("every user may write in it")) << told;
    EXPECT_NE(std::string::npos, told.find("chmod o-w " + drive)) << told;
    EXPECT_EQ(std::string::npos, told.find("win32shim-share-root")) << told;
    EXPECT_EQ(0777u, ModeOf(drive));
}

// ---- The place, taken first or the user's own -------------------------------

namespace {

// The exit code of a child whose machine permits no mount namespace of its
// own; its row is skipped.
const int cNoOwnMounts = 77;

// The places of the user's default root, as the child sees them: in the
// system's temporary folder, and in the user's home there.
const std::string cPlaceLeaf = ".win32shim-" + std::to_string(cUser);
const std::string cPlace = "/tmp/" + cPlaceLeaf;
const std::string cHome = "/tmp/home";
const std::string cHomePlace = cHome + "/.win32shim";
// Where the user's link leads: a folder of hers on another disk.
const std::string cTarget = "/tmp/disk/me/win32shim";

// The user and group databases of the child: another user, bo, who is in
// the group team and whose own group is bos; the user's own group ada has no
// other member.
const gid_t cOwnGroup = cUser;
const gid_t cTeam = 65531;
const gid_t cBosGroup = 65530;
const char* const cPasswd = "root:x:0:0:root:/root:/bin/sh\n"
                            "bo:x:65532:65530:Bo:/nonexistent:/usr/sbin/nologin\n";
const char* const cGroup = "root:x:0:\nada:x:65533:\nteam:x:65531:bo\nbos:x:65530:\n";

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

// In a mount namespace of its own, lays the folder of the first argument
// over /tmp and the user and group databases of the fifth (the files passwd
// and group) over the machine's, becomes the user without an account with
// HOME the third argument ("-": unset) and WIN32SHIM_ROOT the fourth ("-":
// unset), and makes a first start's calls (cFirstCalls): writes each one's
// error, one a line, then the system's text of ERROR_UNTRUSTED_MOUNT_POINT,
// into the file of the second argument.
G_TEST_CHILD(FirstStartAtThePlace)
{
    const int report = open(inArguments.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (report < 0)
        return 10;
    const std::string whyNot = GTestSupport::EnterOwnMountNamespace();
    const std::string databases = inArguments.at(4);
    // The databases first: they may lie in the folder that /tmp was.
    if (!whyNot.empty() || !GTestSupport::LayFolderOver(databases + "/passwd", "/etc/passwd") ||
        !GTestSupport::LayFolderOver(databases + "/group", "/etc/group") ||
        !GTestSupport::LayFolderOver(inArguments.at(0), "/tmp")) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return cNoOwnMounts;
    }
    if (!GTestSupport::BecomeUser(cUser, 077))
        return 10;
    const std::pair<const char*, std::string> variables[] = {{"HOME", inArguments.at(2)},
                                                             {"WIN32SHIM_ROOT", inArguments.at(3)}};
    for (const auto& variable : variables) {
        if (variable.second == "-")
            unsetenv(variable.first);
        else
            setenv(variable.first, variable.second.c_str(), 1);
    }
    Win32Shim::SetSettings(Win32Shim::DefaultSettings());
    std::string text;
    for (const FirstCall& call : cFirstCalls)
        text += std::to_string(call.Run()) + "\n";
    text += GTestSupport::SystemText(ERROR_UNTRUSTED_MOUNT_POINT);
    const bool written = write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(report);
    return written ? 0 : 10;
}

namespace {

// What is at the user's place before the first start: nothing, a folder
// of the user's own (its group ada hers alone, or another), what another
// user made first, a link of hers, or a home she may not write in.
enum class Place {
    Nothing,
    Own,
    Own0775,
    Own01775,
    Own01777,
    Own0777,
    OwnOfTeam,
    OwnOfBos,
    Others0755,
    Others1777,
    LinkToOthers,
    DanglingLink,
    File,
    OwnLink,
    OwnLinkToFolderEveryoneMayWriteIn,
    OwnLinkToOthersFolder,
    OwnLinkToFolderOthersMayReplace,
    HomeNotWritable,
};

struct PlaceRow {
    const char* Name;
    Place State;
    // The place is in the user's home (cHomePlace), else in the temporary
    // folder (cPlace); WIN32SHIM_ROOT names it.
    bool InHome;
    bool RootSet;
    // What the text says is there (null where the root is used), whose it
    // is, and what the user is told to do ("%place%", "%target%": the
    // place, where the link leads).
    const char* Told;
    uid_t Owner;
    const char* Remedy;
};

const char* const cElsewhere = "Set WIN32SHIM_ROOT to a folder of this user's own, or HOME to";

const PlaceRow cPlaceRows[] = {
    // In the temporary folder, which every user may write in: only a real
    // folder of the user's that no one but she may write in.
    {"Nothing", Place::Nothing, false, false, nullptr, cUser, nullptr},
    {"OwnFolder", Place::Own, false, false, nullptr, cUser, nullptr},
    {"OwnFolderEveryUserMayWriteIn", Place::Own01777, false, false, "but every user may write in it", cUser,
     "chmod go-w %place% does that and keeps what it holds"},
    {"OwnFolderOfOwnGroup0775", Place::Own0775, false, false,
     "its group is this user's alone, but the folder it lies in, /tmp,", cUser, "chmod g-w %place% does that"},
    {"AnotherUsersFolder0755", Place::Others0755, false, false, "it belongs to", cOther, cElsewhere},
    {"AnotherUsersFolder1777", Place::Others1777, false, false, "it belongs to", cOther, cElsewhere},
    {"ALinkToAnotherUsersFolder", Place::LinkToOthers, false, false, "it is a link", cOther, cElsewhere},
    {"ADanglingLink", Place::DanglingLink, false, false, "it is a link", cOther, cElsewhere},
    {"AFile", Place::File, false, false, "it is not a folder", cOther, cElsewhere},
    {"OwnLinkToOwnFolder", Place::OwnLink, false, false, "it lies in /tmp, a folder that other users may write in",
     cUser, "Set WIN32SHIM_ROOT to %target%, where the link leads"},
    // In her home, which only she may write in: her folder, its group hers
    // alone, and her link to such a folder.
    {"HomeNothing", Place::Nothing, true, false, nullptr, cUser, nullptr},
    {"HomeOwnFolderOfOwnGroup0775", Place::Own0775, true, false, nullptr, cUser, nullptr},
    {"HomeOwnFolderOfOwnGroup01775", Place::Own01775, true, false, nullptr, cUser, nullptr},
    {"HomeOwnFolderOfAGroupWithAnotherMember", Place::OwnOfTeam, true, false,
     "its group, the group team (gid 65531), which the user bo is in too,", cUser, "chmod g-w %place% does that"},
    {"HomeOwnFolderOfAnotherUsersGroup", Place::OwnOfBos, true, false,
     "its group, the group bos (gid 65530), which the user bo is in too,", cUser, "chmod g-w %place% does that"},
    {"HomeOwnFolderEveryUserMayWriteIn", Place::Own0777, true, false, "but every user may write in it", cUser,
     "chmod o-w %place% does that"},
    {"HomeOwnLinkToOwnFolder", Place::OwnLink, true, false, nullptr, cUser, nullptr},
    {"HomeOwnLinkToOwnFolderNamedAsTheRoot", Place::OwnLink, true, true, nullptr, cUser, nullptr},
    {"HomeOwnLinkToAFolderEveryUserMayWriteIn", Place::OwnLinkToFolderEveryoneMayWriteIn, true, false,
     "leading to %target%, a folder of this user's in which every user may write", cUser,
     "chmod o-w %target% does that"},
    {"HomeOwnLinkToAnotherUsersFolder", Place::OwnLinkToOthersFolder, true, false,
     "leading to /tmp/disk/bo, which belongs to", cOther, "Let the link lead to a folder of this user's own"},
    {"HomeOwnLinkToAFolderOthersMayReplace", Place::OwnLinkToFolderOthersMayReplace, true, false,
     "leading to /tmp/open/win32shim, a folder of this user's in /tmp/open", cUser,
     "move it into a folder of this user's own"},
    {"HomeNotWritable", Place::HomeNotWritable, true, false,
     "cannot be made: this user may not make entries in /tmp/home, which belongs to", cUser,
     "chmod u+w /tmp/home lets this user make it"},
};

// Whether what the row puts at the place is the user's: her folder, her
// link, or nothing in a home of hers.
bool IsHers(Place inState)
{
    switch (inState) {
    case Place::Others0755:
    case Place::Others1777:
    case Place::LinkToOthers:
    case Place::DanglingLink:
    case Place::File:
        return false;
    default:
        return true;
    }
}

void PrintTo(const PlaceRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

bool MakeFolder(const std::string& inPath, mode_t inMode, uid_t inOwner, gid_t inGroup)
{
    return mkdir(inPath.c_str(), 0700) == 0 && chown(inPath.c_str(), inOwner, inGroup) == 0 &&
           chmod(inPath.c_str(), inMode) == 0;
}

bool MakeFolder(const std::string& inPath, mode_t inMode, uid_t inOwner)
{
    return MakeFolder(inPath, inMode, inOwner, inOwner);
}

// A folder that another user made open to every user to catch what others
// put in it, drive C:'s folder in it ready.
bool MakeTrap(const std::string& inPath)
{
    return MakeFolder(inPath, 01777, cOther) && MakeFolder(inPath + "/drive_c", 01777, cOther);
}

bool MakeLink(const std::string& inTarget, const std::string& inLink, uid_t inOwner)
{
    return symlink(inTarget.c_str(), inLink.c_str()) == 0 && lchown(inLink.c_str(), inOwner, inOwner) == 0;
}

// Puts the place in the row's state, in inTemporary, the folder the child
// lays over /tmp.
bool Prepare(const PlaceRow& inRow, const std::string& inTemporary)
{
    if (inRow.InHome && !MakeFolder(inTemporary + "/home", inRow.State == Place::HomeNotWritable ? 0555 : 0755, cUser))
        return false;
    // The user's own folders on another disk, which every user may enter.
    if (!MakeFolder(inTemporary + "/disk", 0755, 0) || !MakeFolder(inTemporary + "/disk/me", 0755, cUser))
        return false;
    const std::string place = inTemporary + (inRow.InHome ? cHomePlace : cPlace).substr(4);
    const std::string target = inTemporary + cTarget.substr(4);
    switch (inRow.State) {
    case Place::Nothing:
    case Place::HomeNotWritable:
        return true;
    case Place::Own:
        return MakeFolder(place, 0700, cUser);
    case Place::Own0775:
        return MakeFolder(place, 0775, cUser, cOwnGroup);
    case Place::Own01775:
        return MakeFolder(place, 01775, cUser, cOwnGroup);
    case Place::Own01777:
        return MakeFolder(place, 01777, cUser);
    case Place::Own0777:
        return MakeFolder(place, 0777, cUser);
    case Place::OwnOfTeam:
        return MakeFolder(place, 0775, cUser, cTeam);
    case Place::OwnOfBos:
        return MakeFolder(place, 0775, cUser, cBosGroup);
    case Place::Others0755:
        return MakeFolder(place, 0755, cOther);
    case Place::Others1777:
        return MakeTrap(place);
    case Place::LinkToOthers:
        return MakeTrap(inTemporary + "/trap") && MakeLink("trap", place, cOther);
    case Place::DanglingLink:
        return MakeLink("missing", place, cOther);
    case Place::File:
        return std::ofstream(place).good() && chown(place.c_str(), cOther, cOther) == 0;
    case Place::OwnLink:
        return MakeFolder(target, 0700, cUser) && MakeLink(cTarget, place, cUser);
    case Place::OwnLinkToFolderEveryoneMayWriteIn:
        return MakeFolder(target, 0777, cUser) && MakeLink(cTarget, place, cUser);
    case Place::OwnLinkToOthersFolder:
        return MakeFolder(inTemporary + "/disk/bo", 0755, cOther) && MakeLink("/tmp/disk/bo", place, cUser);
    case Place::OwnLinkToFolderOthersMayReplace:
        return MakeFolder(inTemporary + "/open", 0777, 0) && MakeFolder(inTemporary + "/open/win32shim", 0700, cUser) &&
               MakeLink("/tmp/open/win32shim", place, cUser);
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

std::string Replaced(std::string inText, const std::string& inName, const std::string& inValue)
{
    for (size_t at = inText.find(inName); at != std::string::npos; at = inText.find(inName, at + inValue.size()))
        inText.replace(at, inName.size(), inValue);
    return inText;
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
        std::ofstream(fFolder + "/passwd") << cPasswd;
        std::ofstream(fFolder + "/group") << cGroup;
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
// it was missing; in her home also her folder whose group is hers alone,
// and her link to a folder of hers that no other user can write in or
// replace. Anything else there is refused: every call that needs the root
// fails, nothing is written there or where it leads, and the text names the
// place, what is there and whose it is, and what the user can do; for what
// is hers, the step that mends it in place, never its removal.
TEST_P(DefaultRootPlaceTest, IsTheRootOnlyWhereItIsTheUsersOwn)
{
    const PlaceRow& row = GetParam();
    ASSERT_TRUE(Prepare(row, Temporary()));
    const std::string before = Entries(Temporary());
    // Where another user's link leads is never opened, not even for the
    // text: an open there could wait for that user.
    std::unique_ptr<GTestSupport::FileOpenings> trap;
    if (row.State == Place::LinkToOthers)
        trap = std::make_unique<GTestSupport::FileOpenings>(Temporary() + "/trap");
    const std::string report = fFolder + "/report.txt";
    const std::string place = row.InHome ? cHomePlace : cPlace;
    const int result = GTestSupport::RunChild(
        "FirstStartAtThePlace", {Temporary(), report, row.InHome ? cHome : "-", row.RootSet ? place : "-", fFolder});
    if (result == cNoOwnMounts)
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    ASSERT_EQ(0, result);
    if (trap) {
        EXPECT_EQ(0, trap->Count()) << "another user's link was followed";
    }
    std::ifstream lines(report);
    for (const FirstCall& call : cFirstCalls) {
        DWORD error = 0;
        lines >> error;
        // Drive C:'s folder is missing where the root cannot be made.
        const DWORD refused = row.State == Place::HomeNotWritable && std::string(call.Name) == "file on C:"
                                  ? DWORD(ERROR_PATH_NOT_FOUND)
                                  : DWORD(ERROR_UNTRUSTED_MOUNT_POINT);
        EXPECT_EQ(row.Told ? refused : DWORD(ERROR_SUCCESS), error) << call.Name;
    }
    const std::string root = Temporary() + place.substr(4);
    if (!row.Told) {
        // What the root holds is where the link leads.
        const bool link = row.State == Place::OwnLink;
        const std::string held = link ? Temporary() + cTarget.substr(4) : root;
        struct stat status {};
        ASSERT_EQ(0, lstat(root.c_str(), &status));
        EXPECT_EQ(link, S_ISLNK(status.st_mode));
        ASSERT_EQ(0, stat(held.c_str(), &status));
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(cUser, status.st_uid);
        if (row.State == Place::Nothing) {
            EXPECT_EQ(0700u, status.st_mode & 07777);
        }
        EXPECT_EQ(0755u, ModeOf(held + "/drive_c"));
        EXPECT_NE(0u, ModeOf(held + "/drive_c/DefaultRootTest.txt"));
        return;
    }
    EXPECT_EQ(before, Entries(Temporary())) << "written in the place, or where it leads";
    const std::string told = FileTestSupport::ReadLinuxFile(report);
    const auto expanded = [&](const char* inText) {
        return Replaced(Replaced(inText, "%place%", place), "%target%", cTarget);
    };
    EXPECT_NE(std::string::npos, told.find("The folder " + place + ",")) << told;
    EXPECT_NE(std::string::npos, told.find(expanded(row.Told))) << told;
    EXPECT_NE(std::string::npos, told.find("uid " + std::to_string(row.Owner))) << told;
    EXPECT_NE(std::string::npos, told.find(expanded(row.Remedy))) << told;
    // What is the user's holds her state: it is mended, not removed.
    if (IsHers(row.State)) {
        EXPECT_EQ(std::string::npos, told.find("removed")) << told;
        EXPECT_EQ(std::string::npos, told.find("not this user's own")) << told;
    }
    EXPECT_EQ(std::string::npos, told.find("win32shim-share-root")) << told;
}

INSTANTIATE_TEST_SUITE_P(Places, DefaultRootPlaceTest, testing::ValuesIn(cPlaceRows),
                         [](const testing::TestParamInfo<PlaceRow>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace DefaultRootTests
