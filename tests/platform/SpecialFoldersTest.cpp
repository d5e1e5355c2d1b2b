// Special folders: the folder getters of PWin32FileSystemImp and the numbered
// special-path table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/GMessageIDs.h"
#include "platform/GFileSystemSpecialPaths.h"
#include "platform/GPathName.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "shim/Win32Shim.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/platform/GPathNameTestSupport.h"
#include "tests/support/ShimSettingsScope.h"

namespace {
namespace SpecialFoldersTestLocal {

using namespace FileSystemTestSupport;
using GPathNameTestSupport::NativePath;
// FS works out a folder on every call, while Paths keeps its answers by number. Several tests
// compare the two, or change the user between calls, to tell a fresh answer from a kept one.
typedef PWin32FileSystemImp FS;
typedef GFileSystemSpecialPaths<PWin32FileSystemImp> Paths;

// The test program's own file, as GetModuleFileNameW names it.
GPathName ExecutablePath()
{
    // /proc/self/exe is a link to the running program. Reading it gives a Linux path, which must
    // become a Windows path before it can equal what the module getters return.
    return NativePath(Win32Shim::ToWindowsPath(std::filesystem::read_symlink("/proc/self/exe").string()));
}

// Makes the folder and the folders above it ("C:/a/b").
void MakeFolders(const std::string& inPath)
{
    // The results of the creations are ignored, because the upper folders may exist already; a
    // caller that needs the folder finds out when it uses it.
    const std::u16string path = Win32Shim::ToUtf16(inPath);
    // The search starts at index 3, behind "C:/", so the drive itself is not made. For "C:/a/b"
    // the first separator found is at 4, which makes "C:/a"; the next search finds none, and
    // substr up to npos makes the whole "C:/a/b" before the loop ends.
    for (size_t separator = path.find(u'/', 3);; separator = path.find(u'/', separator + 1)) {
        CreateDirectoryW(path.substr(0, separator).c_str(), nullptr);
        if (separator == std::u16string::npos)
            break;
    }
}

// Paths compare ignoring case, as Windows names do.
::testing::AssertionResult SamePath(const GPathName& inActual, const GPathName& inExpected)
{
    // Tests use this where only the place matters. Where the exact spelling or a missing trailing
    // separator matters they compare TextOf instead.
    if (inActual == inExpected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << TextOf(inActual) << "' is not '" << TextOf(inExpected) << "'";
}

// Every test starts with an empty table, the layer's settings as they were
// and no registered module, and leaves them so.
class SpecialFoldersTest : public FileSystemTestBase {
protected:
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
        // The table is reached through static calls and outlives a test, so paths that an earlier
        // test filled in would otherwise be returned here without being worked out again.
        Paths::RemoveAllSpecialPaths();
    }
    void TearDown() override
    {
        Paths::RemoveAllSpecialPaths();
        // The registered module is state of the whole process too. A test that stops at a failed
        // assertion after registering one must not pass it on to the next test.
        PSystem::SetHInstance(nullptr);
        fSettings.Restore();
        FileSystemTestBase::TearDown();
    }

    // Gives the layer a user of its own for this test, whose profile does not
    // exist yet; the user's name.
    std::string UseFreshUser(const std::string& inPrefix)
    {
        // The counter runs on over all prefixes, as in "shell1" and then "blocked2", so no two
        // tests of a run share a profile.
        static int sUsers = 0;
        // The settings are copied and only the user's name is changed, so the root and the rest
        // stay as the fixture has them.
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        settings.UserName = inPrefix + std::to_string(++sUsers);
        Win32Shim::SetSettings(settings);
        return settings.UserName;
    }

    // Reads the settings at the time of the call, so it follows UseFreshUser. A test that needs
    // the earlier name must keep it before it switches users.
    std::string User() const { return Win32Shim::GetSettings().UserName; }

    // Made with the fixture, before SetUp and the test's body run, so it precedes every change of
    // user they make; TearDown restores from it.
    GTestSupport::ShimSettingsScope fSettings;
};

// ---- Folder getters -----------------------------------------------------------------------

TEST_F(SpecialFoldersTest, ShellFoldersAreTheLayersFoldersAndAreMade)
{
    const std::string user = UseFreshUser("shell");
    const std::string profile = "C:/Users/" + user;
    struct Case {
        const char* name;
        std::function<void(GPathName&)> getter;
        std::string expected;
    };
    // Application data and preferences are expected to share one folder, for the user as well as
    // for the machine.
    const std::vector<Case> cases = {
        {"home", FS::GetUserHomeFolder, profile},
        {"documents", FS::GetUserDocumentsFolder, profile + "/Documents"},
        {"desktop", FS::GetDesktopFolder, profile + "/Desktop"},
        {"user application data", FS::GetUserApplicationDataFolder, profile + "/AppData/Roaming"},
        {"user preferences", FS::GetUserPreferenceFolder, profile + "/AppData/Roaming"},
        {"common application data", FS::GetCommonAppDataFolder, "C:/ProgramData"},
        {"global preferences", FS::GetGlobalPreferenceFolder, "C:/ProgramData"},
        // A 32-bit program on 64-bit Windows sees one program-files folder.
        {"applications", FS::GetApplicationsFolder, "C:/Program Files (x86)"},
        {"32-bit applications", FS::GetApplicationsFolder32, "C:/Program Files (x86)"},
        {"system", FS::GetSystemFolder, "C:/Windows/System32"},
        {"Windows", FS::GetGlobalSystemFolder, "C:/Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with another path, so a getter that leaves its argument alone fails the
        // comparison.
        GPathName folder("C:/stale");
        c.getter(folder);
        EXPECT_TRUE(SamePath(folder, PathOf(c.expected)));
        EXPECT_TRUE(AttributesOf(folder) & FILE_ATTRIBUTE_DIRECTORY) << TextOf(folder);
    }
}

// A folder that cannot be made is told as the system's error under the
// folder's path; a folder the shell does not know is the shell's error.
TEST_F(SpecialFoldersTest, AShellFolderThatCannotBeMadeIsToldWithTheFolderAndTheSystemsReason)
{
    const std::string user = UseFreshUser("blocked");
    const std::string profile = "C:/Users/" + user;
    // The profile has to be there first, since the two files are put directly into it.
    MakeFolders(profile);
    // Files where the profile's folders belong.
    const GPathName desktop = PathOf(profile + "/Desktop"), data = PathOf(profile + "/AppData");
    MakeFile(desktop);
    MakeFile(data);
    GPathName folder("C:/kept");
    // The getter is run once for the code and once more for the text. The file stays in place, so
    // both runs fail alike.
    EXPECT_EQ(SystemErrorOf([&] { FS::GetDesktopFolder(folder); }), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(FullDescriptionOf([&] { FS::GetDesktopFolder(folder); }),
              "C:\\Users\\" + user + "\\Desktop: Cannot create a file when that file already exists.");
    // A getter that throws leaves the caller's path as it was.
    EXPECT_EQ(TextOf(folder), "C:/kept");
    GPathName unknown;
    EXPECT_EQ(ThrownID([&] { FS::GetSHFolder(0x7E, unknown); }), GMessageIDs::cWin32ShellError);

    // The table stores nothing for an id whose getter failed.
    EXPECT_EQ(0u,
              FullDescriptionOf([] { Paths::GetSpecialPath(-4); }).find("C:\\Users\\" + user + "\\AppData\\Roaming: "));
    // Id 35 lies below the roaming folder, so it meets the same blocked "AppData" as id -4.
    EXPECT_EQ(SystemErrorOf([] { Paths::GetSpecialPath(35); }), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(DeleteFileW(ApiOf(data).c_str()));
    // The same id now succeeds without being removed from the table first, which shows that the
    // failure before was not kept.
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-4), PathOf(profile + "/AppData/Roaming")));
    ASSERT_TRUE(DeleteFileW(ApiOf(desktop).c_str()));
}

// The user's profile name is a link (or another user's folder): the system
// does not load it as the user's, and the profile has the next name. Where
// every name the profile may have is taken, the system says so in its
// words, and nothing is stored.
TEST_F(SpecialFoldersTest, AProfileTheSystemDoesNotLoadIsToldInItsWords)
{
    const std::string user = UseFreshUser("linked");
    // For a user "linked3" on a computer "PC" the names tried after the linked one are
    // "linked3.PC" and then "linked3.PC.000" to "linked3.PC.999". All 1001 must be taken before
    // the system gives up.
    const std::string next = "C:/Users/" + user + "." + Win32Shim::GetSettings().ComputerName;
    MakeFolders("C:/Users/" + user + " elsewhere");
    // The link leads to a real, empty folder, so the name is turned down for being a link and not
    // for leading nowhere.
    std::filesystem::create_directory_symlink(GTestSupport::LinuxOf("C:/Users/" + user + " elsewhere"),
                                              GTestSupport::LinuxOf("C:/Users/" + user));
    std::vector<GPathName> taken = {PathOf(next)};
    for (int number = 0; number < 1000; ++number) {
        // A dot, three digits and the closing null need five of the eight characters.
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03d", number);
        taken.push_back(PathOf(next + digits));
    }
    for (const GPathName& file : taken)
        MakeFile(file);
    GPathName folder("C:/kept");
    EXPECT_EQ(SystemErrorOf([&] { FS::GetDesktopFolder(folder); }), ERROR_USER_PROFILE_LOAD);
    EXPECT_EQ(TextOf(folder), "C:/kept");
    // Position 0 means that the description begins with this text; what follows it is left open.
    EXPECT_EQ(0u, FullDescriptionOf([] { Paths::GetSpecialPath(-4); })
                      .find("User profile cannot be loaded. The folder C:\\Users\\" + user + " "));
    EXPECT_EQ(SystemErrorOf([] { Paths::GetSpecialPath(35); }), ERROR_USER_PROFILE_LOAD);
    // The temporary folder lies in the profile: no path.
    GPathName temp("C:/kept");
    // Unlike the desktop getter, this one does not throw when the profile is missing: it replaces
    // the caller's path with an empty one.
    FS::GetGlobalTempFolder(temp);
    EXPECT_TRUE(temp.IsEmpty());

    // With the next name free, the profile is made there.
    ASSERT_TRUE(DeleteFileW(ApiOf(taken[0]).c_str()));
    // The first entry of taken is the name without digits, so freeing it lets the profile go
    // there. Id -4 is worked out anew, as its failure left no entry.
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-4), PathOf(next + "/AppData/Roaming")));
    // Nothing was made through the link in the folder it leads to.
    EXPECT_TRUE(std::filesystem::is_empty(GTestSupport::LinuxOf("C:/Users/" + user + " elsewhere")));
    // This removes the link itself, not the folder it leads to.
    std::filesystem::remove(GTestSupport::LinuxOf("C:/Users/" + user));
    // The first name is a profile folder by now, which DeleteFileW does not delete; its result is
    // ignored.
    for (const GPathName& file : taken)
        DeleteFileW(ApiOf(file).c_str());
}

