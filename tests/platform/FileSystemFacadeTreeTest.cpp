// GFileSystemBase: removing, copying, dating and permitting whole folders,
// on the Windows layer for real.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/GDateTime.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSystemFacadeTreeTestLocal {

using namespace FileSystemTestSupport;

// The tests build small real trees, run one facade call over them and look at what is left.
// MakeTree and OutsideIsIntact belong together: the first links the tree to objects outside it,
// the second tells whether a walk has followed those links and done harm there.
class FileSystemFacadeTreeTest : public FileSystemTestBase {
protected:
    // 'tree' with files, a hidden file, a nested and a hidden sub-folder, and
    // shortcuts to a file and to a folder outside it ('outside').
    void MakeTree()
    {
        // Made before the tree, so the shortcuts created at the end have something to point at.
        MakeFolder(At("outside"));
        MakeFile(At("outside/target.txt"), "target");
        MakeFolder(At("outside/folder"));
        MakeFile(At("outside/folder/kept.txt"));

        MakeFolder(At("tree"));
        MakeFile(At("tree/a.txt"), "a");
        MakeFile(At("tree/hidden.txt"), "h");
        AddAttributes(At("tree/hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
        MakeFolder(At("tree/sub"));
        MakeFile(At("tree/sub/b.txt"), "b");
        MakeFolder(At("tree/sub/deeper"));
        MakeFile(At("tree/sub/deeper/c.txt"), "c");
        MakeFolder(At("tree/secret"));
        // Hidden folders are ruled by separate bits when removing, so this one holds a file of its
        // own to show whether it was entered.
        AddAttributes(At("tree/secret"), FILE_ATTRIBUTE_HIDDEN);
        MakeFile(At("tree/secret/d.txt"), "d");
        MakeAlias(At("tree/file link.lnk"), At("outside/target.txt"));
        MakeAlias(At("tree/folder link.lnk"), At("outside/folder"));
    }

    bool OutsideIsIntact()
    {
        // Looks at one object behind each shortcut: the file's content, and a file inside the
        // linked folder. A missing kept.txt means the folder shortcut was followed.
        return ContentOf(At("outside/target.txt")) == "target" && Exists(At("outside/folder/kept.txt"));
    }
};

// ---- Removal ----------------------------------------------------------------------------

TEST_F(FileSystemFacadeTreeTest, RemovingEverythingTakesHiddenObjectsAndShortcutsButNotTheirTargets)
{
    MakeTree();
    // The first word selects what is removed, with -1 setting all bits. The second selects what is
    // entered: 10 is 2 + 8, sub-folders and hidden ones, but without 4, the bit for aliases.
    EXPECT_TRUE(GFileSystem::RemoveFolder(At("tree"), -1, 10));
    EXPECT_FALSE(Exists(At("tree")));
    EXPECT_TRUE(OutsideIsIntact());
}

TEST_F(FileSystemFacadeTreeTest, RemovalWordsChooseWhatGoes)
{
    struct Case {
        const char* name;
        // Bits that add up: 1 for files, 2 for folders, 4 for aliases and 8 for hidden objects,
        // which are left alone without it.
        int32_t remove;
        // Bits for what the walk enters: 2 for sub-folders, 4 for aliases and 8 for hidden
        // folders. With 0 it stays in the top folder.
        int32_t descend;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
    };
    // Both words must agree for an object deep down to go. In the second case hidden files may be
    // removed, but the hidden folder is not entered (2 without 8), so tree/secret/d.txt stays. In
    // the fourth, 7 is 1 + 2 + 4, and the hidden objects left behind keep "tree" itself alive.
    const std::vector<Case> cases = {
        {"files only, not entering", 1, 0,
         {"tree/a.txt"},
         {"tree", "tree/hidden.txt", "tree/sub/b.txt", "tree/file link.lnk", "tree/folder link.lnk", "tree/secret"}},
        {"files and hidden ones, entering sub-folders", 1 | 8, 2,
         {"tree/a.txt", "tree/hidden.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt"},
         {"tree", "tree/sub", "tree/secret/d.txt", "tree/file link.lnk"}},
        {"aliases only", 4, 0,
         {"tree/file link.lnk", "tree/folder link.lnk"},
         {"tree", "tree/a.txt", "tree/sub"}},
        {"all but hidden objects", 7, 2,
         {"tree/a.txt", "tree/sub", "tree/file link.lnk", "tree/folder link.lnk"},
         {"tree", "tree/hidden.txt", "tree/secret/d.txt"}},
        {"all, entering hidden folders too", -1, 2 | 8,
         {"tree"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs the full tree, since the one before has removed parts of it.
        MakeTree();
        // The answer is true even where the folder stays because something in it was kept.
        EXPECT_TRUE(GFileSystem::RemoveFolder(At("tree"), c.remove, c.descend));
        for (const char* path : c.gone)
            EXPECT_FALSE(Exists(At(path))) << path;
        for (const char* path : c.kept)
            EXPECT_TRUE(Exists(At(path))) << path;
        EXPECT_TRUE(OutsideIsIntact());
        // Clears away both folders so that the next round starts from nothing. If that fails, the
        // later cases would start from leftovers, so the check below stops the test.
        GFileSystem::RemoveFolder(At("tree"), -1, 10);
        GFileSystem::RemoveFolder(At("outside"), -1, 10);
        ASSERT_FALSE(Exists(At("tree")));
    }
}

TEST_F(FileSystemFacadeTreeTest, RemovingFilesOnlyKeepsSubFoldersAndTheFolderAndStillAnswersTrue)
{
    MakeFolder(At("f"));
    MakeFile(At("f/one.txt"));
    MakeFile(At("f/two.txt"));
    MakeFolder(At("f/sub"));
    // Word 1 takes the two files. The sub-folder is neither removed nor entered, and since it
    // remains, "f" cannot go either.
    EXPECT_TRUE(GFileSystem::RemoveFolder(At("f"), 1, 0));
    EXPECT_FALSE(Exists(At("f/one.txt")));
    EXPECT_FALSE(Exists(At("f/two.txt")));
    EXPECT_TRUE(Exists(At("f/sub")));
    EXPECT_TRUE(Exists(At("f")));

    // With nothing else in it, the same words take the folder too.
    MakeFolder(At("g"));
    MakeFile(At("g/one.txt"));
    // The top folder goes once it is empty, even though the bit for folders is not set.
    EXPECT_TRUE(GFileSystem::RemoveFolder(At("g"), 1, 0));
    EXPECT_FALSE(Exists(At("g")));

    // False is the answer for a folder that is not there; it is no exception.
    EXPECT_FALSE(GFileSystem::RemoveFolder(At("missing"), -1, 10));
}

TEST_F(FileSystemFacadeTreeTest, DesktopServicesFilesAlwaysGo)
{
    MakeFolder(At("f"));
    MakeFile(At("f/.DS_Store"));
    MakeFile(At("f/a.txt"));
    MakeFile(At("f/.ds_store.txt"));
    // Word 2 names folders but not files, so a.txt must stay. The .DS_Store file goes all the
    // same, while the longer name shows that the whole leaf has to match.
    GFileSystem::RemoveFolderContent(At("f"), 2, 0);
    EXPECT_FALSE(Exists(At("f/.DS_Store")));
    EXPECT_TRUE(Exists(At("f/a.txt")));
    EXPECT_TRUE(Exists(At("f/.ds_store.txt")));
    EXPECT_TRUE(Exists(At("f")));
}

TEST_F(FileSystemFacadeTreeTest, RemovingContentKeepsTheFolder)
{
    MakeTree();
    GFileSystem::RemoveFolderContent(At("tree"), -1, 10);
    EXPECT_TRUE(Exists(At("tree")));
    // The folder must still be a directory, so the content was taken out from inside it.
    EXPECT_TRUE(FileSystemTestSupport::AttributesOf(At("tree")) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(Exists(At("tree/a.txt")));
    EXPECT_FALSE(Exists(At("tree/sub")));
    EXPECT_FALSE(Exists(At("tree/secret")));
    EXPECT_TRUE(OutsideIsIntact());
}

TEST_F(FileSystemFacadeTreeTest, AFolderGivenAsAliasIsRemovedWithItsTargetOnlyWhenAliasesAreEntered)
{
    MakeFolder(At("target"));
    MakeFile(At("target/a.txt"));
    MakeAlias(At("link.lnk"), At("target"));
    // The word 10 has no alias bit, so the shortcut is removed as an object of its own and its
    // target is not touched.
    EXPECT_TRUE(GFileSystem::RemoveFolder(At("link.lnk"), -1, 10));
    EXPECT_FALSE(Exists(At("link.lnk")));
    EXPECT_TRUE(Exists(At("target/a.txt")));

    // The first removal took the shortcut, so it is made again for the second half.
    MakeAlias(At("link.lnk"), At("target"));
    // The word 14 is 2 + 4 + 8: with the alias bit the walk enters the target, removes it with its
    // content and then removes the shortcut.
    EXPECT_TRUE(GFileSystem::RemoveFolder(At("link.lnk"), -1, 14));
    EXPECT_FALSE(Exists(At("link.lnk")));
    EXPECT_FALSE(Exists(At("target")));
}

TEST_F(FileSystemFacadeTreeTest, EnteringAliasesRemovesTheirTargetsButNeverWalksBackUpTheTree)
{
    MakeTree();
    // Shortcuts back to the tree itself and to the folder above it.
    MakeAlias(At("tree/sub/loop.lnk"), At("tree"));
    // Entering this one would empty the whole test folder, so the walk has to recognise not only
    // the tree's own top but also the folders above it.
    MakeAlias(At("tree/sub/up.lnk"), fRoot);
    // The answer is true although the tree stays, as in the other cases where something is kept.
    EXPECT_TRUE(GFileSystem::RemoveFolder(At("tree"), -1, 14));
    // The outside folder's shortcut was entered and its target removed; the
    // shortcuts back up were left, so the tree stays around them.
    EXPECT_FALSE(Exists(At("outside/folder")));
    // Entering concerns folders only: the file behind the file shortcut is left alone even with
    // the alias bit set.
    EXPECT_TRUE(Exists(At("outside/target.txt")));
    // Because these two shortcuts stay, "sub" is not empty and cannot be removed, and neither can
    // "tree".
    EXPECT_TRUE(Exists(At("tree/sub/loop.lnk")));
    EXPECT_TRUE(Exists(At("tree/sub/up.lnk")));
    EXPECT_FALSE(Exists(At("tree/a.txt")));
    EXPECT_FALSE(Exists(At("tree/sub/deeper")));
}

// ---- Copies -------------------------------------------------------------------------------

TEST_F(FileSystemFacadeTreeTest, CopyingAFolderCopiesTheTreeWithDateAndLock)
{
    MakeTree();
    GDateTime date(false);
    date.Set(5, 6, 2018, 14, 30, 0, true);
    // Date and lock are set after the tree has been filled, because adding entries to a folder
    // changes its modification date.
    GFileSystem::SetModificationDateTime(At("tree"), date);
    GFileSystem::SetObjectLocked(At("tree"), true);
    MakeFolder(At("copies"));

    GPathName made;
    GFileSystem::CopyFolderTo(At("tree"), At("copies"), made, false);
    // The copy takes the source's leaf inside the destination, and the out path names the new
    // folder, not the destination.
    EXPECT_EQ(made, At("copies/tree"));
    EXPECT_EQ(ContentOf(At("copies/tree/a.txt")), "a");
    EXPECT_EQ(ContentOf(At("copies/tree/sub/deeper/c.txt")), "c");
    EXPECT_EQ(ContentOf(At("copies/tree/secret/d.txt")), "d");
    EXPECT_EQ(ContentOf(At("copies/tree/hidden.txt")), "h");
    // Two results are accepted for a shortcut to a file: it is copied as a shortcut, or its
    // target's content is copied under the name without the extension.
    EXPECT_TRUE(GFileSystem::IsAlias(At("copies/tree/file link.lnk")) ||
                ContentOf(At("copies/tree/file link")) == "target");
    EXPECT_EQ(GFileSystem::GetObjectLocked(made), PWin32FileSystemImp::cObjectLocked);
    GDateTime copied(false);
    GFileSystem::GetModificationDateTime(made, copied);
    // The dates are compared with a tolerance, so a small difference from storing and reading them
    // back does not count.
    EXPECT_TRUE(GDateTime::AreEqual(copied, date, 1.5));
    EXPECT_TRUE(OutsideIsIntact());
    // Both locks are taken off again, so that neither folder is left locked when the test ends.
    GFileSystem::SetObjectLocked(At("tree"), false);
    GFileSystem::SetObjectLocked(made, false);
}

TEST_F(FileSystemFacadeTreeTest, CopyingOntoAnExistingFolderNeedsReplaceAndThenMerges)
{
    MakeFolder(At("src"));
    MakeFile(At("src/a.txt"), "new a");
    MakeFile(At("src/b.txt"), "new b");
    MakeFolder(At("dst"));
    MakeFolder(At("dst/src"));
    MakeFile(At("dst/src/a.txt"), "old a");
    MakeFile(At("dst/src/own.txt"), "own");

    GPathName made;
    // The refusal must come before the first file is copied. b.txt would have met no obstacle, so
    // its absence below shows that nothing was started.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CopyFolderTo(At("src"), At("dst"), made, false); }), GMessageIDs::cDestinationExists);
    EXPECT_EQ(ContentOf(At("dst/src/a.txt")), "old a");
    EXPECT_FALSE(Exists(At("dst/src/b.txt")));

    // Replacing works file by file: files with the same name are overwritten, and own.txt, which
    // the source does not have, stays.
    GFileSystem::CopyFolderTo(At("src"), At("dst"), made, true);
    EXPECT_EQ(ContentOf(At("dst/src/a.txt")), "new a");
    EXPECT_EQ(ContentOf(At("dst/src/b.txt")), "new b");
    EXPECT_EQ(ContentOf(At("dst/src/own.txt")), "own");
}

TEST_F(FileSystemFacadeTreeTest, CopyingContentsSkipsFilesThatExistAndCopiesTheRest)
{
    MakeFolder(At("src"));
    MakeFile(At("src/a.txt"), "new a");
    MakeFile(At("src/b.txt"), "new b");
    MakeFolder(At("src/sub"));
    MakeFile(At("src/sub/c.txt"), "new c");
    MakeFolder(At("dst"));
    MakeFile(At("dst/a.txt"), "old a");
    MakeFolder(At("dst/sub"));
    MakeFile(At("dst/sub/c.txt"), "old c");

    // Unlike CopyFolderTo, this call does not refuse when something exists. Without replace it
    // passes over such files, also in sub-folders, and still copies b.txt.
    GFileSystem::CopyFolderContentsTo(At("src"), At("dst"), false);
    EXPECT_EQ(ContentOf(At("dst/a.txt")), "old a");
    EXPECT_EQ(ContentOf(At("dst/b.txt")), "new b");
    EXPECT_EQ(ContentOf(At("dst/sub/c.txt")), "old c");

    // With replace the same call overwrites the files it skipped before, at both levels.
    GFileSystem::CopyFolderContentsTo(At("src"), At("dst"), true);
    EXPECT_EQ(ContentOf(At("dst/a.txt")), "new a");
    EXPECT_EQ(ContentOf(At("dst/sub/c.txt")), "new c");

    // Other failures pass through: a file where a folder must go.
    MakeFolder(At("dst2"));
    MakeFile(At("dst2/sub"));
    // The source has a folder "sub" where the destination has a file. That cannot be passed over
    // like an existing file, so the exception must reach the caller.
    EXPECT_NE(ThrownID([&] { GFileSystem::CopyFolderContentsTo(At("src"), At("dst2"), false); }), 0);
}

TEST_F(FileSystemFacadeTreeTest, CopiesEndOnShortcutsBackUpTheTreeAndOnCopiesIntoTheSource)
{
    MakeFolder(At("src"));
    MakeFile(At("src/a.txt"), "a");
    MakeFolder(At("src/sub"));
    // Points from inside the tree to its top: a copy that followed it would meet the same shortcut
    // again at every level and never end.
    MakeAlias(At("src/sub/loop.lnk"), At("src"));
    MakeFolder(At("dst"));

    GPathName made;
    GFileSystem::CopyFolderTo(At("src"), At("dst"), made, false);
    EXPECT_EQ(ContentOf(At("dst/src/a.txt")), "a");
    EXPECT_TRUE(Exists(At("dst/src/sub")));
    // The shortcut is left out altogether: it is neither expanded into a folder of its name nor
    // copied as a file.
    EXPECT_FALSE(Exists(At("dst/src/sub/loop.lnk/a.txt")));
    EXPECT_FALSE(Exists(At("dst/src/sub/loop.lnk")));

    // Into the source itself: the new folder is not copied into itself.
    GFileSystem::CopyFolderTo(At("src"), At("src"), made, false);
    EXPECT_EQ(made, At("src/src"));
    EXPECT_EQ(ContentOf(At("src/src/a.txt")), "a");
    // The new folder lies in the folder being walked. If the walk took it for part of the source,
    // it would make src/src/src and go on from there.
    EXPECT_FALSE(Exists(At("src/src/src")));

    // Here the destination is an existing sub-folder of the source. Its siblings are copied into
    // it, but the destination itself is passed over, so no src/sub/sub appears.
    GFileSystem::CopyFolderContentsTo(At("src"), At("src/sub"), false);
    EXPECT_EQ(ContentOf(At("src/sub/a.txt")), "a");
    EXPECT_FALSE(Exists(At("src/sub/sub")));
}

// ---- Dates and permissions of trees ------------------------------------------------------

TEST_F(FileSystemFacadeTreeTest, DatesOfATreeGoToTheSameRelativePathsButNotToTheTopFolders)
{
    MakeFolder(At("src"));
    MakeFile(At("src/a.txt"));
    MakeFolder(At("src/sub"));
    MakeFile(At("src/sub/b.txt"));
    GPathName copy;
    MakeFolder(At("dst"));
    // Gives a second tree with the same relative paths, which is how the dates find their
    // counterparts.
    GFileSystem::CopyFolderTo(At("src"), At("dst"), copy, false);

    // Creation and modification get clearly different dates, so mixing up the two would show.
    GDateTime created(false);
    created.Set(1, 2, 2001, 10, 0, 0, true);
    GDateTime modified(false);
    modified.Set(3, 4, 2005, 12, 0, 0, true);
    for (const char* path : {"src/a.txt", "src/sub", "src/sub/b.txt"}) {
        GFileSystem::SetCreationDateTime(At(path), created);
        GFileSystem::SetModificationDateTime(At(path), modified);
    }
    GDateTime topBefore(false);
    // The copy's own date is read before the call, because it must come out unchanged; only the
    // objects below it are expected to take new dates.
    GFileSystem::GetModificationDateTime(copy, topBefore);

    // Source first, then destination. Both top folders must be absolute, as with the other
    // operations.
    GFileSystem::CopyDateTimeInfoRecursive(At("src"), copy);
    for (const char* path : {"dst/src/a.txt", "dst/src/sub", "dst/src/sub/b.txt"}) {
        SCOPED_TRACE(path);
        GDateTime date(false);
        GFileSystem::GetCreationDateTime(At(path), date);
        EXPECT_TRUE(GDateTime::AreEqual(date, created, 1.5));
        GFileSystem::GetModificationDateTime(At(path), date);
        EXPECT_TRUE(GDateTime::AreEqual(date, modified, 1.5));
    }
    GDateTime topAfter(false);
    GFileSystem::GetModificationDateTime(copy, topAfter);
    // The tolerance is narrower here, because the same folder is read twice and no date should
    // have been written in between.
    EXPECT_TRUE(GDateTime::AreEqual(topAfter, topBefore, 0.5));

    // One object's two dates.
    MakeFile(At("single.txt"));
    // The variant for one object sets both dates on exactly the path given, without walking
    // anything.
    GFileSystem::CopyDateTimeInfo(At("src/a.txt"), At("single.txt"));
    GDateTime date(false);
    GFileSystem::GetCreationDateTime(At("single.txt"), date);
    EXPECT_TRUE(GDateTime::AreEqual(date, created, 1.5));
    GFileSystem::GetModificationDateTime(At("single.txt"), date);
    EXPECT_TRUE(GDateTime::AreEqual(date, modified, 1.5));
}

TEST_F(FileSystemFacadeTreeTest, PermissionsOfATreeGoToTheSameRelativePaths)
{
    MakeFolder(At("src"));
    MakeFolder(At("src/sub"));
    MakeFile(At("src/sub/b.txt"));
    MakeFolder(At("dst"));
    // The destination tree is built by hand with the same layout, since the call under test
    // carries over permissions and is not asked to make files.
    MakeFolder(At("dst/sub"));
    MakeFile(At("dst/sub/b.txt"));
    // The file may be read but not written, which differs from the state of the freshly made one
    // in the destination.
    GFileSystem::SetPermissions(At("src/sub/b.txt"), PWin32FileSystemImp::cUserOwner, true, false, false);

    GFileSystem::CopyPermissionsRecursive(At("src"), At("dst"));
    // Both start with the opposite of the expected value, so a call that does not fill them in
    // fails the checks. The null pointer leaves out the permission that is not asked for.
    bool read = false;
    bool write = true;
    GFileSystem::GetPermissions(At("dst/sub/b.txt"), PWin32FileSystemImp::cUserOwner, &read, &write, nullptr);
    EXPECT_TRUE(read);
    EXPECT_FALSE(write);
}

}  // namespace FileSystemFacadeTreeTestLocal
}  // namespace
