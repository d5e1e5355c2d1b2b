// PWin32FileSystemImp: moving, copying and renaming files and folders, on one
// volume and between two.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/GDateTime.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/ShimSettingsScope.h"

namespace {
namespace FileSystemImpMoveTestLocal {

using namespace FileSystemTestSupport;
// The tests call static members through this short name, so no object of the class is built. What
// a test works on lies in the folders behind At() and OnD() and in the shim's settings.
typedef PWin32FileSystemImp FS;

// A second volume, drive D:, for the length of each test.
class FileSystemImpMoveTest : public FileSystemTestBase {
protected:
    // The base comes first because fRoot is read here. The drive has to be applied before
    // CreateDirectoryW can reach a path on D:.
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
        Win32Shim::Settings& settings = fSettings.Edit();
        AddFixedDrive(settings, 'D', "drive_d");
        fSettings.Apply();
        // The folder on D: takes the leaf name of fRoot: a root ending in "T1" gives "D:/T1". Only
        // this one level is made here; deeper folders such as OnD("in") are left to the calls
        // under test.
        fOther = GPathName("D:/") / GPathName(fRoot.GetLeaf());
        CreateDirectoryW(ApiOf(fOther).c_str(), nullptr);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the drive settings go back before the base cleans
        // up its own part.
        fSettings.Restore();
        FileSystemTestBase::TearDown();
    }

    // The counterpart of At() for the second volume. It only joins paths and creates nothing.
    GPathName OnD(const char* inRelative) const { return fOther / GPathName(inRelative); }