TEST_F(SpecialFoldersTest, TheTemporaryFolderHasNoTrailingSeparator)
{
    GPathName temp;
    FS::GetGlobalTempFolder(temp);
    // Windows gives the temporary path with a backslash at its end, so the getter has to drop it.
    // The exact text is compared to show that.
    EXPECT_EQ(TextOf(temp), "C:/Users/" + User() + "/AppData/Local/Temp");
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-2), temp));
}

TEST_F(SpecialFoldersTest, ATemporaryPathTooLongForTheBufferGivesAnEmptyPath)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    // The name alone is longer than the 32767 characters a Windows path can have, so the path
    // cannot fit.
    settings.UserName = std::string(33000, 'u');
    Win32Shim::SetSettings(settings);
    GPathName temp("C:/stale");
    FS::GetGlobalTempFolder(temp);
    EXPECT_TRUE(temp.IsEmpty()) << TextOf(temp);
    // The table passes the empty path on and does not throw.
    EXPECT_TRUE(Paths::GetSpecialPath(-2).IsEmpty());
}

TEST_F(SpecialFoldersTest, TheDebugFolderLiesInTheTemporaryFolderAndIsNotMade)
{
    const std::string user = UseFreshUser("debug");
    GPathName debug;
    FS::GetDebugFolder(debug);
    // The folder's name is appended to the temporary path when that path is not a file.
    EXPECT_EQ(TextOf(debug), "C:/Users/" + user + "/AppData/Local/Temp/OrlavexDebug");
    EXPECT_FALSE(Exists(debug));
}

