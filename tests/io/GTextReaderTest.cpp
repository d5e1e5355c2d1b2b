// The text reader: encoding detection, lines, words, terminators, skipping,
// quoted strings, the chunked reading with push-back, and the fixtures in
// tests/data/text.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GMemoryInStream.h"
#include "io/GPlatformEncoding.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/io/GFixtureFileTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GTextReaderTestLocal {

using GFixtureFileTestSupport::FixtureBytes;
using GStringTestSupport::Text;
using GTestSupport::BufferOf;

// The bytes of a literal, NULs included.
template <size_t N>
std::string Literal(const char (&inBytes)[N])
{
    // N counts the terminating NUL as well, so N - 1 drops it. The explicit length keeps embedded
    // NULs, where a plain const char* conversion would stop at the first one and cut UTF-16 test
    // data short.
    return std::string(inBytes, N - 1);
}

// UTF-16 of the units in little- or big-endian byte order.
std::string UTF16(const std::u16string& inUnits, bool inBigEndian)
{
    // The units go out as they are, with no mark added; a caller that wants one puts U+FEFF in
    // front. U+20AC becomes AC 20 in little-endian order and 20 AC in big-endian order.
    std::string bytes;
    for (char16_t unit : inUnits) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += inBigEndian ? high : low;
        bytes += inBigEndian ? low : high;
    }
    return bytes;
}

// Lets an encoding be compared by its name, which helps where the test has no instance at hand to
// compare pointers with. The pointer is dereferenced, so it must not be null.
std::string Description(const GEncoding* inEncoding)
{
    return GTestSupport::StringOf(inEncoding->GetASCIIDescription());
}

// A buffered in-stream over memory that records the count of every Read.
class SpySource : public GBufferedInStream {
public:
    explicit SpySource(const std::string& inBytes) : fData(BufferOf(inBytes)), fStream(fData) {}
    GInStream* CreateClone() const override { return nullptr; }
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override
    {
        // Records the count asked for, not the count delivered, and does so before forwarding. A
        // request that reaches past the end is therefore still listed with its full size.
        fRequests.push_back(inMaxCount);
        return fStream.Read(outBuffer, inMaxCount);
    }
    void Reset() override { fStream.Reset(); }
    int32_t Unread(int32_t inCount) override { return fStream.Unread(inCount); }
    void SetRollBackPoint() override { fStream.SetRollBackPoint(); }
    int32_t RollBack() override { return fStream.RollBack(); }

    // Has to stay declared above fStream: members are initialised in declaration order, and the
    // constructor builds the stream from this buffer.
    GBuffer fData;
    GMemoryInStream fStream;
    // Counts in call order. Tests clear it after building a reader, so that reads made during
    // construction don't mix with those being measured.
    std::vector<int32_t> fRequests;
};

// The encodings, the platform encoding factory (code page 1252) and the
// platform line end CR LF, as for the dictionary-text tests.
class GTextReaderTest : public GDictTextTestSupport::GDictTextTestBase {
protected:
    // A reader over a memory copy of the bytes.
    GBin2TextStream& Reader(const std::string& inBytes, GEncoding* inEncoding)
    {
        // Each call replaces the buffer, the source and the reader, so a reference returned by an
        // earlier call is no longer valid afterwards. If the reader's constructor throws, fReader
        // keeps its former value.
        fData = BufferOf(inBytes);
        fSource.reset(new GMemoryInStream(fData));
        fReader.reset(new GBin2TextStream(*fSource, inEncoding));
        return *fReader;
    }
    std::vector<std::u16string> AllLines(GBin2TextStream& ioReader)
    {
        // Collects until ReadLine returns false. An empty line still returns true and is kept,
        // while a line end at the very end of the text does not add a further empty line.
        std::vector<std::u16string> lines;
        GString line;
        while (ioReader.ReadLine(line))
            lines.push_back(Text(line));
        return lines;
    }

