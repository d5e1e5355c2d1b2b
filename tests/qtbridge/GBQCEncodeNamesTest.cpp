// File-name and file-path normalisation and MIME encoded words.
#include <gtest/gtest.h>

#include <QList>

#include "qtbridge/GBQCEncode.h"
#include "tests/qtbridge/LocalCodecScope.h"

namespace {

// Checks the functions that make names and paths fit for a file system and those that write and
// read MIME encoded words. Several tests run tables of rows and put the row's name in the trace,
// so a failure tells which row broke. For names and paths a row has two expected results, one for
// the local rules and one for the rules that suit any system. Encoded words are tested in each
// direction alone and then in a round trip.
const QString cLongPrefix = QStringLiteral("\\\\?\\");

struct NameCase {
    const char* name;
    QString input;
    QString forLocal;
    QString forAny;
};

TEST(GBQCEncodeNamesTest, FileNames)
{
    const QString eAcute(QChar(0xE9));
    const QString eCombining = QString("e") + QChar(0x301);
    // Local results are composed (e plus U+0301 becomes U+00E9) and lose trailing dots, so a name
    // of dots alone ends up empty. The other results are decomposed and keep the dots. Control and
    // replacement characters get one underscore apiece: the four after the b give a_b____.
    const NameCase cases[] = {
        {"six special characters", "a:b/c\\d*e?.txt..", "a_b_c_d_e_.txt", "a_b_c_d_e_.txt.."},
        {"reserved", "<\"x\">|", "__x___", "__x___"},
        {"control and replacement marks", QString("a\tb\x01") + QChar(0x7F) + QChar(0xFFFD) + QChar(0xFFFC),
         "a_b____", "a_b____"},
        {"dots only", "...", "", "..."},
        {"empty", "", "", ""},
        {"composed and decomposed", eCombining + "t" + eAcute, eAcute + "t" + eAcute, eCombining + "t" + eCombining},
        {"long prefix is no exception in a name", cLongPrefix + "x", "__?_x", "__?_x"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::normalizeFilenameForLocal(c.input), c.forLocal);
        EXPECT_EQ(GBQCEncode::normalizeFilenameForAny(c.input), c.forAny);
    }
}

TEST(GBQCEncodeNamesTest, FilePaths)
{
    const QString eAcute(QChar(0xE9));
    const QString eCombining = QString("e") + QChar(0x301);
    // Separators stay in a path. The local form spares a colon only between a drive letter and a
    // separator: C:\dir\a:b keeps the first and loses the second, while C:x:y and 1:\x lose
    // theirs. The other form keeps colons, unlike its counterpart for names.
    const NameCase cases[] = {
        {"drive path", "C:\\dir\\a:b?.txt", "C:\\dir\\a_b_.txt", "C:\\dir\\a:b_.txt"},
        {"long drive path", cLongPrefix + "C:\\dir\\a:b?.txt", cLongPrefix + "C:\\dir\\a_b_.txt",
         cLongPrefix + "C:\\dir\\a:b_.txt"},
        {"drive with slash", "d:/x:y", "d:/x_y", "d:/x:y"},
        {"relative path with colon", "dir/a:b", "dir/a_b", "dir/a:b"},
        {"no separator after drive", "C:x:y", "C_x_y", "C:x:y"},
        {"digit is no drive", "1:\\x", "1_\\x", "1:\\x"},
        {"tab and trailing dots", "a\tb/c...", "a_b/c", "a_b/c..."},
        {"parent parts stay", "../x/../../y", "../x/../../y", "../x/../../y"},
        {"reserved before drive colon", "C:\\a|b\"c", "C:\\a_b_c", "C:\\a_b_c"},
        {"forms", "d/" + eCombining, "d/" + eAcute, "d/" + eCombining},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::normalizeFilepathForLocal(c.input), c.forLocal);
        EXPECT_EQ(GBQCEncode::normalizeFilepathForAny(c.input), c.forAny);
        EXPECT_EQ(GBQCEncode::normalizeFilepathForLocalToUtf8(c.input), c.forLocal.toUtf8());
    }
}

TEST(GBQCEncodeNamesTest, SmallNormalisations)
{
    EXPECT_EQ(GBQCEncode::normalizeDotAtBegin(".hidden"), QStringLiteral(".hidden"));
    // The argument is taken as relative whatever it looks like, so the colon after a drive letter
    // is replaced as well.
    EXPECT_EQ(GBQCEncode::normalizeColonInRelativePath("C:\\a:b"), QStringLiteral("C_\\a_b"));
}

// Inputs made and decoded by Python's email.header (see the generator under
// tools/encodedwords).
struct EncodedWordCase {
    const char* name;
    // Read up to the first NUL, so inputs with a NUL inside belong in the QByteArray rows of
    // DecodingRulesOfOurOwn.
    const char* encoded;
    const char* decodedUtf8;
};

const EncodedWordCase cPythonCases[] = {
#include "tests/qtbridge/EncodedWordCases.inc"
};

TEST(GBQCEncodeNamesTest, DecodesWhatPythonDecodes)
{
    for (const EncodedWordCase& c : cPythonCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::encodedWordDecode(QByteArray(c.encoded)), QString::fromUtf8(c.decodedUtf8));
    }
}

