// Mac file types and PC extensions: the correspondence table, the AFP
// information stream and the extension manager.
#include <QBuffer>

#include "qtbridge/AppleDouble.h"
#include "qtbridge/MacFileTypes.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace MacFileTypesTests {

using namespace FileHandlerTestSupport;
using namespace Orlavex;

namespace {

const char* const cTable =
    "<Table>"
    "<Record PCExtension=\".txt\" Type=\"TEXT\" Creator=\"????\" Program=\"Any Text\"/>"
    "<Record PCExtension=\".rtf\" Type=\"TEXT\" Creator=\"MSWD\" Program=\"Word\"/>"
    "<Other PCExtension=\".no\" Type=\"TEXT\" Creator=\"XXXX\"/>"
    "<Record PCExtension=\".text\" Type=\"TEXT\" Creator=\"????\" Program=\"Later Text\"/>"
    "<Record PCExtension=\".PDF\" Type=\"PDF \" Creator=\"CARO\" Program=\"Reader\"/>"
    "</Table>";

// The table loaded for one test and released after it.
class MacFileTypesTest : public FileHandlerTest {
protected:
    void SetUp() override
    {
        FileHandlerTest::SetUp();
        Make("table.xml", cTable);
        // createPcExchange fills the table that instance() hands out and that FileExtensionManager
        // searches. If it fails here, the test body does not run.
        ASSERT_NE(PcExchange::createPcExchange(Path("table.xml")), nullptr);
    }
    // A test may have released the table itself, so release has to bear a second call.
    void TearDown() override { PcExchange::release(); }