    // The three members are destroyed in reverse order: reader, then source, then bytes. Keep this
    // order, since the reader is built on the source and the source on the buffer.
    GBuffer fData;
    std::unique_ptr<GMemoryInStream> fSource;
    std::unique_ptr<GBin2TextStream> fReader;
};

// ---- Encoding detection --------------------------------------------------------------

struct DetectionCase {
    const char* fName;
    std::string fBytes;
    const char* fGiven;     // "", "Unicode", "UTF8", "WinAnsi"
    const char* fExpected;  // description of the encoding settled on
    // Expected text once a recognised mark is gone. For the empty source it is empty too, but
    // there ReadLine must also return false.
    std::u16string fFirstLine;
};

// Failure messages name the case.
void PrintTo(const DetectionCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

class GTextReaderDetectionTest : public GTextReaderTest, public testing::WithParamInterface<DetectionCase> {};

TEST_P(GTextReaderDetectionTest, SettlesOnTheEncodingAndConsumesOnlyAMark)
{
    const DetectionCase& test = GetParam();
    // Stays null when fGiven is empty, which asks the reader to find the encoding from the bytes.
    GEncoding* given = nullptr;
    if (std::string(test.fGiven) == "Unicode")
        given = GUnicodeEncoding::GetInstance();
    else if (std::string(test.fGiven) == "UTF8")
        given = GUTF8Encoding::GetInstance();
    else if (std::string(test.fGiven) == "WinAnsi")
        given = GWinAnsiEncoding::GetInstance();
    GBin2TextStream& reader = Reader(test.fBytes, given);
    // Checked before anything is read by the test, so the encoding must already be settled when
    // the constructor returns.
    EXPECT_EQ(Description(reader.GetEncoding()), test.fExpected);
    GString line;
    EXPECT_EQ(reader.ReadLine(line), !test.fBytes.empty());
    EXPECT_EQ(Text(line), test.fFirstLine);
}

// Literals are split after a hex escape where the next character is itself a hex digit: \xFEa
// would otherwise be taken as one escape. Literal is used where NULs occur. HalfAUTF8Mark has two
// of the three mark bytes, so both must come back as text, giving three characters with the x.
// GivenUnicodeWithoutMark shows that little-endian order is assumed when no mark says otherwise.
// GivenWinAnsiKeepsAUTF8Mark shows that an explicit 8-bit encoding turns the same three bytes into
// ordinary characters.
INSTANTIATE_TEST_SUITE_P(
    Marks, GTextReaderDetectionTest,
    testing::Values(
        DetectionCase{"LittleEndianMark", Literal("\xFF\xFE" "a\0b\0"), "", "UnicodeEncoding", u"ab"},
        DetectionCase{"BigEndianMark", Literal("\xFE\xFF\0a\0b"), "", "UnicodeEncoding", u"ab"},
        DetectionCase{"UTF8Mark", "\xEF\xBB\xBF" "caf\xC3\xA9", "", "UTF-8Encoding", u"caf\u00E9"},
        DetectionCase{"NoMark", "caf\xE9", "", "WinPlatformEncoding_CodePage1252", u"caf\u00E9"},
        DetectionCase{"OneByte", "\xFF", "", "WinPlatformEncoding_CodePage1252", u"\u00FF"},
        DetectionCase{"HalfAUTF8Mark", "\xEF\xBB" "x", "", "WinPlatformEncoding_CodePage1252", u"\u00EF\u00BBx"},
        DetectionCase{"EmptySource", "", "", "WinPlatformEncoding_CodePage1252", u""},
        DetectionCase{"GivenUnicodeWithMark", Literal("\xFF\xFE" "a\0"), "Unicode", "UnicodeEncoding", u"a"},
        DetectionCase{"GivenUnicodeWithoutMark", Literal("a\0b\0"), "Unicode", "UnicodeEncoding", u"ab"},
        DetectionCase{"GivenUnicodeBigEndianMark", Literal("\xFE\xFF\0a"), "Unicode", "UnicodeEncoding", u"a"},
        DetectionCase{"GivenUTF8WithMark", "\xEF\xBB\xBF" "a", "UTF8", "UTF-8Encoding", u"a"},
        DetectionCase{"GivenUTF8WithoutMark", "ab", "UTF8", "UTF-8Encoding", u"ab"},
        DetectionCase{"GivenWinAnsiKeepsAUTF8Mark", "\xEF\xBB\xBF" "a", "WinAnsi", "WinAnsiEncoding",
                      u"\u00EF\u00BB\u00BF" u"a"}),
    [](const testing::TestParamInfo<DetectionCase>& inInfo) { return std::string(inInfo.param.fName); });

TEST_F(GTextReaderTest, SetEncodingDetectsAgainAtTheCurrentPosition)
{
    GBin2TextStream& reader = Reader(Literal("abc" "\xFF\xFE" "x\0"), GWinAnsiEncoding::GetInstance());
    GString text;
    // Reading exactly three characters must leave the source right before FF FE, although those
    // bytes belong to another encoding than the text before them.
    EXPECT_EQ(reader.Read(3, text), 3);
    EXPECT_EQ(Text(text), u"abc");
    reader.SetEncoding(GWinAnsiEncoding::GetInstance());  // the same: nothing read
    // Here the mark at the current position is consumed, so the next line is x and does not begin
    // with U+FEFF. Had the call before it read anything, the mark would no longer be found here.
    reader.SetEncoding(GUnicodeEncoding::GetInstance());
    EXPECT_EQ(reader.GetEncoding(), GUnicodeEncoding::GetInstance());
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), u"x");
}