TEST_F(SpecialFoldersTest, TheDebugFolderIsASiblingOfATemporaryPathThatIsAFile)
{
    const std::string user = UseFreshUser("tempfile");
    const std::string local = "C:/Users/" + user + "/AppData/Local";
    MakeFolders(local);
    MakeFile(PathOf(local + "/Temp"));
    GPathName debug;
    FS::GetDebugFolder(debug);
    // Nothing can lie below a file, so the last part is replaced: ".../Local/Temp" gives
    // ".../Local/OrlavexDebug".
    EXPECT_EQ(TextOf(debug), local + "/OrlavexDebug");
}

TEST_F(SpecialFoldersTest, TheCurrentFolderIsTheProcesssCurrentFolder)
{
    // The current folder belongs to the whole process, so it is kept here and set back for the
    // tests that follow.
    std::vector<WCHAR> saved(32767, 0);
    ASSERT_GT(GetCurrentDirectoryW(static_cast<DWORD>(saved.size()), saved.data()), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(ApiOf(fRoot).c_str()));
    GPathName current;
    FS::GetCurrentFolder(current);
    Paths::GetCurrentFolder(current);
    // Set back before the comparison. The assertions that can end the test early come before the
    // folder has changed, so they leave nothing to undo.
    SetCurrentDirectoryW(saved.data());
    EXPECT_TRUE(SamePath(current, fRoot));
}

