// Deleting with the file handler: retries while a file is held, companions,
// folders through a hidden name, clean-up and the recycle bin.
#include <QRegularExpression>

#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace FileHandlerRemoveTests {

using namespace FileHandlerTestSupport;

namespace {

// Both calls treat a missing path as success, since the wanted state is already there. Only remove
// leaves a Debug line; removeFile says nothing.
TEST_F(FileHandlerTest, RemovingAMissingPathSucceedsWithADebugLine)
{
    EXPECT_TRUE(fHandler.remove(Path("missing"), true));
    EXPECT_EQ(fLog.Messages(Severity::Debug), QStringList({"File does not exists: " + Path("missing")}));
    EXPECT_EQ(fLog.Contexts(), QStringList({"FileHandler::remove"}));
    fLog.lines.clear();
    EXPECT_TRUE(fHandler.removeFile(Path("missing")));
    EXPECT_EQ(fLog.Dump(), "");
}

// A failed delete of the main file does not spare its companion: "._a.txt" goes although "a.txt"
// stays and the call returns false.
TEST_F(FileHandlerTest, AHeldFileIsTriedTwentyTimesAndItsCompanionStillGoes)
{
    Make("a.txt");
    Make("._a.txt");
    HeldFile held(Path("a.txt"));
    EXPECT_FALSE(fHandler.removeFile(Path("a.txt")));
    const QStringList lines = fLog.Messages(Severity::Assert);
    // Twenty lines for the attempts, numbered 0 to 19, and one for the final failure.
    ASSERT_EQ(lines.size(), 21);
    for (int attempt = 0; attempt < 20; ++attempt)
        EXPECT_TRUE(lines.at(attempt).startsWith(
            QStringLiteral("Failed to delete file. Will try again after an interval. ( Attempt number %1) : %2. ")
                .arg(attempt)
                .arg(Path("a.txt"))))
            << lines.at(attempt).toStdString();
    EXPECT_EQ(lines.last(), "Failed to remove file: " + Path("a.txt"));
    // Twenty pauses for twenty attempts, so there is one after the last failure too. At 500 each
    // they come to 10000.
    EXPECT_EQ(fPauses.Pauses(), std::vector<int32_t>(20, 500));
    EXPECT_TRUE(Exists("a.txt"));
    EXPECT_FALSE(Exists("._a.txt"));
}

// The counterpart of the test above: the retries end with the first delete that works, and the
// result is then a plain success.
TEST_F(FileHandlerTest, AFileLetGoDuringTheRetriesIsDeleted)
{
    Make("a.txt");
    Make("._a.txt");
    HeldFile held(Path("a.txt"));
    // The first failure line triggers the release, so the second attempt succeeds. That is why
    // there is exactly one Assert line and one pause.
    fLog.onLine = [&held](const LogRecorder::Line&) { held.Release(); };
    EXPECT_TRUE(fHandler.remove(Path("a.txt"), true));
    EXPECT_EQ(fLog.Messages(Severity::Assert).size(), 1);
    // The braces make a list with the single element 500; in parentheses it would be 500 zeros.
    EXPECT_EQ(fPauses.Pauses(), std::vector<int32_t>{500});
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(FileHandlerTest, RemovingAReadOnlyFileClearsTheAttributeFirst)
{
    Make("ro.txt");
    ASSERT_TRUE(SetFileAttributesW(WindowsOf(Path("ro.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    // Proves the premise: Windows refuses to delete a read-only file, so the success below depends
    // on the attribute being cleared first.
    EXPECT_FALSE(DeleteFileW(WindowsOf(Path("ro.txt")).c_str()));
    EXPECT_TRUE(fHandler.remove(Path("ro.txt"), true));
    EXPECT_FALSE(Exists("ro.txt"));
}

// The folder is first renamed to a hidden name and then emptied as far as possible. Success means
// that the old path is free, not that everything is gone: the held file stays behind under the new
// name.
TEST_F(FileHandlerTest, AFolderWithHeldContentIsRenamedOutOfTheWay)
{
    MakeFolder("project_folder/sub");
    Make("project_folder/held.txt");
    Make("project_folder/sub/b.txt");
    HeldFile held(Path("project_folder/held.txt"));
    EXPECT_TRUE(fHandler.remove(Path("project_folder"), true));
    EXPECT_FALSE(Exists("project_folder"));
    const QStringList left = Entries();
    // Stops the test when the count is wrong, because the lines below call first() on this list.
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\.~#~_del_older_[0-9a-f]{5}$").match(left.first()).hasMatch())
        << left.first().toStdString();
    // One held entry does not stop the rest: "sub" and its file are gone.
    EXPECT_EQ(Entries(left.first()), QStringList({"held.txt"}));
    EXPECT_TRUE(fLog.Messages(Severity::Assert).contains("Can't remove file: held.txt"));
}

// A folder can only be removed once it is empty, so one overlooked hidden entry would make the
// delete fail. The second folder already bears the ".~#~" prefix and must still be accepted.
TEST_F(FileHandlerTest, FoldersAreDeletedWholeHiddenEntriesIncluded)
{
    MakeFolder("empty");
    MakeFolder(".~#~f/deep/deeper");
    Make(".~#~f/.hidden");
    Make(".~#~f/deep/deeper/x");
    ASSERT_TRUE(SetFileAttributesW(WindowsOf(Path(".~#~f/deep/deeper/x")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(fHandler.remove(Path("empty"), true));
    EXPECT_TRUE(fHandler.remove(Path(".~#~f"), true));
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_EQ(fLog.Dump(), "");
}

// Links in a folder, or the path itself a link: each goes at once (a link to
// a folder is not retried as a file), and what it leads to keeps every file.
TEST_F(FileHandlerTest, LinksGoThemselvesAndWhatTheyLeadToStays)
{
    Make("outside/kept.txt", "kept");
    Make("outside/sub/deep.txt", "deep");
    Make("tree/own.txt");
    ASSERT_TRUE(QFile::link(Path("outside"), Path("tree/folder link")));
    ASSERT_TRUE(QFile::link(Path("outside/kept.txt"), Path("tree/file link")));
    // A link whose target is missing counts as not existing when Qt follows it, so a delete that
    // tested for existence first would leave it and the folder behind.
    ASSERT_TRUE(QFile::link(Path("missing"), Path("tree/gone link")));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("folder link")));
    EXPECT_TRUE(fHandler.remove(Path("tree"), true));
    // Here the path given is the link itself, while the call before met links inside a folder.
    EXPECT_TRUE(fHandler.remove(Path("folder link"), true));
    EXPECT_EQ(Entries(), QStringList({"outside"}));
    EXPECT_EQ(Read("outside/kept.txt"), "kept");
    EXPECT_EQ(Read("outside/sub/deep.txt"), "deep");
    EXPECT_TRUE(fPauses.Pauses().empty());
    EXPECT_EQ(fLog.Dump(), "");
}

TEST_F(FileHandlerTest, CleanupEmptiesAFolderAndKeepsIt)
{
    MakeFolder("c/sub");
    Make("c/a.txt");
    Make("c/._a.txt");
    Make("c/keep.pdf");
    Make("c/sub/x");
    // The pattern is found in both "a.txt" and "._a.txt" but not in "keep.pdf" or "sub", so those
    // two stay.
    EXPECT_TRUE(fHandler.cleanupFolder(Path("c"), QRegExp("a\\.t")));  // a match anywhere in the name
    EXPECT_EQ(Entries("c"), QStringList({"keep.pdf", "sub"}));
    // Without a pattern everything inside goes, subfolders included, but the folder itself
    // remains.
    EXPECT_TRUE(fHandler.cleanupFolder(Path("c")));
    EXPECT_TRUE(Exists("c"));
    EXPECT_TRUE(Entries("c").isEmpty());

    // Unlike remove, which accepts a missing path, cleaning up a missing folder is a failure and
    // gives an Assert line.
    EXPECT_FALSE(fHandler.cleanupFolder(Path("missing")));
    EXPECT_EQ(fLog.Messages(Severity::Assert), QStringList({"Can't find folder: " + Path("missing")}));
}

// True means that a companion was really deleted. A path that is itself a companion is refused and
// kept, and a second call finds nothing and gives false.
TEST_F(FileHandlerTest, RemovingTheCompanionOnly)
{
    Make("a.txt");
    Make("._a.txt");
    Make("._b");
    EXPECT_FALSE(fHandler.removeDotUnderscore(Path("._b")));
    EXPECT_TRUE(fHandler.removeDotUnderscore(Path("a.txt")));
    EXPECT_FALSE(fHandler.removeDotUnderscore(Path("a.txt")));
    EXPECT_EQ(Entries(), QStringList({"._b", "a.txt"}));
}

TEST_F(FileHandlerTest, TheRecycleBinTakesShortAndLongPaths)
{
    Make("bin.txt");
    MakeFolder("binned");
    EXPECT_TRUE(fHandler.moveToRecycleBin(Path("bin.txt")));
    EXPECT_TRUE(fHandler.moveToRecycleBin(Path("binned")));
    EXPECT_FALSE(fHandler.moveToRecycleBin(Path("missing")));

    // A path of 260 characters or more is deleted for good.
    QString relative = QString(120, QLatin1Char('d')) + QLatin1Char('/') + QString(120, QLatin1Char('e'));
    // The relative path is 120 + 1 + 120 = 241 characters long, and the test folder in front takes
    // it past 260, as asserted below. Two parts are used because a single name may not exceed 255
    // characters.
    MakeFolder(QString(120, QLatin1Char('d')));
    Make(relative);
    ASSERT_GE(Path(relative).size(), 260);
    // The result is true although the file does not go to the bin, so callers cannot count on
    // getting it back.
    EXPECT_TRUE(fHandler.moveToRecycleBin(Path(relative)));
    EXPECT_FALSE(Exists(relative));
    // Only the file at the long path goes; its parent folder stays.
    EXPECT_EQ(Entries(), QStringList({QString(120, QLatin1Char('d'))}));
}

}  // namespace

}  // namespace FileHandlerRemoveTests