TEST_F(GTextReaderTest, MissingPlatformEncodingIsAnErrorNotACrash)
{
    // With no encoding given and no mark in the bytes, the reader depends on the platform
    // encoding, which this call takes away.
    GPlatformEncodingFactory::SetInstance(nullptr);
    try {
        Reader("plain", nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const GException& inException) {
        EXPECT_EQ(inException.GetExceptionID(), 2450);
    }
    // Reached whether or not the exception came, because ADD_FAILURE records the failure without
    // leaving the test. Code that runs later finds a factory again.
    GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);
}

// ---- Lines, words, terminators and skipping in 8-bit and 16-bit text ---------------------

struct FormCase {
    const char* fName;
    bool fSixteen;
    // Looked at only when fSixteen is true; the UTF-8 form ignores it.
    bool fBigEndian;
};

// Failure messages name the case.
void PrintTo(const FormCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

// The same text in UTF-8 (given), UTF-16 little-endian and big-endian with a
// mark (found out).
class GTextReaderFormTest : public GTextReaderTest, public testing::WithParamInterface<FormCase> {
protected:
    GBin2TextStream& ReaderOf(const std::u16string& inText)
    {
        const FormCase& form = GetParam();
        if (!form.fSixteen) {
            GBuffer bytes;
            GStringTestSupport::U16(inText, false).GetBuffer(bytes, GUTF8Encoding::GetInstance());
            return Reader(GTestSupport::StringOf(bytes), GUTF8Encoding::GetInstance());
        }
        // The leading U+FEFF turns into FF FE or FE FF depending on the byte order. With a null
        // encoding, that mark is what tells the reader which order to use.
        return Reader(UTF16(u"\uFEFF" + inText, form.fBigEndian), nullptr);
    }
};

TEST_P(GTextReaderFormTest, LineEndsCRLFAndCRLFEachEndOneLine)
{
    // CR LF counts as one end, while LF LF leaves an empty line between b and c.
    EXPECT_EQ(AllLines(ReaderOf(u"a\r\nb\n\nc")), (std::vector<std::u16string>{u"a", u"b", u"", u"c"}));
    // LF followed by CR is not a pair: each ends a line, hence the empty one in the middle.
    EXPECT_EQ(AllLines(ReaderOf(u"a\n\rb")), (std::vector<std::u16string>{u"a", u"", u"b"}));
    // A lone CR is enough, and the last one closes b without starting a third line.
    EXPECT_EQ(AllLines(ReaderOf(u"a\rb\r")), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(AllLines(ReaderOf(u"\u00E9\u20AC\r\n")), (std::vector<std::u16string>{u"\u00E9\u20AC"}));
}

TEST_P(GTextReaderFormTest, ReadStringLeavesTheFollowingWhiteSpaceUnread)
{
    GBin2TextStream& reader = ReaderOf(u"  \t\r\nword next");
    GString word;
    EXPECT_TRUE(reader.ReadString(word));
    EXPECT_EQ(Text(word), u"word");
    GString rest;
    // Proves that the space which ended the word was given back, not swallowed. The leading blanks
    // and the line end before the word, in contrast, were skipped by ReadString itself.
    EXPECT_EQ(reader.Read(1, rest), 1);
    EXPECT_EQ(Text(rest), u" ");
    EXPECT_TRUE(reader.ReadString(word));
    EXPECT_EQ(Text(word), u"next");
    EXPECT_FALSE(reader.ReadString(word));
}

TEST_P(GTextReaderFormTest, SkipWhitespaceStopsAtALineEndOnlyWhenAskedTo)
{
    GBin2TextStream& reader = ReaderOf(u" \t\r\n x");
    // The blank and the tab are counted and the CR stays unread. The next call, allowed to pass
    // line ends, counts CR, LF and the blank.
    EXPECT_EQ(reader.SkipWhitespace(false), 2);
    EXPECT_EQ(reader.SkipWhitespace(true), 3);
    GString rest;
    EXPECT_TRUE(reader.ReadLine(rest));
    EXPECT_EQ(Text(rest), u"x");
    EXPECT_EQ(reader.SkipWhitespace(true), 0);
}

TEST_P(GTextReaderFormTest, SkipCharsAndReadTillTerminatorStopAtTheRightCharacter)
{
    GBin2TextStream& reader = ReaderOf(u"abbaXkey;rest,more");
    // The argument is a set of characters, not a sequence: all of abba is skipped, and X stops it.
    // A second call at X returns 0 and moves nothing.
    EXPECT_EQ(reader.SkipChars(GString("ab")), 4);
    EXPECT_EQ(reader.SkipChars(GString("ab")), 0);
    GString text;
    EXPECT_TRUE(reader.ReadTillTerminator(GString(",;"), text));
    EXPECT_EQ(Text(text), u"Xkey");
    EXPECT_EQ(reader.Read(1, text), 1);
    EXPECT_EQ(Text(text), u";");
    EXPECT_TRUE(reader.ReadTillTerminator(GString(","), text));
    EXPECT_EQ(Text(text), u"rest");
    // An empty run still returns true as long as the terminator is there. False is kept for the
    // end of the source, so a loop that never skips the terminator would not advance.
    EXPECT_TRUE(reader.ReadTillTerminator(GString(","), text));
    EXPECT_EQ(Text(text), u"");  // the terminator stays unread: an empty run
    reader.SkipChars(GString(","));
    EXPECT_TRUE(reader.ReadTillTerminator(GString(","), text));
    EXPECT_EQ(Text(text), u"more");
    EXPECT_FALSE(reader.ReadTillTerminator(GString(","), text));
}

TEST_P(GTextReaderFormTest, LongTextCrossesChunkBoundaries)
{
    // Lines longer than a chunk and runs of white space longer than a skip
    // chunk.
    const std::u16string line1(700, u'x');
    const std::u16string line2 = u"y" + std::u16string(300, u'z');
    const std::u16string blanks(95, u' ');
    // At 256 characters a chunk, the 700 of the first line need three reads. At 20 a skip, the 95
    // blanks need five, and the returned count has to be the sum over them.
    GBin2TextStream& reader = ReaderOf(line1 + u"\r\n" + blanks + line2 + u"\n" + blanks + u"w");
    GString text;
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), line1);
    EXPECT_EQ(reader.SkipWhitespace(false), 95);
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), line2);
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(Text(text), u"w");
}

