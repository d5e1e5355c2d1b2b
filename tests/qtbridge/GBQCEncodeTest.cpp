// Text codec functions: byte-order marks, UTF-8 validity, the Mac Roman guess
// and the readers of bytes of unknown origin.
#include <gtest/gtest.h>

#include "qtbridge/GBQCEncode.h"
#include "qtbridge/GBQCMacRomanGuess.h"
#include "tests/qtbridge/LocalCodecScope.h"

namespace {

// Pins down how bytes become text and text becomes bytes, from readers with a named codec to
// readers that must find out the encoding themselves. Byte-order marks, UTF-8 validity and the Mac
// Roman score are tested alone first, then together as steps of one decision. Tests whose result
// depends on the local 8-bit codec hold a LocalCodecScope. The helper takes unsigned values so
// that bytes from 0x80 up can stand in braces without a narrowing error where char is signed.
QByteArray ByteArrayOf(std::initializer_list<unsigned char> inBytes)
{
    QByteArray bytes;
    for (unsigned char b : inBytes)
        bytes.append(char(b));
    return bytes;
}

TEST(GBQCEncodeTest, ByteOrderMarksNeedTheirFullLength)
{
    EXPECT_TRUE(GBQCEncode::hasUtf16Bom(ByteArrayOf({0xFF, 0xFE})));
    EXPECT_TRUE(GBQCEncode::hasUtf16Bom(ByteArrayOf({0xFE, 0xFF, 0x00})));
    EXPECT_FALSE(GBQCEncode::hasUtf16Bom(ByteArrayOf({0xFF})));
    EXPECT_FALSE(GBQCEncode::hasUtf16Bom(QByteArray()));
    EXPECT_TRUE(GBQCEncode::hasUtf8Bom(ByteArrayOf({0xEF, 0xBB, 0xBF})));
    EXPECT_FALSE(GBQCEncode::hasUtf8Bom(ByteArrayOf({0xEF, 0xBB})));
}

TEST(GBQCEncodeTest, Utf8WithAndWithoutMark)
{
    EXPECT_EQ(GBQCEncode::toUtf8(QStringLiteral("a"), true), ByteArrayOf({0xEF, 0xBB, 0xBF, 0x61}));
    EXPECT_EQ(GBQCEncode::toUtf8(QStringLiteral("a"), false), QByteArray("a"));
    // With -1 the reader looks for the terminating NUL and so ends after ab. The QByteArray below
    // brings its length of 5, and the NUL counts as a character.
    EXPECT_EQ(GBQCEncode::fromUtf8("ab\0cd", -1), QStringLiteral("ab"));
    EXPECT_EQ(GBQCEncode::fromUtf8(QByteArray("ab\0cd", 5)).size(), 5);
}

TEST(GBQCEncodeTest, Utf16WritesAMarkAndReadsOne)
{
    const QByteArray encoded = GBQCEncode::toUtf16(QStringLiteral("A"));
    // Two bytes of mark and two for the letter.
    ASSERT_EQ(encoded.size(), 4);
    EXPECT_TRUE(GBQCEncode::hasUtf16Bom(encoded));
    // The closing 0 is needed by the call with -1, which reads until it finds one. The mark is
    // consumed and is not part of the text. A positive length counts 16-bit units, not bytes.
    const unsigned short units[] = {0xFEFF, u'h', u'i', 0};
    EXPECT_EQ(GBQCEncode::fromUtf16(units, -1), QStringLiteral("hi"));
    EXPECT_EQ(GBQCEncode::fromUtf16(units + 1, 1), QStringLiteral("h"));
}

TEST(GBQCEncodeTest, NamedCodecsRoundTrip)
{
    const QString eUmlaut = QString(QChar(0xE4));
    EXPECT_EQ(GBQCEncode::toMacRoman(eUmlaut), ByteArrayOf({0x8A}));
    EXPECT_EQ(GBQCEncode::fromMacRoman(ByteArrayOf({0x8A, 0x8A})), eUmlaut + eUmlaut);
    // Qt's Mac Roman is the current Apple table: DB is the euro sign.
    EXPECT_EQ(GBQCEncode::fromMacRoman(ByteArrayOf({0xDB})), QString(QChar(0x20AC)));
    EXPECT_EQ(GBQCEncode::toLatin1(eUmlaut), ByteArrayOf({0xE4}));
    EXPECT_EQ(GBQCEncode::fromLatin1(ByteArrayOf({0xE4, 0x00, 0x41})).size(), 3);
    const QString nihon = QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(GBQCEncode::toShiftJis(nihon), ByteArrayOf({0x93, 0xFA, 0x96, 0x7B}));
    EXPECT_EQ(GBQCEncode::fromShiftJis(GBQCEncode::toShiftJis(nihon)), nihon);
    // KOI8-R has no kanji, so each of the two turns into a question mark when encoded. The loss is
    // silent, and only the x comes back.
    EXPECT_EQ(GBQCEncode::fromEncoding("koi8-r", GBQCEncode::toEncoding("koi8-r", nihon + "x")),
              QStringLiteral("??x"));
}

TEST(GBQCEncodeTest, NegativeLengthOfANamedCodecReadsNothing)
{
    // Differs from fromUtf8 and fromUtf16, where -1 means up to the NUL: here the caller has to
    // give the real length.
    EXPECT_TRUE(GBQCEncode::fromMacRoman("abc", -1).isEmpty());
    EXPECT_EQ(GBQCEncode::fromMacRoman("abc", 2), QStringLiteral("ab"));
}

TEST(GBQCEncodeTest, UnknownCodecGivesEmptyResults)
{
    // An unknown name shows only in the result: the readers give a null string, the writer an
    // empty array and the validity check false.
    EXPECT_TRUE(GBQCEncode::fromEncoding("no-such-codec", QByteArray("abc")).isNull());
    EXPECT_TRUE(GBQCEncode::fromEncoding("no-such-codec", "abc", 3).isNull());
    EXPECT_TRUE(GBQCEncode::toEncoding("no-such-codec", QStringLiteral("abc")).isEmpty());
    EXPECT_FALSE(GBQCEncode::isValidEncoding("no-such-codec", QByteArray("abc")));
}

TEST(GBQCEncodeTest, Utf8Validity)
{
    EXPECT_TRUE(GBQCEncode::isValidUtf8(QByteArray()));
    EXPECT_TRUE(GBQCEncode::isValidUtf8(ByteArrayOf({0xC3, 0xA9})));
    // 0xE9 opens a three-byte sequence that never comes, while 0x8A below is a continuation byte
    // with nothing before it.
    EXPECT_FALSE(GBQCEncode::isValidUtf8(ByteArrayOf({0xE9})));
    EXPECT_FALSE(GBQCEncode::isValidUtf8(ByteArrayOf({0x8A, 0x65})));
    // An unfinished sequence at the end is not valid UTF-8 either.
    EXPECT_FALSE(GBQCEncode::isValidUtf8(ByteArrayOf({0xC3})));
    EXPECT_FALSE(GBQCEncode::isValidUtf8(ByteArrayOf({0x61, 0xC3})));
    EXPECT_FALSE(GBQCEncode::isValidUtf8(ByteArrayOf({0xE2, 0x82})));
}

// Each score table row: one byte of every score, both tables.
TEST(GBQCEncodeTest, ScoreTablesHoldTheirEdges)
{
    struct Row { unsigned char byte; int mac; int win; };
    // The guess works with the difference of the two scores, so 0x8A speaks for Mac Roman with 4 -
    // 3 = 1 and 0xE9 against it with 3 - 4 = -1.
    const Row rows[] = {
        {0x7F, 0, 0}, {0x80, 3, 2}, {0x81, 3, 0}, {0x87, 4, 1}, {0x8A, 4, 3},
        {0x9C, 4, 4}, {0x9F, 4, 3}, {0xA0, 1, 0}, {0xA7, 4, 1}, {0xAD, 1, 0},
        {0xBF, 4, 2}, {0xCA, 0, 3}, {0xCF, 4, 3}, {0xD7, 1, 1}, {0xDB, 2, 3},
        {0xDF, 1, 4}, {0xE4, 2, 4}, {0xE9, 3, 4}, {0xF0, 0, 4}, {0xF7, 1, 1},
        {0xFE, 1, 1}, {0xFF, 1, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.byte);
        EXPECT_EQ(GBQCMacRomanGuess::MacRomanScore(row.byte), row.mac);
        EXPECT_EQ(GBQCMacRomanGuess::WinLatin1Score(row.byte), row.win);
    }
}

TEST(GBQCEncodeTest, MacRomanGuessNeedsASumAboveOne)
{
    // ASCII adds nothing to the sum, so a single 0x8A stays at 1 next to plain letters. A second
    // one makes 2 and tips the guess.
    EXPECT_FALSE(GBQCEncode::seemsMacRoman(QByteArray()));
    EXPECT_FALSE(GBQCEncode::seemsMacRoman(QByteArray("plain ascii")));
    EXPECT_FALSE(GBQCEncode::seemsMacRoman(ByteArrayOf({0x8A, 0x65})));  // 4 - 3
    EXPECT_TRUE(GBQCEncode::seemsMacRoman(ByteArrayOf({0x8A, 0x8A})));   // 2
    EXPECT_FALSE(GBQCEncode::seemsMacRoman(ByteArrayOf({0xE9})));        // -1
}

// The readers of unknown bytes, rule by rule.
TEST(GBQCEncodeTest, ReadersOfUnknownBytes)
{
    // The expected texts are written for windows-1252, so the scope must outlive the loop.
    const LocalCodecScope localCodec;
    const QString aUmlaut(QChar(0xE4));
    struct Row { const char* name; QByteArray bytes; QString local; QString unknown; };
    // The rules apply in this order: a byte-order mark, then valid UTF-8, then, for the unknown
    // readers alone, the Mac Roman guess, and last the local codec. A mark decides even if the
    // bytes behind it are broken, which then read as U+FFFD. The two columns differ in just one
    // row: 8A 8A is twice S with caron in windows-1252 and twice a umlaut in Mac Roman.
    const Row rows[] = {
        {"utf16 mark", ByteArrayOf({0xFF, 0xFE, 0x41, 0x00}), "A", "A"},
        {"single FF is no mark", ByteArrayOf({0xFF}), QString(QChar(0xFF)), QString(QChar(0xFF))},
        {"utf8 mark over invalid bytes", ByteArrayOf({0xEF, 0xBB, 0xBF, 0x61, 0xE9, 0x62}),
         QString("a") + QChar(0xFFFD) + "b", QString("a") + QChar(0xFFFD) + "b"},
        {"valid utf8 wins over mac roman", ByteArrayOf({0xC3, 0xA9}), QString(QChar(0xE9)), QString(QChar(0xE9))},
        {"unfinished utf8 sequence reads locally", ByteArrayOf({0x61, 0xC3}), QString("a") + QChar(0xC3),
         QString("a") + QChar(0xC3)},
        {"latin name ending in e acute", ByteArrayOf({'c', 'a', 'f', 0xE9}), QString("caf") + QChar(0xE9),
         QString("caf") + QChar(0xE9)},
        {"mac roman guess", ByteArrayOf({0x8A, 0x8A}), QString::fromUtf8("\xC5\xA0\xC5\xA0"), aUmlaut + aUmlaut},
        {"score 1 stays local", ByteArrayOf({0x8A, 0x65}), QString::fromUtf8("\xC5\xA0") + "e",
         QString::fromUtf8("\xC5\xA0") + "e"},
        {"latin e acute stays local", ByteArrayOf({0xE9}), QString(QChar(0xE9)), QString(QChar(0xE9))},
        {"empty", QByteArray(), QString(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GBQCEncode::fromLocalText(row.bytes), row.local);
        // The file-path readers follow the same rules as the text readers, hence one expected
        // value for both.
        EXPECT_EQ(GBQCEncode::fromLocalFilepath(row.bytes), row.local);
        EXPECT_EQ(GBQCEncode::fromUnknownText(row.bytes), row.unknown);
        EXPECT_EQ(GBQCEncode::fromUnknownFilepath(row.bytes), row.unknown);
    }
}

TEST(GBQCEncodeTest, CStringReadersStopAtNulOnlyForNegativeLength)
{
    // Six bytes with the terminator: -1 stops at the inner NUL, while a length of 5 reads over it
    // and leaves out the last one.
    const char bytes[] = "ab\0cd";
    EXPECT_EQ(GBQCEncode::fromLocalText(bytes, -1), QStringLiteral("ab"));
    EXPECT_EQ(GBQCEncode::fromUnknownFilepath(bytes, -1), QStringLiteral("ab"));
    EXPECT_EQ(GBQCEncode::fromLocalFilepath(bytes, 5).size(), 5);
    // The two 0x8A bytes sum to 2 and are read as Mac Roman, so this result does not hang on the
    // local codec.
    EXPECT_EQ(GBQCEncode::fromUnknownText("\x8A\x8A", 2), QString(2, QChar(0xE4)));
}

TEST(GBQCEncodeTest, WritersForLocalAndUnknownText)
{
    const LocalCodecScope localCodec;
    const QString text = QString("caf") + QChar(0xE9);
    EXPECT_EQ(GBQCEncode::toLocalText(text), ByteArrayOf({'c', 'a', 'f', 0xE9}));
    EXPECT_EQ(GBQCEncode::toLocalFilepath(text), ByteArrayOf({'c', 'a', 'f', 0xE9}));
    // Unknown text is written as UTF-8 without a mark. fromUnknownText can still recognise it, as
    // C3 A9 passes the validity check.
    EXPECT_EQ(GBQCEncode::toUnknownText(text), ByteArrayOf({'c', 'a', 'f', 0xC3, 0xA9}));
    EXPECT_EQ(GBQCEncode::toUnknownFilepath(text), ByteArrayOf({'c', 'a', 'f', 0xC3, 0xA9}));
}

}  // namespace
