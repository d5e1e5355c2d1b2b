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
// and the step that mends it, never the removal of what is hers. The way to
// the place counts as much: a folder or link on it that another user could
// replace or change keeps the root from being used, and every step a text
// gives, once followed, leads to a root that is used. A program keeps the
// root it found however the way to it changes afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileOpenings.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/SystemText.h"
#include "tests/support/TestRoot.h"

namespace DefaultRootTests {

namespace {

const uid_t cUser = GTestSupport::cFirstOtherUser;  // no entry in the user database
const uid_t cOther = GTestSupport::cSecondOtherUser;

mode_t ModeOf(const std::string& inPath)
{
    struct stat status {};
    return lstat(inPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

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

const FirstCall* FindFirstCall(const std::string& inName)
{
    for (const FirstCall& call : cFirstCalls)
        if (inName == call.Name)
            return &call;
    return nullptr;
}

}  // namespace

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

// Becomes the user without an account, with HOME the first argument ("-":
// unset) and no root set; writes the default root into the file of the
// second argument. With a third argument, the user's first call of that
// name (cFirstCalls; "make": a special folder) then runs on that root;
// where it fails, its error and the system's text of
// ERROR_UNTRUSTED_MOUNT_POINT go to the file of the second argument.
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
    const FirstCall* call = FindFirstCall(inArguments.at(2) == "make" ? "special folder" : inArguments.at(2));
    if (!call)
        return 12;
    const DWORD error = call->Run();
    if (error == ERROR_SUCCESS)
        return 0;
    std::ofstream(inArguments.at(1)) << error << "\n" << GTestSupport::SystemText(ERROR_UNTRUSTED_MOUNT_POINT);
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

// Each first call of a fresh account, a file on C: among them, as on
// Windows, where C:\ is always there: it makes the root the user's alone,
// and the next start uses it.
TEST_F(Win32ShimDefaultRoot, EveryFirstCallMakesTheRootTheUsersAlone)
{
    const std::string root = fHome + "/.win32shim";
    const std::string report = fHome + "/told.txt";
    for (const FirstCall& call : cFirstCalls) {
        SCOPED_TRACE(call.Name);
        GTestSupport::RemoveTree(root);
        EXPECT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {fHome, report, call.Name}))
            << FileTestSupport::ReadLinuxFile(report);
        EXPECT_EQ(0700u, ModeOf(root));
        EXPECT_EQ(0, GTestSupport::RunChild("ReportDefaultRoot", {fHome, report, "make"}))
            << "the next start did not use the root";
    }
    EXPECT_NE(0u, ModeOf(root + "/drive_c/DefaultRootTest.txt"));
}

// Becomes the user without an account, with HOME the first argument and no
// root set, and makes a file on C: (the second argument, its name); then
// makes the file of the third argument and waits for the file of the fourth,
// and makes the file of the fifth on C:. 0 once both are made.
G_TEST_CHILD(TwoFilesOnC)
{
    if (!GTestSupport::BecomeUser(cUser, 077))
        return 10;
    setenv("HOME", inArguments.at(0).c_str(), 1);
    unsetenv("WIN32SHIM_ROOT");
    Win32Shim::SetSettings(Win32Shim::DefaultSettings());
    const auto make = [](const std::string& inName) {
        HANDLE file = CreateFileW(Win32Shim::ToUtf16("C:\\" + inName).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    };
    if (!make(inArguments.at(1)))
        return 11;
    std::ofstream(inArguments.at(2)) << "ready";
    if (!GTestSupport::WaitFor([&] { return access(inArguments.at(3).c_str(), F_OK) == 0; }))
        return 12;
    return make(inArguments.at(4)) ? 0 : 13;
}

// A program of the user's keeps the root it found hers: once the way to it
// has changed (her folder on it moved away, and another user's put in its
// place, with a root of his ready), its next file on C: still goes into her
// root, never into the folder now at the root's path.
TEST_F(Win32ShimDefaultRoot, AProgramKeepsItsRootWhenTheWayToItChanges)
{
    const std::string disk = fMachine->Folder() + "/disk";
    const std::string mine = disk + "/me";
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(disk, 0755));
    for (const std::string& folder : {mine, mine + "/win32shim", mine + "/win32shim/drive_c"})
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(folder, 0700) &&
                    GTestSupport::SetOwnerWithoutLinks(folder, cUser, cUser) &&
                    GTestSupport::SetModeWithoutLinks(folder, 0755));
    const std::string link = fHome + "/.win32shim";
    ASSERT_TRUE(symlink((mine + "/win32shim").c_str(), link.c_str()) == 0 && lchown(link.c_str(), cUser, cUser) == 0);
    const std::string ready = fHome + "/ready", go = fHome + "/go";
    const pid_t child = GTestSupport::StartChild("TwoFilesOnC", {fHome, "first.txt", ready, go, "next.txt"});
    const GTestSupport::ChildScope scope({child});
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }, child))
        << "the first file was not made: " << GTestSupport::WaitChild(child);

    const std::string moved = disk + "/moved";
    ASSERT_EQ(0, rename(mine.c_str(), moved.c_str()));
    for (const std::string& folder : {mine, mine + "/win32shim", mine + "/win32shim/drive_c"})
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(folder, 0700) &&
                    GTestSupport::SetOwnerWithoutLinks(folder, cOther, cOther) &&
                    GTestSupport::SetModeWithoutLinks(folder, 0777));
    std::ofstream(go) << "go";
    ASSERT_EQ(0, GTestSupport::WaitChild(child));
    EXPECT_NE(0u, ModeOf(moved + "/win32shim/drive_c/next.txt"));
    EXPECT_EQ(0u, ModeOf(mine + "/win32shim/drive_c/next.txt")) << "her file went into another user's folder";
}