TEST_P(GTextReaderFormTest, QuotedStringsUndoTheirEscapes)
{
    GBin2TextStream& reader = ReaderOf(u"\"x\\\"y\\\\z\\n\" \"\\q\\'\\t\" \"\u00E9\"after");
    GString text;
    EXPECT_TRUE(reader.ReadQuotedString(text));
    // An escaped n becomes the platform line end, here CR LF, so one escape yields two characters.
    EXPECT_EQ(Text(text), u"x\"y\\z\r\n");
    EXPECT_EQ(reader.SkipWhitespace(false), 1);
    EXPECT_TRUE(reader.ReadQuotedString(text));
    // An unknown escape such as \q keeps its backslash, while \' loses it and \t becomes a tab.
    EXPECT_EQ(Text(text), u"\\q'\t");
    reader.SkipWhitespace(false);
    EXPECT_TRUE(reader.ReadQuotedString(text));
    EXPECT_EQ(Text(text), u"\u00E9");
    EXPECT_TRUE(reader.ReadString(text));  // what follows the closing quote stays
    EXPECT_EQ(Text(text), u"after");
}

TEST_P(GTextReaderFormTest, QuotedStringWithoutOpeningQuoteLeavesTheStreamAlone)
{
    GBin2TextStream& reader = ReaderOf(u"abc");
    GString text = GString("old");
    EXPECT_FALSE(reader.ReadQuotedString(text));
    // The old content is cleared even though the call fails, so callers can't rely on the text
    // surviving a false result.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), u"abc");
}