    // Writes the ":AFP_AfpInfo" stream of a file with type and creator at byte 16.
    void WriteAfpInfo(const QString& inRelative, const QByteArray& inTypeAndCreator)
    {
        // A colon after the file name addresses a named stream of the same file on Windows, so no
        // second file appears in the folder.
        const std::u16string stream = WindowsOf(Path(inRelative)) + u":AFP_AfpInfo";
        const HANDLE handle = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        // 16 filler bytes, then four of type and four of creator, then 36 zeros: 60 bytes in all.
        const QByteArray bytes = QByteArray(16, '\1') + inTypeAndCreator + QByteArray(36, '\0');
        DWORD written = 0;
        WriteFile(handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(handle);
    }

    // Builds the AppleDouble file that carries the Mac type beside the data file: a header, one
    // entry descriptor and the Finder information itself.
    void WriteCompanion(const QString& inRelative, const QByteArray& inTypeAndCreator)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        AppleDouble::writeBigEndian32(&buffer, 0x00051607);
        AppleDouble::writeBigEndian32(&buffer, 0x00020000);
        buffer.write(QByteArray(16, '\0'));
        // One entry follows: its id 9 (Finder information), its offset and its length. The header
        // takes 4 + 4 + 16 + 2 = 26 bytes and the descriptor 12, which gives the offset 38.
        AppleDouble::writeBigEndian16(&buffer, 1);
        AppleDouble::writeBigEndian32(&buffer, 9);
        AppleDouble::writeBigEndian32(&buffer, 38);
        AppleDouble::writeBigEndian32(&buffer, 32);
        // Type and creator take 8 bytes and the zeros 24, which matches the length of 32 written
        // above.
        buffer.write(inTypeAndCreator + QByteArray(24, '\0'));
        const QFileInfo info(Path(inRelative));
        // The companion lies in the same folder as its file, with "._" before the name: f/sub/deep
        // gets f/sub/._deep.
        Make(QFileInfo(inRelative).path() + "/._" + info.fileName(), buffer.data());
    }
};

TEST_F(MacFileTypesTest, TheAnyCreatorRowIsTheFallbackAndTheLastOneWins)
{
    const PcExchange* table = PcExchange::instance();
    QString extension;
    // A row with the exact creator wins, although an any-creator row for the same type stands
    // after it.
    EXPECT_TRUE(table->findExtension("TEXT", "MSWD", extension));
    EXPECT_EQ(extension, ".rtf");
    // No row names ABCD, so the any-creator rows decide; of .txt and .text the later one is taken.
    EXPECT_TRUE(table->findExtension("TEXT", "ABCD", extension));
    EXPECT_EQ(extension, ".text");
    extension.clear();
    EXPECT_FALSE(table->findExtension("JPEG", "MSWD", extension));
    // Types compare with case, and so do the program names below.
    EXPECT_FALSE(table->findExtension("text", "MSWD", extension));
    EXPECT_TRUE(table->findExtension(QString("Reader"), extension));
    EXPECT_EQ(extension, ".PDF");
    EXPECT_FALSE(table->findExtension(QString("reader"), extension));

    QString type, creator;
    // Extensions are searched without regard to case: .pdf finds the row written as .PDF.
    EXPECT_TRUE(table->findFileTypeAndCreator(".pdf", type, creator));
    EXPECT_EQ(type, "PDF ");
    EXPECT_EQ(creator, "CARO");
    // The extension .no stands in an element other than Record, so it never enters the table; the
    // list of all entries below lacks it too.
    EXPECT_FALSE(table->findFileTypeAndCreator(".no", type, creator));
    EXPECT_EQ(table->getAllEntries(), QStringList({"Any Text", "Word", "Later Text", "Reader"}));
}

TEST_F(MacFileTypesTest, AMalformedTableIsLoggedAndEmpty)
{
    const std::string table(cTable);
    // The text up to the PDF row: whole rows, but neither that row nor the end tag.
    const std::string complete = table.substr(0, table.find("<Record PCExtension=\".PDF"));
    // Cut in the first row, after whole rows, in a row after whole rows, and
    // with the end tag missing.
    const std::string texts[] = {"<Table><Record", complete, complete + "<Record PCExtension=\".pdf",
                                 table.substr(0, table.size() - 3)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Cleared in each round, so the check below sees exactly the one message of this text.
        fLog.lines.clear();
        Make("bad.xml", text.c_str());
        const PcExchange* exchange = PcExchange::createPcExchange(Path("bad.xml"));
        // Even a failed load replaces the table of the fixture, so no lookup can go on with old
        // rows.
        ASSERT_EQ(exchange, PcExchange::instance());
        // Rows read before the fault are dropped as well: a table is taken whole or not at all.
        EXPECT_TRUE(exchange->getAllEntries().isEmpty());
        QString extension;
        EXPECT_FALSE(exchange->findExtension("TEXT", "MSWD", extension));
        EXPECT_EQ(fLog.Messages(ILogInterface::Assert),
                  QStringList({"Can't read mac file types / extension correspondance table"}));
    }
    PcExchange::createPcExchange(Path("missing.xml"));
    // One message is left from the last round of the loop and one comes from the missing file.
    EXPECT_EQ(fLog.Messages(ILogInterface::Assert).size(), 2);
}

TEST_F(MacFileTypesTest, TypesFromTheAfpStreamAndFromTheCompanion)
{
    Make("stream");
    WriteAfpInfo("stream", QByteArray("PDF CARO"));
    QString type, creator;
    EXPECT_TRUE(getMacFileTypeFromAfpInfo(Path("stream"), type, creator));
    EXPECT_EQ(type, "PDF ");
    EXPECT_EQ(creator, "CARO");

    Make("companion");
    WriteCompanion("companion", "TEXTMSWD");
    // This file has no AFP stream, so the direct reader fails, while getFileInfo goes on to the
    // companion file.
    EXPECT_FALSE(getMacFileTypeFromAfpInfo(Path("companion"), type, creator));
    EXPECT_TRUE(FileExtensionManager::getFileInfo(Path("companion"), type, creator));
    EXPECT_EQ(type + creator, "TEXTMSWD");
    QString extension;
    // The whole chain: the stream gives type and creator, and the table turns them into the
    // extension, spelled as in its row.
    EXPECT_TRUE(FileExtensionManager::getExtension(Path("stream"), extension));
    EXPECT_EQ(extension, ".PDF");
    EXPECT_TRUE(fLog.Messages(ILogInterface::Debug)
                    .contains(QString("Found extension '.PDF' for Mac type 'PDF ' and creator 'CARO' of the file '%1'")
                                  .arg(Path("stream"))));

    Make("plain");
    // Neither stream nor companion exists, so there is no type to report. An empty path fails too,
    // but leaves a message of its own.
    EXPECT_FALSE(FileExtensionManager::getFileInfo(Path("plain"), type, creator));
    EXPECT_FALSE(FileExtensionManager::getFileInfo(QString(), type, creator));
    EXPECT_TRUE(fLog.Messages(ILogInterface::Debug).contains("Cannot get file info for the empty file path"));
}

TEST_F(MacFileTypesTest, TypeTestsAndNameCompletion)
{
    // The folder f holds an .rtf file directly, and f/sub holds a file without extension whose
    // companion gives TEXT and MSWD, which the table maps to .rtf.
    MakeFolder("f/sub");
    Make("f/sub/deep");
    WriteCompanion("f/sub/deep", "TEXTMSWD");
    Make("f/report.rtf");
    Make("noext");
    WriteCompanion("noext", "PDF CARO");

    // The extension may be given in either case and with or without its dot. A file without one,
    // like noext, is judged by its Mac type.
    EXPECT_TRUE(FileExtensionManager::isType(Path("f/report.rtf"), ".RTF"));
    EXPECT_TRUE(FileExtensionManager::isType(Path("noext"), "pdf"));
    EXPECT_FALSE(FileExtensionManager::isType(Path("noext"), "rtf"));
    // A folder is of a type when a file in it is; f holds nothing that counts as pdf.
    EXPECT_TRUE(FileExtensionManager::isType(Path("f"), "rtf"));
    EXPECT_FALSE(FileExtensionManager::isType(Path("f"), "pdf"));
    EXPECT_TRUE(FileExtensionManager::isType(Path("f/sub"), "rtf"));  // its own file
    EXPECT_FALSE(FileExtensionManager::isType(QString(), "rtf"));

    // The table says .PDF, but the extension is appended in lower case. Where no Mac type can be
    // found, as in the two calls below, the name comes back unchanged.
    EXPECT_EQ(FileExtensionManager::adjustNameWithExtension(Path("noext"), "Name"), "Name.pdf");
    EXPECT_EQ(FileExtensionManager::adjustNameWithExtension(Path("f/report.rtf"), "Name"), "Name");
    EXPECT_EQ(FileExtensionManager::adjustNameWithExtension(Path("missing"), "Name"), "Name");

    // Without a table the lookup must fail with a message instead of using a null instance,
    // although the file still has its companion.
    PcExchange::release();
    QString extension;
    EXPECT_FALSE(FileExtensionManager::getExtension(Path("noext"), extension));
    EXPECT_EQ(fLog.Messages(ILogInterface::Assert).last(),
              "Mac file type correspondence table in not initialized; cannot find extension for the file: " +
                  Path("noext"));
}

}  // namespace

}  // namespace MacFileTypesTests
