// GFileSystemIterator: report and descend words, hidden entries, aliases and
// their targets, ends, errors and equality.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GFileSystemIterator.h"
#include "platform/GPathName.h"
#include "shim/Win32ShimFaults.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSystemIteratorTestLocal {

using namespace FileSystemTestSupport;

class FileSystemIteratorTest : public FileSystemTestBase {
protected:
    // The paths a walk yields, below inBase: relative texts, or the whole
    // text for paths outside it.
    std::vector<std::string> Walk(const GPathName& inFolder, int32_t inReport, int32_t inDescend,
                                  const GPathName& inBase) const
    {
        std::vector<std::string> paths;
        for (GFileSystemIterator entry(inFolder, inReport, inDescend); entry != GFileSystemIterator::cEnd; ++entry) {
            EXPECT_FALSE(entry->IsRelative());
            paths.push_back(entry->StartsWith(inBase) ? TextOf(entry->GetRelativePathFrom(inBase)) : TextOf(*entry));
            if (paths.size() > 200) {
                ADD_FAILURE() << "the walk does not end";
                break;
            }
        }
        return paths;
    }
    std::vector<std::string> Walk(int32_t inReport, int32_t inDescend) const
    {
        return Walk(fRoot, inReport, inDescend, fRoot);
    }

    // A tree of files, a sub-tree, a hidden file and a hidden folder, an
    // empty folder.
    void MakeTree()
    {
        MakeFile(At("a.txt"));
        MakeFile(At("b.txt"));
        MakeFile(At("h.txt"));
        AddAttributes(At("h.txt"), FILE_ATTRIBUTE_HIDDEN);
        MakeFolder(At("sub"));
        MakeFile(At("sub/c.txt"));
        MakeFolder(At("sub/deeper"));
        MakeFile(At("sub/deeper/d.txt"));
        MakeFolder(At("secret"));
        AddAttributes(At("secret"), FILE_ATTRIBUTE_HIDDEN);
        MakeFile(At("secret/e.txt"));
        MakeFolder(At("void"));
    }
};

typedef std::vector<std::string> Names;

TEST_F(FileSystemIteratorTest, ReportAndDescendWords)
{
    MakeTree();
    struct Case {
        int32_t report;
        int32_t descend;
        Names expected;
    };
    const Case cases[] = {
        {1, 0, {"a.txt", "b.txt"}},
        {3, 0, {"a.txt", "b.txt", "sub", "void"}},
        {1, 2, {"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"}},
        {2, 2, {"sub", "sub/deeper", "void"}},
        {9, 0, {"a.txt", "b.txt", "h.txt"}},
        // A hidden folder is entered with descend bit 8, reported with report bit 8.
        {1, 10, {"a.txt", "b.txt", "secret/e.txt", "sub/c.txt", "sub/deeper/d.txt"}},
        {10, 2, {"secret", "sub", "sub/deeper", "void"}},
        {-1, 10,
         {"a.txt", "b.txt", "h.txt", "secret", "secret/e.txt", "sub", "sub/c.txt", "sub/deeper", "sub/deeper/d.txt",
          "void"}},
        {4, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.report) + ", " + std::to_string(c.descend));
        EXPECT_EQ(Walk(c.report, c.descend), c.expected);
    }
}