TEST_P(GTextReaderFormTest, UnterminatedQuotedStringGivesFalseWithTheTextSoFar)
{
    GString text;
    EXPECT_FALSE(ReaderOf(u"\"abc").ReadQuotedString(text));
    EXPECT_EQ(Text(text), u"abc");
    EXPECT_FALSE(ReaderOf(u"\"ab\\").ReadQuotedString(text));
    // A backslash with nothing after it escapes nothing and is kept as text.
    EXPECT_EQ(Text(text), u"ab\\");
    EXPECT_FALSE(ReaderOf(u"").ReadQuotedString(text));
    EXPECT_EQ(Text(text), u"");
}

TEST_P(GTextReaderFormTest, EscapeSplitByAChunkBoundary)
{
    // After the opening quote the first chunk holds 256 characters: the
    // backslash is its last one, the escaped n the first of the next chunk.
    const std::u16string filler(255, u'x');
    // If the pending backslash were forgotten between chunks, the result would hold a backslash
    // and an n in place of the line end. The part of the second chunk behind the closing quote
    // must also go back, or next would be lost.
    GBin2TextStream& reader = ReaderOf(u"\"" + filler + u"\\ntail\"next");
    GString text;
    EXPECT_TRUE(reader.ReadQuotedString(text));
    EXPECT_EQ(Text(text), filler + u"\r\ntail");
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), u"next");
}

TEST_P(GTextReaderFormTest, ReadOfACountOfCharacters)
{
    GBin2TextStream& reader = ReaderOf(u"abcde");
    GString text;
    EXPECT_EQ(reader.Read(2, text), 2);
    EXPECT_EQ(Text(text), u"ab");
    EXPECT_EQ(reader.Read(10, text), 3);
    EXPECT_EQ(Text(text), u"cde");
    // A short count, as in the 3 above, means the text ran out during the read; -1 means there was
    // nothing left to begin with.
    EXPECT_EQ(reader.Read(10, text), -1);
    EXPECT_EQ(Text(text), u"cde");  // left as it was
}

INSTANTIATE_TEST_SUITE_P(Forms, GTextReaderFormTest,
                         testing::Values(FormCase{"UTF8", false, false}, FormCase{"UTF16LittleEndian", true, false},
                                         FormCase{"UTF16BigEndian", true, true}),
                         [](const testing::TestParamInfo<FormCase>& inInfo) { return std::string(inInfo.param.fName); });