    // Edit() changes the settings, Apply() puts them into effect and Restore() ends them. SetUp
    // and TearDown must stay paired, or drive D: would outlive the test.
    GTestSupport::ShimSettingsScope fSettings;
    GPathName fOther;  // this test's folder on drive D:
};

// ---- Moving files ------------------------------------------------------------------------------

TEST_F(FileSystemImpMoveTest, MoveFileMakesTheFolderAndGivesTheResult)
{
    MakeFile(At("a.txt"), "content");
    GPathName result;
    // The second argument is the folder to move into, not the new file name. Neither "new" nor
    // "new/folder" exists yet, so both levels have to be made, and the result is the folder plus
    // the source's leaf.
    FS::MoveFileTo(At("a.txt"), At("new/folder"), result, false);
    EXPECT_EQ(result, At("new/folder/a.txt"));
    EXPECT_EQ(ContentOf(result), "content");
    EXPECT_FALSE(Exists(At("a.txt")));

    // Into the folder an alias points to.
    MakeFolder(At("target"));
    MakeAlias(At("toTarget.lnk"), At("target"));
    // One variable serves as source and as result: it goes in as new/folder/a.txt and comes out as
    // target/a.txt. The result names the real folder, not the path through toTarget.lnk.
    FS::MoveFileTo(result, At("toTarget.lnk"), result, false);
    EXPECT_EQ(result, At("target/a.txt"));
    EXPECT_TRUE(Exists(At("target/a.txt")));
    // The overload without a result path, for callers that don't need to know where the file ended
    // up.
    FS::MoveFileTo(At("target/a.txt"), At("back"), false);
    EXPECT_TRUE(Exists(At("back/a.txt")));
}

TEST_F(FileSystemImpMoveTest, MoveFileBetweenVolumesKeepsReadOnlyAndCreationDate)
{
    MakeFile(At("a.txt"), "moved");
    // The date must be set before the read-only attribute, since writing the dates of a read-only
    // file is refused. The arguments run day, month, year, so 5, 6, 2018 is read back below as
    // 2018-06-05.
    FS::SetCreationDateTime(At("a.txt"), GDateTime(5, 6, 2018, 14, 30, 15, true));
    AddAttributes(At("a.txt"), FILE_ATTRIBUTE_READONLY);

    GPathName result;
    FS::MoveFileTo(At("a.txt"), OnD("in"), result, false);
    EXPECT_EQ(result, OnD("in/a.txt"));
    EXPECT_FALSE(Exists(At("a.txt")));
    EXPECT_EQ(ContentOf(result), "moved");
    EXPECT_TRUE(IsReadOnly(result));
    GDateTime created(false);
    FS::GetCreationDateTime(result, created);
    EXPECT_EQ(DateFields(created), "2018-06-05 14:30:15");
}

// A file that moved is told moved: its creation date is put back where it
// can be, and a date that cannot be (the system refuses it) fails nothing.
TEST_F(FileSystemImpMoveTest, AMoveWhoseDateCannotBePutBackIsToldDone)
{
    MakeFile(At("a.txt"), "moved");
    AddAttributes(At("a.txt"), FILE_ATTRIBUTE_READONLY);
    GPathName result;
    // The fault hits the call that writes file times, so the move itself can succeed while putting
    // the date back fails.
    Win32Shim::FailCall("SetFileTime", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(SystemErrorOf([&] { FS::MoveFileTo(At("a.txt"), OnD("in"), result, false); }), 0);
    // Proves that the fault really struck. Without this check the test would also pass if the move
    // made no attempt to set a date.
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    EXPECT_FALSE(Exists(At("a.txt")));
    EXPECT_EQ(ContentOf(result), "moved");
    // The refused date must not cost the file its other properties: the read-only attribute still
    // arrives on D:.
    EXPECT_TRUE(IsReadOnly(result));
}

// One pair of files goes through refusal, replacement and a missing source in turn. The order
// matters, because the successful replace removes a.txt and so sets up the missing-source case.
TEST_F(FileSystemImpMoveTest, MoveFileOntoAnExistingFile)
{
    MakeFile(At("a.txt"), "new");
    MakeFolder(At("to"));
    MakeFile(At("to/a.txt"), "old");
    AddAttributes(At("to/a.txt"), FILE_ATTRIBUTE_READONLY);

    // Without replace the move fails; the target keeps its content and its
    // read-only attribute.
    EXPECT_EQ(SystemErrorOf([&] { FS::MoveFileTo(At("a.txt"), At("to"), false); }), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ContentOf(At("to/a.txt")), "old");
    EXPECT_TRUE(IsReadOnly(At("to/a.txt")));
    EXPECT_TRUE(Exists(At("a.txt")));
    const std::string native = GTestSupport::AsciiOf(At("a.txt").GetNativePathString());
    const std::string target = GTestSupport::AsciiOf(At("to/a.txt").GetNativePathString());
    // Only the start of the text is compared, because the system's own message follows. The length
    // adds up "Moving " (7), the source, " to " (4), the target and ": " (2); paths of 10 and 13
    // characters give 36.
    EXPECT_EQ(FullDescriptionOf([&] { FS::MoveFileTo(At("a.txt"), At("to"), false); })
                  .substr(0, 7 + native.size() + 4 + target.size() + 2),
              "Moving " + native + " to " + target + ": ");

    // With replace a read-only target is replaced.
    FS::MoveFileTo(At("a.txt"), At("to"), true);
    EXPECT_EQ(ContentOf(At("to/a.txt")), "new");
    // The attributes come with the moved file. The read-only flag belonged to the replaced file
    // and goes with it.
    EXPECT_FALSE(IsReadOnly(At("to/a.txt")));

    // A missing source.
    EXPECT_EQ(SystemErrorOf([&] { FS::MoveFileTo(At("a.txt"), At("to"), true); }), ERROR_FILE_NOT_FOUND);
    MakeFolder(At("folder"));
    // The folder exists, yet it is reported like a missing file: MoveFileTo accepts files only.
    EXPECT_EQ(SystemErrorOf([&] { FS::MoveFileTo(At("folder"), At("to"), true); }), ERROR_FILE_NOT_FOUND);
}

// Unlike MoveFileTo, MoveFileOver takes the full path of the target file. It also refuses a
// read-only target, which MoveFileTo replaces when asked to.
TEST_F(FileSystemImpMoveTest, MoveFileOverReplacesInOneStepOnOneVolumeOnly)
{
    MakeFile(At("new.tmp"), "new");
    MakeFile(At("file.txt"), "old");
    FS::MoveFileOver(At("new.tmp"), At("file.txt"));
    EXPECT_EQ(ContentOf(At("file.txt")), "new");
    EXPECT_FALSE(Exists(At("new.tmp")));
    // A target that does not exist is no error; the call then works as a plain rename.
    FS::MoveFileOver(At("file.txt"), At("missing.txt"));
    EXPECT_EQ(ContentOf(At("missing.txt")), "new");

    // What it does not replace stays as it was, and so does the source.
    MakeFile(At("source.tmp"), "source");
    MakeFile(At("readonly.txt"), "kept");
    AddAttributes(At("readonly.txt"), FILE_ATTRIBUTE_READONLY);
    MakeFolder(At("folder"));
    MakeFile(At("held.txt"), "held");
    // The handle shares reading but not deleting, so the file cannot be replaced while it is open.
    // That gives the sharing violation expected for held.txt.
    const HANDLE holder =
        CreateFileW(ApiOf(At("held.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        GPathName target;
        DWORD error;
    };
    const Case cases[] = {
        {At("readonly.txt"), ERROR_ACCESS_DENIED},
        {At("folder"), ERROR_ACCESS_DENIED},
        {At("held.txt"), ERROR_SHARING_VIOLATION},
        {OnD("file.txt"), ERROR_NOT_SAME_DEVICE},
    };
    // All cases use the same source.tmp. A case that lost the source would spoil the ones after
    // it, so its content is checked in every round.
    for (const Case& c : cases) {
        SCOPED_TRACE(GTestSupport::AsciiOf(c.target.GetNativePathString()));
        EXPECT_EQ(SystemErrorOf([&] { FS::MoveFileOver(At("source.tmp"), c.target); }), c.error);
        EXPECT_EQ(ContentOf(At("source.tmp")), "source");
    }
    // Closed only after the loop, because the held.txt case needs the open handle. It also must
    // not stay open when the test folder is cleaned up.
    CloseHandle(holder);
    EXPECT_EQ(ContentOf(At("readonly.txt")), "kept");
    EXPECT_EQ(ContentOf(At("held.txt")), "held");
    // The refused move between volumes must not leave a copy behind on D:.
    EXPECT_FALSE(Exists(OnD("file.txt")));
}

// ---- Moving folders ----------------------------------------------------------------------------

TEST_F(FileSystemImpMoveTest, MoveFolderReplacesOnlyWhenAsked)
{
    MakeFolder(At("src"));
    MakeFile(At("src/new.txt"));
    MakeFolder(At("to"));
    MakeFolder(At("to/src"));
    MakeFile(At("to/src/old.txt"));
    // The old folder gets contents that are awkward to remove: a read-only and hidden file, a
    // subfolder and an alias that leads out of the tree.
    AddAttributes(At("to/src/old.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(At("to/src/sub"));
    MakeFile(At("outside.txt"));
    MakeAlias(At("to/src/link.lnk"), At("outside.txt"));

    GPathName result;
    // The clash is reported with the program's own id 40015, so it is read with ThrownID rather
    // than SystemErrorOf.
    EXPECT_EQ(ThrownID([&] { FS::MoveFolderTo(At("src"), At("to"), result, false); }), 40015);
    EXPECT_TRUE(Exists(At("to/src/old.txt")));
    // The context names the folder that is in the way.
    EXPECT_EQ(FullDescriptionOf([&] { FS::MoveFolderTo(At("src"), At("to"), result, false); }),
              GTestSupport::AsciiOf(At("to/src").GetNativePathString()) +
                  ": Duplicate file name and version / Destination file already exists / File found instead of "
                  "folder");

    FS::MoveFolderTo(At("src"), At("to"), result, true);
    EXPECT_EQ(result, At("to/src"));
    EXPECT_TRUE(Exists(At("to/src/new.txt")));
    // Replacing is not merging: what was only in the old folder is gone, and what stands there now
    // came from src.
    EXPECT_FALSE(Exists(At("to/src/old.txt")));
    EXPECT_FALSE(Exists(At("to/src/sub")));
    EXPECT_FALSE(Exists(At("src")));
    EXPECT_TRUE(Exists(At("outside.txt")));  // an alias's target stays

    FS::MoveFolderTo(At("to/src"), At("made/here"), result, false);
    EXPECT_EQ(result, At("made/here/src"));
    EXPECT_TRUE(Exists(At("made/here/src/new.txt")));
    EXPECT_EQ(SystemErrorOf([&] { FS::MoveFolderTo(At("gone"), At("to"), result, false); }), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemImpMoveTest, FailedFolderMoveGivesBackTheSource)
{
    MakeFolder(At("src"));
    // The path starts empty, so finding src in it afterwards shows that the failed call filled it
    // in. A caller that goes on with the result then still holds a folder that exists.
    GPathName result;
    // Folders do not move between volumes.
    EXPECT_EQ(SystemErrorOf([&] { FS::MoveFolderTo(At("src"), OnD("to"), result, false); }), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(result, At("src"));
    EXPECT_TRUE(Exists(At("src")));
}

// ---- Copying -----------------------------------------------------------------------------------

TEST_F(FileSystemImpMoveTest, CopyFileToCopiesFilesAndTheFilesOfAliases)
{
    MakeFile(At("a.txt"), "first");
    GPathName result;
    FS::CopyFileTo(At("a.txt"), At("copies"), result, false);
    EXPECT_EQ(result, At("copies/a.txt"));
    EXPECT_EQ(ContentOf(result), "first");
    EXPECT_TRUE(Exists(At("a.txt")));

    // An existing target: 80 without replace, replaced with it.
    MakeFile(At("a.txt"), "second");
    EXPECT_EQ(SystemErrorOf([&] { FS::CopyFileTo(At("a.txt"), At("copies"), result, false); }), ERROR_FILE_EXISTS);
    EXPECT_EQ(ContentOf(At("copies/a.txt")), "first");
    FS::CopyFileTo(At("a.txt"), At("copies"), result, true);
    EXPECT_EQ(ContentOf(At("copies/a.txt")), "second");
    // A read-only target is not replaced.
    AddAttributes(At("copies/a.txt"), FILE_ATTRIBUTE_READONLY);
    // Here copying differs from moving: replace is true, but the read-only target is refused
    // instead of overwritten.
    EXPECT_EQ(SystemErrorOf([&] { FS::CopyFileTo(At("a.txt"), At("copies"), result, true); }), ERROR_ACCESS_DENIED);

    // An alias: the file it points to, under the alias's name without ".lnk".
    MakeAlias(At("shortcut.lnk"), At("a.txt"));
    FS::CopyFileTo(At("shortcut.lnk"), OnD("other"), result, false);
    // The extension of the real file is not added: a.txt copied through shortcut.lnk becomes
    // "shortcut", not "shortcut.txt".
    EXPECT_EQ(result, OnD("other/shortcut"));
    EXPECT_EQ(ContentOf(result), "second");
    EXPECT_FALSE(FS::IsAlias(result));
}

TEST_F(FileSystemImpMoveTest, CopyAndRenameFileCopiesAnAliasAsAnAlias)
{
    MakeFile(At("target.txt"), "data");
    MakeAlias(At("alias.lnk"), At("target.txt"));

    // The first flag allows replacing, the second follows aliases. With both off the link itself
    // is copied and the target name gets the missing extension: "renamed" becomes "renamed.lnk".
    FS::CopyAndRenameFile(At("alias.lnk"), At("copies/renamed"), false, false);
    EXPECT_FALSE(Exists(At("copies/renamed")));
    EXPECT_TRUE(FS::IsAlias(At("copies/renamed.lnk")));
    GPathName target;
    FS::GetAliasTarget(At("copies/renamed.lnk"), target);
    EXPECT_EQ(target, At("target.txt"));

    // A name that already ends in ".lnk" gets no second one, so this meets the copy made above and
    // fails.
    EXPECT_EQ(ThrownID([&] { FS::CopyAndRenameFile(At("alias.lnk"), At("copies/renamed.lnk"), false, false); }),
              40015);
    const std::string source = GTestSupport::AsciiOf(At("alias.lnk").GetNativePathString());
    // "copies/renamed" is not on disk, but the completed name renamed.lnk is, so this call fails
    // too. The 8 is the length of "Copying ".
    EXPECT_EQ(FullDescriptionOf([&] { FS::CopyAndRenameFile(At("alias.lnk"), At("copies/renamed"), false, false); })
                  .substr(0, 8 + source.size()),
              "Copying " + source);
    FS::CopyAndRenameFile(At("alias.lnk"), At("copies/renamed.lnk"), true, false);
    EXPECT_TRUE(FS::IsAlias(At("copies/renamed.lnk")));

    // Following aliases copies the file, and an alias as target is replaced
    // by the file it points to.
    MakeFile(At("other.txt"), "old");
    MakeAlias(At("toOther.lnk"), At("other.txt"));
    FS::CopyAndRenameFile(At("alias.lnk"), At("toOther.lnk"), true, true);
    // The data goes through the link into other.txt, and toOther.lnk stays a link to it.
    EXPECT_EQ(ContentOf(At("other.txt")), "data");
    EXPECT_TRUE(FS::IsAlias(At("toOther.lnk")));

    EXPECT_EQ(SystemErrorOf([&] { FS::CopyAndRenameFile(At("missing.txt"), At("x.txt"), true, true); }),
              ERROR_FILE_NOT_FOUND);
}

// ---- Renaming ----------------------------------------------------------------------------------

TEST_F(FileSystemImpMoveTest, RenameFileKeepsAliasesAliases)
{
    MakeFile(At("a.txt"), "a");
    GPathName path = At("a.txt");
    // The path is both input and output: after a successful rename it names the file under its new
    // name, ready for the next call.
    FS::RenameFile(path, GString("b.txt"));
    EXPECT_EQ(path, At("b.txt"));
    EXPECT_EQ(ContentOf(At("b.txt")), "a");

    const GString extension("pdf");
    // The optional extension wins over the one in the new name: "c.txt" with "pdf" gives c.pdf.
    FS::RenameFile(path, GString("c.txt"), &extension);
    EXPECT_EQ(path, At("c.pdf"));
    EXPECT_TRUE(Exists(At("c.pdf")));

    MakeAlias(At("link.lnk"), At("c.pdf"));
    GPathName alias = At("link.lnk");
    FS::RenameFile(alias, GString("renamed"));
    EXPECT_EQ(alias, At("renamed.lnk"));
    FS::RenameFile(alias, GString("again.lnk"));
    EXPECT_EQ(alias, At("again.lnk"));
    // "ab" is shorter than ".lnk" itself, so a test for that ending has to cope with names of
    // fewer than four characters.
    FS::RenameFile(alias, GString("ab"));
    EXPECT_EQ(alias, At("ab.lnk"));
    EXPECT_TRUE(FS::IsAlias(At("ab.lnk")));

    // Renaming never replaces; a missing file raises 2.
    MakeFile(At("taken.txt"));
    EXPECT_EQ(SystemErrorOf([&] { FS::RenameFile(path, GString("taken.txt")); }), ERROR_ALREADY_EXISTS);
    // A failed rename leaves the caller's path alone, so it still names the existing file.
    EXPECT_EQ(path, At("c.pdf"));
    GPathName missing = At("missing.txt");
    EXPECT_EQ(SystemErrorOf([&] { FS::RenameFile(missing, GString("x.txt")); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, At("missing.txt"));
}

TEST_F(FileSystemImpMoveTest, RenameFolderAndFolderAliases)
{
    MakeFolder(At("folder"));
    GPathName path = At("folder");
    FS::RenameFolder(path, GString("renamed"));
    EXPECT_EQ(path, At("renamed"));
    EXPECT_TRUE(FS::FolderExists(At("renamed")));

    MakeAlias(At("toFolder.lnk"), At("renamed"));
    GPathName alias = At("toFolder.lnk");
    FS::RenameFolder(alias, GString("shortcut"));
    EXPECT_EQ(alias, At("shortcut.lnk"));
    // A broken alias counts as a file, so true here shows that only the link was renamed and the
    // folder it points to kept its name.
    EXPECT_TRUE(FS::FolderExists(At("shortcut.lnk")));

    GPathName missing = At("missing");
    // A missing folder is reported as error 3, path not found, while RenameFile reports error 2
    // for a missing file.
    EXPECT_EQ(SystemErrorOf([&] { FS::RenameFolder(missing, GString("x")); }), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystemImpMoveTest, SetFileExtensionRenamesTheTarget)
{
    MakeFile(At("doc.txt"));
    MakeAlias(At("doc.lnk"), At("doc.txt"));
    const GString pdf("pdf");

    GPathName path = At("doc.lnk");
    // With false nothing on disk changes, and the extension is not put into the path either. The
    // alias is merely replaced by its target, so the next call starts from doc.txt.
    FS::SetFileExtension(path, pdf, false);
    EXPECT_EQ(path, At("doc.txt"));  // resolved, not renamed
    EXPECT_TRUE(Exists(At("doc.txt")));

    FS::SetFileExtension(path, pdf, true);
    EXPECT_EQ(path, At("doc.pdf"));
    EXPECT_TRUE(Exists(At("doc.pdf")));
    FS::SetFileExtension(path, pdf, true);  // the same extension: nothing to do
    EXPECT_EQ(path, At("doc.pdf"));
}

}  // namespace FileSystemImpMoveTestLocal
}  // namespace
