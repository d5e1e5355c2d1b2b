// Queries of the file handler over files and folders, and the XML writer
// with sorted attributes.
#include <QDomDocument>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "shim/Win32ShimFiles.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace FileHandlerQueriesTests {

using namespace FileHandlerTestSupport;
using Orlavex::FileHandler;

namespace {

// A larger unit is taken once the number reaches 2000. So 1048576 bytes stay "1024 KB", while 2047
// KB become 1.999 MB, rounded to "2 MB"; 2000 bytes are 1.953 KB, shown as "1.95 KB". TB is the
// last unit, so 3000 TB stays. Negative sizes remain in bytes whatever their magnitude.
TEST(FileHandlerQueries, FormatSizeTable)
{
    // The larger sizes are cast to int64_t before the shift, as 5 << 30 does not fit in a 32-bit
    // int.
    struct Case {
        int64_t size;
        const char* text;
    } const cases[] = {
        {0, "0 bytes"},
        {1999, "1999 bytes"},
        {2000, "1.95 KB"},
        {1048576, "1024 KB"},
        {2047 * 1024, "2 MB"},
        {int64_t(1500) << 20, "1500 MB"},
        {int64_t(5) << 30, "5 GB"},
        {int64_t(3000) << 40, "3000 TB"},
        {-5, "-5 bytes"},
        {-5000, "-5000 bytes"},
    };
    FileHandler* handler = FileHandler::GetInstance();
    for (const Case& c : cases)
        EXPECT_EQ(handler->formatSize(c.size), QString(c.text)) << c.size;
}

// The counting calls differ in what they include, and one small tree shows it: two visible files,
// one subfolder and one hidden file.
TEST_F(FileHandlerTest, CountsAndListsOfATree)
{
    MakeFolder("t/s");
    Make("t/a.txt", "12345");
    Make("t/s/b.txt", "123");
    Make("t/.~#~hidden", "1");
    ASSERT_TRUE(SetFileAttributesW(WindowsOf(Path("t/.~#~hidden")).c_str(), FILE_ATTRIBUTE_HIDDEN));

    // Counts the folder itself too: t, a.txt, s and s/b.txt make 4. The hidden file is left out.
    EXPECT_EQ(fHandler.countFolderItems(Path("t")), 4);
    EXPECT_EQ(fHandler.countFolderItems(Path("t/a.txt")), 1);
    // A missing path still counts as one item here, while getFileCount gives 0 for it.
    EXPECT_EQ(fHandler.countFolderItems(Path("missing")), 1);
    EXPECT_EQ(fHandler.getFileCount(Path("t")), 2);
    EXPECT_EQ(fHandler.getFileCount(Path("missing")), 0);
    // Despite the name, subfolders are counted: the two are "a.txt" and the folder "s".
    EXPECT_EQ(fHandler.getTopLevelFileCount(Path("t")), 2);
    // The hidden file does count towards the size: 5 + 3 + 1 = 9 bytes.
    EXPECT_EQ(fHandler.getByteCount(Path("t"), false), 9);

    QStringList relative = fHandler.getFileList(Path("t"), true, true, true);
    // The order within one level is left open, so the first two entries are sorted before
    // comparing. What is fixed is that a whole level comes before the next one: "s/b.txt" must be
    // third.
    QStringList firstLevel = relative.mid(0, 2);
    firstLevel.sort();
    EXPECT_EQ(firstLevel, QStringList({"a.txt", "s"}));
    EXPECT_EQ(relative.mid(2), QStringList({"s/b.txt"}));
    // With the second flag off the folder "s" drops out, and with the third off the paths are
    // absolute.
    QStringList absolute = fHandler.getFileList(Path("t"), true, false, false);
    absolute.sort();
    EXPECT_EQ(absolute, QStringList({Path("t/a.txt"), Path("t/s/b.txt")}));
    EXPECT_EQ(fHandler.getFileList(Path("t/a.txt"), true, false, true), QStringList({"a.txt"}));
    EXPECT_TRUE(fHandler.getFileList(Path("t/a.txt"), false, true, false).isEmpty());
}

// With the flag the companion's 2 bytes are added to the file's 5. A path that is itself a
// companion has none of its own, and a missing file counts as 0.
TEST_F(FileHandlerTest, SizesWithAndWithoutTheCompanion)
{
    Make("a.txt", "12345");
    Make("._a.txt", "12");
    EXPECT_EQ(fHandler.getByteCount(Path("a.txt"), true), 7);
    EXPECT_EQ(fHandler.getByteCount(Path("a.txt"), false), 5);
    EXPECT_EQ(fHandler.getDotUnderscoreByteCount(Path("a.txt")), 2);
    EXPECT_EQ(fHandler.getDotUnderscoreByteCount(Path("._a.txt")), 0);
    EXPECT_EQ(fHandler.getByteCount(Path("missing"), true), 0);
}

// Names are compared without regard to case, and findFile also accepts a folder.
TEST_F(FileHandlerTest, SearchesByNameAndWildcard)
{
    MakeFolder("t/s/deeper");
    Make("t/s/a.pdf");
    Make("t/s/deeper/x.txt");
    Make("t/s/deeper/A.PDF.bak");
    EXPECT_EQ(fHandler.findFile(Path("t"), "A.PDF"), Path("t/s/a.pdf"));
    EXPECT_EQ(fHandler.findFile(Path("t"), "s"), Path("t/s"));
    EXPECT_EQ(fHandler.findFile(Path("missing"), "s"), "");
    // The pattern must cover the whole name, so "A.PDF.bak" does not match although it contains
    // ".PDF".
    EXPECT_EQ(fHandler.findFilesByWildcard(Path("t"), "*.PDF"), QStringList({Path("t/s/a.pdf")}));
    EXPECT_EQ(fHandler.findFileByWildcard(Path("t"), "?.txt"), Path("t/s/deeper/x.txt"));
    EXPECT_EQ(fHandler.findFileByWildcard(Path("t"), "*.doc"), "");

    // The third argument limits the depth. A limit of 1 reaches the files in "t/s" but not those
    // in "t/s/deeper", and 0 means no limit, as the next two calls show.
    EXPECT_EQ(fHandler.findFileDepthFirst(Path("t"), "A.pdf", 1, 0), Path("t/s/a.pdf"));
    EXPECT_EQ(fHandler.findFileDepthFirst(Path("t"), "x.txt", 1, 0), "");
    EXPECT_EQ(fHandler.findFileDepthFirst(Path("t"), "x.txt", 0, 0), Path("t/s/deeper/x.txt"));
    EXPECT_EQ(fHandler.findFileDepthFirst(Path("t"), "s", 0, 0), "");  // files only
}

// Following the link would lead from "t/s/loop" back to "t" without end, so the walks must not
// enter it.
TEST_F(FileHandlerTest, WalksEndInATreeWithALinkBackToItsRoot)
{
    MakeFolder("t/s");
    Make("t/s/a.txt");
    ASSERT_TRUE(QFile::link(Path("t"), Path("t/s/loop")));
    EXPECT_EQ(fHandler.getFileCount(Path("t")), 1);
    EXPECT_EQ(fHandler.findFile(Path("t"), "none"), "");
    EXPECT_EQ(fHandler.findFileDepthFirst(Path("t"), "none", 0, 0), "");
    // The link counts as an item without being entered: t, s, a.txt and loop make 4.
    EXPECT_EQ(fHandler.countFolderItems(Path("t")), 4);
}

// One busy file deep in the tree makes the check fail for the whole folder, and closing it is
// enough to make it pass again. A missing path passes too, so true does not mean that the path
// exists.
TEST_F(FileHandlerTest, AccessFailsForAFileOpenForWriting)
{
    MakeFolder("t/s");
    Make("t/s/a.txt");
    EXPECT_TRUE(fHandler.checkAccess(Path("t")));
    EXPECT_TRUE(fHandler.checkAccess(Path("missing")));
    // The writer allows others to read, so the file is not fully locked. Even so, the check must
    // report it.
    const HANDLE writer = CreateFileW(WindowsOf(Path("t/s/a.txt")).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fHandler.checkAccess(Path("t")));
    CloseHandle(writer);
    EXPECT_TRUE(fHandler.checkAccess(Path("t")));
}

TEST_F(FileHandlerTest, ReadingFiles)
{
    Make("a.txt", "content");
    bool ok = false;
    EXPECT_EQ(fHandler.readFile(Path("a.txt"), &ok), "content");
    EXPECT_TRUE(ok);
    // The flag is still true from the read before, so the check below proves that a failure sets
    // it to false rather than leaving it alone.
    EXPECT_TRUE(fHandler.readFile(Path("missing"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    // One line in total: the successful read logged nothing. The assertion also guards first(),
    // which needs a list that is not empty.
    ASSERT_EQ(fLog.lines.size(), 1);
    EXPECT_EQ(fLog.lines.first().context, "FileHandler::readFile");
}

// The read-only file lies one folder down, so the call has to walk the tree and not just change
// the path it is given.
TEST_F(FileHandlerTest, ReadWritePermissionsForATree)
{
    MakeFolder("t/s");
    Make("t/s/a.txt");
    const std::u16string file = WindowsOf(Path("t/s/a.txt"));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(fHandler.setRWPermissions(Path("t")));
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(fHandler.setRWPermissions(Path("missing")));
}

TEST(FileHandlerQueries, FreeSpaceAndDisks)
{
    FileHandler* handler = FileHandler::GetInstance();
    // Failure is the largest 64-bit value and not 0, since 0 is a valid answer for a full disk.
    EXPECT_EQ(handler->getFreeSpace("Q:\\"), ~uint64_t(0));
    EXPECT_NE(handler->getFreeSpace("C:\\"), ~uint64_t(0));
    EXPECT_TRUE(handler->hasDiskInDrive("C:\\"));
    // The override changes only the reported type. As a CD drive, C still has a readable disk and
    // Q has none, so the answer comes from looking at the drive and not from its type alone.
    Win32Shim::SetDriveTypeOverride('C', DRIVE_CDROM);
    EXPECT_TRUE(handler->hasDiskInDrive("C:\\"));
    Win32Shim::SetDriveTypeOverride('Q', DRIVE_CDROM);
    EXPECT_FALSE(handler->hasDiskInDrive("Q:\\"));
    // The overrides would otherwise stay in force for tests that run later in the same process.
    // The checks above are EXPECTs, so a failed one does not skip this line.
    Win32Shim::ClearDriveTypeOverrides();
}

// The document written with sorted attributes.
QString Written(const QString& inXml, bool inDescending, bool inWholeDocument = true)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(inXml));
    QString text;
    QXmlStreamWriter writer(&text);
    // The first child is the root element, as the test's XML has no declaration before it. The
    // other choice is a null node, for which nothing may be written.
    FileHandler::saveXmlNodeKeepingAttributesOrder(inWholeDocument ? document.firstChild() : QDomNode(),
                                                   inDescending, writer);
    return text;
}

// Sorting goes by character code, so the capital C comes before a and b. The comment is dropped,
// the CDATA section turns into ordinary escaped text, and elements without content are written in
// the short form.
TEST(FileHandlerXml, AttributesAreSortedByName)
{
    const QString xml = "<r><e b=\"2\" a=\"1\" C=\"3\">t<!-- gone --><![CDATA[<c>]]><f/></e><g/></r>";
    EXPECT_EQ(Written(xml, false), "<r><e C=\"3\" a=\"1\" b=\"2\">t&lt;c&gt;<f/></e><g/></r>");
    EXPECT_EQ(Written(xml, true), "<r><e b=\"2\" a=\"1\" C=\"3\">t&lt;c&gt;<f/></e><g/></r>");
    EXPECT_EQ(Written(xml, false, false), "");

    // A parser reads the same elements, attributes and text back.
    QXmlStreamReader reader(Written(xml, false));
    QStringList seen;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            QString item = reader.name().toString();
            // The attributes are joined in the order the parser gives them, so the expected string
            // checks their order as well as their values.
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                item += " " + attribute.name().toString() + "=" + attribute.value().toString();
            seen.append(item);
        } else if (reader.isCharacters()) {
            seen.append(reader.text().toString());
        }
    }
    // The loop also ends on a parse error, since atEnd is true then too, so a broken document has
    // to be ruled out separately.
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(seen, QStringList({"r", "e C=3 a=1 b=2", "t<c>", "f", "g"}));
}

}  // namespace

}  // namespace FileHandlerQueriesTests