TEST(GBQCEncodeNamesTest, DecodingRulesOfOurOwn)
{
    struct Row { const char* name; QByteArray input; QString decoded; };
    // A malformed word that has its end marker drops itself and the text behind it, while the text
    // in front survives. Without the closing ?= the input stays as it is. The raw NUL row passes
    // its length of 15, since the pointer constructor would stop after the a.
    const Row rows[] = {
        {"underscore stays in Q data", "=?us-ascii?Q?a_b?=", "a_b"},
        {"ascii charset reads Latin-1", "=?US-ASCII?Q?=E9?=", QString(QChar(0xE9))},
        {"unknown charset reads Latin-1", "=?x-none?B?6Q==?=", QString(QChar(0xE9))},
        {"unknown encoding letter drops the rest", "one =?utf-8?X?YQ==?= two", "one "},
        {"bad hex digit drops the rest", "a =?utf-8?Q?=G1?= b", "a "},
        {"equals at the end drops the rest", "=?utf-8?Q?x=?= b", ""},
        {"empty charset drops the rest", "p =??B?YQ==?= q", "p "},
        {"unterminated word is plain text", "p =?utf-8?B?YQ==", "p =?utf-8?B?YQ=="},
        {"B marker overlapping the end", "=?utf-8?B?=", ""},
        {"Q data ending in an encoded equals sign", "=?utf-8?Q?a=3D?=", "a="},
        {"raw NUL in Q data is skipped", QByteArray("=?utf-8?Q?a\0b?=", 15), "ab"},
        {"encoded NUL is kept", "=?utf-8?Q?a=00b?=", QString("a") + QChar(0) + "b"},
        {"blanks after the last word vanish", "=?utf-8?Q?a?=   ", "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GBQCEncode::encodedWordDecode(row.input), row.decoded);
    }
}

TEST(GBQCEncodeNamesTest, PlainInputFollowsTheFlag)
{
    // Has to live to the end of the test, because the call with true reads the bytes with the
    // local codec. With false they are read as UTF-8, where C3 A9 is one character.
    const LocalCodecScope localCodec;
    const QByteArray bytes("caf\xC3\xA9");
    EXPECT_EQ(GBQCEncode::encodedWordDecode(bytes, false), QString("caf") + QChar(0xE9));
    // Local 8-bit is windows-1252 here.
    EXPECT_EQ(GBQCEncode::encodedWordDecode(bytes, true), QString("caf") + QChar(0xC3) + QChar(0xA9));
    EXPECT_TRUE(GBQCEncode::encodedWordDecode(QByteArray()).isEmpty());
}

TEST(GBQCEncodeNamesTest, EncodesFortyBytesAWord)
{
    EXPECT_EQ(GBQCEncode::encodedWordEncode(QString(QChar(0xE9)), "utf-8"), QByteArray("=?utf-8?B?w6k=?="));
    EXPECT_TRUE(GBQCEncode::encodedWordEncode(QString(), "utf-8").isEmpty());

    const QByteArray two = GBQCEncode::encodedWordEncode(QString(41, QChar(u'a')), "utf-8");
    const QList<QByteArray> words = two.split('\n');
    // 41 bytes are one more than a word takes: 40 go into the first, and the last a becomes YQ==
    // in the second. Splitting at the line feed leaves the carriage return on the first piece and
    // the folding blank on the second.
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0], "=?utf-8?B?" + QByteArray(40, 'a').toBase64() + "?=\r");
    EXPECT_EQ(words[1], " =?utf-8?B?YQ==?=");

    // A two-byte character that does not fit starts the next word whole.
    const QString text = QString(39, QChar(u'a')) + QChar(0xE9) + "b";
    // 39 bytes plus the two of U+00E9 make 41, so the character moves on and is encoded with the b
    // as C3 A9 62, which is w6li.
    const QByteArray split = GBQCEncode::encodedWordEncode(text, "utf-8");
    EXPECT_EQ(split, "=?utf-8?B?" + QByteArray(39, 'a').toBase64() + "?=\r\n =?utf-8?B?w6li?=");
}

TEST(GBQCEncodeNamesTest, EncodedTextDecodesBack)
{
    // The literal is cut before the e because a hex escape takes in all hex digits that follow,
    // and 9Fe would be one escape. Both texts run past 40 bytes and hold characters of two to four
    // bytes, so the encoder has to cut between characters.
    const QString texts[] = {
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F""e aus K\xC3\xB6ln, ") + QString(50, QChar(0x263A)),
        QString::fromUtf8("note \xF0\x9F\x8E\xB5 here") + QString(20, QChar(0xE9)) + QString::fromUtf8("\xF0\x9F\x8E\xB5"),
    };
    for (const QByteArray& charset : {QByteArray("utf-8"), QByteArray("UTF-8"), QByteArray("UTF-16")}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(charset.constData());
            const QByteArray encoded = GBQCEncode::encodedWordEncode(text, charset);
            EXPECT_EQ(GBQCEncode::encodedWordDecode(encoded), text);
        }
    }
    const QString latin = QString::fromLatin1("d\xE9j\xE0");
    EXPECT_EQ(GBQCEncode::encodedWordDecode(GBQCEncode::encodedWordEncode(latin, "iso-8859-1")), latin);
    // Encoding to an unknown charset gives nothing, whereas decoding from one falls back to
    // Latin-1.
    EXPECT_TRUE(GBQCEncode::encodedWordEncode("abc", "no-such-charset").isEmpty());
}

}  // namespace
