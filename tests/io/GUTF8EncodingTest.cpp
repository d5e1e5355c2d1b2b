/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, along with glyph names and the
 * handling of the shared instance. Tables of bytes, units and result codes drive the two
 * parameterized suites through the fixture's Decode and Encode. A result of 1 is a plain
 * conversion, 2 reports a zero or a replaced character, and 4 is a failure. The directions are not
 * mirror images: a four-byte sequence is read as a surrogate pair, but a pair is written as two
 * three-byte sequences. The encodings are shared singletons, so a test that swaps one has to put
 * it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GSharedObject.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"
#include "tests/support/BufferText.h"
#include "tests/support/GEncodingTestSupport.h"

namespace {
namespace GUTF8EncodingTestLocal {

using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::UnitBufferOf;

// Bytes for BufferOf, written as a list of values.
using ByteList = std::vector<unsigned char>;

// A source encoding that hands out fixed UTF-16 and a fixed result.
typedef GEncodingTestSupport::GFixedTestEncoding GFixedUTF16Source;

// Makes the Unicode tables and the singletons the suite uses unless the
// framework has them already, and undoes only what it made.
class GUTF8EncodingTest : public testing::Test {
protected:
    // gtest runs this once for each suite, and the decode and encode fixtures derived below are
    // suites of their own. All three share the one static installer, so Uninstall has to leave it
    // ready for another round.
    static void SetUpTestSuite()
    {
        sEncodings.InstallUnicodeTables();
        sEncodings.Install<GUnicodeEncoding>();
        sEncodings.Install<GUTF8Encoding>();
        sEncodings.Install<GWinAnsiEncoding>();
    }
    static void TearDownTestSuite() { sEncodings.Uninstall(); }

    void SetUp() override
    {
        // Fetched anew for each test, because SetInstance can put another object in the
        // singleton's place. The plain pointers hold no reference.
        fUTF8 = GUTF8Encoding::GetInstance();
        fUnicode = GUnicodeEncoding::GetInstance();
    }

    int32_t Decode(const GBuffer& inBytes, GBuffer& outUnits) const
    {
        // Old content makes a conversion that appends, or leaves the target alone, show up in the
        // comparison.
        outUnits = "stale";
        return fUTF8->ConvertTo(inBytes, fUnicode, outUnits);
    }
    int32_t Encode(const GBuffer& inUnits, GBuffer& outBytes) const
    {
        outBytes = "stale";
        return fUTF8->ConvertFrom(inUnits, fUnicode, outBytes);
    }

    static inline GEncodingTestSupport::GEncodingInstaller sEncodings;

