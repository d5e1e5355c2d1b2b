// AppleDouble companions, the "__MACOSX" layout, the big-endian fields and
// the Finder information of AppleDouble files.
#include <QBuffer>

#include "qtbridge/AppleDouble.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace AppleDoubleTests {

using namespace FileHandlerTestSupport;
using namespace Orlavex::AppleDouble;
using Orlavex::MacFileTypeInfo;

namespace {

// An AppleDouble file: magic, version, filler and the entries (id, offset,
// length) followed by the data they point to.
struct AppleDoubleEntry {
    uint32_t id;
    QByteArray data;
};

// Entries keep the order given, both in the table and in the data behind it. Passing another
// inMagic gives a file that is wrong in its first field only.
QByteArray AppleDoubleBytes(const QList<AppleDoubleEntry>& inEntries, uint32_t inMagic = 0x00051607)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeBigEndian32(&buffer, static_cast<int>(inMagic)));
    EXPECT_TRUE(writeBigEndian32(&buffer, 0x00020000));
    buffer.write(QByteArray(16, '\0'));
    EXPECT_TRUE(writeBigEndian16(&buffer, inEntries.size()));
    // Offsets count from the start of the file: 4 + 4 + 16 + 2 bytes of header, then 12 for each
    // entry. With two entries the data starts at 50, and an 8-byte first entry puts the second at
    // 58.
    int offset = 26 + 12 * inEntries.size();
    for (const AppleDoubleEntry& entry : inEntries) {
        writeBigEndian32(&buffer, static_cast<int>(entry.id));
        writeBigEndian32(&buffer, offset);
        writeBigEndian32(&buffer, entry.data.size());
        offset += entry.data.size();
    }
    for (const AppleDoubleEntry& entry : inEntries)
        buffer.write(entry.data);
    return buffer.data();
}

TEST_F(FileHandlerTest, CompanionAndDataFileArePartners)
{
    Make("a.txt");
    Make("._a.txt");
    Make("lonely");
    EXPECT_EQ(getAppleDoubleCompanionPath(Path("a.txt")), Path("._a.txt"));
    EXPECT_EQ(getAppleDoublePartnerPath(Path("a.txt")), Path("._a.txt"));
    // The partner lookup works in both directions, while the companion lookup above goes from the
    // data file to its "._" file.
    EXPECT_EQ(getAppleDoublePartnerPath(Path("._a.txt")), Path("a.txt"));
    // A data file without a companion gives an empty path, just as a missing file does.
    EXPECT_EQ(getAppleDoubleCompanionPath(Path("lonely")), "");
    EXPECT_EQ(getAppleDoubleCompanionPath(Path("missing")), "");
    EXPECT_EQ(getAppleDoublePartnerPath(Path("missing")), "");
    // Neither file was made, so the answer rests on the name alone: "._" counts only at its start.
    EXPECT_TRUE(isAppleDoubleCompanion(Path("._x")));
    EXPECT_FALSE(isAppleDoubleCompanion(Path("a._x")));
    EXPECT_FALSE(copyWithMacOsxCompanion(Path("lonely"), fFolder));
}

TEST_F(FileHandlerTest, CompanionsComeBackFromTheMacOsxTree)
{
    Make("f");
    Make("sub/g");
    Make("__MACOSX/._f", "F");
    Make("__MACOSX/sub/._g", "G");
    // Each companion moves beside its data file at the same depth, so "__MACOSX/sub/._g" ends up
    // as "sub/._g", and the emptied tree is gone from the listing.
    restoreMacOsxCompanions(fFolder);
    EXPECT_EQ(Entries(), QStringList({"._f", "f", "sub"}));
    EXPECT_EQ(Entries("sub"), QStringList({"._g", "g"}));
    EXPECT_EQ(Read("sub/._g"), "G");
}

TEST_F(FileHandlerTest, CopyingIntoTheMacOsxLayout)
{
    Make("a.txt", "A");
    Make("._a.txt", "M");
    MakeFolder("out");
    // A companion left beside the target from before must not survive the copy, or it would
    // compete with the one under "__MACOSX".
    Make("out/._a.txt", "stale");
    EXPECT_TRUE(copyWithMacOsxCompanion(Path("a.txt"), Path("out")));
    EXPECT_EQ(Entries("out"), QStringList({"__MACOSX", "a.txt"}));
    EXPECT_EQ(Read("out/__MACOSX/._a.txt"), "M");

    // A second time "__MACOSX" exists already: nothing is copied.
    Make("b.txt", "B");
    Make("._b.txt", "N");
    EXPECT_FALSE(copyWithMacOsxCompanion(Path("b.txt"), Path("out")));
    EXPECT_EQ(Entries("out"), QStringList({"__MACOSX", "a.txt"}));
}

