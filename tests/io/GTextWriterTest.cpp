// The text writer: byte-order marks, line ends, the quoted form, exact bytes
// against the fixtures in tests/data/text, and round trips through the
// reader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GSharedObject.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedOutStreamDecorator.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GMemoryTextReader.h"
#include "io/GText2BinStream.h"
#include "io/win32/PWinPlatformEncoding.h"
#include "tests/io/GFixtureFileTestSupport.h"
#include "tests/io/GStreamTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/LineEndScope.h"

namespace {
namespace GTextWriterTestLocal {

using GFixtureFileTestSupport::FixtureBytes;
using GStreamTestSupport::RecordingOutStream;
using GStringTestSupport::Printable;
using GStringTestSupport::Text;
using GStringTestSupport::U16;
using GTestSupport::StringOf;

// Installs the encodings and the platform line end CR LF, and restores them.
class GTextWriterTest : public GStringTestSupport::GStringTestBase {
protected:
    // gtest builds a fresh fixture for each test, so this scope spans one test body.
    // LineEndFollowsThePlatformSettingAtConstruction changes the global line end by hand and
    // relies on it to put the earlier setting back.
    GTestSupport::LineEndScope fLineEnd;
};

// ---- Marks and line ends ------------------------------------------------------------

TEST_F(GTextWriterTest, UnicodeWriterWritesItsMarkAtOnce)
{
    GBuffer target;
    GMemoryOutStream stream(target);
    GText2BinStream writer(stream, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(StringOf(target), "\xFF\xFE");
    writer.SetEncoding(GUnicodeEncoding::GetInstance(), false);
    EXPECT_EQ(StringOf(target), "\xFF\xFE");
    writer.SetEncoding(GUnicodeEncoding::GetInstance(), true);  // the same encoding: a second mark
    EXPECT_EQ(StringOf(target), "\xFF\xFE\xFF\xFE");
}

TEST_F(GTextWriterTest, OtherEncodingsGetNoMark)
{
    // The casts give the braced list one element type; three different pointer types would not
    // deduce to a list the loop can run over.
    for (GEncoding* encoding : {static_cast<GEncoding*>(GUTF8Encoding::GetInstance()),
                                static_cast<GEncoding*>(GWinAnsiEncoding::GetInstance()),
                                static_cast<GEncoding*>(GASCIIEncoding::GetInstance())}) {
        GBuffer target;
        GMemoryOutStream stream(target);
        GText2BinStream writer(stream, encoding);
        writer.SetEncoding(encoding, true);
        EXPECT_TRUE(target.IsEmpty());
    }
}

TEST_F(GTextWriterTest, WriteEOLWritesCRThenLFInTheEncoding)
{
    RecordingOutStream target;
    GText2BinStream writer(target, GUnicodeEncoding::GetInstance());
    // Drops the mark that the constructor wrote, so that the list holds just the writes made by
    // WriteEOL.
    target.fWrites.clear();
    writer.WriteEOL();
    // Two entries mean two writes, one for CR and one for LF. The explicit length 2 keeps the zero
    // high byte of each UTF-16LE unit; built from the bare literal, the string would end before
    // it.
    EXPECT_EQ(target.fWrites, (std::vector<std::string>{std::string("\r\0", 2), std::string("\n\0", 2)}));

    RecordingOutStream narrow;
    GText2BinStream narrowWriter(narrow, GUTF8Encoding::GetInstance());
    narrowWriter.WriteEOL();
    EXPECT_EQ(narrow.fWrites, (std::vector<std::string>{"\r", "\n"}));
}

TEST_F(GTextWriterTest, LineEndFollowsThePlatformSettingAtConstruction)
{
    GBufferSupport::SetLineEnding(false, true);
    RecordingOutStream target;
    GText2BinStream writer(target, GUTF8Encoding::GetInstance());
    // Changed after construction, so it must not reach the writer. One that looked up the setting
    // in WriteEOL would record CR and LF here.
    GBufferSupport::SetLineEnding(true, true);
    writer.WriteEOL();
    EXPECT_EQ(target.fWrites, std::vector<std::string>{"\n"});
}

// ---- Text ------------------------------------------------------------------------

TEST_F(GTextWriterTest, WritesTextConvertedToTheEncoding)
{
    GBuffer target;
    GMemoryOutStream stream(target);
    GText2BinStream writer(stream, GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(writer.Write(U16(u"\u00E9\u20AC")), 2);
    EXPECT_EQ(writer.Write("ab"), 2);
    EXPECT_EQ(writer.Write(GBuffer("raw")), 3);  // bytes pass unchanged
    // The literal is split after 0x80 because a hex escape takes in all hex digits that follow,
    // and the a and b of the text would be read as part of it.
    EXPECT_EQ(StringOf(target), "\xE9\x80" "abraw");
}

struct QuotedCase {
    const char* fName;
    std::u16string fText;
    std::string fQuoted;  // ASCII
};

// Failure messages name the case.
void PrintTo(const QuotedCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

class GTextWriterQuotedTest : public GTextWriterTest, public testing::WithParamInterface<QuotedCase> {};

TEST_P(GTextWriterQuotedTest, WritesTheQuotedFormInOneWrite)
{
    const QuotedCase& test = GetParam();
    RecordingOutStream target;
    GText2BinStream writer(target, GUTF8Encoding::GetInstance());
    writer.WriteQuotedString(U16(test.fText, false));
    ASSERT_EQ(target.fWrites.size(), 1u);
    EXPECT_EQ(target.fWrites[0], test.fQuoted);
}

// A CR LF pair gives one \n escape, while a lone CR or LF gives one of its own. LFCRLF therefore
// has three characters in and two escapes out, and CRCR has two out. Tab, quote and backslash take
// a two-character escape too; the apostrophe stays bare.
INSTANTIATE_TEST_SUITE_P(
    Escapes, GTextWriterQuotedTest,
    testing::Values(QuotedCase{"Mixed", u"a\t\"b\\\r\nc", "\"a\\t\\\"b\\\\\\nc\""},
                    QuotedCase{"LFCRLF", u"\n\r\n", "\"\\n\\n\""},
                    QuotedCase{"LoneCR", u"x\ry", "\"x\\ny\""},
                    QuotedCase{"CRCR", u"\r\r", "\"\\n\\n\""},
                    QuotedCase{"ApostropheStays", u"It's", "\"It's\""},
                    QuotedCase{"Empty", u"", "\"\""}),
    [](const testing::TestParamInfo<QuotedCase>& inInfo) { return std::string(inInfo.param.fName); });

// ---- Target ------------------------------------------------------------------------

TEST_F(GTextWriterTest, FlushDoesNotReachABufferingTarget)
{
    GBuffer target;
    GMemoryOutStream memory(target);
    // Room for 100 bytes is far more than the 3 written, so the buffer does not spill by itself,
    // and an empty target shows that the writer's Flush stopped short of it.
    GBufferedOutStreamDecorator buffered(memory, 100);
    GText2BinStream writer(buffered, GUTF8Encoding::GetInstance());
    writer.Write("abc");
    writer.Flush();
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(buffered.GetPendingLength(), 3);
}

TEST_F(GTextWriterTest, OwnsATargetGivenByPointer)
{
    bool deleted = false;
    {
        // The pointer constructor takes the stream over, and the writer's end at the close of the
        // block deletes it. The reference constructor used below just borrows.
        GText2BinStream writer(new RecordingOutStream(&deleted), GUTF8Encoding::GetInstance());
        writer.Write("x");
    }
    EXPECT_TRUE(deleted);

    deleted = false;
    // Its destructor sets the same flag, but runs at the end of the test, after the check. The
    // flag is declared first and so outlives the stream.
    RecordingOutStream borrowed(&deleted);
    {
        GText2BinStream writer(borrowed, GUTF8Encoding::GetInstance());
    }
    EXPECT_FALSE(deleted);
    EXPECT_EQ(borrowed.fFlushes, 0);  // nothing is flushed on destruction
}

TEST_F(GTextWriterTest, NullEncodingIsAnErrorAndAnOwnedTargetIsNotLeaked)
{
    bool deleted = false;
    try {
        // The destructor of an object whose constructor throws does not run, so the stream handed
        // over has to be deleted on the way out of the constructor. The flag is checked after the
        // catch to prove it.
        GText2BinStream writer(new RecordingOutStream(&deleted), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const GException& inException) {
        EXPECT_EQ(inException.GetExceptionID(), 2450);
    }
    EXPECT_TRUE(deleted);

    RecordingOutStream target;
    GText2BinStream writer(target, GUTF8Encoding::GetInstance());
    EXPECT_THROW(writer.SetEncoding(nullptr, true), GSimpleException);
    EXPECT_EQ(writer.GetEncoding(), GUTF8Encoding::GetInstance());
}

// ---- Exact bytes and round trips -------------------------------------------------------

// Writes the fixture's content: "key" "value" CR LF, plain line CR LF,
// "It's" CR LF.
static void WriteFixtureContent(GText2BinStream& ioWriter)
{
    ioWriter.WriteQuotedString(GString("key"));
    ioWriter.Write(" ");
    ioWriter.WriteQuotedString(U16(u"a\t\"b\\\r\nc \u00E9\u20AC"));
    ioWriter.WriteEOL();
    ioWriter.Write(GString("plain line"));
    ioWriter.WriteEOL();
    ioWriter.WriteQuotedString(GString("It's"));
    ioWriter.WriteEOL();
}

TEST_F(GTextWriterTest, WritesTheFixtureBytesExactly)
{
    struct {
        GEncoding* fEncoding;
        const char* fFile;
    } const cases[] = {{GUnicodeEncoding::GetInstance(), "writer-utf16le.txt"},
                       {GUTF8Encoding::GetInstance(), "writer-utf8.txt"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fFile);
        GBuffer target;
        {
            // The writer owns and deletes the stream, while the bytes stay in target, which
            // belongs to the loop. The mark goes in with construction, so the UTF-16 fixture has
            // to begin with FF FE.
            GText2BinStream writer(new GMemoryOutStream(target), test.fEncoding);
            WriteFixtureContent(writer);
        }
        EXPECT_EQ(StringOf(target), FixtureBytes(std::string("text/") + test.fFile));
    }
}

TEST_F(GTextWriterTest, ReaderGetsBackWhatTheWriterWrote)
{
    // No text holds a line end, as those may come back changed; see
    // LineEndsInsideQuotedTextComeBackAsCRLF. The last is 601 characters, longer than the reader's
    // 256-byte chunk, with its escaped backslash right before the closing quote.
    const std::u16string texts[] = {u"plain",
                                    u"",
                                    u"tab\there",
                                    u"quote\" and backslash\\",
                                    u"backslash q \\q stays",
                                    u"apostrophe ' stays",
                                    u"\u00E9\u20AC\u4E2D",
                                    std::u16string(600, u'w') + u"\\"};
    for (GEncoding* encoding : {static_cast<GEncoding*>(GUnicodeEncoding::GetInstance()),
                                static_cast<GEncoding*>(GUTF8Encoding::GetInstance())}) {
        GBuffer bytes;
        {
            GMemoryOutStream stream(bytes);
            GText2BinStream writer(stream, encoding);
            for (const std::u16string& text : texts) {
                writer.WriteQuotedString(U16(text));
                writer.WriteEOL();
            }
        }
        GMemoryInStream source(bytes);
        // Null leaves the reader to find the encoding from the mark FF FE at the start of the
        // UTF-16 bytes. The UTF-8 bytes carry no mark, so there the encoding is passed in.
        GBin2TextStream reader(source, encoding == GUTF8Encoding::GetInstance() ? encoding : nullptr);
        EXPECT_EQ(reader.GetEncoding(), encoding);
        for (const std::u16string& text : texts) {
            GString read;
            EXPECT_TRUE(reader.ReadQuotedString(read));
            EXPECT_EQ(Text(read), text) << Printable(text);
            reader.SkipWhitespace(true);
        }
    }
}

// Quoted strings in a double-byte code page: the second byte of a two-byte
// character may be the byte of a backslash (0x5C), and the writer escapes
// the text before it converts it, so such a byte next to a quote, a
// backslash or a letter of an escape must read back as part of its
// character.
struct DoubleByteCase {
    const char* fName;
    int32_t fCodePage;
    std::u16string fCharacter;  // a character whose second byte is fSecondByte
    unsigned char fSecondByte;
};

// Failure messages name the case.
void PrintTo(const DoubleByteCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

class GTextWriterDoubleByteTest : public GTextWriterTest, public testing::WithParamInterface<DoubleByteCase> {};

TEST_P(GTextWriterDoubleByteTest, QuotedStringsReadBack)
{
    const DoubleByteCase& c = GetParam();
    GSharedObject<GEncoding> encoding(new PWinPlatformEncoding(c.fCodePage));
    GBuffer character;
    U16(c.fCharacter).GetBuffer(character, encoding.Get());
    // Checks the premise of the test: unless the code page yields two bytes with this second one,
    // the texts below would read back without meeting the problem. The size comes first, as the
    // next line reads index 1.
    ASSERT_EQ(StringOf(character).size(), 2u);
    ASSERT_EQ(character[1], c.fSecondByte);

    // With code page 932 the character is 83 5C. Followed by n, its bytes 5C 6E look like the
    // escape for a line end; at the end of a string, 5C 22 looks like an escaped quote, and a
    // reader matching bytes would run on past it.
    const std::u16string x = c.fCharacter;
    // The order matters for the last text. The nine before it take 73 bytes with their escapes,
    // quotes and spaces, so its opening quote is at offset 73, the a at 74 and the first bytes of
    // its characters at odd offsets: 255 ends one chunk and 256 starts the next. A new text before
    // it that takes an odd number of bytes would undo this.
    const std::u16string texts[] = {x + u"n", x + u"t", x, x + u"\"x", u"\"" + x + u"\"", x + u"\\",
                                    u"\\" + x + u"\\" + x, x + u"\\n" + x + u"\\t", x + x + u"'",
                                    // 'a' puts the first byte of a character at the end of the
                                    // reader's 256-byte chunk and the second in the next one.
                                    u"a" + std::u16string(300, x[0]) + u"n"};
    GBuffer bytes;
    {
        GMemoryOutStream stream(bytes);
        GText2BinStream writer(stream, encoding.Get());
        // Several strings on one line: a string that does not end where it
        // should takes the next one with it.
        for (const std::u16string& text : texts) {
            writer.WriteQuotedString(U16(text));
            writer.Write(" ");
        }
        writer.WriteEOL();
    }
    // The stream reader and the reader of a text in memory read the same.
    const auto expectTexts = [&](auto& ioReader, const char* inReader) {
        for (const std::u16string& text : texts) {
            GString read;
            EXPECT_TRUE(ioReader.ReadQuotedString(read)) << inReader << " " << Printable(text);
            EXPECT_EQ(Text(read), text) << inReader << " " << Printable(text);
            // Passes the space between two strings, and after the last one the space and the line
            // end as well, which is why ReadLine below must find nothing.
            ioReader.SkipWhitespace(true);
        }
        GString rest;
        EXPECT_FALSE(ioReader.ReadLine(rest)) << inReader << ": nothing is left";
    };
    GMemoryInStream source(bytes);
    GBin2TextStream streamReader(source, encoding.Get());
    expectTexts(streamReader, "stream");
    GMemoryTextReader memoryReader(bytes, encoding.Get());
    expectTexts(memoryReader, "in memory");
}

// Code page 949 has no second byte 0x5C, so its case uses n, the letter of an escape.
INSTANTIATE_TEST_SUITE_P(CodePages, GTextWriterDoubleByteTest,
                         testing::Values(DoubleByteCase{"ShiftJIS932", 932, u"\u30BD", 0x5C},
                                         DoubleByteCase{"GBK936", 936, u"\u4E57", 0x5C},
                                         DoubleByteCase{"Korean949", 949, u"\uAC46", 'n'},
                                         DoubleByteCase{"Big5_950", 950, u"\u8A31", 0x5C}),
                         [](const testing::TestParamInfo<DoubleByteCase>& inInfo) { return inInfo.param.fName; });

TEST_F(GTextWriterTest, LineEndsInsideQuotedTextComeBackAsCRLF)
{
    // LF CR counts as one line end too, so the last text comes back with one CR LF and not two.
    for (const std::u16string& text : {std::u16string(u"a\rb"), std::u16string(u"a\nb"), std::u16string(u"a\r\nb"),
                                       std::u16string(u"a\n\rb")}) {
        GBuffer bytes;
        {
            GText2BinStream writer(new GMemoryOutStream(bytes), GUnicodeEncoding::GetInstance());
            writer.WriteQuotedString(U16(text));
        }
        GMemoryInStream source(bytes);
        GBin2TextStream reader(source, nullptr);
        GString read;
        EXPECT_TRUE(reader.ReadQuotedString(read));
        EXPECT_EQ(Text(read), u"a\r\nb") << Printable(text);
    }
}

}  // namespace GTextWriterTestLocal
}  // namespace