    const GUTF8Encoding* fUTF8 = nullptr;
    const GUnicodeEncoding* fUnicode = nullptr;
};

struct GUTF8DecodeCase {
    const char* fName;
    std::vector<unsigned char> fBytes;
    std::vector<uint16_t> fUnits;  // on result 4: the units decoded before the stop
    int32_t fResult;
};

// Four bytes become a surrogate pair: F0 9F 98 80 is 0x1F600, less 0x10000 leaves 0xF600, whose
// upper ten bits give 0xD83D and lower ten 0xDE00. Overlong forms of two and three bytes are
// accepted, but a four-byte form must lie between 0x10000 and 0x10FFFF: F0 8F BF BF would be
// 0xFFFF and F4 90 80 80 would be 0x110000. The flag 2 goes with a zero byte in the input, so C0
// 80 yields the same unit with 1.
const GUTF8DecodeCase cDecodeCases[] = {
    {"Empty", {}, {}, 1},
    {"ASCII", {'a', 'b', '~', 0x7F}, {0x61, 0x62, 0x7E, 0x7F}, 1},
    {"ZeroByteKeptAndFlagged", {'A', 0x00, 'B'}, {0x41, 0x0000, 0x42}, 2},
    {"TwoBytes", {0xC3, 0xA9}, {0x00E9}, 1},
    {"LargestTwoBytes", {0xDF, 0xBF}, {0x07FF}, 1},
    {"ThreeBytes", {0xE2, 0x82, 0xAC}, {0x20AC}, 1},
    {"LargestThreeBytes", {0xEF, 0xBF, 0xBF}, {0xFFFF}, 1},
    {"ByteOrderMarkIsACharacter", {0xEF, 0xBB, 0xBF, 'A'}, {0xFEFF, 0x41}, 1},
    {"OverlongZeroIsNotFlagged", {0xC0, 0x80}, {0x0000}, 1},
    {"OverlongSlash", {0xC0, 0xAF}, {0x002F}, 1},
    {"OverlongThreeBytes", {0xE0, 0x80, 0x80}, {0x0000}, 1},
    {"EncodedSurrogate", {0xED, 0xA0, 0x80}, {0xD800}, 1},
    {"SurrogatePairAsTwoSequences", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {0xD83D, 0xDE00}, 1},
    {"FourBytesBecomeASurrogatePair", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, 1},
    {"FirstCharacterBeyondFFFF", {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}, 1},
    {"LastCharacter", {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}, 1},
    {"FourBytesAmongText", {'a', 0xF0, 0xA0, 0x80, 0x8B, 'b'}, {0x61, 0xD840, 0xDC0B, 0x62}, 1},
    {"LeadAlone", {0xC3}, {}, 4},
    {"LeadBeforeASCII", {0xC3, 0x41}, {}, 4},
    {"ThreeByteSequenceCut", {0xE2, 0x82}, {}, 4},
    {"ThreeByteSequenceBroken", {0xE2, 0x41, 0xAC}, {}, 4},
    {"StrayContinuation", {0x80}, {}, 4},
    {"StopKeepsWhatWasDecoded", {'A', 0xC3, 0xA9, 0xBF, 'B'}, {0x41, 0x00E9}, 4},
    {"FailureOutranksZero", {0x00, 0x80}, {0x0000}, 4},
    {"FourByteSequenceCut", {'a', 0xF0, 0x9F, 0x98}, {0x61}, 4},
    {"FourByteSequenceBroken", {0xF0, 0x9F, 0x41, 0x80}, {}, 4},
    {"OverlongFourBytes", {0xF0, 0x8F, 0xBF, 0xBF}, {}, 4},
    {"BeyondLastCharacter", {0xF4, 0x90, 0x80, 0x80}, {}, 4},
    {"LeadF5", {0xF5, 0x80, 0x80, 0x80}, {}, 4},
    {"LeadF8", {0xF8, 0x88, 0x80, 0x80, 0x80}, {}, 4},
    {"LeadFF", {'x', 0xFF}, {0x78}, 4},
};

class GUTF8DecodeTest : public GUTF8EncodingTest, public testing::WithParamInterface<GUTF8DecodeCase> {};

TEST_P(GUTF8DecodeTest, DecodesIntoUTF16)
{
    const GUTF8DecodeCase& c = GetParam();
    GBuffer units;
    EXPECT_EQ(Decode(BufferOf(c.fBytes), units), c.fResult);
    EXPECT_EQ(units, UnitBufferOf(c.fUnits));
}

INSTANTIATE_TEST_SUITE_P(Cases, GUTF8DecodeTest, testing::ValuesIn(cDecodeCases),
                         [](const testing::TestParamInfo<GUTF8DecodeCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

struct GUTF8EncodeCase {
    const char* fName;
    std::vector<uint16_t> fUnits;
    std::vector<unsigned char> fBytes;
};

// The edges of the lengths are covered: 0x7F takes one byte and 0x80 two, 0x07FF two and 0x0800
// three. A surrogate is written as a unit of its own, so 0xD83D gives ED A0 BD with no look at its
// neighbour.
const GUTF8EncodeCase cEncodeCases[] = {
    {"Empty", {}, {}},
    {"ZeroIsOneZeroByte", {0x0000}, {0x00}},
    {"ASCII", {0x41, 0x7F}, {0x41, 0x7F}},
    {"SmallestTwoBytes", {0x0080}, {0xC2, 0x80}},
    {"TwoBytes", {0x00E9}, {0xC3, 0xA9}},
    {"LargestTwoBytes", {0x07FF}, {0xDF, 0xBF}},
    {"SmallestThreeBytes", {0x0800}, {0xE0, 0xA0, 0x80}},
    {"Euro", {0x20AC}, {0xE2, 0x82, 0xAC}},
    {"LargestThreeBytes", {0xFFFF}, {0xEF, 0xBF, 0xBF}},
    {"NoByteOrderMarkAdded", {0x41}, {0x41}},
    {"SurrogatePairAsTwoSequences", {0xD83D, 0xDE00}, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
    {"LoneSurrogate", {0xDC00}, {0xED, 0xB0, 0x80}},
};

class GUTF8EncodeTest : public GUTF8EncodingTest, public testing::WithParamInterface<GUTF8EncodeCase> {};

TEST_P(GUTF8EncodeTest, EncodesEachUnit)
{
    const GUTF8EncodeCase& c = GetParam();
    GBuffer bytes;
    EXPECT_EQ(Encode(UnitBufferOf(c.fUnits), bytes), 1);
    EXPECT_EQ(bytes, BufferOf(c.fBytes));
    // Every form written reads back as the same units.
    GBuffer units;
    // Decoding flags the zero byte with 2 although encoding the zero unit gave 1. The condition
    // fits the one row made of a single zero; a new row with a zero among other units needs it
    // widened.
    EXPECT_EQ(Decode(bytes, units), c.fUnits == std::vector<uint16_t>{0x0000} ? 2 : 1);
    EXPECT_EQ(units, UnitBufferOf(c.fUnits));
}

INSTANTIATE_TEST_SUITE_P(Cases, GUTF8EncodeTest, testing::ValuesIn(cEncodeCases),
                         [](const testing::TestParamInfo<GUTF8EncodeCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// Every unit, surrogates included, survives UTF-8 and back.
TEST_F(GUTF8EncodingTest, EveryUnitRoundTrips)
{
    GBuffer all;
    // Starts at 1, since a zero unit would turn the decoding result below into 2. The counter is
    // wider than 16 bits because a 16-bit one would wrap at 0xFFFF and the loop would not end.
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit)
        all += static_cast<unsigned short>(unit);
    GBuffer bytes;
    ASSERT_EQ(Encode(all, bytes), 1);
    GBuffer back;
    EXPECT_EQ(Decode(bytes, back), 1);
    EXPECT_TRUE(back == all);
}

// A character beyond U+FFFF read in the four-byte form (as Qt writes it) is
// written back as two three-byte sequences.
TEST_F(GUTF8EncodingTest, FourByteFormIsWrittenAsSurrogateSequences)
{
    GBuffer out;
    // UTF-8 to UTF-8 is no plain copy: the input is decoded to the units 0x78, 0xD83D and 0xDE00,
    // which are then encoded one by one, so five bytes become seven.
    EXPECT_EQ(fUTF8->ConvertFrom(BufferOf(ByteList{'x', 0xF0, 0x9F, 0x98, 0x80}), fUTF8, out), 1);
    EXPECT_EQ(out, BufferOf(ByteList{'x', 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
}

TEST_F(GUTF8EncodingTest, OddTrailingByteOfUTF16IsIgnored)
{
    GBuffer bytes;
    EXPECT_EQ(Encode(BufferOf(ByteList{0x41, 0x00, 0x42}), bytes), 1);
    EXPECT_EQ(StringOf(bytes), "A");
}

TEST_F(GUTF8EncodingTest, SourceAndTargetMayBeOneBuffer)
{
    GBuffer text = BufferOf(ByteList{'a', 0xC3, 0xA9});
    // The target must not be cleared before the source has been read. The text also grows from 3
    // bytes to 4 here and shrinks back to 3 below.
    EXPECT_EQ(fUTF8->ConvertTo(text, fUnicode, text), 1);
    EXPECT_EQ(text, UnitBufferOf({0x61, 0x00E9}));
    EXPECT_EQ(fUTF8->ConvertFrom(text, fUnicode, text), 1);
    EXPECT_EQ(text, BufferOf(ByteList{'a', 0xC3, 0xA9}));
}

TEST_F(GUTF8EncodingTest, ConvertFromPassesTheFirstStepsResult)
{
    GBuffer out("stale");
    // WinAnsi 0x01 has no character: the default character stands in.
    EXPECT_EQ(fUTF8->ConvertFrom(BufferOf(ByteList{'A', 0x01, 'B'}), GWinAnsiEncoding::GetInstance(), out), 2);
    EXPECT_EQ(StringOf(out), "A@B");
    EXPECT_EQ(fUTF8->ConvertFrom(BufferOf(ByteList{0xE9, 0x80, 0x95}), GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(out, BufferOf(ByteList{0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xE2, 0x80, 0xA2}));
}

TEST_F(GUTF8EncodingTest, FailedFirstStepLeavesTheTargetEmpty)
{
    GSharedObject<GFixedUTF16Source> failing(new GFixedUTF16Source(UnitBufferOf({0x41, 0x42}), 4));
    GBuffer out("stale");
    // The source reports failure together with two usable units; they must be thrown away, not
    // encoded.
    EXPECT_EQ(fUTF8->ConvertFrom(GBuffer("ab"), failing.Get(), out), 4);
    EXPECT_TRUE(out.IsEmpty());

    // A broken UTF-8 source: nothing of it is written.
    out = "stale";
    // Unlike ConvertTo, which keeps the part before the stop, ConvertFrom drops the decoded a and
    // b.
    EXPECT_EQ(fUTF8->ConvertFrom(BufferOf(ByteList{'a', 'b', 0xC3}), fUTF8, out), 4);
    EXPECT_TRUE(out.IsEmpty());

    out = "stale";
    EXPECT_EQ(fUTF8->ConvertFrom(GBuffer("ab"), nullptr, out), 4);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(GUTF8EncodingTest, ZeroCharacterPassesWithFlag)
{
    GSharedObject<GFixedUTF16Source> source(new GFixedUTF16Source(UnitBufferOf({0x41, 0x0000}), 2));
    GBuffer out;
    EXPECT_EQ(fUTF8->ConvertFrom(GBuffer("x"), source.Get(), out), 2);
    EXPECT_EQ(out, BufferOf(ByteList{0x41, 0x00}));
}

// The base's route over UTF-16 serves the typed targets.
TEST_F(GUTF8EncodingTest, TypedTargetsGoThroughUTF16)
{
    GBuffer out;
    EXPECT_EQ(fUTF8->ConvertTo(BufferOf(ByteList{0xC3, 0xA9, 0xE2, 0x82, 0xAC}), GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(out, BufferOf(ByteList{0xE9, 0x80}));
    // Both steps' results combine: 1 | 2.
    EXPECT_EQ(fUTF8->ConvertTo(BufferOf(ByteList{0xE4, 0xB8, 0x80}), GWinAnsiEncoding::GetInstance(), out), 3);
    // The bytes are U+4E00, which WinAnsi lacks: decoding gives 1, and the second step gives 2 and
    // the default character @. ConvertFrom, by contrast, passed on the first step's 2 alone.
    EXPECT_EQ(StringOf(out), "@");
    EXPECT_EQ(fUTF8->ConvertTo(BufferOf(ByteList{0xC3}), GWinAnsiEncoding::GetInstance(), out), 4);
}

TEST_F(GUTF8EncodingTest, GlyphNamesOfUTF8Codes)
{
    struct Case {
        std::vector<unsigned char> fCode;
        const char* fName;  // null: none
    };
    // A name needs a code that decodes with result 1 to a single unit. 41 00 fails on the result,
    // which is 2, and F0 9F 98 80 on the count, as it gives two surrogates.
    const Case cases[] = {
        {{0x41}, "A"},
        {{0xC3, 0xA9}, "eacute"},
        {{0xE2, 0x82, 0xAC}, "Euro"},
        {{0xC3}, nullptr},                    // broken sequence
        {{0x41, 0x00}, nullptr},              // a zero byte is not a clean decoding
        {{0x41, 0x42}, nullptr},              // two characters
        {{0xF0, 0x9F, 0x98, 0x80}, nullptr},  // beyond U+FFFF: no glyph names
        {{0xEF, 0xBF, 0xBF}, nullptr},        // a character without a name
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        GBuffer name("stale");
        const bool found = fUTF8->GetGlyphName(GCharCode(c.fCode.data(), static_cast<int32_t>(c.fCode.size())), name);
        EXPECT_EQ(found, c.fName != nullptr) << ::testing::PrintToString(BufferOf(c.fCode));
        EXPECT_EQ(StringOf(name), c.fName ? c.fName : "") << ::testing::PrintToString(BufferOf(c.fCode));
    }
}

TEST_F(GUTF8EncodingTest, CharCodesOfGlyphNames)
{
    struct Case {
        const char* fName;
        std::vector<unsigned char> fCode;  // empty: none
    };
    const Case cases[] = {
        {"A", {0x41}},
        {"eacute", {0xC3, 0xA9}},
        {"Euro", {0xE2, 0x82, 0xAC}},
        {"uni20AC", {}},
        {"no such glyph", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The code starts filled, so an empty one after the call shows that GetCharCode cleared it
        // for a name it did not find.
        GCharCode code(static_cast<uint16_t>(0x4242));
        fUTF8->GetCharCode(GBuffer(c.fName), code);
        GBuffer bytes;
        code.Get(bytes);
        EXPECT_EQ(bytes, BufferOf(c.fCode)) << c.fName;
    }
}

TEST_F(GUTF8EncodingTest, DescriptionAndBaseDefaults)
{
    EXPECT_EQ(StringOf(fUTF8->GetASCIIDescription()), "UTF-8Encoding");
    EXPECT_TRUE(fUTF8->IsOfType(GBuffer("UTF-8Encoding")));
    EXPECT_FALSE(fUTF8->IsOfType(GBuffer("UTF8Encoding")));
    const unsigned char text[] = {'a', 0xC3, 0xA9, 0x00, 'b'};
    // Counts bytes up to the zero byte, not characters: a is one and the two-byte form two. The b
    // behind the zero does not count.
    EXPECT_EQ(fUTF8->GetLength(text), 3);
    GBuffer normalized = BufferOf(ByteList{'e', 0xCC, 0x81});
    // The e and the combining accent U+0301 are not joined into U+00E9.
    fUTF8->Normalize(normalized);
    EXPECT_EQ(normalized, BufferOf(ByteList{'e', 0xCC, 0x81}));
}

TEST_F(GUTF8EncodingTest, SetInstanceKeepsEarlierHoldersAlive)
{
    // This reference keeps the old object alive once SetInstance lets go of it, so that it can be
    // checked and put back below.
    GSharedObject<GUTF8Encoding> earlier(GUTF8Encoding::GetInstance());
    GUTF8Encoding* replacement = new GUTF8Encoding;
    GUTF8Encoding::SetInstance(replacement);
    EXPECT_EQ(GUTF8Encoding::GetInstance(), replacement);
    EXPECT_EQ(replacement->GetRefCount(), 1);
    EXPECT_EQ(earlier->GetRefCount(), 1);  // only this holder is left
    // Puts the old instance back for the tests that follow. The replacement loses its last
    // reference here, so its pointer must not be used afterwards.
    GUTF8Encoding::SetInstance(earlier.Get());
    EXPECT_EQ(GUTF8Encoding::GetInstance(), earlier.Get());
    EXPECT_EQ(earlier->GetRefCount(), 2);
}

}  // namespace GUTF8EncodingTestLocal
}  // namespace
