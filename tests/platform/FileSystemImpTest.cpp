// PWin32FileSystemImp: existence and aliases, creating and removing,
// attributes, dates and the other queries.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GDateTime.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFiles.h"
#include "shim/Win32ShimSystem.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace FileSystemImpTestLocal {

using namespace FileSystemTestSupport;
// As static members are called, each test needs only paths. Those without a folder prefix are
// built with At(), inside the test's own folder.
typedef PWin32FileSystemImp FS;

// Opens the file with the sharing, announces it with the ready marker and
// holds it until the release marker appears.
// Arguments: file, share, ready marker, release marker (Windows paths).
G_TEST_CHILD(FileSystemHoldFile)
{
    const std::u16string path = Win32Shim::ToUtf16(inArguments[0]);
    // The share mode arrives as decimal text: FILE_SHARE_READ is "1", and together with
    // FILE_SHARE_DELETE it is "5". Asking for read access only lets the child open a read-only
    // file as well.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, static_cast<DWORD>(std::stoul(inArguments[1])),
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    // Each failing step has its own exit code, 10 for the file, 11 for the ready marker and 12 for
    // the wait, so a parent that expects 0 can tell what went wrong.
    if (file == INVALID_HANDLE_VALUE)
        return 10;
    const std::u16string ready = Win32Shim::ToUtf16(inArguments[2]);
    // The marker is made only once the file is open. Made earlier, it could let the parent test a
    // file that nobody holds yet.
    const HANDLE marker = CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker == INVALID_HANDLE_VALUE)
        return 11;
    CloseHandle(marker);
    const std::u16string release = Win32Shim::ToUtf16(inArguments[3]);
    // Asking for the attributes is enough to see the release marker and does not open it, so the
    // wait cannot get in the way of whoever writes it.
    if (!GTestSupport::WaitFor([&] { return GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        return 12;
    CloseHandle(file);
    return 0;
}

// Adds nothing to the base. These tests need no second volume, and the class gives them a suite
// name of their own.
class FileSystemImpTest : public FileSystemTestBase {};

// ---- Existence and aliases ------------------------------------------------------------

TEST_F(FileSystemImpTest, ExistenceOfFilesFoldersAndMissingObjects)
{
    MakeFile(At("file.txt"));
    MakeFolder(At("folder"));
    struct Case {
        GPathName path;
        bool folder;
        bool file;
    };
    // The empty path counts as an existing folder. Below the rows of real objects are the ways to
    // be missing; each must give false for both questions instead of raising an error.
    const std::vector<Case> cases = {
        {GPathName(), true, false},
        {At("folder"), true, false},
        {At("FOLDER"), true, false},  // names ignore case
        {At("file.txt"), false, true},
        {At("missing.txt"), false, false},
        {At("missing/deeper/a.txt"), false, false},  // path not found
        {At("file.txt/below"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextOf(c.path));
        EXPECT_EQ(FS::FolderExists(c.path), c.folder);
        EXPECT_EQ(FS::FileExists(c.path), c.file);
        EXPECT_FALSE(FS::IsAlias(c.path));
    }
}

// The files cover working, broken, unreadable and circular aliases. An alias counts as a folder
// only when its target is one; otherwise it is treated as a file.
TEST_F(FileSystemImpTest, AliasesCountAsTheKindOfTheirTarget)
{
    MakeFolder(At("target"));
    MakeFile(At("target.txt"));
    MakeAlias(At("toFolder.lnk"), At("target"));
    MakeAlias(At("toFile.lnk"), At("target.txt"));
    MakeAlias(At("broken.lnk"), At("gone.txt"));
    MakeFile(At("notALink.lnk"), "not a shortcut");
    MakeAlias(At("upper.LNK"), At("target"));
    // An alias to itself and a pair pointing at each other: following targets must come to an end
    // here instead of looping.
    MakeAlias(At("self.lnk"), At("self.lnk"));
    MakeAlias(At("ping.lnk"), At("pong.lnk"));
    MakeAlias(At("pong.lnk"), At("ping.lnk"));
    struct Case {
        const char* name;
        bool alias;
        int32_t folder;  // 1 true, 0 false, else the id FolderExists throws
        bool file;
    };
    const Case cases[] = {
        {"toFolder.lnk", true, 1, false},
        {"toFile.lnk", true, 0, true},
        {"broken.lnk", true, 0, true},          // a broken shortcut is a file
        {"notALink.lnk", true, 40071, true},    // its target cannot be read: a file
        {"upper.LNK", false, 0, true},          // only a lower-case extension makes an alias
        {"self.lnk", true, 0, true},            // chains of aliases end
        {"ping.lnk", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FS::IsAlias(At(c.name)), c.alias);
        // The field holds two kinds of value. For notALink.lnk, 40071 is above 1 and is compared
        // with the thrown id; 1 and 0 go to the other branch as true and false.
        if (c.folder > 1)
            EXPECT_EQ(ThrownID([&] { FS::FolderExists(At(c.name)); }), c.folder);
        else
            EXPECT_EQ(FS::FolderExists(At(c.name)), c.folder == 1);
        // FileExists must answer even for notALink.lnk, where FolderExists raises an error.
        EXPECT_EQ(FS::FileExists(At(c.name)), c.file);
    }
    // The attributes handed in decide, not those on disk: toFolder.lnk really is a shortcut, but
    // described as a directory it is no alias. A folder may therefore have a name ending in
    // ".lnk".
    EXPECT_FALSE(FS::IsAliasWithAttributes(At("toFolder.lnk"), FILE_ATTRIBUTE_DIRECTORY));
}

// GetAliasTarget raises an error when a link cannot be read, while AliasHasTarget answers false.
// For a missing link, error 2 arrives wrapped as the HRESULT 0x80070002, which is negative as an
// int32_t; hence the cast.
TEST_F(FileSystemImpTest, AliasTargetsAreReadOrReportedAsMissing)
{
    MakeFile(At("target.txt"));
    MakeAlias(At("alias.lnk"), At("target.txt"));
    MakeFile(At("notALink.lnk"), "not a shortcut");

    GPathName target;
    FS::GetAliasTarget(At("alias.lnk"), target);
    EXPECT_EQ(target, At("target.txt"));
    EXPECT_TRUE(FS::AliasHasTarget(At("alias.lnk"), target));
    EXPECT_EQ(FS::ResolveAliasPathName(At("alias.lnk")), At("target.txt"));
    // A path that is no alias comes back as it is, so callers can resolve without asking first.
    EXPECT_EQ(FS::ResolveAliasPathName(At("target.txt")), At("target.txt"));

    // The shell-link object refuses the file with E_FAIL (no Win32 facility).
    GPathName unchanged("C:/unchanged");
    EXPECT_EQ(ThrownID([&] { FS::GetAliasTarget(At("notALink.lnk"), unchanged); }), 40071);
    // The output path keeps its old value when reading fails.
    EXPECT_EQ(unchanged, GPathName("C:/unchanged"));
    EXPECT_FALSE(FS::AliasHasTarget(At("notALink.lnk"), unchanged));
    // A missing link file: the Win32 error inside the HRESULT.
    EXPECT_EQ(SystemErrorOf([&] { FS::GetAliasTarget(At("missing.lnk"), target); }),
              static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    EXPECT_EQ(FullDescriptionOf([&] { FS::GetAliasTarget(At("notALink.lnk"), target); }),
              GTestSupport::AsciiOf(At("notALink.lnk").GetNativePathString()) +
                  ": A Win32 Hresult Error has occurred");
}

// Only the expected "not found" errors turn into a plain false. An invalid name raises an error,
// except that IsAlias answers false when the name ends in ".sys".
TEST_F(FileSystemImpTest, AttributeErrorsRaiseExceptExpectedOnes)
{
    // '<' is no valid name character: error 123, not "not found".
    EXPECT_EQ(SystemErrorOf([&] { FS::FileExists(At("bad<name.txt")); }), ERROR_INVALID_NAME);
    EXPECT_EQ(SystemErrorOf([&] { FS::FolderExists(At("bad<name")); }), ERROR_INVALID_NAME);
    EXPECT_EQ(SystemErrorOf([&] { FS::IsAlias(At("bad<name.lnk")); }), ERROR_INVALID_NAME);
    // System files that refuse to be described are simply not aliases.
    EXPECT_FALSE(FS::IsAlias(At("bad<name.sys")));
}

// ---- Creating --------------------------------------------------------------------------------

TEST_F(FileSystemImpTest, CreateFileMakesFoldersAndLeavesExistingFiles)
{
    // True means that this call made the file. Both missing folders, a and a/b, are made on the
    // way.
    EXPECT_TRUE(FS::CreateFile(At("a/b/new.txt")));
    EXPECT_TRUE(FS::FolderExists(At("a/b")));
    EXPECT_EQ(ContentOf(At("a/b/new.txt")), "");

    MakeFile(At("old.txt"), "kept");
    // False is not a failure: the file was already there, and its content must not be cut to
    // nothing.
    EXPECT_FALSE(FS::CreateFile(At("old.txt")));
    EXPECT_EQ(ContentOf(At("old.txt")), "kept");

    GPathName typed = At("report.txt");
    const GString extension("pdf");
    // The extension is exchanged before the file is made, and the caller's path follows:
    // report.txt becomes report.pdf, and no report.txt appears.
    EXPECT_TRUE(FS::CreateFile(typed, &extension));
    EXPECT_EQ(typed, At("report.pdf"));
    EXPECT_TRUE(Exists(At("report.pdf")));
    EXPECT_FALSE(Exists(At("report.txt")));
}

// The return value tells whether something was made. An existing folder or a drive root gives
// false, while a file in the way or a missing drive raises an error.
TEST_F(FileSystemImpTest, CreateFolderMakesMissingParentsOnly)
{
    EXPECT_TRUE(FS::CreateFolder(At("x/y/z")));
    EXPECT_TRUE(FS::FolderExists(At("x/y/z")));
    EXPECT_FALSE(FS::CreateFolder(At("x/y/z")));
    EXPECT_FALSE(FS::CreateFolder(At("x")));
    EXPECT_FALSE(FS::CreateFolder(GPathName("C:/")));

    // A file in the way.
    MakeFile(At("file"));
    EXPECT_EQ(SystemErrorOf([&] { FS::CreateFolder(At("file")); }), ERROR_ALREADY_EXISTS);
    // The obstacle is the parent here. It gives the same error as a file at the target itself, not
    // "path not found".
    EXPECT_EQ(SystemErrorOf([&] { FS::CreateFolder(At("file/sub")); }), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(FullDescriptionOf([&] { FS::CreateFolder(At("file")); }).substr(0, 2), "C:");

    // A root that does not exist cannot be made.
    EXPECT_EQ(ThrownID([&] { FS::CreateFolder(GPathName("Q:/a/b")); }), 40068);
}

// The share is missing in the first half and is then made on disk as a folder of the layer.
// CreateFolder makes folders below a share but not the share itself.
TEST_F(FileSystemImpTest, CreateFolderNeverMakesAShare)
{
    // A server and share of this test's own.
    const std::string server = TextOf(GPathName(fRoot.GetLeaf()));
    // The test folder's name serves as the server name: a leaf "T1" gives //T1/share. Tests with
    // different folders thus do not meet on one share.
    const GPathName shareRoot(("//" + server + "/share").c_str());
    // A server root: false without any call.
    EXPECT_FALSE(FS::CreateFolder(shareRoot));
    // A missing server is an error of its own, not "not found".
    EXPECT_EQ(SystemErrorOf([&] { FS::FolderExists(shareRoot); }), ERROR_BAD_NETPATH);

    // Below an existing share (a folder of the layer's root) folders are made.
    std::filesystem::create_directories(Win32Shim::UncShareFolder(server, "share"));
    EXPECT_TRUE(FS::CreateFolder(shareRoot / GPathName("dir/sub")));
    EXPECT_TRUE(FS::FolderExists(shareRoot / GPathName("dir/sub")));
    // The same false as before the share existed, so this answer does not tell whether a share is
    // there. FolderExists has to be asked for that.
    EXPECT_FALSE(FS::CreateFolder(shareRoot));
}

// ---- Removing --------------------------------------------------------------------------------

TEST_F(FileSystemImpTest, RemoveFileRemovesFilesAndAliasesOfFiles)
{
    MakeFile(At("plain.txt"));
    EXPECT_TRUE(FS::RemoveFile(At("plain.txt")));
    EXPECT_FALSE(Exists(At("plain.txt")));
    // A file that is already gone gives false, and so does one whose folder is missing. Neither
    // raises an error.
    EXPECT_FALSE(FS::RemoveFile(At("plain.txt")));
    EXPECT_FALSE(FS::RemoveFile(At("missing/deeper.txt")));

    MakeFile(At("locked.txt"));
    AddAttributes(At("locked.txt"), FILE_ATTRIBUTE_READONLY);
    // Windows refuses to delete a read-only file, so the attribute has to come off before the
    // delete can work.
    EXPECT_TRUE(FS::RemoveFile(At("locked.txt")));
    EXPECT_FALSE(Exists(At("locked.txt")));

    // The alias goes, its target stays.
    MakeFile(At("target.txt"));
    MakeAlias(At("alias.lnk"), At("target.txt"));
    EXPECT_TRUE(FS::RemoveFile(At("alias.lnk")));
    EXPECT_FALSE(Exists(At("alias.lnk")));
    EXPECT_TRUE(Exists(At("target.txt")));

    MakeAlias(At("broken.lnk"), At("gone.txt"));
    // With its target gone the alias counts as a file, so it can be removed here. RemoveFolderOnly
    // accepts a broken alias too.
    EXPECT_TRUE(FS::RemoveFile(At("broken.lnk")));
    EXPECT_FALSE(Exists(At("broken.lnk")));

    // Folders and aliases of folders are left to RemoveFolderOnly.
    MakeFolder(At("folder"));
    MakeAlias(At("toFolder.lnk"), At("folder"));
    EXPECT_FALSE(FS::RemoveFile(At("folder")));
    EXPECT_FALSE(FS::RemoveFile(At("toFolder.lnk")));
    EXPECT_TRUE(Exists(At("toFolder.lnk")));
}

TEST_F(FileSystemImpTest, RemoveFileHeldByAnotherProcessRaisesAndKeepsReadOnly)
{
    // A folder apart from the held file, handed to the child helper to work in.
    MakeFolder(At("scratch"));
    MakeFile(At("held.txt"));
    AddAttributes(At("held.txt"), FILE_ATTRIBUTE_READONLY);
    {
        // A second process holds the file and shares reading only, so deleting it must fail with a
        // sharing violation.
        HeldByChild child(At("held.txt"), FILE_SHARE_READ, At("scratch"));
        // An assertion that ends the test: without a child holding the file, the checks below
        // would say nothing.
        ASSERT_TRUE(child.IsReady());
        EXPECT_EQ(SystemErrorOf([&] { FS::RemoveFile(At("held.txt")); }), ERROR_SHARING_VIOLATION);
        // The attribute has to be off for the delete attempt, so after the failure it must be put
        // back. Otherwise a refused removal would leave the file unprotected.
        EXPECT_TRUE(IsReadOnly(At("held.txt")));
        EXPECT_TRUE(FS::FileInUse(At("held.txt")));
        // Release gives the child's exit code. Only after it has let go can the removal below
        // succeed.
        EXPECT_EQ(child.Release(), 0);
    }
    EXPECT_FALSE(FS::FileInUse(At("held.txt")));
    EXPECT_TRUE(FS::RemoveFile(At("held.txt")));
}

TEST_F(FileSystemImpTest, RemoveFileWhileSharedWithDeletingGoesAtOnce)
{
    MakeFolder(At("scratch"));
    MakeFile(At("shared.txt"));
    // This time deleting is shared as well, so an open handle elsewhere is no obstacle.
    HeldByChild child(At("shared.txt"), FILE_SHARE_READ | FILE_SHARE_DELETE, At("scratch"));
    ASSERT_TRUE(child.IsReady());
    EXPECT_TRUE(FS::RemoveFile(At("shared.txt")));
    // Asked before Release on purpose: the name must be gone while the child still has the file
    // open.
    EXPECT_FALSE(Exists(At("shared.txt")));
    EXPECT_EQ(child.Release(), 0);
}

TEST_F(FileSystemImpTest, RemoveFolderOnlyRemovesEmptyFoldersAndFolderAliases)
{
    MakeFolder(At("empty"));
    EXPECT_TRUE(FS::RemoveFolderOnly(At("empty")));
    EXPECT_FALSE(Exists(At("empty")));
    EXPECT_FALSE(FS::RemoveFolderOnly(At("empty")));

    MakeFolder(At("lockedEmpty"));
    AddAttributes(At("lockedEmpty"), FILE_ATTRIBUTE_READONLY);
    // The attribute alone does not protect an empty folder; as with files, it is taken off for the
    // removal.
    EXPECT_TRUE(FS::RemoveFolderOnly(At("lockedEmpty")));
    EXPECT_FALSE(Exists(At("lockedEmpty")));

    MakeFolder(At("full"));
    MakeFile(At("full/a.txt"));
    // A writable folder with contents raises an error, but the same folder made read-only gives a
    // plain false below. Callers have to handle both outcomes.
    EXPECT_EQ(SystemErrorOf([&] { FS::RemoveFolderOnly(At("full")); }), ERROR_DIR_NOT_EMPTY);
    // A read-only folder that stays gives false and stays read-only.
    AddAttributes(At("full"), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(FS::RemoveFolderOnly(At("full")));
    EXPECT_TRUE(IsReadOnly(At("full")));

    // The alias of a folder goes, its target stays; an alias of a file is
    // left to RemoveFile; a broken alias goes.
    MakeAlias(At("toFull.lnk"), At("full"));
    EXPECT_TRUE(FS::RemoveFolderOnly(At("toFull.lnk")));
    EXPECT_FALSE(Exists(At("toFull.lnk")));
    EXPECT_TRUE(Exists(At("full/a.txt")));
    MakeAlias(At("toFile.lnk"), At("full/a.txt"));
    // The kind of the target decides which call is responsible. A refusal is a plain false, and
    // the link stays.
    EXPECT_FALSE(FS::RemoveFolderOnly(At("toFile.lnk")));
    EXPECT_TRUE(Exists(At("toFile.lnk")));
    MakeAlias(At("broken.lnk"), At("gone"));
    EXPECT_TRUE(FS::RemoveFolderOnly(At("broken.lnk")));
    EXPECT_FALSE(Exists(At("broken.lnk")));

    MakeFile(At("file.txt"));
    EXPECT_FALSE(FS::RemoveFolderOnly(At("file.txt")));
}

// ---- Attributes ------------------------------------------------------------------------------

TEST_F(FileSystemImpTest, HiddenBelongsToThePathLockToTheTarget)
{
    MakeFile(At("target.txt"));
    MakeAlias(At("alias.lnk"), At("target.txt"));

    FS::SetHidden(At("alias.lnk"), true);
    EXPECT_TRUE(FS::IsHidden(At("alias.lnk")));
    EXPECT_FALSE(FS::IsHidden(At("target.txt")));
    FS::SetHidden(At("alias.lnk"), false);
    // Read from the raw attributes, so the check does not rest on IsHidden alone.
    EXPECT_FALSE(AttributesOf(At("alias.lnk")) & FILE_ATTRIBUTE_HIDDEN);

    // Locking follows the alias to its target, while hiding above stayed with the link. The
    // read-only flag must therefore show on target.txt and not on alias.lnk.
    FS::SetObjectLocked(At("alias.lnk"), true);
    EXPECT_TRUE(IsReadOnly(At("target.txt")));
    EXPECT_FALSE(IsReadOnly(At("alias.lnk")));
    EXPECT_EQ(FS::GetObjectLocked(At("alias.lnk")), FS::cObjectLocked);
    EXPECT_EQ(FS::GetAliasObjectLocked(At("alias.lnk")), FS::cObjectUnlocked);

    // The alias variant works on the link itself. Both locks are independent: unlocking the target
    // below leaves the link locked.
    FS::SetAliasObjectLocked(At("alias.lnk"), true);
    EXPECT_TRUE(IsReadOnly(At("alias.lnk")));
    FS::SetObjectLocked(At("alias.lnk"), false);
    EXPECT_FALSE(IsReadOnly(At("target.txt")));
    EXPECT_EQ(FS::GetAliasObjectLocked(At("alias.lnk")), FS::cObjectLocked);

    EXPECT_FALSE(FS::IsNameLocked(At("target.txt")));
    // Locking a name is accepted without an error but has no effect, so the answer is false before
    // and after.
    FS::SetNameLocked(At("target.txt"), true);
    EXPECT_FALSE(FS::IsNameLocked(At("target.txt")));

    EXPECT_EQ(SystemErrorOf([&] { FS::SetHidden(At("missing.txt"), true); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FullDescriptionOf([&] { FS::IsHidden(At("missing.txt")); }).substr(0, 2), "C:");
}

// ---- Dates -------------------------------------------------------------------------------------

// The time the file system holds, read with plain Windows calls.
SYSTEMTIME StoredTime(const GPathName& inPath, bool inCreation)
{
    // A search for a path without wildcards finds just that entry, and its data carries both times
    // without opening the file.
    WIN32_FIND_DATAW data = {};
    const HANDLE search = FindFirstFileW(ApiOf(inPath).c_str(), &data);
    // EXPECT is used because the ASSERT macros of GoogleTest return without a value and do not
    // compile in a function that returns one.
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    SYSTEMTIME time = {};
    FileTimeToSystemTime(inCreation ? &data.ftCreationTime : &data.ftLastWriteTime, &time);
    return time;
}

TEST_F(FileSystemImpTest, DatesAreWrittenWith777MillisecondsAndReadBack)
{
    MakeFile(At("file.txt"));
    MakeFolder(At("folder"));
    MakeAlias(At("alias.lnk"), At("file.txt"));
    const GDateTime created(5, 6, 2018, 14, 30, 15, true);
    const GDateTime modified(31, 12, 2019, 23, 59, 58, true);

    // Folders go through the same steps as files because Windows opens a folder for writing its
    // dates only with a special flag.
    for (const char* name : {"file.txt", "folder"}) {
        SCOPED_TRACE(name);
        FS::SetCreationDateTime(At(name), created);
        // Written after the creation date and before both are read, so the checks also show that
        // setting one date leaves the other alone.
        FS::SetModificationDateTime(At(name), modified);
        GDateTime read(false);
        FS::GetCreationDateTime(At(name), read);
        EXPECT_EQ(DateFields(read), "2018-06-05 14:30:15");
        FS::GetModificationDateTime(At(name), read);
        EXPECT_EQ(DateFields(read), "2019-12-31 23:59:58");
        // The dates given have whole seconds, and DateFields shows nothing finer. The milliseconds
        // on disk can only be seen through StoredTime.
        EXPECT_EQ(StoredTime(At(name), true).wMilliseconds, 777);
        EXPECT_EQ(StoredTime(At(name), false).wMilliseconds, 777);
    }

    // An alias's dates are its target's.
    const GDateTime other(1, 2, 2003, 4, 5, 6, true);
    FS::SetModificationDateTime(At("alias.lnk"), other);
    GDateTime read(false);
    FS::GetModificationDateTime(At("file.txt"), read);
    EXPECT_EQ(DateFields(read), "2003-02-01 04:05:06");
    // Still the creation date set in the loop: writing the modification date through the alias did
    // not touch it.
    FS::GetCreationDateTime(At("alias.lnk"), read);
    EXPECT_EQ(DateFields(read), "2018-06-05 14:30:15");

    EXPECT_EQ(SystemErrorOf([&] { FS::GetCreationDateTime(At("missing.txt"), read); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SystemErrorOf([&] { FS::SetCreationDateTime(At("missing.txt"), created); }), ERROR_FILE_NOT_FOUND);
    // Writing a read-only file's dates is refused, as Windows does.
    AddAttributes(At("file.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(SystemErrorOf([&] { FS::SetCreationDateTime(At("file.txt"), created); }), ERROR_ACCESS_DENIED);
}

// ---- Other queries -----------------------------------------------------------------------------

TEST_F(FileSystemImpTest, FileInUseCountsAnythingThatCannotBeOpened)
{
    MakeFile(At("free.txt"));
    EXPECT_FALSE(FS::FileInUse(At("free.txt")));
    // True only means that the file could not be opened. A missing file gives it too, so it does
    // not prove that somebody holds the file.
    EXPECT_TRUE(FS::FileInUse(At("missing.txt")));

    // Held in this process without sharing.
    const HANDLE held = CreateFileW(ApiOf(At("free.txt")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FS::FileInUse(At("free.txt")));
    MakeAlias(At("alias.lnk"), At("free.txt"));
    // Nobody holds the link itself; the answer comes from free.txt behind it. Once that handle is
    // closed, the alias is free as well.
    EXPECT_TRUE(FS::FileInUse(At("alias.lnk")));
    CloseHandle(held);
    EXPECT_FALSE(FS::FileInUse(At("alias.lnk")));
}

// The two files have equal content on purpose: the comparison is about identity, not about what is
// inside. The last argument is true for the pair of folders and false for files.
TEST_F(FileSystemImpTest, SameFileOrFolderThroughOtherPathsAndAliases)
{
    MakeFile(At("a.txt"), "same");
    MakeFile(At("b.txt"), "same");
    MakeFolder(At("folder"));
    MakeAlias(At("toA.lnk"), At("a.txt"));
    MakeAlias(At("toFolder.lnk"), At("folder"));

    EXPECT_TRUE(FS::IsSameFileOrFolder(At("a.txt"), At("A.TXT"), false));
    EXPECT_TRUE(FS::IsSameFileOrFolder(At("toA.lnk"), At("a.txt"), false));
    EXPECT_TRUE(FS::IsSameFileOrFolder(At("folder"), At("toFolder.lnk"), true));
    EXPECT_FALSE(FS::IsSameFileOrFolder(At("a.txt"), At("b.txt"), false));
    // A missing path on either side gives false and raises no error.
    EXPECT_FALSE(FS::IsSameFileOrFolder(At("a.txt"), At("missing.txt"), false));
    EXPECT_FALSE(FS::IsSameFileOrFolder(At("missing.txt"), At("a.txt"), false));

}

TEST_F(FileSystemImpTest, ApplicationsAndTheirVersions)
{
    // This test program is a native program of the platform.
    char self[4096] = {};
    // readlink writes no terminating zero, so the length it returns marks the end of the text. One
    // byte of the buffer is left spare.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    // Must end the test on failure: a length of -1 would turn into a huge size in the cast below.
    ASSERT_GT(length, 0);
    const GPathName program(PathOf(Win32Shim::ToWindowsPath(std::string(self, static_cast<size_t>(length)))));
    EXPECT_TRUE(FS::IsApplication(program));
    MakeFile(At("text.txt"), "plain text");
    EXPECT_FALSE(FS::IsApplication(At("text.txt")));
    EXPECT_FALSE(FS::IsApplication(At("missing.exe")));

    // Starting at -1 shows that the failing call itself sets both numbers to 0.
    int32_t major = -1;
    int32_t minor = -1;
    EXPECT_EQ(ThrownID([&] { FS::GetApplicationVersion(At("text.txt"), major, minor); }), 40071);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);

    // The content is a dummy, so the version can only come from the resource attached below. The
    // attaching call wants a Linux path, hence the conversion.
    MakeFile(At("tool.exe"), "program");
    std::string linuxTool;
    ASSERT_TRUE(Win32Shim::ToLinuxPath(ApiOf(At("tool.exe")), linuxTool));
    ASSERT_TRUE(Win32Shim::AttachVersionResource(linuxTool, "FileVersion=3.1.7.2\n"));
    MakeAlias(At("tool.lnk"), At("tool.exe"));
    FS::GetApplicationVersion(At("tool.lnk"), major, minor);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 1);
}

}  // namespace FileSystemImpTestLocal
}  // namespace
