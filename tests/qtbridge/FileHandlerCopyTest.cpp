// Copying with the file handler: hidden temporaries, old items replaced only
// when the copy is complete, companions, folder trees and their dates.
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GDateTime.h"
#include "platform/GFileSystemBase.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace FileHandlerCopyTests {

using namespace FileHandlerTestSupport;

namespace {

// Reads the date through the framework, not the file handler, so the check does not rest on the
// class under test.
GDateTime CreationOf(const QString& inPath)
{
    GDateTime time(false);
    GFileSystem::GetCreationDateTime(FrameworkPath(inPath), time);
    return time;
}

// The counterpart for the modification date, which for a folder also changes when entries are
// added to it or removed.
GDateTime ModificationOf(const QString& inPath)
{
    GDateTime time(false);
    GFileSystem::GetModificationDateTime(FrameworkPath(inPath), time);
    return time;
}

// The companion is the file whose name is "._" plus the main name. It follows the new name:
// "._a.txt" arrives as "._b.txt", beside "b.txt".
TEST_F(FileHandlerTest, CopyingAFileReplacesTheOldOneAndTakesTheCompanion)
{
    Make("a.txt", "new");
    Make("._a.txt", "mac");
    MakeFolder("out");
    Make("out/b.txt", "old");
    QString result;
    ASSERT_TRUE(fHandler.copy(Path("a.txt"), Path("out/b.txt"), result, QString(), nullptr));
    EXPECT_EQ(result, Path("out/b.txt"));
    EXPECT_EQ(Read("out/b.txt"), "new");
    EXPECT_EQ(Read("out/._b.txt"), "mac");
    // The exact listing also proves that no ".~#~" temporary was left behind.
    EXPECT_EQ(Entries("out"), QStringList({"._b.txt", "b.txt"}));
    EXPECT_EQ(Read("a.txt"), "new");
    EXPECT_EQ(fLog.Dump(), "");
}

// The copy is first written in full under the prefix ".~#~", and only then is the old file
// replaced. When that last step fails, both the old content and the finished copy are still there.
TEST_F(FileHandlerTest, AHeldOldFileStaysAndTheTemporaryCopyStaysBesideIt)
{
    Make("a.txt", "new");
    MakeFolder("out");
    Make("out/a.txt", "old");
    HeldFile held(Path("out/a.txt"));
    EXPECT_FALSE(fHandler.copy(Path("a.txt"), Path("out/a.txt"), nullptr));
    EXPECT_EQ(Entries("out"), QStringList({".~#~a.txt", "a.txt"}));
    EXPECT_EQ(Read("out/.~#~a.txt"), "new");
    // Only the last line is checked, so other Assert lines may come before the final verdict.
    EXPECT_EQ(fLog.Messages(Severity::Assert).last(),
              "Can't copy file, a file with the same name existed: " + Path("out/a.txt"));
    // Without this release the next copy would fail on the same held file.
    held.Release();

    // The next copy clears the leftover temporary first.
    fLog.lines.clear();
    EXPECT_TRUE(fHandler.copy(Path("a.txt"), Path("out/a.txt"), nullptr));
    EXPECT_EQ(Entries("out"), QStringList({"a.txt"}));
    EXPECT_EQ(Read("out/a.txt"), "new");
    // The leftover is reported as an Error even though this copy succeeds, so an Error line alone
    // does not mean that a copy failed.
    EXPECT_EQ(fLog.Messages(Severity::Error),
              QStringList({"Temporary 'hidden' file already exists: " + Path("out/.~#~a.txt")}));
}

// A name that starts with "._" is itself a companion. Were it treated as a main file, "._._a"
// would come along and the folder would also hold "._._b".
TEST_F(FileHandlerTest, ACompanionSourceCopiesNoFurtherCompanion)
{
    Make("._a", "first");
    Make("._._a", "second");
    EXPECT_TRUE(fHandler.copy(Path("._a"), Path("._b"), nullptr));
    EXPECT_EQ(Entries(), QStringList({"._._a", "._a", "._b"}));
}

// The two copy calls word a missing source differently: the plain one speaks of a file, the
// read-only one of a file or folder.
TEST_F(FileHandlerTest, CopyFailuresAreReported)
{
    EXPECT_FALSE(fHandler.copy(Path("missing"), Path("x"), nullptr));
    EXPECT_EQ(fLog.Messages(Severity::Assert), QStringList({"File does not exists: " + Path("missing")}));
    EXPECT_FALSE(fHandler.copyFromReadonlyAddPrefix(Path("missing"), Path("x"), nullptr));
    EXPECT_EQ(fLog.Messages(Severity::Assert).last(), "File or folder does not exists: " + Path("missing"));

    // A source held without read sharing cannot be copied.
    Make("held.txt");
    HeldFile held(Path("held.txt"));
    // Drops the two lines from the missing sources, so the count of one below belongs to the held
    // file alone.
    fLog.lines.clear();
    EXPECT_FALSE(fHandler.copy(Path("held.txt"), Path("copy.txt"), nullptr));
    ASSERT_EQ(fLog.Messages(Severity::Assert).size(), 1);
    // The message names the temporary ".~#~copy.txt", not the destination, because that is the
    // file being written when the copy fails. The text after it is left open.
    EXPECT_TRUE(fLog.Messages(Severity::Assert).first().startsWith(
        QStringLiteral("Cannot copy file '%1'. ").arg(Path(".~#~copy.txt"))));
    EXPECT_FALSE(Exists("copy.txt"));
}

// The call changes its source: the read-only attribute is cleared on the original "ro.txt", not
// just missing from the copy.
TEST_F(FileHandlerTest, CopyingFromAReadOnlySourceMakesItWritable)
{
    Make("ro.txt", "R");
    const std::u16string windows = WindowsOf(Path("ro.txt"));
    ASSERT_TRUE(SetFileAttributesW(windows.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(fHandler.copyFromReadonlyAddPrefix(Path("ro.txt"), Path("copy.txt"), nullptr));
    EXPECT_EQ(GetFileAttributesW(windows.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Read("copy.txt"), "R");
}

// Checks a tree three folders deep. Entries that an ordinary listing may skip must come along, and
// the folder must end with the dates of its source.
TEST_F(FileHandlerTest, AFolderCopyTakesHiddenAndSystemEntriesAndTheDates)
{
    GBasicFrameworkCoreLayer framework;
    MakeFolder("src/sub/deeper");
    Make("src/a.txt", "A");
    Make("src/.dot", "D");
    Make("src/hidden", "H");
    Make("src/system", "S");
    Make("src/sub/deeper/b.txt", "B");
    ASSERT_TRUE(SetFileAttributesW(WindowsOf(Path("src/hidden")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(WindowsOf(Path("src/system")).c_str(), FILE_ATTRIBUTE_SYSTEM));
    // The two dates differ in every part, so a copy that mixed up creation and modification would
    // be caught.
    const GDateTime created(3, 4, 2001, 10, 20, 30, true);
    const GDateTime modified(5, 6, 2002, 11, 22, 33, true);
    GFileSystem::SetCreationDateTime(FrameworkPath(Path("src/a.txt")), created);
    GFileSystem::SetCreationDateTime(FrameworkPath(Path("src")), created);
    // Set after the folder has been filled, since making entries in it would move its modification
    // date again.
    GFileSystem::SetModificationDateTime(FrameworkPath(Path("src")), modified);

    QString result;
    ASSERT_TRUE(fHandler.copy(Path("src"), Path("dst"), result, QString(), nullptr));
    EXPECT_EQ(result, Path("dst"));
    EXPECT_EQ(Entries("dst"), QStringList({".dot", "a.txt", "hidden", "sub", "system"}));
    EXPECT_EQ(Read("dst/sub/deeper/b.txt"), "B");
    EXPECT_EQ(Read("dst/hidden"), "H");
    // Nothing but source and copy is left at the top level, so the folder copy leaves no temporary
    // either.
    EXPECT_EQ(Entries(), QStringList({"dst", "src"}));
    EXPECT_TRUE(CreationOf(Path("dst/a.txt")) == created);
    EXPECT_TRUE(CreationOf(Path("dst")) == created);
    // Writing entries into "dst" changes its modification date, so this holds only if the date is
    // carried over after the content.
    EXPECT_TRUE(ModificationOf(Path("dst")) == modified);
    EXPECT_EQ(fLog.Dump(), "");

    // A second copy replaces the first whole.
    ASSERT_TRUE(QFile::remove(Path("src/a.txt")));
    // The source has lost "a.txt" by now. A copy that merged into the old folder would still show
    // it in "dst"; replacing the folder makes it disappear.
    ASSERT_TRUE(fHandler.copy(Path("src"), Path("dst"), nullptr));
    EXPECT_EQ(Entries("dst"), QStringList({".dot", "hidden", "sub", "system"}));
}

}  // namespace

}  // namespace FileHandlerCopyTests