// ---- Module paths ------------------------------------------------------------------------

TEST_F(SpecialFoldersTest, WithoutARegisteredModuleTheModuleIsTheExecutable)
{
    const GPathName executable = ExecutablePath();
    GPathName application;
    FS::GetApplicationPath(application);
    EXPECT_TRUE(SamePath(application, executable));
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-5), executable));
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-6), executable));
    // The resource folder stands beside the module: the branch is the folder that holds the file,
    // and "Resources" is added to it.
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(11), executable.GetBranch() / GPathName("Resources")));
}

TEST_F(SpecialFoldersTest, ARegisteredModuleGivesItsOwnFolders)
{
    const std::u16string library = Win32Shim::ToWindowsPath(G_TEST_LIBRARY_PATH);
    const HMODULE module = LoadLibraryW(library.c_str());
    // Stops here if the library did not load, because registering null means that no module is
    // registered.
    ASSERT_NE(module, nullptr);
    PSystem::SetHInstance(module);
    const GPathName path = NativePath(library);
    GPathName dll;
    FS::GetDllPath(dll);
    EXPECT_TRUE(SamePath(dll, path));
    GPathName resources;
    FS::GetResourceFolder(resources);
    EXPECT_TRUE(SamePath(resources, path.GetBranch() / GPathName("Resources")));
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-6), path));
    // Id 22 builds on the resource folder, so it moves to the library's side with it.
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(22), path.GetBranch() / GPathName("Resources/Lng")));
    // The application stays the executable; only the module's own paths follow the registered
    // handle.
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-5), ExecutablePath()));
    // The handle is taken back before the library is freed, so that it is not left registered for
    // an unloaded module.
    PSystem::SetHInstance(nullptr);
    FreeLibrary(module);
}

// ---- The table's defaults ------------------------------------------------------------------

TEST_F(SpecialFoldersTest, DefaultsOfTheNumberedFolders)
{
    const std::string profile = "C:/Users/" + User();
    // No module is registered here, so the resource folders are expected beside the executable.
    const GPathName resources = ExecutablePath().GetBranch() / GPathName("Resources");
    struct Case {
        int32_t id;
        GPathName expected;
    };
    const std::vector<Case> cases = {
        {-1, PathOf("C:/Windows")},
        {-2, PathOf(profile + "/AppData/Local/Temp")},
        {-3, PathOf("C:/ProgramData")},
        {-4, PathOf(profile + "/AppData/Roaming")},
        {-7, PathOf("C:/Windows/System32")},
        {-8, PathOf(profile + "/AppData/Roaming")},
        {7, resources / GPathName("CMap")},
        {21, resources / GPathName("FontMetrics")},
        {22, resources / GPathName("Lng")},
        {23, resources / GPathName("ICC")},
        {52, resources / GPathName("xml")},
        {54, resources / GPathName("Artwork")},
        {33, PathOf("C:/ProgramData/Orlavex Prefs Folder")},
        {35, PathOf(profile + "/AppData/Roaming/Orlavex Prefs Folder")},
        {53, PathOf(profile + "/AppData/Roaming/Orlavex")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(SamePath(Paths::GetSpecialPath(c.id), c.expected));
    }
    // The table makes no folder of its own.
    EXPECT_FALSE(Exists(PathOf("C:/ProgramData/Orlavex Prefs Folder")));
    EXPECT_FALSE(Exists(PathOf(profile + "/AppData/Roaming/Orlavex")));
}

TEST_F(SpecialFoldersTest, IdsWithoutDefaultGiveAnEmptyPathUntilAModuleAddsOne)
{
    // The ids lie on both sides of those with defaults: -9 is just below -8, the lowest id listed
    // above, and 0 stands between the two groups.
    for (int32_t id : {36, 1000, 0, -9}) {
        SCOPED_TRACE(id);
        // Asking first matters: the empty answer must not keep a path added later from being
        // found.
        EXPECT_TRUE(Paths::GetSpecialPath(id).IsEmpty());
        GPathName added("C:/Added");
        Paths::AddSpecialPath(id, added);
        added = GPathName("C:/Changed");  // the table holds its own copy
        EXPECT_EQ(TextOf(Paths::GetSpecialPath(id)), "C:/Added");
    }
}

TEST_F(SpecialFoldersTest, AddingAPathReplacesTheEntry)
{
    // Fills the entry with its default first, so the first addition replaces a computed path and
    // the second an added one.
    EXPECT_FALSE(Paths::GetSpecialPath(-1).IsEmpty());
    Paths::AddSpecialPath(-1, GPathName("D:/Res"));
    Paths::AddSpecialPath(-1, GPathName("D:/Other/Res"));
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(-1)), "D:/Other/Res");
    Paths::SetSpecialPathToDefault(-1);
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(-1), GPathName("C:/Windows")));
}

