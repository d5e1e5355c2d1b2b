// The file handler's instance, hooks and names: the singleton, the log
// pointer, destination hooks, unique and numbered names, the long-path form,
// network paths, drive tests, separator trimming and date transfer.
#include <QRegularExpression>

#include "core/GDateTime.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace FileHandlerNamesTests {

using namespace FileHandlerTestSupport;
using Orlavex::FileHandler;

namespace {

// Compares addresses: a second call must return the same object, not an equal one.
TEST(FileHandlerInstance, GetInstanceGivesOneObject)
{
    FileHandler* first = FileHandler::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, FileHandler::GetInstance());
}

// syncLog fills in a log pointer for a caller that has none. A pointer already set wins over the
// handler's own, and a handler without a log leaves null as it is.
TEST(FileHandlerInstance, SyncLogFillsOnlyANullPointer)
{
    OpenFileHandler handler;
    void* log = nullptr;
    handler.syncLog(log);
    EXPECT_EQ(log, nullptr);

    // The two integers only lend distinct addresses. The log is passed as void*, and nothing here
    // reads through it.
    int stored = 0;
    int own = 0;
    handler.setLogInterface(&stored);
    handler.syncLog(log);
    EXPECT_EQ(log, &stored);
    void* mine = &own;
    handler.syncLog(mine);
    EXPECT_EQ(mine, &own);
}

// A derived handler whose destination hooks refuse everything.
class RefusingHandler : public OpenFileHandler {
protected:
    // The hook is asked before a destination is used, and returning false calls the operation off.
    // The parameters stay unnamed because the answer does not depend on them.
    bool UpdateFileDestination(QString&, const QFileInfo&, const QDir&, const QString&, void*) override
    {
        return false;
    }
    bool UpdateFolderDestination(QString&, const QDir&, const QDir&, const QString&, void*) override { return false; }
};

// One pass over both hooks: the file hook must stop a file's copy and renames, the folder hook
// those of a folder.
TEST_F(FileHandlerTest, RefusingHooksStopCopiesAndRenamesWithNothingChanged)
{
    Make("a.txt", "A");
    MakeFolder("f");
    Make("f/in.txt");
    // A local handler is needed because the fixture's fHandler does not have these overrides.
    RefusingHandler handler;
    QString result;
    EXPECT_FALSE(handler.copy(Path("a.txt"), Path("b.txt"), nullptr));
    EXPECT_FALSE(handler.copy(Path("f"), Path("g"), nullptr));
    EXPECT_FALSE(handler.renameFile(Path("a.txt"), Path("c.txt"), result, QString(), nullptr, false));
    EXPECT_FALSE(handler.renameFolder(Path("f"), Path("h"), result, QString(), nullptr, false));
    EXPECT_FALSE(handler.rename(Path("a.txt"), Path("d.txt"), true, nullptr, false));
    EXPECT_EQ(Entries(), QStringList({"a.txt", "f"}));
    EXPECT_EQ(Entries("f"), QStringList({"in.txt"}));
    // A refusal is a decision and not a failure, so nothing is logged and callers learn of it only
    // from the return value.
    EXPECT_EQ(fLog.Dump(), "");
}

// A derived handler that renames every file destination "renamed_" + name.
class RenamingHandler : public OpenFileHandler {
protected:
    // Changes the name in place through the reference; returning true lets the operation go on
    // with the new name.
    bool UpdateFileDestination(QString& ioName, const QFileInfo&, const QDir&, const QString&, void*) override
    {
        // Companion names pass through untouched. Otherwise "._renamed_a.txt" would become
        // "renamed_._renamed_a.txt" and lose the prefix that ties it to its file.
        if (!ioName.startsWith(QLatin1String("._")))
            ioName = QLatin1String("renamed_") + ioName;
        return true;
    }
};

