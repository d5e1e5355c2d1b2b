// Renaming and moving with the file handler: old destinations, retries while
// the source is held, companions, moves of folder trees with their dates,
// and moves across volumes by copying.
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GDateTime.h"
#include "platform/GFileSystemBase.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace FileHandlerRenameTests {

using namespace FileHandlerTestSupport;

namespace {

// The companion of a file is named by putting "._" before its name, so "._a.txt" has to become
// "._b.txt" when a.txt becomes b.txt.
TEST_F(FileHandlerTest, RenamingReplacesTheDestinationAndMovesTheCompanion)
{
    Make("a.txt", "A");
    Make("._a.txt", "M");
    Make("b.txt", "old");
    QString result;
    ASSERT_TRUE(fHandler.rename(Path("a.txt"), Path("b.txt"), result, QString(), true, nullptr, false));
    EXPECT_EQ(result, Path("b.txt"));
    // Entries lists hidden names too, so this exact list also proves that neither a.txt nor its
    // companion stayed behind.
    EXPECT_EQ(Entries(), QStringList({"._b.txt", "b.txt"}));
    EXPECT_EQ(Read("b.txt"), "A");
    EXPECT_EQ(Read("._b.txt"), "M");
}

TEST_F(FileHandlerTest, RenamingOntoAHeldFileMovesNothing)
{
    Make("a.txt", "A");
    Make("b.txt", "old");
    // The handle shares nothing, so the old b.txt can't be removed while it is open, and the
    // rename has to give up with a.txt still in place.
    HeldFile held(Path("b.txt"));
    EXPECT_FALSE(fHandler.rename(Path("a.txt"), Path("b.txt"), true, nullptr, false));
    EXPECT_EQ(Entries(), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(fLog.Messages(Severity::Assert).last(),
              "Can't rename file, a file with the same name existed: " + Path("b.txt"));
}

TEST_F(FileHandlerTest, AHeldSourceIsTriedTwentyTimes)
{
    Make("a.txt", "A");
    HeldFile held(Path("a.txt"));
    EXPECT_FALSE(fHandler.rename(Path("a.txt"), Path("b.txt"), true, nullptr, false));
    const QStringList lines = fLog.Messages(Severity::Assert);
    // Twenty attempts, numbered 0 to 19, log one line each and the final refusal adds one: 20 + 1
    // = 21. The assertion ends the test on another count, so the indexing below stays in range.
    ASSERT_EQ(lines.size(), 21);
    for (int attempt = 0; attempt < 20; ++attempt)
        EXPECT_EQ(lines.at(attempt),
                  QStringLiteral("Failed to rename file. Will try again after an interval. ( Attempt number %1) : %2.")
                      .arg(attempt)
                      .arg(Path("a.txt")));
    EXPECT_EQ(lines.last(), "Can't create destination file: " + Path("b.txt"));
    // The pause follows the last failed attempt too.
    EXPECT_EQ(fPauses.Pauses(), std::vector<int32_t>(20, 1000));
    EXPECT_EQ(Entries(), QStringList({"a.txt"}));
}

// A move that fails for a reason no other process can take away (here: the
// destination's folder is missing) is not tried again; its log line gives
// the system's reason. On one drive the move is native; a file without a
// drive letter takes the between-drives file move.
struct UnmendableCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Chooses whether "src" is a folder with one file or a plain file, and which word the log
    // lines must use.
    bool folder;
    bool oneDrive;  // "C:/..." paths, else Linux paths
};

// Each case runs as a test of its own, with a fresh folder, log and pause recorder.
class UnmendableMoveTest : public FileHandlerTest, public ::testing::WithParamInterface<UnmendableCase> {};

TEST_P(UnmendableMoveTest, IsNotTriedAgain)
{
    const UnmendableCase& c = GetParam();
    if (c.folder)
        Make("src/a.txt", "A");
    else
        Make("src", "A");
    // Gives both paths the form the case asks for. The Windows form has its backslashes turned
    // into slashes, as in "C:/folder/src", and the same text is expected in the log.
    const auto named = [&c, this](const QString& inRelative) {
        return c.oneDrive ? QString::fromStdU16String(WindowsOf(Path(inRelative))).replace('\\', '/')
                          : Path(inRelative);
    };
    EXPECT_FALSE(fHandler.rename(named("src"), named("missing/dst"), true, nullptr, false));
    const QString kind = c.folder ? "folder" : "file";
    // Joining the lines checks their number, order and wording at once: the reason first, then the
    // refusal, with no retry line between them.
    EXPECT_EQ(fLog.Messages(Severity::Assert).join('\n').toStdString(),
              ("Failed to rename " + kind + ", no retry can help: " + named("src") +
               ". The system cannot find the path specified.\n" +
               "Can't create destination " + kind + ": " + named("missing/dst"))
                  .toStdString());
    EXPECT_TRUE(fPauses.Pauses().empty());
    EXPECT_EQ(Entries(), QStringList({"src"}));
}

INSTANTIATE_TEST_SUITE_P(Unmendable, UnmendableMoveTest,
                         ::testing::Values(UnmendableCase{"FileBetweenDrives", false, false},
                                           UnmendableCase{"FileOnOneDrive", false, true},
                                           UnmendableCase{"FolderOnOneDrive", true, true}),
                         [](const ::testing::TestParamInfo<UnmendableCase>& inInfo) { return inInfo.param.name; });

// Paths without a drive letter make the folder go over item by item, so a held file inside stops
// it at the copy, not at a rename of the folder itself.
TEST_F(FileHandlerTest, AFolderWhoseDataCannotMoveIsNotRetried)
{
    MakeFolder("src");
    Make("src/a.txt", "A");
    HeldFile held(Path("src/a.txt"));
    EXPECT_FALSE(fHandler.rename(Path("src"), Path("dst"), true, nullptr, false));
    // The failure is reported from the inside out: the file, the folder that holds it, then the
    // destination.
    EXPECT_EQ(fLog.Messages(Severity::Assert),
              QStringList({"Can't copy file: " + Path("src/a.txt"), "Failed to copy folder: " + Path("src"),
                           "Can't create destination folder: " + Path("dst")}));
    // A held single file costs twenty pauses; a held file inside a folder costs none.
    EXPECT_TRUE(fPauses.Pauses().empty());
    EXPECT_EQ(Entries("src"), QStringList({"a.txt"}));
}

TEST_F(FileHandlerTest, ASourceLetGoDuringTheRetriesIsMoved)
{
    Make("a.txt", "A");
    HeldFile held(Path("a.txt"));
    // Runs as soon as a line is recorded, so the first failure message frees the file and the
    // second attempt can succeed.
    fLog.onLine = [&held](const LogRecorder::Line&) { held.Release(); };
    EXPECT_TRUE(fHandler.rename(Path("a.txt"), Path("b.txt"), true, nullptr, false));
    EXPECT_EQ(fLog.Messages(Severity::Assert).size(), 1);
    // The braces make a list of one pause of 1000; parentheses would make a thousand zeros.
    EXPECT_EQ(fPauses.Pauses(), std::vector<int32_t>{1000});
    EXPECT_EQ(Entries(), QStringList({"b.txt"}));
}

TEST_F(FileHandlerTest, MovingAFileKeepsItsCreationTime)
{
    GBasicFrameworkCoreLayer framework;
    Make("a.txt", "A");
    // A moment long past, which a file newly made during the move could not carry by chance.
    const GDateTime created(3, 4, 2001, 10, 20, 30, true);
    GFileSystem::SetCreationDateTime(FrameworkPath(Path("a.txt")), created);
    MakeFolder("out");
    ASSERT_TRUE(fHandler.rename(Path("a.txt"), Path("out/a.txt"), true, nullptr, false));
    GDateTime moved(false);
    GFileSystem::GetCreationDateTime(FrameworkPath(Path("out/a.txt")), moved);
    EXPECT_TRUE(moved == created);
}

TEST_F(FileHandlerTest, MovingAFolderTreeKeepsItsDatesAndRemovesTheSource)
{
    GBasicFrameworkCoreLayer framework;
    MakeFolder("src/sub");
    Make("src/a.txt", "A");
    // The leading dot hides this file, so the move must also pick up hidden entries or it would
    // lose it.
    Make("src/.~#~hidden", "H");
    Make("src/sub/b.txt", "B");
    Make("._src", "M");
    const GDateTime created(3, 4, 2001, 10, 20, 30, true);
    // Differs from the creation date, so mixing up the two dates would show.
    const GDateTime modified(5, 6, 2002, 11, 22, 33, true);
    GFileSystem::SetCreationDateTime(FrameworkPath(Path("src")), created);
    // The dates are set after the folder is filled, because adding entries changes a folder's
    // modification time. The move faces the same order at the destination.
    GFileSystem::SetModificationDateTime(FrameworkPath(Path("src")), modified);
    QString result;
    ASSERT_TRUE(fHandler.rename(Path("src"), Path("dst"), result, QString(), true, nullptr, false));
    EXPECT_EQ(result, Path("dst"));
    EXPECT_EQ(Entries(), QStringList({"._dst", "dst"}));
    EXPECT_EQ(Entries("dst"), QStringList({".~#~hidden", "a.txt", "sub"}));
    EXPECT_EQ(Read("dst/sub/b.txt"), "B");
    GDateTime time(false);
    GFileSystem::GetCreationDateTime(FrameworkPath(Path("dst")), time);
    EXPECT_TRUE(time == created);
    GFileSystem::GetModificationDateTime(FrameworkPath(Path("dst")), time);
    EXPECT_TRUE(time == modified);
}

TEST_F(FileHandlerTest, CopyingAcrossVolumesLeavesAnOldDestinationAloneWhenTheCopyFails)
{
    Make("a.txt", "A");
    Make("b.txt", "old");
    HeldFile held(Path("a.txt"));
    // With true as the last argument the move copies the file and then removes the source. The
    // held source can't be read, so b.txt must still have its old content.
    EXPECT_FALSE(fHandler.rename(Path("a.txt"), Path("b.txt"), true, nullptr, true));
    EXPECT_EQ(Read("b.txt"), "old");
    EXPECT_EQ(fLog.Messages(Severity::Assert).last(), "Failed to copy file: " + Path("a.txt"));
    held.Release();

    // When the copy succeeds, the source goes.
    ASSERT_TRUE(fHandler.rename(Path("a.txt"), Path("b.txt"), true, nullptr, true));
    EXPECT_EQ(Entries(), QStringList({"b.txt"}));
    EXPECT_EQ(Read("b.txt"), "A");
}

TEST_F(FileHandlerTest, CopyingAcrossVolumesNeverLeavesTwoCopies)
{
    Make("a.txt", "A");
    // Readable, but not deletable while this handle lives.
    const HANDLE reader = CreateFileW(WindowsOf(Path("a.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fHandler.rename(Path("a.txt"), Path("b.txt"), true, nullptr, true));
    CloseHandle(reader);
    // The copy can be made but the source can't be removed, so the copy has to be taken back:
    // b.txt is gone and a.txt remains.
    EXPECT_EQ(Entries(), QStringList({"a.txt"}));
    // Filtering first keeps the check independent of other lines logged around the failed removal.
    EXPECT_EQ(fLog.Messages(Severity::Assert).filter("Failed to remove file: ").last(),
              "Failed to remove file: " + Path("a.txt"));
}

// Unlike rename, renameFE does not replace an existing destination; it returns false and leaves
// both files as they were.
TEST_F(FileHandlerTest, NativeRenameRefusesAnExistingDestination)
{
    Make("a.txt", "A");
    Make("b.txt", "B");
    EXPECT_FALSE(fHandler.renameFE(Path("a.txt"), Path("b.txt")));
    EXPECT_EQ(Read("b.txt"), "B");
    EXPECT_TRUE(fHandler.renameFE(Path("a.txt"), Path("c.txt")));
    EXPECT_EQ(Entries(), QStringList({"b.txt", "c.txt"}));
}

TEST_F(FileHandlerTest, RenameInPlaceReplacesAnExistingSiblingFolder)
{
    MakeFolder("old");
    Make("old/a.txt", "A");
    MakeFolder("new");
    Make("new/stale.txt");
    // The second argument is a leaf name, not a path: the item stays in its own folder and gets
    // this whole name.
    EXPECT_TRUE(fHandler.renameAddPrefix(Path("old"), "new", nullptr));
    EXPECT_EQ(fLog.Messages(Severity::Debug), QStringList({"Destination directory already exists: " + Path("new")}));
    EXPECT_EQ(Entries(), QStringList({"new"}));
    // With stale.txt gone, the old folder was replaced and not merged with the moved one.
    EXPECT_EQ(Entries("new"), QStringList({"a.txt"}));

    Make("f.txt", "F");
    EXPECT_TRUE(fHandler.renameAddPrefix(Path("f.txt"), "g.txt", nullptr));
    EXPECT_EQ(Entries(), QStringList({"g.txt", "new"}));
    // A missing source gives false.
    EXPECT_FALSE(fHandler.renameAddPrefix(Path("missing"), "x", nullptr));
}

TEST_F(FileHandlerTest, RenamingOntoItselfKeepsTheItem)
{
    Make("a.txt", "A");
    MakeFolder("f");
    // The destination that already exists here is the source itself, so clearing it away first, as
    // for another sibling, would destroy the item.
    EXPECT_TRUE(fHandler.renameAddPrefix(Path("f"), "f", nullptr));
    EXPECT_EQ(Entries(), QStringList({"a.txt", "f"}));
    EXPECT_FALSE(fHandler.rename(Path("missing"), Path("x"), true, nullptr, false));
    EXPECT_EQ(fLog.Messages(Severity::Assert).last(), "File does not exists: " + Path("missing"));
}

}  // namespace

}  // namespace FileHandlerRenameTests