// ---- Lazy filling and overrides -----------------------------------------------------------

TEST_F(SpecialFoldersTest, FoldersBuiltOnTheResourceFolderFollowItUntilFilled)
{
    // Asking for 23 stores a finished path, not a link to 11, so a later change of 11 does not
    // reach it.
    const GPathName before = Paths::GetSpecialPath(23);  // filled from the default of 11
    Paths::AddSpecialPath(11, GPathName("D:/Res"));
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(22)), "D:/Res/Lng");  // not filled before
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(23), before));     // keeps its value
    // Going back to the default works the path out again with 11 as it is now, "D:/Res".
    Paths::SetSpecialPathToDefault(23);
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(23)), "D:/Res/ICC");
    Paths::AddSpecialPath(11, GPathName("E:/Res"));
    // Id 22 still holds "D:/Res/Lng". Removing it makes the next question build it on "E:/Res".
    Paths::RemoveSpecialPath(22);
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(22)), "E:/Res/Lng");
}

TEST_F(SpecialFoldersTest, PreferenceFoldersAskTheShellWhileTheProductFolderFollowsTheTable)
{
    const std::string roaming = "C:/Users/" + User() + "/AppData/Roaming";
    // These two entries equal the bases of 35 and 33 by default, yet changing them moves neither.
    Paths::AddSpecialPath(-4, GPathName("D:/U"));
    Paths::AddSpecialPath(-3, GPathName("D:/G"));
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(35), PathOf(roaming + "/Orlavex Prefs Folder")));
    EXPECT_TRUE(SamePath(Paths::GetSpecialPath(33), PathOf("C:/ProgramData/Orlavex Prefs Folder")));
    // Set before 53 is first asked for, since a filled entry would keep its old base.
    Paths::AddSpecialPath(-8, GPathName("D:/U"));
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(53)), "D:/U/Orlavex");
}

TEST_F(SpecialFoldersTest, RemovedEntriesAreComputedAgain)
{
    const std::string first = User();
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(-2)), "C:/Users/" + first + "/AppData/Local/Temp");
    // The user changes while -2 is filled, so the old user's path shows that the answer came from
    // the table.
    const std::string second = UseFreshUser("again");
    // Filled: the table does not ask again.
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(-2)), "C:/Users/" + first + "/AppData/Local/Temp");
    Paths::RemoveSpecialPath(-2);
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(-2)), "C:/Users/" + second + "/AppData/Local/Temp");
    Paths::RemoveSpecialPath(-2);
    Paths::RemoveSpecialPath(-2);  // nothing to remove

    const std::string third = UseFreshUser("all");
    // Id 36 has no default, so it comes back empty after the clearing, while -2 is worked out for
    // the new user.
    Paths::AddSpecialPath(36, GPathName("C:/Plugin"));
    Paths::RemoveAllSpecialPaths();
    EXPECT_EQ(TextOf(Paths::GetSpecialPath(-2)), "C:/Users/" + third + "/AppData/Local/Temp");
    EXPECT_TRUE(Paths::GetSpecialPath(36).IsEmpty());
}

TEST_F(SpecialFoldersTest, ManyEntriesOutgrowTheFirstTable)
{
    // All 40 are added before the first is read back, so entries stored early must survive each
    // growth with their own id and path.
    for (int32_t id = 100; id < 140; ++id)
        Paths::AddSpecialPath(id, GPathName(("C:/n" + std::to_string(id)).c_str()));
    for (int32_t id = 100; id < 140; ++id)
        EXPECT_EQ(TextOf(Paths::GetSpecialPath(id)), "C:/n" + std::to_string(id));
}

}  // namespace SpecialFoldersTestLocal
}  // namespace