// The companion takes its name from the changed destination, "._" plus "renamed_a.txt", and the
// result reports the changed path rather than the one asked for.
TEST_F(FileHandlerTest, ARenamingHookNamesTheCopyAndItsCompanion)
{
    Make("a.txt", "A");
    Make("._a.txt", "M");
    MakeFolder("out");
    RenamingHandler handler;
    QString result;
    ASSERT_TRUE(handler.copy(Path("a.txt"), Path("out/a.txt"), result, QString(), nullptr));
    EXPECT_EQ(result, Path("out/renamed_a.txt"));
    EXPECT_EQ(Entries("out"), QStringList({"._renamed_a.txt", "renamed_a.txt"}));
    EXPECT_EQ(Read("out/._renamed_a.txt"), "M");
}

TEST(FileHandlerNames, LongFileNameTable)
{
    struct Case {
        const char* path;
        const char* expected;
    } const cases[] = {
        {"C:/a/b.txt", "\\\\?\\C:\\a\\b.txt"},
        {"c:\\a\\b.txt", "\\\\?\\c:\\a\\b.txt"},
        {"//server/share/x", "\\\\?\\UNC\\server\\share\\x"},
        {"\\\\server\\share", "\\\\?\\UNC\\server\\share"},
        // The long form takes names as written: they are read as the plain
        // form's names first.
        {"C:/a/b. /c. .", "\\\\?\\C:\\a\\b\\c"},
        {"C:/a/x/../b.txt", "\\\\?\\C:\\a\\b.txt"},
        {"//server/share/x.", "\\\\?\\UNC\\server\\share\\x"},
        {"a/b.txt", "a\\b.txt"},
        {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0"},
        {"//./COM1", "\\\\.\\COM1"},
        // A root-relative path names no drive: the long form needs one.
        {"/tmp/x", "\\tmp\\x"},
        {"", ""},
    };
    FileHandler* handler = FileHandler::GetInstance();
    for (const Case& c : cases)
        EXPECT_EQ(handler->longFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

// Either kind of slash will do, but a server name must follow the pair: "//" alone has none, and
// "\\.\" introduces a device, not a server.
TEST(FileHandlerNames, IsUncPath)
{
    OpenFileHandler handler;
    EXPECT_TRUE(handler.isUncPath("//server"));
    EXPECT_TRUE(handler.isUncPath("\\\\server\\share"));
    EXPECT_FALSE(handler.isUncPath("//"));
    EXPECT_FALSE(handler.isUncPath("\\\\.\\COM1"));
    EXPECT_FALSE(handler.isUncPath("/tmp"));
    EXPECT_FALSE(handler.isUncPath("C:/x"));
}

// Drive letters compare without regard to case. Relative paths name no drive, so even two in the
// same folder count as different volumes; false therefore means "not known to be the same".
TEST(FileHandlerNames, CheckSameVolume)
{
    FileHandler* handler = FileHandler::GetInstance();
    EXPECT_TRUE(handler->checkSameVolume("c:/a", "C:/b"));
    EXPECT_FALSE(handler->checkSameVolume("C:/a", "D:/a"));
    EXPECT_FALSE(handler->checkSameVolume("C:/a", "//server/b"));
    EXPECT_FALSE(handler->checkSameVolume("a/b", "a/c"));
}

// Conversion comes before trimming. In "/\/x" without it, the run of slashes goes first, then the
// run of backslashes, and the slash behind them stays: "/x". With it the path is "///x" first, a
// single run, and "x" is left.
TEST(FileHandlerNames, SplitOffSlashesFromPath)
{
    struct Case {
        const char* path;
        bool leading, trailing, convert;
        const char* expected;
    } const cases[] = {
        {"\\x\\", true, true, true, "x"},
        {"\\x\\", true, true, false, "x"},
        {"/\\/x", true, false, false, "/x"},  // slashes first, then backslashes: no alternation
        {"/\\/x", true, false, true, "x"},
        {"//x//", false, true, false, "//x"},
        {"a\\b", false, false, true, "a/b"},
    };
    // Splitting needs nothing from the disk, so the shared instance serves without the folder
    // fixture.
    FileHandler* handler = FileHandler::GetInstance();
    for (const Case& c : cases)
        EXPECT_EQ(handler->splitOffSlashesFromPath(c.path, c.leading, c.trailing, c.convert), QString(c.expected))
            << c.path << " " << c.leading << c.trailing << c.convert;
}

// The result is a bare file name, not a path: base name, separator, number, extension. The number
// starts at 2 and goes up until the name is free in the folder of the given file. The last
// argument is the least number of digits, padded with zeros.
TEST_F(FileHandlerTest, VersionNamesCountFromTwo)
{
    const QString report = Path("report.pdf");
    EXPECT_EQ(fHandler.getVersionName(report, "_", 3), "report_002.pdf");
    // Takes the first candidate, so the same call must move on to 003.
    Make("report_002.pdf");
    EXPECT_EQ(fHandler.getVersionName(report, "_", 3), "report_003.pdf");
    // Without padding the candidate is "report_2.pdf". That is a different name from
    // "report_002.pdf", so it is still free.
    EXPECT_EQ(fHandler.getVersionName(report, "_", 0), "report_2.pdf");
    EXPECT_EQ(fHandler.getVersionName(Path("notes"), "-", 2), "notes-02");
    // A separator holding a place marker stays as given.
    EXPECT_EQ(fHandler.getVersionName(Path("notes"), " %1 ", 0), "notes %1 2");
}

TEST_F(FileHandlerTest, TemporaryNamesAreFreshAndUnique)
{
    // The tag is an underscore and five lowercase hex digits. The anchors reject anything before
    // or after it.
    const QRegularExpression tag("^tmp_[0-9a-f]{5}$");
    const QString path = fHandler.getTempFilePath("tmp", fFolder);
    EXPECT_EQ(QFileInfo(path).absolutePath(), fFolder);
    EXPECT_TRUE(tag.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
    // getTempFilePath only finds a free name and creates nothing, whereas createTempFolderForFile
    // below makes the folder as well.
    EXPECT_FALSE(QFileInfo::exists(path));

    // Only the last part of the first path is used, "doc.pdf" with its extension. The folder
    // "some" need not exist.
    const QString folder = fHandler.createTempFolderForFile(Path("some/doc.pdf"), fFolder);
    EXPECT_TRUE(QRegularExpression("^doc\\.pdf_[0-9a-f]{5}$").match(QFileInfo(folder).fileName()).hasMatch());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Many folders from the same base in a row never meet an existing name.
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(fHandler.createTempFolderForFile("x", fFolder).isNull());
    // Counts the folders on disk as well: a name given out twice would leave fewer than 50.
    EXPECT_EQ(Entries().filter(QRegularExpression("^x_")).size(), 50);

    // Parents are not created on the way, so a missing one gives a null string, which callers must
    // check for.
    EXPECT_TRUE(fHandler.createTempFolderForFile("x", Path("missing/deeper")).isNull());
    // An empty base is allowed and leaves just the tag.
    const QString empty = fHandler.getTempFilePath(QString(), fFolder);
    EXPECT_TRUE(QRegularExpression("^_[0-9a-f]{5}$").match(QFileInfo(empty).fileName()).hasMatch());
}

// Covers both values of the flag, one with a missing path and one with a null path. The call
// returns nothing and logs nothing, so a caller cannot tell that no date was set.
TEST_F(FileHandlerTest, SettingTheDateOfAMissingPathDoesNothing)
{
    fHandler.SetDateTimeInfo(Path("missing"), true, GDateTime(1, 2, 2003, true));
    fHandler.SetDateTimeInfo(QString(), false, GDateTime(1, 2, 2003, true));
    EXPECT_EQ(fLog.Dump(), "");
}

// The link's own suffix "lnk" must not come back. A plain file gives its own suffix, and a path to
// nothing gives an empty string.
TEST_F(FileHandlerTest, ExtensionFromLinkIsTheTargetsSuffix)
{
    Make("target.pdf");
    // The name ends in ".lnk" because Windows knows shortcuts by that extension.
    ASSERT_TRUE(QFile::link(Path("target.pdf"), Path("link.lnk")));
    EXPECT_EQ(fHandler.getExtensionFromLink(Path("link.lnk")), "pdf");
    EXPECT_EQ(fHandler.getExtensionFromLink(Path("target.pdf")), "pdf");
    EXPECT_EQ(fHandler.getExtensionFromLink(Path("none")), "");
}

}  // namespace

}  // namespace FileHandlerNamesTests