// A program whose root its user removed while it ran makes it again at its
// next file on C:, as its first call did, instead of writing into the
// removed folder it held.
TEST_F(Win32ShimDefaultRoot, AProgramMakesItsRootAgainOnceItsUserRemovedIt)
{
    const std::string root = fHome + "/.win32shim";
    const std::string ready = fHome + "/ready", go = fHome + "/go";
    const pid_t child = GTestSupport::StartChild("TwoFilesOnC", {fHome, "first.txt", ready, go, "next.txt"});
    const GTestSupport::ChildScope scope({child});
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }, child))
        << "the first file was not made: " << GTestSupport::WaitChild(child);
    GTestSupport::RemoveTree(root);
    ASSERT_EQ(0u, ModeOf(root));
    std::ofstream(go) << "go";
    EXPECT_EQ(0, GTestSupport::WaitChild(child)) << "13: the next file was not made";
    EXPECT_EQ(0700u, ModeOf(root));
    EXPECT_NE(0u, ModeOf(root + "/drive_c/next.txt"));
}

// A folder below the user's default root that every user may write in (as
// she made it herself under the umask 000) keeps the root from being used:
// the text names it, whose it is, and the chmod that keeps the others out;
// not the administrator's tool, which shares a root among users.
TEST_F(Win32ShimDefaultRoot, AFolderBelowTheRootOthersMayWriteInIsToldWithItsMend)
{
    const std::string drive = fHome + "/.win32shim/drive_c";
    for (const auto& folder : {std::make_pair(fHome + "/.win32shim", 0700), std::make_pair(drive, 0777)}) {
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(folder.first, 0700));
        ASSERT_TRUE(GTestSupport::SetOwnerWithoutLinks(folder.first, cUser, cUser));
        ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(folder.first, folder.second));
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

}  // namespace