TEST(AppleDoubleFields, BigEndianRoundTripAndShortReads)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_TRUE(writeBigEndian16(&buffer, 0x1234));
    EXPECT_TRUE(writeBigEndian32(&buffer, static_cast<int>(0xCAFEBABE)));
    // The high byte comes first in each field, whatever the byte order of the host.
    EXPECT_EQ(buffer.data().toHex(), "1234cafebabe");
    // Reading and writing share one position in the buffer, so it has to go back to the start
    // first.
    buffer.seek(0);
    uint16_t small = 0;
    uint32_t large = 0;
    EXPECT_TRUE(readBigEndian16(&buffer, small));
    EXPECT_TRUE(readBigEndian32(&buffer, large));
    EXPECT_EQ(small, 0x1234);
    EXPECT_EQ(large, 0xCAFEBABEu);

    // One to three bytes left are no field.
    for (int left = 1; left <= 3; ++left) {
        QBuffer shortBuffer;
        shortBuffer.setData(QByteArray(left, '\x7f'));
        shortBuffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(readBigEndian32(&shortBuffer, large)) << left;
    }
    QBuffer one;
    one.setData(QByteArray(1, 'x'));
    one.open(QIODevice::ReadOnly);
    EXPECT_FALSE(readBigEndian16(&one, small));
    QString text;
    EXPECT_FALSE(readLatin1(&one, 2, text));
    // Rewound so that the next read does not depend on what the failed one consumed.
    one.seek(0);
    EXPECT_TRUE(readLatin1(&one, 1, text));
    EXPECT_EQ(text, "x");

    // A device that is not open fails instead of giving garbage.
    QBuffer closed;
    EXPECT_FALSE(readBigEndian16(&closed, small));
    EXPECT_FALSE(writeBigEndian16(&closed, 1));
}

TEST_F(FileHandlerTest, FinderInformationOfAppleDoubleFiles)
{
    // The Finder entry (id 9) comes second, so the reader has to find it by id and follow its
    // offset. Its data is 8 bytes of type and creator plus 24 of padding, 32 in all.
    Make("typed", AppleDoubleBytes({{2, "resource"}, {9, QByteArray("TEXTttxt") + QByteArray(24, '\0')}}));
    MacFileTypeInfo info;
    ASSERT_TRUE(getMacFileType(Path("typed"), &info));
    EXPECT_EQ(info.type, "TEXT");
    EXPECT_EQ(info.creator, "ttxt");
    EXPECT_EQ(info.finderInfo.size(), 32);
    // The result pointer may be null when only the outcome matters.
    EXPECT_TRUE(getMacFileType(Path("typed"), nullptr));

    // A file with no entries is well formed: the call succeeds and leaves the fields empty.
    Make("empty", AppleDoubleBytes({}));
    MacFileTypeInfo none;
    EXPECT_TRUE(getMacFileType(Path("empty"), &none));
    EXPECT_TRUE(none.type.isEmpty() && none.creator.isEmpty() && none.finderInfo.isEmpty());

    // Four bytes cannot hold both type and creator, so the type stays empty, yet the file is not
    // refused.
    Make("short", AppleDoubleBytes({{9, "TEXT"}}));
    EXPECT_TRUE(getMacFileType(Path("short"), &none));
    EXPECT_TRUE(none.type.isEmpty());

    // A Finder entry that claims more bytes than the file holds reads what is there.
    QByteArray huge = AppleDoubleBytes({{9, "PDF CARO"}});
    // The length of the first entry follows the 26-byte header and 4 bytes each of id and offset,
    // so byte 34 is its highest byte.
    huge[26 + 8] = '\x7f';  // length 0x7f000008
    Make("huge", huge);
    ASSERT_TRUE(getMacFileType(Path("huge"), &info));
    EXPECT_EQ(info.type, "PDF ");
    EXPECT_EQ(info.finderInfo.size(), 8);
}

TEST_F(FileHandlerTest, MalformedAppleDoubleFilesAreRefused)
{
    // 46 bytes: 26 of header, 12 for the entry and 8 of data. Each cut below ends inside the field
    // the row is named after; 33, for example, leaves three of the four offset bytes at 30 to 33.
    // The id and length rows expect the same text, so the row's name is what tells their failures
    // apart.
    const QByteArray good = AppleDoubleBytes({{9, "TEXTttxt"}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } const cases[] = {
        {"magic", AppleDoubleBytes({}, 0x00051600), "Can't read magic number from appledouble file"},
        {"tiny", good.left(3), "Can't read magic number from appledouble file"},
        {"version", good.left(6), "Invalid version of appledouble file"},
        {"filler", good.left(20), "Invalid filler in the appledouble file"},
        {"count", good.left(25), "Can't read entries number in the appledouble file"},
        {"id", good.left(28), "Can't read version number of the entry"},
        {"offset", good.left(33), "Can't read offset of the entry"},
        {"length", good.left(36), "Can't read version number of the entry"},
    };
    for (const Case& c : cases) {
        Make(c.name, c.bytes);
        // The comparison below is with the whole list of assert messages, so those of the previous
        // case have to go first.
        fLog.lines.clear();
        MacFileTypeInfo info;
        EXPECT_FALSE(getMacFileType(Path(c.name), &info)) << c.name;
        EXPECT_EQ(fLog.Messages(Orlavex::ILogInterface::Assert), QStringList({c.message})) << c.name;
    }
    fLog.lines.clear();
    EXPECT_FALSE(getMacFileType(Path("missing"), nullptr));
    EXPECT_EQ(fLog.Messages(Orlavex::ILogInterface::Assert), QStringList({"Can't open file for reading"}));
}

}  // namespace

}  // namespace AppleDoubleTests