// ---- 16-bit details, rejected bytes, chunk sizes ------------------------------------------

TEST_F(GTextReaderTest, OddLastByteOfSixteenBitTextIsNeverACharacter)
{
    // The length is given because of the embedded NUL. After the mark come 61 00, which is a, and
    // then a single 62, which is only half a unit.
    const std::string bytes = std::string("\xFF\xFE" "a\0b", 5);
    GString text;
    EXPECT_TRUE(Reader(bytes, nullptr).ReadLine(text));
    EXPECT_EQ(Text(text), u"a");
    // The leftover byte must not appear as another line, or a loop over ReadLine would deliver a
    // line that isn't there.
    EXPECT_FALSE(fReader->ReadLine(text));

    EXPECT_EQ(Reader(bytes, nullptr).Read(5, text), 1);
    EXPECT_EQ(Text(text), u"a");

    EXPECT_TRUE(Reader(bytes, nullptr).ReadString(text));
    EXPECT_EQ(Text(text), u"a");
    EXPECT_FALSE(fReader->ReadQuotedString(text));
}

TEST_F(GTextReaderTest, BytesTheEncodingRejectsGiveAnEmptyLine)
{
    GBin2TextStream& reader = Reader("ab\xFF\xFE" "cd\r\nok", GUTF8Encoding::GetInstance());
    GString text = GString("old");
    // FF cannot occur in UTF-8, so the whole line is dropped, ab and cd included. True still says
    // that a line was consumed, and the following line is read normally.
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), u"ok");
}

TEST_F(GTextReaderTest, SkipsInSmallChunksAndReadsInLargeOnes)
{
    SpySource narrow("   x y");
    GBin2TextStream narrowReader(narrow, GWinAnsiEncoding::GetInstance());
    // Drops whatever the constructor requested, leaving just the reads of the skip.
    narrow.fRequests.clear();
    narrowReader.SkipWhitespace(true);
    // Comparing the whole list also proves that one read was enough for three blanks.
    EXPECT_EQ(narrow.fRequests, std::vector<int32_t>{20});
    narrow.fRequests.clear();
    GString text;
    narrowReader.ReadLine(text);
    // Only the first request is checked; ReadLine may go on reading after it.
    EXPECT_EQ(narrow.fRequests.front(), 256);

    SpySource wide(UTF16(u"\uFEFF   x y", false));
    GBin2TextStream wideReader(wide, nullptr);
    wide.fRequests.clear();
    wideReader.SkipWhitespace(true);
    // Chunks are counted in characters: 20 characters of two bytes make 40, and below, 256 make
    // 512.
    EXPECT_EQ(wide.fRequests, std::vector<int32_t>{40});
    wide.fRequests.clear();
    wideReader.ReadLine(text);
    EXPECT_EQ(wide.fRequests.front(), 512);
}

TEST_F(GTextReaderTest, ReadsThroughADecoratorOfTheUsualBlockSize)
{
    std::string text;
    std::vector<std::u16string> expected;
    for (int i = 0; i < 300; ++i) {
        // Up to 36 dashes vary the line lengths, so line ends fall at shifting offsets within the
        // 1024-byte blocks. Odd lines end in CR LF, even ones in LF.
        const std::string line = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 37), '-');
        text += line + (i % 2 ? "\r\n" : "\n");
        expected.emplace_back(line.begin(), line.end());
    }
    GMemoryInStream source(new GBuffer(BufferOf(text)));
    GBufferedInStreamDecorator decorator(source, 1024);
    GBin2TextStream reader(decorator, GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(AllLines(reader), expected);
}

TEST_F(GTextReaderTest, SourceThatCannotTakeBytesBackIsAnErrorNotALoss)
{
    // Blocks of 16 bytes cannot take back the rest of a 256-byte chunk.
    GMemoryInStream source(new GBuffer(BufferOf("ab\r\n" + std::string(400, 'c'))));
    GBufferedInStreamDecorator decorator(source, 16);
    GBin2TextStream reader(decorator, GWinAnsiEncoding::GetInstance());
    GString text;
    try {
        // The first chunk takes 256 bytes, of which the line and its end use 4. The other 252 have
        // to be given back, far more than a 16-byte block can hold.
        reader.ReadLine(text);
        ADD_FAILURE() << "no exception";
    } catch (const GException& inException) {
        EXPECT_EQ(inException.GetExceptionID(), 2453);
    }
}