// In a mount namespace of its own, lays the folder of the first argument
// over /tmp and the user and group databases of the fifth (the files passwd
// and group) over the machine's, becomes the user without an account with
// HOME the third argument ("-": unset) and WIN32SHIM_ROOT the fourth ("-":
// unset), and makes a first start's calls (cFirstCalls): writes each one's
// error, one a line, then the system's text of ERROR_UNTRUSTED_MOUNT_POINT,
// into the file of the second argument. It works in the home, where one is
// given.
G_TEST_CHILD(FirstStartAtThePlace)
{
    const int report = open(inArguments.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (report < 0)
        return 10;
    const std::string whyNot = GTestSupport::EnterOwnMountNamespace();
    const std::string databases = inArguments.at(4);
    // The layer's object service, which her first named object starts for
    // her root, is a program of the build, which may lie in the folder that
    // /tmp was: it is started through a descriptor of it opened before,
    // above those the service is handed (3 and 4).
    const int opened = open(Win32Shim::DefaultSettings().ObjectService.c_str(), O_PATH | O_CLOEXEC);
    const int service = opened >= 0 ? fcntl(opened, F_DUPFD_CLOEXEC, 10) : -1;
    if (service < 0)
        return 10;
    close(opened);
    setenv("WIN32SHIM_OBJECT_SERVICE", ("/proc/self/fd/" + std::to_string(service)).c_str(), 1);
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
    // Started in the home, as a login shell is.
    if (inArguments.at(2) != "-" && chdir(inArguments.at(2).c_str()) != 0)
        return 10;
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
// user made first, a link of hers (on a way another user could change, or
// not), or a home she may not write in, or that every user may write in.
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
    OwnLinkToFolderInGroupFolder,
    OwnLinkThroughOwnLinkInGroupFolder,
    OwnLinkThroughOthersLink,
    HomeNotWritable,
    HomeEveryUserMayWriteIn,
    // Her folder, or the way to it, with a POSIX access list (ACL): an
    // entry for another user, or for a group another user is in; an entry
    // that the folder she made inherited from its folder's default list; a
    // mask that closes the entries it bounds, or the group bits that show
    // only the mask; a folder of root's on the way that the team may write
    // in through its list; and another user's drive C: folder that he made
    // in her root while its list let him.
    OwnWithUserEntry,
    OwnWithGroupEntry,
    OwnLinkToFolderThatInheritedAnEntry,
    OwnWithEntriesClosedByTheMask,
    OwnOfTeamWhoseGroupEntryMayNotWrite,
    OwnLinkThroughRootsFolderWithGroupEntry,
    OwnWithGroupEntryAndOthersDriveC,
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

// A uid without an entry in the user database keeps her root at the default
// place in a home of hers, which is judged hers at every start; a root
// that WIN32SHIM_ROOT names below /tmp is anyone's to take once /tmp is
// emptied.
const char* const cElsewhere = "Make a folder of this user's own with mkdir -m 0700 in a folder that only she may "
                               "write in, on a way that no other user can change or make entries in (never below "
                               "/tmp, whose names anyone may take once it is emptied), and set HOME to it";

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
     cUser, cElsewhere},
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
    // Her link leading along a way that another user could change: a
    // folder of hers one level below a folder every user may write in, or
    // below her team's, or her link in her team's folder on the way, or
    // another user's link on it.
    {"HomeOwnLinkToAFolderOthersMayReplace", Place::OwnLinkToFolderOthersMayReplace, true, false,
     "leading to /tmp/open/win32shim, but the folder /tmp/open on the way belongs to root, and every user may "
     "write in it without the sticky bit, so they could put something else in the place of /tmp/open/win32shim",
     cUser, "chmod +t /tmp/open"},
    {"HomeOwnLinkToAFolderInAGroupFolder", Place::OwnLinkToFolderInGroupFolder, true, false,
     "the folder /tmp/team on the way belongs to root, and its group, the group team (gid 65531), which the user "
     "bo is in too, may write in it without the sticky bit",
     cUser, "chmod +t /tmp/team"},
    {"HomeOwnLinkThroughItsLinkInAGroupFolder", Place::OwnLinkThroughOwnLinkInGroupFolder, true, false,
     "the folder /tmp/team on the way belongs to root, and its group, the group team (gid 65531), which the user "
     "bo is in too, may write in it without the sticky bit, so they could put something else in the place of "
     "/tmp/team/current",
     cUser, "chmod +t /tmp/team"},
    {"HomeOwnLinkThroughAnotherUsersLink", Place::OwnLinkThroughOthersLink, true, false,
     "/tmp/disk/bo on the way is a link that the user", cOther,
     "to a folder of this user's in /tmp/home (where the link lies)"},
    {"HomeNotWritable", Place::HomeNotWritable, true, false,
     "cannot be made: this user may not make entries in /tmp/home, which belongs to", cUser,
     "chmod u+w /tmp/home lets this user make it"},
    {"HomeEveryUserMayWriteIn", Place::HomeEveryUserMayWriteIn, true, false,
     "lies where another user could change the way to it: the folder /tmp/home on the way belongs to the user of "
     "uid 65533, and every user may write in it without the sticky bit",
     cUser, "chmod +t /tmp/home does that"},
    // Access lists are judged as the same access by modes is: an entry for
    // bo as every user's write (HomeOwnFolderEveryUserMayWriteIn), one for
    // the team as its group's (HomeOwnFolderOfAGroupWithAnotherMember), a
    // mask without write as modes 0755; the text names who may write and
    // the setfacl that takes the entry away.
    {"HomeOwnFolderWithAnEntryForAnotherUser", Place::OwnWithUserEntry, true, false,
     "but the user bo (uid 65532), through an entry of its access list (ACL), may write in it", cUser,
     "setfacl -x u:bo %place% does that"},
    {"HomeOwnFolderWithAnEntryForAGroupWithAnotherMember", Place::OwnWithGroupEntry, true, false,
     "but the group team (gid 65531), which the user bo is in too, through an entry of its access list (ACL), may "
     "write in it",
     cUser, "setfacl -x g:team %place% does that"},
    {"HomeOwnLinkToAFolderThatInheritedAnEntry", Place::OwnLinkToFolderThatInheritedAnEntry, true, false,
     "leading to %target%, a folder of this user's in which the group team (gid 65531), which the user bo is in "
     "too, through an entry of its access list (ACL), may write",
     cUser, "setfacl -x g:team,d:g:team %target% does that"},
    {"HomeOwnFolderWithEntriesClosedByTheMask", Place::OwnWithEntriesClosedByTheMask, true, false, nullptr, cUser,
     nullptr},
    {"HomeOwnFolderOfTeamWhoseGroupEntryMayNotWrite", Place::OwnOfTeamWhoseGroupEntryMayNotWrite, true, false,
     nullptr, cUser, nullptr},
    // The group that may write is the one the list names, not the folder's.
    {"HomeOwnLinkThroughRootsFolderWithAnEntryForTheTeam", Place::OwnLinkThroughRootsFolderWithGroupEntry, true,
     false,
     "the folder /tmp/shared on the way belongs to root, and the group team (gid 65531), which the user bo is in "
     "too, through an entry of its access list (ACL), may write in it without the sticky bit",
     cUser, "chmod +t /tmp/shared"},
    {"HomeOwnFolderWithAnEntryForTheTeamAndBosDriveC", Place::OwnWithGroupEntryAndOthersDriveC, true, false,
     "but the group team (gid 65531), which the user bo is in too, through an entry of its access list (ACL), may "
     "write in it",
     cUser, "setfacl -x g:team %place% does that"},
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
    return GTestSupport::MakeFolderWithoutLinks(inPath, 0700) &&
           GTestSupport::SetOwnerWithoutLinks(inPath, inOwner, inGroup) &&
           GTestSupport::SetModeWithoutLinks(inPath, inMode);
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

// bo, and the team he is in, as access lists name them (by number: the
// child's databases name them).
const uid_t cBo = 65532;
static_assert(cBo == GTestSupport::cThirdOtherUser, "bo is the third other user");

// Sets the folder's access list (ACL) of the type given, in its text form
// with numbers ("u::rwx,g::r-x,g:65531:rwx,m::rwx,o::r-x"), as setfacl does.
bool SetList(const std::string& inPath, const char* inText, acl_type_t inType = ACL_TYPE_ACCESS)
{
    acl_t list = acl_from_text(inText);
    if (!list)
        return false;
    const bool set = acl_set_file(inPath.c_str(), inType, list) == 0;
    acl_free(list);
    return set;
}

// Why a folder in inFolder cannot have an access list; empty where it can.
std::string WhyNoLists(const std::string& inFolder)
{
    const std::string probe = inFolder + "/list-probe";
    if (mkdir(probe.c_str(), 0700) != 0)
        return "no folder for the probe";
    const bool set = SetList(probe, "u::rwx,g::---,g:65531:r-x,m::r-x,o::---");
    const int error = errno;
    rmdir(probe.c_str());
    return set ? std::string() : "the file system keeps no access lists (ACL): " + std::string(std::strerror(error));
}

bool NeedsLists(Place inState)
{
    return inState >= Place::OwnWithUserEntry;
}

// Puts the place in the row's state, in inTemporary, the folder the child
// lays over /tmp.
bool Prepare(const PlaceRow& inRow, const std::string& inTemporary)
{
    const mode_t home = inRow.State == Place::HomeNotWritable           ? 0555
                        : inRow.State == Place::HomeEveryUserMayWriteIn ? 0777
                                                                        : 0755;
    if (inRow.InHome && !MakeFolder(inTemporary + "/home", home, cUser))
        return false;
    // The user's own folders on another disk, which every user may enter.
    if (!MakeFolder(inTemporary + "/disk", 0755, 0) || !MakeFolder(inTemporary + "/disk/me", 0755, cUser))
        return false;
    const std::string place = inTemporary + (inRow.InHome ? cHomePlace : cPlace).substr(4);
    const std::string target = inTemporary + cTarget.substr(4);
    // A folder of the user's with what the layer keeps in it (a kernel
    // folder, private), where the link leads.
    const auto ownRoot = [](const std::string& inPath) {
        return MakeFolder(inPath, 0700, cUser) && MakeFolder(inPath + "/kernel", 0700, cUser);
    };
    // The folder of a team that another user is in, as shared project
    // folders are set up.
    const std::string team = inTemporary + "/team";
    switch (inRow.State) {
    case Place::Nothing:
    case Place::HomeNotWritable:
    case Place::HomeEveryUserMayWriteIn:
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
        return std::ofstream(place).good() && GTestSupport::SetOwnerWithoutLinks(place, cOther, cOther);
    case Place::OwnLink:
        return MakeFolder(target, 0700, cUser) && MakeLink(cTarget, place, cUser);
    case Place::OwnLinkToFolderEveryoneMayWriteIn:
        return MakeFolder(target, 0777, cUser) && MakeLink(cTarget, place, cUser);
    case Place::OwnLinkToOthersFolder:
        return MakeFolder(inTemporary + "/disk/bo", 0755, cOther) && MakeLink("/tmp/disk/bo", place, cUser);
    case Place::OwnLinkToFolderOthersMayReplace:
        return MakeFolder(inTemporary + "/open", 0777, 0) && ownRoot(inTemporary + "/open/win32shim") &&
               MakeLink("/tmp/open/win32shim", place, cUser);
    case Place::OwnLinkToFolderInGroupFolder:
        return MakeFolder(team, 02775, 0, cTeam) && ownRoot(team + "/win32shim") &&
               MakeLink("/tmp/team/win32shim", place, cUser);
    case Place::OwnLinkThroughOwnLinkInGroupFolder:
        return MakeFolder(team, 02775, 0, cTeam) && ownRoot(target) && MakeLink(cTarget, team + "/current", cUser) &&
               MakeLink("/tmp/team/current", place, cUser);
    case Place::OwnLinkThroughOthersLink:
        return ownRoot(target) && MakeLink("me", inTemporary + "/disk/bo", cOther) &&
               MakeLink("/tmp/disk/bo/win32shim", place, cUser);
    case Place::OwnWithUserEntry:
        return MakeFolder(place, 0755, cUser) && SetList(place, "u::rwx,g::r-x,u:65532:rwx,m::rwx,o::r-x");
    case Place::OwnWithGroupEntry:
        return MakeFolder(place, 0755, cUser) && SetList(place, "u::rwx,g::r-x,g:65531:rwx,m::rwx,o::r-x");
    case Place::OwnLinkToFolderThatInheritedAnEntry:
        // Her disk's folder gives the team write in what is made in it; the
        // folder she makes there (mkdir, mode 0777) inherits that entry.
        return SetList(inTemporary + "/disk/me", "u::rwx,g::r-x,g:65531:rwx,m::rwx,o::r-x", ACL_TYPE_DEFAULT) &&
               mkdir(target.c_str(), 0777) == 0 && chown(target.c_str(), cUser, cUser) == 0 &&
               MakeLink(cTarget, place, cUser);
    case Place::OwnWithEntriesClosedByTheMask:
        return MakeFolder(place, 0755, cUser) &&
               SetList(place, "u::rwx,g::rwx,u:65532:rwx,g:65531:rwx,m::r-x,o::r-x");
    case Place::OwnOfTeamWhoseGroupEntryMayNotWrite:
        // The modes show rwxrwxr-x: the group bits are the mask, which an
        // entry that may only read leaves open.
        return MakeFolder(place, 0755, cUser, cTeam) && SetList(place, "u::rwx,g::r-x,u:65532:r-x,m::rwx,o::r-x");
    case Place::OwnLinkThroughRootsFolderWithGroupEntry:
        return MakeFolder(inTemporary + "/shared", 0755, 0) &&
               SetList(inTemporary + "/shared", "u::rwx,g::r-x,g:65531:rwx,m::rwx,o::r-x") &&
               ownRoot(inTemporary + "/shared/win32shim") && MakeLink("/tmp/shared/win32shim", place, cUser);
    case Place::OwnWithGroupEntryAndOthersDriveC:
        // While the list let the team in, bo made drive C:'s folder there.
        return MakeFolder(place, 0755, cUser) && SetList(place, "u::rwx,g::r-x,g:65531:rwx,m::rwx,o::r-x") &&
               MakeFolder(place + "/drive_c", 01777, cBo);
    }
    return false;
}

// Follows the step that the text of the row's refusal gives (in
// inTemporary, the folder the child lays over /tmp), as the user, or root
// where the step is root's; where the root is then, as the child sees it.
// Empty for a row whose step is not followed here.
std::string FollowStep(Place inState, const std::string& inTemporary)
{
    const auto sticky = [&](const char* inFolder, mode_t inMode, const std::string& inHeld) {
        return GTestSupport::SetModeWithoutLinks((inTemporary + inFolder), inMode) ? inHeld : std::string("failed");
    };
    switch (inState) {
    case Place::OwnLinkToFolderOthersMayReplace:
        return sticky("/open", 01777, "/tmp/open/win32shim");
    case Place::OwnLinkToFolderInGroupFolder:
        return sticky("/team", 03775, "/tmp/team/win32shim");
    case Place::OwnLinkThroughOwnLinkInGroupFolder:
        return sticky("/team", 03775, cTarget);
    case Place::HomeEveryUserMayWriteIn:
        return sticky("/home", 01777, cHomePlace);
    case Place::OwnWithUserEntry:
    case Place::OwnWithGroupEntry:
    case Place::OwnWithGroupEntryAndOthersDriveC: {
        // What setfacl -x leaves: the mask made anew from what is left.
        const std::string place = inTemporary + cHomePlace.substr(4);
        return SetList(place, "u::rwx,g::r-x,m::r-x,o::r-x") ? cHomePlace : "failed";
    }
    case Place::OwnLinkToFolderThatInheritedAnEntry: {
        const std::string target = inTemporary + cTarget.substr(4);
        return SetList(target, "u::rwx,g::r-x,m::r-x,o::r-x") &&
                       SetList(target, "u::rwx,g::r-x,m::r-x,o::r-x", ACL_TYPE_DEFAULT)
                   ? cTarget
                   : "failed";
    }
    case Place::OwnLinkThroughRootsFolderWithGroupEntry:
        return sticky("/shared", 01775, "/tmp/shared/win32shim");
    case Place::OwnLinkThroughOthersLink: {
        // What she keeps moved into her home, and her link led there.
        const std::string place = inTemporary + cHomePlace.substr(4);
        const bool moved =
            rename((inTemporary + cTarget.substr(4)).c_str(), (inTemporary + "/home/win32shim").c_str()) == 0 &&
            unlink(place.c_str()) == 0 && MakeLink("/tmp/home/win32shim", place, cUser);
        return moved ? "/tmp/home/win32shim" : "failed";
    }
    default:
        return std::string();
    }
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

// A child's own temporary folder (laid over /tmp) and user and group
// databases, for the rows of Row.
template <typename Row>
class PlaceFixture : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "a user without an account needs another uid: " << whyNot;
        fFolder = GTestSupport::FreshFolderInRoot("place");
        // The temporary folder of the child's own, as /tmp is.
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(Temporary(), 0700));
        ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(Temporary(), 01777));
        std::ofstream(fFolder + "/passwd") << cPasswd;
        std::ofstream(fFolder + "/group") << cGroup;
    }
    // With what the user put in the child's temporary folder, her links not
    // followed.
    void TearDown() override
    {
        if (!fFolder.empty())
            GTestSupport::RemoveTree(fFolder);
    }
    std::string Temporary() const { return fFolder + "/tmp"; }
    std::string Report() const { return fFolder + "/report.txt"; }

    // A first start as the user with HOME and WIN32SHIM_ROOT ("-": unset);
    // false where the machine permits no mount namespace of the child's
    // own. The errors of the first calls in outErrors.
    bool FirstStart(const std::string& inHome, const std::string& inRoot, std::vector<DWORD>& outErrors)
    {
        const int result =
            GTestSupport::RunChild("FirstStartAtThePlace", {Temporary(), Report(), inHome, inRoot, fFolder});
        if (result == cNoOwnMounts)
            return false;
        EXPECT_EQ(0, result);
        std::ifstream lines(Report());
        outErrors.assign(std::size(cFirstCalls), DWORD(-1));
        for (DWORD& error : outErrors)
            lines >> error;
        return true;
    }

    // Expects every first call done, on the root of the user's at inHeld
    // (in the child's /tmp).
    void ExpectUsedAt(const std::vector<DWORD>& inErrors, const std::string& inHeld) const
    {
        for (size_t call = 0; call < inErrors.size(); ++call)
            EXPECT_EQ(DWORD(ERROR_SUCCESS), inErrors[call]) << cFirstCalls[call].Name;
        const std::string held = Temporary() + inHeld.substr(4);
        struct stat status {};
        ASSERT_EQ(0, stat(held.c_str(), &status));
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(cUser, status.st_uid);
        EXPECT_EQ(0755u, ModeOf(held + "/drive_c"));
        EXPECT_NE(0u, ModeOf(held + "/drive_c/DefaultRootTest.txt"));
    }

    std::string fFolder;
};

