/*
 * Checks how a path table is written to and read from MIME data, and how paths are read from and
 * found in an item model. Expected bytes are built by hand with Utf16 rather than by the code
 * under test, so writer and reader are each held to a fixed layout as well as to each other.
 * Malformed or foreign input goes straight to the reader, and results are compared as string
 * lists, which keeps order and duplicates visible.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStandardItemModel>
#include <QUrl>
#include <memory>

#include "qtbridge/GQStringSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIPathListSupport.h"

namespace {

GPathName MakePath(const QString& inText)
{
    return GQStringSupport::ToGPathName(inText, false);
}

GTable<GPathName> MakePaths(const QStringList& inTexts)
{
    GTable<GPathName> paths;
    for (const QString& text : inTexts)
        paths.Append(MakePath(text));
    return paths;
}

QStringList PathTexts(const GTable<GPathName>& inPaths)
{
    QStringList texts;
    for (int32_t i = 0; i < inPaths.GetCount(); ++i)
        texts << GQStringSupport::ToQString(inPaths[i]);
    return texts;
}

// UTF-16 in the given byte order, with its byte-order mark.
QByteArray Utf16(const QString& inText, bool inLittleEndian)
{
    QByteArray bytes;
    // The mark goes through the same loop as the text, so it comes out as FF FE in little-endian
    // order and FE FF in big-endian order.
    const QString marked = QChar(0xFEFF) + inText;
    for (const QChar c : marked) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        // For example "A" (0x0041) becomes 41 00 in little-endian order and 00 41 otherwise.
        bytes.append(inLittleEndian ? low : high).append(inLittleEndian ? high : low);
    }
    return bytes;
}

std::unique_ptr<QMimeData> TableData(const QByteArray& inBytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData("orlavex/filetable", inBytes);
    return data;
}

}  // namespace

// The framework's encodings are up while the layer runs.
class PathListMimeData : public UiTest::LayerTest {};
class ModelPaths : public UiTest::LayerTest {};

TEST_F(PathListMimeData, AnEmptyTableIsTheBareFiftyByteBlock)
{
    // The returned pointer belongs to the caller, so it is wrapped at once.
    std::unique_ptr<QMimeData> data(GQUISupport::PathListToMimeData(GTable<GPathName>()));
    ASSERT_EQ(data->formats(), QStringList("orlavex/filetable"));
    EXPECT_EQ(data->data("orlavex/filetable"), Utf16("#BEGINTABLE\r\n#ENDTABLE\r\n", true));
    // The two lines are 13 and 11 characters with their line ends; with the mark that makes 25
    // units of two bytes.
    EXPECT_EQ(data->data("orlavex/filetable").size(), 50);
}

TEST_F(PathListMimeData, WritesDistinctPathsOnceAndReadsThemBackInOrder)
{
    // Five paths go in and four come out: the later "C:/A" is dropped although it is not adjacent
    // to the first, while "c:/a" stays because case counts. Quotes and backslashes must be escaped
    // with a backslash.
    const GTable<GPathName> paths =
        MakePaths({"C:/A", "c:/a", "C:/A", "/data/with \"quote\"", "/data/back\\slash"});
    std::unique_ptr<QMimeData> data(GQUISupport::PathListToMimeData(paths));
    EXPECT_EQ(data->data("orlavex/filetable"),
              Utf16("#BEGINTABLE\r\n\"C:/A\"\r\n\"c:/a\"\r\n\"/data/with \\\"quote\\\"\"\r\n"
                    "\"/data/back\\\\slash\"\r\n#ENDTABLE\r\n",
                    true));

    // The reader has to replace the table's contents; a leftover "/stale" would show in the
    // comparison.
    GTable<GPathName> read = MakePaths({"/stale"});
    ASSERT_TRUE(GQUISupport::MimeDataToPathList(data.get(), read));
    EXPECT_EQ(PathTexts(read), QStringList({"C:/A", "c:/a", "/data/with \"quote\"", "/data/back\\slash"}));
}

TEST_F(PathListMimeData, ReadsSwappedAndDecomposedTextAsComposedPaths)
{
    // An "e" followed by a combining acute accent, which the reader must join into the single
    // character U+00E9.
    const QString decomposed = QString("/data/Cafe") + QChar(0x0301);
    const QString composed = QString("/data/Caf") + QChar(0x00E9);
    for (const bool littleEndian : {true, false}) {
        // "/x" stands twice on purpose: duplicates are removed when writing, not when reading.
        auto data = TableData(Utf16("#BEGINTABLE\r\n\"" + decomposed + "\"\r\n\"/x\"\r\n\"/x\"\r\n#ENDTABLE\r\n",
                                    littleEndian));
        GTable<GPathName> read;
        ASSERT_TRUE(GQUISupport::MimeDataToPathList(data.get(), read));
        EXPECT_EQ(PathTexts(read), QStringList({composed, "/x", "/x"})) << "little-endian " << littleEndian;
    }
}

TEST_F(PathListMimeData, MalformedTablesGiveTrueWithWhatCouldBeRead)
{
    // In order: no bytes, text without the begin line, a missing end line, a zero unit that ends
    // the reading before "/b", and a mark followed by half a unit.
    struct Case {
        QByteArray Bytes;
        QStringList Expected;
    } cases[] = {
        {QByteArray(), {}},
        {Utf16("no table here", true), {}},
        {Utf16("#BEGINTABLE\r\n\"/a\"\r\n", true), {"/a"}},
        {Utf16("#BEGINTABLE\r\n\"/a\"\r\n", true) + QByteArray(2, '\0') + Utf16("\"/b\"\r\n", true), {"/a"}},
        {QByteArray("\xFF\xFE#", 3), {}},
    };
    for (const Case& c : cases) {
        GTable<GPathName> read;
        // The temporary MIME data lives until the end of the full expression, so the raw pointer
        // stays valid during the call.
        EXPECT_TRUE(GQUISupport::MimeDataToPathList(TableData(c.Bytes).get(), read));
        EXPECT_EQ(PathTexts(read), c.Expected) << c.Bytes.toHex().constData();
    }
}

TEST_F(PathListMimeData, OwnFormatWinsOverUriListAndForeignUrlsGiveEmptyPaths)
{
    std::unique_ptr<QMimeData> both(GQUISupport::PathListToMimeData(MakePaths({"/own"})));
    // This adds a URI list beside the table, so both formats are on offer.
    both->setUrls({QUrl::fromLocalFile("/foreign")});
    GTable<GPathName> read;
    ASSERT_TRUE(GQUISupport::MimeDataToPathList(both.get(), read));
    EXPECT_EQ(PathTexts(read), QStringList("/own"));

    QMimeData foreign;
    foreign.setUrls({QUrl::fromLocalFile("/tmp/one.pdf"), QUrl("https://example.org/x"),
                     QUrl::fromLocalFile("/tmp/two.pdf")});
    // The web URL keeps its place as an empty path, so three URLs give three entries.
    ASSERT_TRUE(GQUISupport::MimeDataToPathList(&foreign, read));
    EXPECT_EQ(PathTexts(read), QStringList({"/tmp/one.pdf", "", "/tmp/two.pdf"}));

    QMimeData neither;
    neither.setText("/tmp/one.pdf");
    // Without either format the result is false, and the three paths left from the read above are
    // cleared.
    EXPECT_FALSE(GQUISupport::MimeDataToPathList(&neither, read));
    EXPECT_EQ(read.GetCount(), 0);
}

TEST_F(PathListMimeData, SurvivesTheClipboard)
{
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard takes ownership of the MIME data, so no smart pointer holds it here.
    clipboard->setMimeData(GQUISupport::PathListToMimeData(MakePaths({"/tmp/a b", "/tmp/c"})));
    GTable<GPathName> read;
    ASSERT_TRUE(GQUISupport::MimeDataToPathList(clipboard->mimeData(), read));
    EXPECT_EQ(PathTexts(read), QStringList({"/tmp/a b", "/tmp/c"}));
    clipboard->clear();
}

TEST_F(ModelPaths, ReadStringIndexesAndFindPathsAmongChildren)
{
    QStandardItemModel model;
    EXPECT_FALSE(GQUISupport::FindModelIndexByPath(&model, MakePath("/a"), Qt::DisplayRole).isValid());
    auto* top = new QStandardItem("/top");
    auto* child = new QStandardItem("/top/child.pdf");
    top->appendRow(child);
    model.appendRow(top);
    auto* number = new QStandardItem;
    // A number, not a string: reading it as a path must fail and leave the caller's path as it
    // was.
    number->setData(7, Qt::DisplayRole);
    model.appendRow(number);

    GPathName path = MakePath("/kept");
    EXPECT_FALSE(GQUISupport::GetModelPath(number->index(), Qt::DisplayRole, path));
    EXPECT_EQ(GQStringSupport::ToQString(path), "/kept");
    EXPECT_TRUE(GQUISupport::GetModelPath(child->index(), Qt::DisplayRole, path));
    EXPECT_EQ(GQStringSupport::ToQString(path), "/top/child.pdf");
    // The match is a child of a top-level row, so the search must go below the first level.
    EXPECT_EQ(GQUISupport::FindModelIndexByPath(&model, MakePath("/top/child.pdf"), Qt::DisplayRole),
              child->index());
    EXPECT_FALSE(GQUISupport::FindModelIndexByPath(&model, MakePath("/TOP"), Qt::DisplayRole).isValid());
}