TEST_F(FileSystemIteratorTest, AliasesAndTheirTargets)
{
    MakeFolder(At("walk"));
    MakeFile(At("walk/f.txt"));
    MakeFolder(At("other"));
    MakeFile(At("other/x.txt"));
    MakeFolder(At("other/y"));
    MakeFile(At("other/y/z.txt"));
    MakeAlias(At("walk/toFile.lnk"), At("other/x.txt"));
    MakeAlias(At("walk/toFolder.lnk"), At("other"));
    MakeAlias(At("walk/hid.lnk"), At("other/y"));
    AddAttributes(At("walk/hid.lnk"), FILE_ATTRIBUTE_HIDDEN);
    struct Case {
        int32_t report;
        int32_t descend;
        Names expected;
    };
    const Case cases[] = {
        // The alias, the target's path, then the target's entries; a hidden
        // alias is entered only with descend bit 8.
        {-1, 6,
         {"walk/f.txt", "walk/hid.lnk", "walk/toFile.lnk", "other/x.txt", "walk/toFolder.lnk", "other",
          "other/x.txt", "other/y", "other/y/z.txt"}},
        {-1, 14,
         {"walk/f.txt", "walk/hid.lnk", "other/y", "other/y/z.txt", "walk/toFile.lnk", "other/x.txt",
          "walk/toFolder.lnk", "other", "other/x.txt", "other/y", "other/y/z.txt"}},
        {-1, 2, {"walk/f.txt", "walk/hid.lnk", "walk/toFile.lnk", "walk/toFolder.lnk"}},
        // Entered without being reported.
        {3, 6, {"walk/f.txt", "other/x.txt", "other", "other/x.txt", "other/y", "other/y/z.txt"}},
        {1, 4, {"walk/f.txt", "other/x.txt"}},
        {4, 0, {"walk/toFile.lnk", "walk/toFolder.lnk"}},
        {12, 0, {"walk/hid.lnk", "walk/toFile.lnk", "walk/toFolder.lnk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.report) + ", " + std::to_string(c.descend));
        EXPECT_EQ(Walk(At("walk"), c.report, c.descend, fRoot), c.expected);
    }

    // A folder given as an alias is walked at its target.
    EXPECT_EQ(Walk(At("walk/toFolder.lnk"), 1, 0, fRoot), (Names{"other/x.txt"}));
}

TEST_F(FileSystemIteratorTest, AliasesLeadingBackIntoTheWalkAreNotEntered)
{
    MakeFolder(At("loop"));
    MakeFile(At("loop/a.txt"));
    MakeAlias(At("loop/self.lnk"), At("loop"));
    MakeFolder(At("loop/sub"));
    MakeAlias(At("loop/sub/up.lnk"), At("loop"));
    // Two folders whose aliases point at each other.
    MakeFolder(At("ping"));
    MakeFolder(At("pong"));
    MakeAlias(At("ping/toPong.lnk"), At("pong"));
    MakeAlias(At("pong/toPing.lnk"), At("ping"));

    EXPECT_EQ(Walk(At("loop"), -1, 6, fRoot),
              (Names{"loop/a.txt", "loop/self.lnk", "loop/sub", "loop/sub/up.lnk"}));
    EXPECT_EQ(Walk(At("ping"), -1, 6, fRoot), (Names{"ping/toPong.lnk", "pong", "pong/toPing.lnk"}));
}

TEST_F(FileSystemIteratorTest, EmptyAndMissingFoldersEndAtOnce)
{
    MakeFolder(At("void"));
    for (const char* name : {"void", "missing", "missing/deeper"}) {
        SCOPED_TRACE(name);
        GFileSystemIterator entry(At(name), -1, -1);
        EXPECT_TRUE(entry == GFileSystemIterator::cEnd);
        EXPECT_FALSE(entry.CurrentFileOrFolderIsValid());
        EXPECT_TRUE(entry->IsEmpty());
        ++entry;
        EXPECT_TRUE(entry == GFileSystemIterator::cEnd);
    }
    MakeFile(At("file.txt"));
    EXPECT_TRUE(GFileSystemIterator(At("file.txt"), -1, -1) == GFileSystemIterator::cEnd);

    for (const char* relative : {"", "dir", "/dir"}) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(ThrownID([&] { GFileSystemIterator entry(GPathName(relative), -1, 0); }), 40068);
    }
}

// A listing call that finds no memory raises the framework's out-of-memory
// failure, never a walk that ends as if the folder held no more; the next
// walk finds everything.
TEST_F(FileSystemIteratorTest, MemoryRunningOutInAListingIsRaised)
{
    MakeTree();
    for (const char* function : {"FindFirstFileExW", "FindNextFileW"}) {
        SCOPED_TRACE(function);
        int32_t failure = 0;
        Win32Shim::FailCall(function, 1, ERROR_NOT_ENOUGH_MEMORY);
        try {
            Walk(1, 0);
        } catch (const GException& inFailure) {
            failure = inFailure.GetExceptionID();
        }
        Win32Shim::EndCallFaults();
        EXPECT_EQ(GMessageIDs::cOutOfMemory, failure);
        EXPECT_EQ((Names{"a.txt", "b.txt"}), Walk(1, 0));
    }
}

TEST_F(FileSystemIteratorTest, IteratorsSteppedAlikeCompareEqual)
{
    MakeTree();
    GFileSystemIterator first(fRoot, -1, 10);
    GFileSystemIterator second(fRoot, -1, 10);
    GFileSystemIterator files(fRoot, 1, 0);
    int steps = 0;
    while (first != GFileSystemIterator::cEnd) {
        EXPECT_TRUE(first == second);
        EXPECT_TRUE(first.CurrentFileOrFolderIsValid());
        ++first;
        ++second;
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_TRUE(second == GFileSystemIterator::cEnd);
    EXPECT_TRUE(first == second);
    // The same path in another search state is another position: the first
    // file of a walk is yielded while searching the folder either way, but a
    // folder and a walk inside it differ.
    EXPECT_TRUE(files == GFileSystemIterator(fRoot, 1, 2));
    EXPECT_FALSE(files == GFileSystemIterator::cEnd);
    EXPECT_EQ(*files, At("a.txt"));
    GFileSystemIterator folders(fRoot, 2, 2);
    GFileSystemIterator foldersFlat(fRoot, 2, 0);
    EXPECT_EQ(*folders, *foldersFlat);  // 'secret' is hidden: both stand on 'sub'
    EXPECT_FALSE(folders == foldersFlat);
}

TEST_F(FileSystemIteratorTest, LongPathsAreWalked)
{
    GPathName deep = fRoot;
    const std::string part(60, 'p');
    for (int level = 0; level < 5; ++level) {
        deep /= GPathName(part.c_str());
        MakeFolder(deep);
    }
    ASSERT_GT(ApiOf(deep).size(), 260u);
    MakeFile(deep / GPathName("leaf.txt"));
    Names expected = {};
    std::string relative;
    for (int level = 0; level < 5; ++level) {
        relative += (level ? "/" : "") + part;
        expected.push_back(relative);
    }
    expected.push_back(relative + "/leaf.txt");
    EXPECT_EQ(Walk(-1, 2), expected);
}

}  // namespace FileSystemIteratorTestLocal
}  // namespace