class DefaultRootPlaceTest : public PlaceFixture<PlaceRow> {};

// The user's own folder, or none, is the root, made the user's alone where
// it was missing; in her home also her folder whose group is hers alone,
// and her link to a folder of hers, where no other user can write in it or
// change the way to it. Anything else there is refused: every call that
// needs the root fails, nothing is written there or where it leads, and
// the text names the place, what is there and whose it is, or the step of
// the way another user could change and who could, and what the user can
// do; for what is hers, the step that mends it in place, never its
// removal. The step given, once followed, leads to a root that the next
// start uses as it is.
TEST_P(DefaultRootPlaceTest, IsTheRootOnlyWhereItIsTheUsersOwn)
{
    const PlaceRow& row = GetParam();
    if (NeedsLists(row.State)) {
        const std::string whyNot = WhyNoLists(Temporary());
        if (!whyNot.empty())
            GTEST_SKIP() << whyNot;
    }
    ASSERT_TRUE(Prepare(row, Temporary()));
    const std::string before = Entries(Temporary());
    // Where another user's link leads is never opened, not even for the
    // text: an open there could wait for that user.
    std::unique_ptr<GTestSupport::FileOpenings> trap;
    if (row.State == Place::LinkToOthers)
        trap = std::make_unique<GTestSupport::FileOpenings>(Temporary() + "/trap");
    const std::string place = row.InHome ? cHomePlace : cPlace;
    const std::string home = row.InHome ? cHome : "-";
    std::vector<DWORD> errors;
    if (!FirstStart(home, row.RootSet ? place : "-", errors))
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    if (trap) {
        EXPECT_EQ(0, trap->Count()) << "another user's link was followed";
    }
    if (!row.Told) {
        // What the root holds is where the link leads.
        const bool link = row.State == Place::OwnLink;
        struct stat status {};
        ASSERT_EQ(0, lstat((Temporary() + place.substr(4)).c_str(), &status));
        EXPECT_EQ(link, S_ISLNK(status.st_mode));
        ExpectUsedAt(errors, link ? cTarget : place);
        if (row.State == Place::Nothing) {
            EXPECT_EQ(0700u, ModeOf(Temporary() + place.substr(4)));
        }
        return;
    }
    for (size_t call = 0; call < errors.size(); ++call)
        EXPECT_EQ(DWORD(ERROR_UNTRUSTED_MOUNT_POINT), errors[call]) << cFirstCalls[call].Name;
    EXPECT_EQ(before, Entries(Temporary())) << "written in the place, or where it leads";
    const std::string told = FileTestSupport::ReadLinuxFile(Report());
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
    // No step leads to a root that another user can take first.
    EXPECT_EQ(std::string::npos, told.find("WIN32SHIM_ROOT to /tmp")) << told;

    // The step the text gives, followed: the next start uses the root, and
    // what it holds keeps its modes.
    const std::string held = FollowStep(row.State, Temporary());
    if (held.empty())
        return;
    ASSERT_NE("failed", held);
    const std::string kernel = Temporary() + held.substr(4) + "/kernel";
    const mode_t kernelMode = ModeOf(kernel);
    ASSERT_TRUE(FirstStart(home, "-", errors));
    if (row.State == Place::OwnWithGroupEntryAndOthersDriveC) {
        // Her root is hers again, but the folder bo made in it is his: C:
        // is refused with its text, nothing of hers goes into his folder,
        // and the step it gives leads to a root that is used.
        const std::string drive = cHomePlace + "/drive_c";
        const std::string bosDrive = Temporary() + drive.substr(4);
        EXPECT_EQ(DWORD(ERROR_UNTRUSTED_MOUNT_POINT), errors.back()) << "a file on C:";
        const std::string driveTold = FileTestSupport::ReadLinuxFile(Report());
        EXPECT_NE(std::string::npos,
                  driveTold.find("The folder " + drive + ", of the user bo (uid 65532), in the layer's root of this "
                                 "user's own, is not this user's"))
            << driveTold;
        const std::string step = "mv -T " + drive + " " + drive + ".aside";
        EXPECT_NE(std::string::npos, driveTold.find(step)) << driveTold;
        EXPECT_EQ(0u, ModeOf(bosDrive + "/DefaultRootTest.txt")) << "her file went into bo's folder";
        ASSERT_EQ(0, rename(bosDrive.c_str(), (bosDrive + ".aside").c_str()));
        ASSERT_TRUE(FirstStart(home, "-", errors));
    }
    ExpectUsedAt(errors, held);
    if (kernelMode != 0) {
        EXPECT_EQ(kernelMode, ModeOf(kernel)) << "the layer changed the modes of a folder it did not make";
    }
}

