// Conversions between framework text, names, paths, string ids and tables and
// Qt strings, both ways.
#include <QStringList>

#include <string>

#include "io/GStringPoolSupport.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/qtbridge/FrameworkFixture.h"
#include "tests/support/BufferText.h"

namespace GQStringSupportTests {

using GQStringSupportTest = FrameworkFixture;

namespace {

// Texts that must cross unchanged both ways.
TEST_F(GQStringSupportTest, TextRoundTrips)
{
    // The line end here is a bare LF, because CR and CR LF are changed on the way to Qt and would
    // not survive a round trip.
    const QString texts[] = {
        QString(""),
        QString("plain"),
        QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"),
        QString::fromUtf8("music \xF0\x9D\x84\x9E and \xF0\x9F\x8E\xB5"),  // outside the BMP
        QString("line\none"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The flag only chooses how the framework stores the text; the way back must give the same
        // result for both.
        for (bool keepUtf8 : {true, false}) {
            const GString framework = GQStringSupport::ToGString(text, keepUtf8);
            EXPECT_EQ(GQStringSupport::ToQString(framework), text);
        }
        // Ties the two routes together: the bytes stored in a UTF-8 string are the same ones that
        // ToGBuffer makes.
        EXPECT_EQ(GQStringSupport::ToGString(text, true).GetEncodedBuffer(), GQStringSupport::ToGBuffer(text));
        EXPECT_EQ(GQStringSupport::ToQString(GQStringSupport::ToGBuffer(text)), text);
    }
}

TEST_F(GQStringSupportTest, KeepUtf8FlagChoosesTheStoredEncoding)
{
    // True keeps the text as UTF-8, false stores it as UTF-16, which the framework names
    // UnicodeEncoding.
    const QString text = QString::fromUtf8("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(GQStringSupport::ToGString(text, true).GetEncodingName(), GBuffer("UTF-8Encoding"));
    EXPECT_EQ(GQStringSupport::ToGString(text, false).GetEncodingName(), GBuffer("UnicodeEncoding"));
}

TEST_F(GQStringSupportTest, LineEndsAndNulsOnTheWayToQt)
{
    struct Row { const char* name; GBuffer bytes; QString expected; };
    // The lengths are passed explicitly, as a std::string made from a bare literal would end at
    // the NUL. CR LF counts as one line end and a lone CR as another, so CR CR LF gives two. The
    // byte E9 opens a three-byte sequence that z cannot continue: it becomes one U+FFFD and z is
    // kept.
    const Row rows[] = {
        {"CR LF and lone CR", GTestSupport::BufferOf(std::string("a\r\nb\rc\nd", 8)), "a\nb\nc\nd"},
        {"CR CR LF", GTestSupport::BufferOf(std::string("a\r\r\nb", 5)), "a\n\nb"},
        {"stops at NUL", GTestSupport::BufferOf(std::string("ab\0cd", 5)), "ab"},
        {"invalid UTF-8 is replaced", GTestSupport::BufferOf(std::string("a\xE9z", 3)), QString("a") + QChar(0xFFFD) + "z"},
        {"empty", GBuffer(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GQStringSupport::ToQString(row.bytes), row.expected);
        // The same bytes wrapped in a framework string must take the same path as the bare buffer.
        EXPECT_EQ(GQStringSupport::ToQString(GString(row.bytes, GUTF8Encoding::GetInstance(), true)), row.expected);
    }
    // Qt tells null from empty, though the two compare equal, so the check above would not notice
    // a null string.
    EXPECT_FALSE(GQStringSupport::ToQString(GBuffer()).isNull());
}

// The unit-for-unit conversions keep what the text conversions change: line
// ends, NULs, lone surrogates.
TEST_F(GQStringSupportTest, UnitConversionsKeepEveryUnit)
{
    // The second text needs its length, since the literal alone would stop at the NUL. The third
    // holds a high surrogate without its partner, the fourth a complete pair.
    const std::u16string texts[] = {
        u"a\r\nb\rc\nd", std::u16string(u"ab\0cd", 5), u"x\xD800y", u"\xD83C\xDFB5", u"",
    };
    for (const std::u16string& units : texts) {
        // The length counts bytes, two for each UTF-16 unit: the first text has 8 units and passes
        // 16.
        const GString text(reinterpret_cast<const unsigned char*>(units.data()), 2 * int32_t(units.size()),
                           GUnicodeEncoding::GetInstance(), false);
        const QString qt = GQStringSupport::ToQStringUnits(text);
        EXPECT_EQ(qt, QString::fromUtf16(units.data(), int(units.size())));
        // Both sides are compared as UTF-16, the form the text was made in, so no re-encoding can
        // hide or cause a difference.
        EXPECT_EQ(GQStringSupport::FromQStringUnits(qt).GetBuffer(GUnicodeEncoding::GetInstance()),
                  text.GetBuffer(GUnicodeEncoding::GetInstance()));
    }
}

TEST_F(GQStringSupportTest, ByteArraysKeepEveryByte)
{
    // Byte arrays are data, not text: the NUL in the middle and the two bytes after it must
    // arrive, so the length is given on both sides.
    const GBuffer bytes = GTestSupport::BufferOf(std::string("ab\0cd", 5));
    EXPECT_EQ(GQStringSupport::ToQByteArray(bytes), QByteArray("ab\0cd", 5));
    EXPECT_EQ(GQStringSupport::ToGBuffer(QByteArray("ab\0cd", 5)), bytes);
    EXPECT_TRUE(GQStringSupport::ToQByteArray(GBuffer()).isEmpty());
    EXPECT_TRUE(GQStringSupport::ToGBuffer(QByteArray()).IsEmpty());
}

// Text going from Qt to the framework ends at the first NUL, for strings, buffers and names alike.
// FromQStringUnits and the byte array conversions are the ones that carry it through.
TEST_F(GQStringSupportTest, QtTextStopsAtItsFirstNul)
{
    const QString text = QString("ab") + QChar(0) + "cd";
    EXPECT_EQ(GQStringSupport::ToQString(GQStringSupport::ToGString(text, true)), QStringLiteral("ab"));
    EXPECT_EQ(GQStringSupport::ToGBuffer(text), GBuffer("ab"));
    EXPECT_EQ(GQStringSupport::ToQString(GQStringSupport::ToGName(text)), QStringLiteral("ab"));
}

// The framework writes a character beyond U+FFFF as one three-byte sequence
// per surrogate; Qt must still get the character.
TEST_F(GQStringSupportTest, FrameworkUnicodeTextBeyondTheBmp)
{
    // D83C and DFB5 together are U+1F3B5. The array ends with a 0 unit because the constructor
    // below receives no length.
    const unsigned short units[] = {u'a', 0xD83C, 0xDFB5, u'b', 0};
    const GString text(reinterpret_cast<const char*>(units), GUnicodeEncoding::GetInstance(), true);
    // The literal is split before the b, which the compiler would otherwise read as a further hex
    // digit of the escape.
    EXPECT_EQ(GQStringSupport::ToQString(text), QString::fromUtf8("a\xF0\x9F\x8E\xB5" "b"));
    struct Row { const char* name; GBuffer bytes; QString expected; };
    // ED A0 BD is the surrogate D83D and ED B8 80 is DE00; in this order they join to U+1F600.
    // Without a partner in the right order each byte becomes its own U+FFFD: three for a lone high
    // surrogate, six for a swapped pair, two for a sequence cut after its second byte.
    const Row rows[] = {
        {"pair", GTestSupport::BufferOf(std::string("\xED\xA0\xBD\xED\xB8\x80", 6)), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"lone high", GTestSupport::BufferOf(std::string("\xED\xA0\xBDx", 4)), QString(3, QChar(0xFFFD)) + "x"},
        {"low before high", GTestSupport::BufferOf(std::string("\xED\xB8\x80\xED\xA0\xBD", 6)), QString(6, QChar(0xFFFD))},
        {"high at the end", GTestSupport::BufferOf(std::string("a\xED\xA0", 3)), QString("a") + QString(2, QChar(0xFFFD))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GQStringSupport::ToQString(row.bytes), row.expected);
    }
}

TEST_F(GQStringSupportTest, LoneSurrogatesDoNotBreakTheConversion)
{
    const QString lone = QString("a") + QChar(0xD800) + "b";
    const QString back = GQStringSupport::ToQString(GQStringSupport::ToGString(lone, true));
    // The length must stay 3 and the neighbours must be kept; what stands in the place of the lone
    // surrogate is left open.
    EXPECT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], u'a');
    EXPECT_EQ(back[2], u'b');
}

TEST_F(GQStringSupportTest, NullAndEmptyNames)
{
    // Null and empty are different names: a null QString gives the default GName, an empty one the
    // name of an empty buffer, and both keep that difference on the way back.
    const GName null = GQStringSupport::ToGName(QString());
    const GName empty = GQStringSupport::ToGName(QString(""));
    EXPECT_EQ(null, GName());
    EXPECT_NE(empty, GName());
    EXPECT_EQ(empty, GName(GBuffer()));
    EXPECT_TRUE(GQStringSupport::ToQString(null).isNull());
    EXPECT_TRUE(GQStringSupport::ToQString(empty).isEmpty());
    EXPECT_FALSE(GQStringSupport::ToQString(empty).isNull());
    EXPECT_EQ(GQStringSupport::ToQString(GQStringSupport::ToGName(QString::fromUtf8("n\xC3\xA4me"))),
              QString::fromUtf8("n\xC3\xA4me"));
}

TEST_F(GQStringSupportTest, PathsCrossInTheirPortableForm)
{
    // Slashes go in, the native form holds backslashes, and ToQString of the path gives slashes
    // again. The letters outside ASCII must survive with either storage encoding.
    const QString text = QString::fromUtf8("C:/Dir/F\xC3\xBC\xC3\xBC/file.txt");
    for (bool keepUtf8 : {true, false}) {
        const GPathName path = GQStringSupport::ToGPathName(text, keepUtf8);
        EXPECT_EQ(GQStringSupport::ToQString(path.GetNativePathString()),
                  QString::fromUtf8("C:\\Dir\\F\xC3\xBC\xC3\xBC\\file.txt"));
        EXPECT_EQ(GQStringSupport::ToQString(path), text);
    }
}

TEST_F(GQStringSupportTest, Tables)
{
    // The empty entry must keep its place, or the count and the positions after it would shift.
    const QStringList list = {"one", QString::fromUtf8("tw\xC3\xB6"), "", "C:/x/y"};
    const GTable<GString> strings = GQStringSupport::ToGStringTable(list);
    ASSERT_EQ(strings.GetCount(), 4);
    EXPECT_EQ(GQStringSupport::ToQStringList(strings), list);
    // A relative path stays relative; it is not completed with a drive or a current folder.
    const GTable<GPathName> paths = GQStringSupport::ToGPathNameTable(QStringList{"C:/a/b", "rel/c"});
    EXPECT_EQ(GQStringSupport::ToQStringList(paths), (QStringList{"C:/a/b", "rel/c"}));
    EXPECT_TRUE(GQStringSupport::ToQStringList(GTable<GString>()).isEmpty());
    EXPECT_EQ(GQStringSupport::ToGStringTable(QStringList()).GetCount(), 0);
}

TEST_F(GQStringSupportTest, StringIDs)
{
    // A row with id -1 continues the entry above it, so 91234500 owns two texts.
    static const GStringPoolDataStruct cRows[] = {
        {91234500, "first\r\nline"}, {-1, "second"}, {91234510, "Tip"},
    };
    // The 3 is the number of rows and has to follow the table above.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cRows, 3, false);
    // The single lookup returns only the first text of an entry, the list lookup below also its
    // continuation. CR LF turns into LF here too.
    EXPECT_EQ(GQStringSupport::StringIDToQString(91234500), QStringLiteral("first\nline"));
    EXPECT_EQ(GQStringSupport::StringIDToQStringList(91234500), (QStringList{"first\nline", "second"}));
    // An unknown id gives an empty text.
    EXPECT_EQ(GQStringSupport::StringIDToQString(91234599), QString(""));
    EXPECT_EQ(GQStringSupport::StringIDToToolTipQString(91234510), QStringLiteral("Tip"));
}

}  // namespace

}  // namespace GQStringSupportTests