TEST_F(GTextReaderTest, StreamOperationsGoToTheSource)
{
    GBin2TextStream& reader = Reader("abcdef", GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(reader.CreateClone(), nullptr);
    GBuffer bytes;
    // Marks offset 0. Reading 2, giving back 1 and skipping 2 leaves the position at 3, which is
    // the distance RollBack reports when it returns to the start.
    reader.SetRollBackPoint();
    EXPECT_EQ(reader.Read(bytes, 2), 2);
    EXPECT_EQ(reader.Unread(1), 1);
    EXPECT_EQ(reader.Skip(2), 2);
    EXPECT_EQ(reader.RollBack(), 3);
    reader.Reset();  // does nothing
    GString text;
    EXPECT_TRUE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), u"abcdef");
}

// ---- Fixtures ----------------------------------------------------------------------------

TEST_F(GTextReaderTest, ReadsTheFixtureFiles)
{
    EXPECT_EQ(AllLines(Reader(FixtureBytes("text/reader-utf8-bom.txt"), nullptr)),
              (std::vector<std::u16string>{u"caf\u00E9 line", u"second", u"", u"last"}));
    EXPECT_EQ(Description(fReader->GetEncoding()), "UTF-8Encoding");

    EXPECT_EQ(AllLines(Reader(FixtureBytes("text/reader-ansi.txt"), nullptr)),
              (std::vector<std::u16string>{u"caf\u00E9", u"na\u00EFve"}));

    GBin2TextStream& reader = Reader(FixtureBytes("text/reader-utf16be-bom.txt"), nullptr);
    GString text;
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(Text(text), u"a");
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(Text(text), u"b");
    // ReadString leaves the white space after b unread, and ReadQuotedString needs the opening
    // quote as its next character, so the gap is skipped here.
    reader.SkipWhitespace(true);
    EXPECT_TRUE(reader.ReadQuotedString(text));
    EXPECT_EQ(Text(text), u"q\"x");
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(Text(text), u"\u20AC");
}

TEST_F(GTextReaderTest, ReadsBackWhatTheWriterFixturesHold)
{
    for (const char* name : {"writer-utf16le.txt", "writer-utf8.txt"}) {
        SCOPED_TRACE(name);
        // The UTF-8 file is read with its encoding given; for the UTF-16 file, null leaves it to
        // the mark.
        GBin2TextStream& reader = Reader(FixtureBytes(std::string("text/") + name), std::string(name) == "writer-utf8.txt"
                                                              ? GUTF8Encoding::GetInstance()
                                                              : nullptr);
        GString text;
        EXPECT_TRUE(reader.ReadQuotedString(text));
        EXPECT_EQ(Text(text), u"key");
        reader.SkipWhitespace(false);
        EXPECT_TRUE(reader.ReadQuotedString(text));
        EXPECT_EQ(Text(text), u"a\t\"b\\\r\nc \u00E9\u20AC");
        reader.SkipWhitespace(true);
        EXPECT_TRUE(reader.ReadLine(text));
        EXPECT_EQ(Text(text), u"plain line");
        // No skip is needed first, because ReadLine has already consumed the line end before this
        // quote.
        EXPECT_TRUE(reader.ReadQuotedString(text));
        EXPECT_EQ(Text(text), u"It's");
        // Two white-space characters follow the last string; once they are skipped the source is
        // used up and ReadLine returns false.
        EXPECT_EQ(reader.SkipWhitespace(true), 2);
        EXPECT_FALSE(reader.ReadLine(text));
    }
}

}  // namespace GTextReaderTestLocal
}  // namespace