INSTANTIATE_TEST_SUITE_P(Places, DefaultRootPlaceTest, testing::ValuesIn(cPlaceRows),
                         [](const testing::TestParamInfo<PlaceRow>& inInfo) { return inInfo.param.Name; });

// WIN32SHIM_ROOT naming the user's default place in another spelling: the
// home, the name in it, and the root set.
struct SpellingRow {
    const char* Name;
    const char* Home;
    const char* Root;
};

void PrintTo(const SpellingRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const SpellingRow cSpellingRows[] = {
    {"WithADotFolder", "/tmp/home", "/tmp/home/./.win32shim"},
    {"RelativeToTheHome", "/tmp/home", ".win32shim"},
    // The home reached through a link, the root by the home's real path.
    {"ByTheHomesRealPath", "/tmp/homes", "/tmp/home/.win32shim"},
};

class DefaultRootSpellingTest : public PlaceFixture<SpellingRow> {};

// Her root at her default place, of her own group (hers alone) as the
// umask 002 leaves it, named as WIN32SHIM_ROOT in another spelling, gets
// the default place's answer: used, as it is without the setting.
TEST_P(DefaultRootSpellingTest, GetsTheDefaultPlacesAnswer)
{
    const SpellingRow& row = GetParam();
    ASSERT_TRUE(MakeFolder(Temporary() + "/home", 0755, cUser) &&
                MakeFolder(Temporary() + cHomePlace.substr(4), 0775, cUser, cOwnGroup) &&
                symlink("home", (Temporary() + "/homes").c_str()) == 0);
    std::vector<DWORD> errors;
    if (!FirstStart(row.Home, row.Root, errors))
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    ExpectUsedAt(errors, cHomePlace);
}

INSTANTIATE_TEST_SUITE_P(Spellings, DefaultRootSpellingTest, testing::ValuesIn(cSpellingRows),
                         [](const testing::TestParamInfo<SpellingRow>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace DefaultRootTests
