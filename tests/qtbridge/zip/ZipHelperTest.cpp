/*
 * Runs ZipHelper's compression and extraction on real files below the fixture's folder. Archives
 * are either packed by ZipHelper from the tree of MakeTree or written by Python scripts, which
 * also supply names that lead outside the destination and a wrong checksum. After extracting, the
 * tests compare the sorted list from ItemsBelow, the contents of files and, for failures, the
 * messages gathered in fLog. ZipArchive acts as a second reader: it lists entry names and must
 * extract with the same results.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipHelperTests {

using Orlavex::ZipArchive;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::RunPython;
using ZipTestSupport::WriteBytes;

namespace {

// Every file and folder below inFolder, relative to it, sorted.
QStringList ItemsBelow(const QString& inFolder)
{
    QStringList items;
    // Without QDir::Hidden an unexpected dot file would go unnoticed. Folders are listed without a
    // trailing slash, unlike folder entries in an archive.
    QDirIterator it(inFolder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(QDir(inFolder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so the list is sorted. The sort is case-sensitive, with
    // capitals first: expected lists must put "Project" before "a".
    items.sort();
    return items;
}

// Returns void because the ASSERT macros need it; a failed one leaves only this function, and the
// calling test goes on.
void SetModified(const QString& inPath, const QDateTime& inTime)
{
    QFile file(inPath);
    // setFileTime needs an open file. ReadWrite keeps the contents, where WriteOnly alone would
    // truncate them.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(inTime, QFileDevice::FileModificationTime));
}

class ZipHelperTest : public ZipTestSupport::ZipTest {
protected:
    // Gives three files and three folders below Top: six entries when only the contents are
    // packed, seven when the top folder gets its own. Tests check these counts, so a new item here
    // changes them.
    void MakeTree()
    {
        WriteBytes(Path("src/Top/a.txt"), "alpha");
        WriteBytes(Path("src/Top/sub/b.bin"), QByteArray(70000, 'b'));
        WriteBytes(Path("src/Top/sub/deeper/c.txt"), "gamma");
        QDir().mkpath(Path("src/Top/emptydir"));
        // Comes after the write, which would set the time to now. ZIP's DOS time counts seconds in
        // steps of two, so the even 30 survives a round trip exactly.
        SetModified(Path("src/Top/a.txt"), QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30)));
    }

    // An archive of Python with the given names (content "content of " + name).
    QString NamedEntries(const QString& inArchive, const QStringList& inNames)
    {
        const QString path = Path(inArchive);
        // The names follow the archive path as argv[2:]. EXPECT rather than ASSERT, because this
        // method returns a value; the path comes back even if the script failed.
        EXPECT_EQ(RunPython(ZipFixtures::PythonNamedEntriesScript(), QStringList{path} + inNames, Folder()), 0);
        return path;
    }
};

TEST_F(ZipHelperTest, FolderWithRootNameRoundTripsWithDates)
{
    MakeTree();
    QDir().mkpath(Path("out"));
    // "Root" takes the place of the folder's own name "Top" in every entry.
    ASSERT_TRUE(ZipHelper::compressItem(Path("src/Top"), Path("out/pack"), false, QString(), -1, "Root", true));
    ASSERT_TRUE(QFileInfo::exists(Path("out/pack.zip")));  // no "." anywhere: ".zip" appended

    const QStringList names = ZipArchive(Path("out/pack.zip")).GetFileList();
    ASSERT_EQ(names.size(), 7);
    EXPECT_EQ(names.first(), "Root/");
    // Breadth first: the top folder's entries before those of its subfolders.
    EXPECT_LT(names.indexOf("Root/a.txt"), names.indexOf("Root/sub/deeper/"));
    EXPECT_LT(names.indexOf("Root/sub/"), names.indexOf("Root/sub/b.bin"));

    ASSERT_TRUE(ZipHelper::extractFiles(Path("out/pack.zip"), Path("dest"), false, QString(), false, 0));
    EXPECT_EQ(ItemsBelow(Path("dest")),
              (QStringList{"Root", "Root/a.txt", "Root/emptydir", "Root/sub", "Root/sub/b.bin", "Root/sub/deeper",
                           "Root/sub/deeper/c.txt"}));
    EXPECT_EQ(ReadBytes(Path("dest/Root/sub/b.bin")), QByteArray(70000, 'b'));
    EXPECT_EQ(QFileInfo(Path("dest/Root/a.txt")).lastModified(), QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30)));

    // A "." anywhere in the path, even in a folder name: used unchanged.
    QDir().mkpath(Path("out.d"));
    // With an empty root name the single file is stored under its bare file name, "a.txt".
    ASSERT_TRUE(ZipHelper::compressItem(Path("src/Top/a.txt"), Path("out.d/single"), false, QString(), 0, "", true));
    EXPECT_TRUE(QFileInfo::exists(Path("out.d/single")));
    EXPECT_EQ(ZipArchive(Path("out.d/single")).GetFileList(), QStringList{"a.txt"});
}

TEST_F(ZipHelperTest, EncryptedContentsReadByPythonAndByUsWithPasswordOnly)
{
    MakeTree();
    const QString archive = Path("contents.zip");
    ASSERT_TRUE(ZipHelper::compressFolderContents(Path("src/Top"), archive, true, "pass word", 6, true));
    const std::vector<ZipFixtures::DumpedEntry> entries = ZipFixtures::DumpWithPython(archive, "pass word", Folder());
    ASSERT_EQ(entries.size(), 6u);
    for (const ZipFixtures::DumpedEntry& entry : entries) {
        // Bit 0 of the flags marks an entry as encrypted. The loop covers the folder entries too,
        // so they must carry it as well.
        EXPECT_EQ(entry.fFlags & 1, 1) << entry.fName.toStdString();
        if (entry.fName == "sub/deeper/c.txt") {
            EXPECT_EQ(entry.fContent, "gamma");
        }
    }

    EXPECT_FALSE(ZipHelper::extractFiles(archive, Path("wrong"), true, "wrong", false, 0));
    EXPECT_TRUE(QDir(Path("wrong")).entryList(QDir::Files).isEmpty());  // no partial file stays
    ASSERT_TRUE(ZipHelper::extractFiles(archive, Path("right"), true, "pass word", false, 0));
    EXPECT_EQ(ReadBytes(Path("right/sub/deeper/c.txt")), "gamma");
    EXPECT_EQ(ReadBytes(Path("right/a.txt")), "alpha");
}

TEST_F(ZipHelperTest, NameListExtractsMatchingFilesFlatIgnoringCase)
{
    const QString archive = NamedEntries("list.zip", {"x/A.TXT", "y/z/b.txt", "c.txt"});
    QDir().mkpath(Path("dest"));  // files go straight into it: it must exist
    QDir().mkpath(Path("none"));
    // The list is matched against the last part of the entry name: "B.TXT" finds "y/z/b.txt". The
    // file on disk keeps the archive's spelling, and c.txt, not listed, stays out.
    ASSERT_TRUE(ZipHelper::extractFiles(archive, QStringList{"a.txt", "B.TXT"}, Path("dest"), false, QString(), 0));
    EXPECT_EQ(ItemsBelow(Path("dest")), (QStringList{"A.TXT", "b.txt"}));
    EXPECT_EQ(ReadBytes(Path("dest/b.txt")), "content of y/z/b.txt");
    // A list that matches nothing counts as a failure, not as an empty success.
    EXPECT_FALSE(ZipHelper::extractFiles(archive, QStringList{"none.txt"}, Path("none"), false, QString(), 0));

    // The list lives only for its call: a later extraction takes everything.
    ASSERT_TRUE(ZipHelper::extractFiles(archive, Path("all"), false, QString(), false, 0));
    // Three files plus the folders x, y and y/z.
    EXPECT_EQ(ItemsBelow(Path("all")).size(), 6);
}

TEST_F(ZipHelperTest, FlattenKeepsOnlyTheImmediateParentFolder)
{
    const QString archive = NamedEntries("flat.zip", {"a/b/c/f.txt", "p/q/empty/", "p/q/", "top.txt"});
    ASSERT_TRUE(ZipHelper::extractFiles(archive, Path("dest"), false, QString(), true, 0));
    // "a/b/c/f.txt" keeps only "c" above the file, and "p/q/empty/" becomes "empty". The entry
    // "p/q/" leaves no folder "q".
    EXPECT_EQ(ItemsBelow(Path("dest")), (QStringList{"c", "c/f.txt", "empty", "top.txt"}));
}

TEST_F(ZipHelperTest, RelativeDestinationIsTakenBelowTheCurrentFolder)
{
    const QString archive = NamedEntries("relative.zip", {"Folder/", "Project/Project.prefs", "a/b/c.txt", "top.txt"});
    const QStringList expected = {"Folder", "Project", "Project/Project.prefs", "a", "a/b", "a/b/c.txt", "top.txt"};
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folder()));
    ZipArchive reader(archive);
    bool readerDone = true;
    for (reader.StartIterate(); !reader.AtEnd(); reader.Next())
        readerDone = reader.ExtractCurrentFile("byreader", QString(), 0) && readerDone;
    QDir().mkpath("byhelper");  // a top-level file goes straight into it
    const bool helperDone = ZipHelper::extractFiles(archive, "byhelper", false, QString(), false, 0);
    // The current folder belongs to the whole process, so it is restored before any check; until
    // then the results wait in the two bools.
    QDir::setCurrent(current);

    EXPECT_TRUE(readerDone) << reader.GetLastError().toStdString();
    EXPECT_EQ(ItemsBelow(Path("byreader")).join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(ReadBytes(Path("byreader/a/b/c.txt")), "content of a/b/c.txt");
    EXPECT_TRUE(helperDone);
    EXPECT_EQ(ItemsBelow(Path("byhelper")).join(' ').toStdString(), expected.join(' ').toStdString());
}

TEST_F(ZipHelperTest, EntriesLeavingTheDestinationFailTheExtraction)
{
    // "a/../evil.txt" would stay inside if resolved in full, but flattening keeps only the
    // immediate parent, here "..", and so would lead out.
    struct Case {
        const char* fName;
        bool fFlatten;
    } cases[] = {{"../evil.txt", false},          {"PrinterFiles/../../evil.txt", false},
                 {"C:/evil.txt", false},          {"//server/share/evil.txt", false},
                 {"a/../evil.txt", true},         {"../../evil/", false}};
    int n = 0;
    for (const Case& c : cases) {
        const QString archive = NamedEntries(QString("t%1.zip").arg(++n), {c.fName});
        // Two levels lie above dest, so even "../../evil/" would land in d6/evil, still below the
        // folder searched next.
        const QString destination = Path(QString("d%1/inner/dest").arg(n));
        EXPECT_FALSE(ZipHelper::extractFiles(archive, destination, false, QString(), c.fFlatten, 0)) << c.fName;
        EXPECT_TRUE(ItemsBelow(Path(QString("d%1").arg(n))).filter("evil").isEmpty()) << c.fName;
    }
    // One message for each refused archive: n has reached 6 here.
    EXPECT_EQ(fLog.Count("Entry name leads outside the destination: "), n);
    EXPECT_TRUE(ItemsBelow(Folder()).filter("evil").isEmpty());
}

TEST_F(ZipHelperTest, FileFailingItsCrcCheckIsRemoved)
{
    const QString archive = Path("crc.zip");
    ASSERT_EQ(RunPython(ZipFixtures::PythonWrongCrcScript(), {archive}, Folder()), 0);
    QDir().mkpath(Path("dest"));  // a top-level file goes straight into it
    // The mismatch shows only when the entry is closed, after its data has been read, so the file
    // already written has to be deleted again.
    EXPECT_FALSE(ZipHelper::extractFiles(archive, Path("dest"), false, QString(), false, 0));
    EXPECT_FALSE(QFileInfo::exists(Path("dest/crc.txt")));
    EXPECT_EQ(fLog.Count("Error with zipfile in unzCloseCurrentFile"), 1);

    ZipArchive reader(archive);  // the reader removes it as well
    ASSERT_EQ(reader.StartIterate(), 1);
    EXPECT_FALSE(reader.ExtractCurrentFile(Path("dest2"), QString(), 0));
    EXPECT_FALSE(QFileInfo::exists(Path("dest2/crc.txt")));
    EXPECT_EQ(reader.GetLastError(), "Can't close current file crc.txt.");
    // The failed extraction leaves the reader on the same entry; reading it to memory hands back
    // no bytes instead of the bad data.
    EXPECT_EQ(reader.ExtractCurrentToMemory(QString()), QByteArray());
}

TEST_F(ZipHelperTest, MissingSourcesAndArchivesAreLogged)
{
    EXPECT_FALSE(ZipHelper::compressItem(Path("missing"), Path("a.zip"), false, QString(), -1, QString(), true));
    EXPECT_EQ(fLog.Count("Item doesn't exist: "), 1);
    EXPECT_FALSE(ZipHelper::compressFolderContents(Path("missing"), Path("a.zip"), false, QString(), -1, true));
    EXPECT_EQ(fLog.Count("Folder doesn't exist: "), 1);
    EXPECT_FALSE(ZipHelper::extractFiles(Path("missing.zip"), Path("dest"), false, QString(), false, 0));
    EXPECT_EQ(fLog.Count("Can't open zip archive: "), 1);
    // back() is the newest message, so this must follow the extraction directly, with no other
    // logging call between.
    EXPECT_EQ(fLog.fLines.back().fContext, "ZipHelper::extractFiles");
}

}  // namespace

}  // namespace ZipHelperTests
