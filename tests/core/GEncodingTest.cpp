// The encoding base: default character, description test, byte length, the
// typed conversion through UTF-16, the glyph-name fallback of custom
// encodings, and the ASCII encoding's own conversion and singleton. These
// cases need no Unicode tables: they run on small test encodings.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "tests/support/BufferText.h"
#include "tests/support/GEncodingTestSupport.h"

namespace {
namespace GEncodingTestLocal {

// The type tag that selects the conversion into UTF-16; these cases run
// without the Unicode encoding, so the tag is only a typed null.
const GUnicodeEncoding* UnicodeTag()
{
    return nullptr;
}

// Restores the process-wide default character when a test changed it.
struct DefaultCharacterScope {
    char fSaved = GEncoding::GetDefaultCharacter();
    ~DefaultCharacterScope() { GEncoding::SetDefaultCharacter(fSaved); }
};

using TableEncoding = GEncodingTestSupport::GTableTestEncoding;

// A source in the manner of a standard Latin encoding: 0xA4 is the fraction
// slash, 0xB0 a degree sign, 0xC0 a character without a glyph name.
GSharedObject<TableEncoding> MakeSource()
{
    return new TableEncoding("TestSourceEncoding", {{0x41, 0x0041, "A"},
                                                    {0x42, 0x0042, "B"},
                                                    {0xA4, 0x2044, "fraction"},
                                                    {0xB0, 0x00B0, "degree"},
                                                    {0xC0, 0x00C0, ""}});
}

// A target whose 0x87 carries the glyph "fraction" but decodes to U+00F7, so
// the fraction slash reaches it only by its glyph name; it has no degree sign.
GSharedObject<TableEncoding> MakeTarget()
{
    return new TableEncoding("TestTargetEncoding", {{0x41, 0x0041, "A"},
                                                    {0x42, 0x0042, "B"},
                                                    {0x40, 0x0040, "at"},
                                                    {0x87, 0x00F7, "fraction"},
                                                    {0xC0, 0x00C0, "Agrave"}});
}

using ByteList = std::vector<unsigned char>;
using GTestSupport::BufferOf;
using GTestSupport::ByteListOf;
using GTestSupport::UnitListOf;

TEST(GEncodingTest, DefaultCharacterIsTheAtSignAndProcessWide)
{
    DefaultCharacterScope scope;
    EXPECT_EQ('@', GEncoding::GetDefaultCharacter());
    GEncoding::SetDefaultCharacter('?');
    EXPECT_EQ('?', GEncoding::GetDefaultCharacter());

    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    GBuffer units;
    EXPECT_EQ(GEncoding::cReplaced, ascii->ConvertTo(BufferOf(ByteList{0x80}), UnicodeTag(), units));
    EXPECT_EQ(std::vector<unsigned short>({'?'}), UnitListOf(units));
}

TEST(GEncodingTest, IsOfTypeComparesTheDescriptionExactly)
{
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    EXPECT_TRUE(ascii->IsOfType(GBuffer("ASCIIEncoding")));
    EXPECT_FALSE(ascii->IsOfType(GBuffer("asciiencoding")));
    EXPECT_FALSE(ascii->IsOfType(GBuffer("ASCIIEncoding ")));
    EXPECT_FALSE(ascii->IsOfType(GBuffer()));

    GSharedObject<TableEncoding> source = MakeSource();
    EXPECT_TRUE(source->IsOfType(GBuffer("TestSourceEncoding")));
    EXPECT_FALSE(source->IsOfType(GBuffer("ASCIIEncoding")));
}

TEST(GEncodingTest, GetLengthCountsBytesBeforeTheFirstZero)
{
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    const unsigned char ab[] = {'a', 'b', 0, 'c', 0};
    const unsigned char empty[] = {0};
    EXPECT_EQ(2, ascii->GetLength(ab));
    EXPECT_EQ(0, ascii->GetLength(empty));
    EXPECT_EQ(0, ascii->GetLength(nullptr));
}

TEST(GEncodingTest, NormalizeLeavesTheBytesAlone)
{
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    GBuffer text = BufferOf(ByteList{'e', 0x01, 0x03});
    ascii->Normalize(text);
    EXPECT_EQ(std::vector<unsigned char>({'e', 0x01, 0x03}), ByteListOf(text));
}

TEST(GEncodingTest, TypedConversionStopsAtAnInvalidSource)
{
    GSharedObject<TableEncoding> source = MakeSource();
    GSharedObject<TableEncoding> target = MakeTarget();
    source->fForcedToUnicodeResult = GEncoding::cInvalidSource;

    GBuffer out("keep");
    EXPECT_EQ(GEncoding::cInvalidSource, source->ConvertTo(BufferOf(ByteList{0x41}), target.Get(), out));
    EXPECT_EQ(1, source->fToUnicodeCalls);
    EXPECT_EQ(0, target->fFromUnicodeCalls);
    EXPECT_EQ(GBuffer("keep"), out);
}

// Character sets of the ASCII encoding towards UTF-16: 7 to 127 keep their
// value, 0 to 6 and 128 up become the default character.
TEST(GEncodingTest, ASCIIToUnicodeMapsTheCharacterSet)
{
    struct Case {
        std::vector<unsigned char> fBytes;
        std::vector<unsigned short> fUnits;
        int32_t fResult;
    };
    const Case cases[] = {
        {{0x41, 0x00, 0x7F, 0x80}, {0x41, '@', 0x7F, '@'}, GEncoding::cReplaced},
        {{0x07, 0x20, 0x7E, 0x7F}, {0x07, 0x20, 0x7E, 0x7F}, GEncoding::cLossless},
        {{0x06}, {'@'}, GEncoding::cReplaced},
        {{0xFF, 0xE9}, {'@', '@'}, GEncoding::cReplaced},
        {{}, {}, GEncoding::cLossless},
    };
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    for (const Case& c : cases) {
        GBuffer units("old content");
        EXPECT_EQ(c.fResult, ascii->ConvertTo(BufferOf(c.fBytes), UnicodeTag(), units));
        EXPECT_EQ(c.fUnits, UnitListOf(units));
        EXPECT_EQ(static_cast<int32_t>(2 * c.fUnits.size()), units.GetLength());
    }
}

TEST(GEncodingTest, ASCIIToUnicodeSignExtendsTheDefaultCharacter)
{
    DefaultCharacterScope scope;
    GEncoding::SetDefaultCharacter(static_cast<char>(0xE9));
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    GBuffer units;
    EXPECT_EQ(GEncoding::cReplaced, ascii->ConvertTo(BufferOf(ByteList{0x41, 0x90}), UnicodeTag(), units));
    EXPECT_EQ(std::vector<unsigned short>({0x41, 0xFFE9}), UnitListOf(units));
}

TEST(GEncodingTest, ASCIIToUnicodeAcceptsTheSameBufferAsSourceAndTarget)
{
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    GBuffer text = BufferOf(ByteList{'a', 'b', 0x01});
    EXPECT_EQ(GEncoding::cReplaced, ascii->ConvertTo(text, UnicodeTag(), text));
    EXPECT_EQ(std::vector<unsigned short>({'a', 'b', '@'}), UnitListOf(text));
}

TEST(GEncodingTest, ASCIIConvertFromAsksTheSourceWithTheASCIITag)
{
    // The source's own conversion towards ASCII runs; without a Unicode
    // encoding its default route reports an unconvertible source.
    GSharedObject<TableEncoding> source = MakeSource();
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    GBuffer out;
    source->fForcedToUnicodeResult = GEncoding::cInvalidSource;
    EXPECT_EQ(GEncoding::cInvalidSource, ascii->ConvertFrom(BufferOf(ByteList{0x41}), source.Get(), out));
    EXPECT_EQ(1, source->fToUnicodeCalls);

    GBuffer stale("stale");
    EXPECT_EQ(GEncoding::cInvalidSource, ascii->ConvertFrom(BufferOf(ByteList{0x41}), nullptr, stale));
    EXPECT_TRUE(stale.IsEmpty());
}

TEST(GEncodingTest, ASCIIGlyphNamesNeedOneByteCodes)
{
    GSharedObject<GASCIIEncoding> ascii(new GASCIIEncoding);
    GBuffer name("stale");
    EXPECT_FALSE(ascii->GetGlyphName(GCharCode(static_cast<unsigned short>(0x41)), name));
    EXPECT_TRUE(name.IsEmpty());
    name = GBuffer("stale");
    EXPECT_FALSE(ascii->GetGlyphName(GCharCode(), name));
    EXPECT_TRUE(name.IsEmpty());
}

TEST(GEncodingTest, ASCIIDescriptionAndSingleton)
{
    EXPECT_EQ(GBuffer("ASCIIEncoding"), GASCIIEncoding::sASCIIDescription);

    // Whatever the framework installed comes back at the end.
    GSharedObject<GASCIIEncoding> installed(GASCIIEncoding::GetInstance());

    GASCIIEncoding* first = new GASCIIEncoding;
    GASCIIEncoding::SetInstance(first);
    EXPECT_EQ(first, GASCIIEncoding::GetInstance());
    EXPECT_EQ(&GASCIIEncoding::sASCIIDescription, &first->GetASCIIDescription());

    // A string made earlier holds the old instance; replacing the singleton
    // leaves it that reference alone.
    GSharedObject<GASCIIEncoding> earlierString(first);
    EXPECT_EQ(2, first->GetRefCount());
    GASCIIEncoding* second = new GASCIIEncoding;
    GASCIIEncoding::SetInstance(second);
    EXPECT_EQ(second, GASCIIEncoding::GetInstance());
    EXPECT_EQ(1, first->GetRefCount());
    EXPECT_EQ(1, second->GetRefCount());
    EXPECT_TRUE(first->IsOfType(GBuffer("ASCIIEncoding")));

    GASCIIEncoding::SetInstance(second);
    EXPECT_EQ(1, second->GetRefCount());
    GASCIIEncoding::SetInstance(nullptr);
    EXPECT_EQ(nullptr, GASCIIEncoding::GetInstance());

    GASCIIEncoding::SetInstance(installed.Get());
}

// The hub algorithm of custom encodings on byte sources: a first attempt
// through UTF-16, then every byte by glyph name, taken only when all map.
TEST(GEncodingTest, CustomConvertFromFallsBackToGlyphNamesOnlyCompletely)
{
    struct Case {
        const char* fWhat;
        std::vector<unsigned char> fSource;
        int32_t fForcedToUnicode;
        std::vector<unsigned char> fExpected;
        int32_t fResult;
        int fFromUnicodeCalls;
    };
    const Case cases[] = {
        {"lossless first attempt", {0x41, 0x42}, 0, {0x41, 0x42}, GEncoding::cLossless, 1},
        {"fraction only by its name", {0x41, 0xA4}, 0, {0x41, 0x87}, GEncoding::cLossless, 1},
        {"degree without a target code", {0x41, 0xA4, 0xB0}, 0, {0x41, '@', '@'}, GEncoding::cReplaced, 1},
        {"byte without a glyph name", {0xA4, 0xC0}, 0, {'@', 0xC0}, GEncoding::cReplaced, 1},
        {"invalid source mapped by names", {0x41, 0xA4}, GEncoding::cInvalidSource, {0x41, 0x87},
         GEncoding::cLossless, 0},
        {"invalid source without names", {0x41, 0xB0}, GEncoding::cInvalidSource, {}, GEncoding::cInvalidSource,
         0},
        {"lossy source mapped by names", {0x41}, GEncoding::cReplaced, {0x41}, GEncoding::cLossless, 1},
        // 0xD0 has no character in the source: it reaches the target as the
        // default character, and that text stays when the names fail.
        {"lossy source keeps its replaced text", {0x41, 0xD0}, 0, {0x41, 0x40}, GEncoding::cReplaced, 1},
        {"empty source", {}, 0, {}, GEncoding::cLossless, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        GSharedObject<TableEncoding> source = MakeSource();
        GSharedObject<TableEncoding> target = MakeTarget();
        source->fForcedToUnicodeResult = c.fForcedToUnicode;
        GBuffer out("previous content");
        EXPECT_EQ(c.fResult, target->ConvertFrom(BufferOf(c.fSource), source.Get(), out));
        EXPECT_EQ(c.fExpected, ByteListOf(out));
        EXPECT_EQ(1, source->fToUnicodeCalls);
        EXPECT_EQ(c.fFromUnicodeCalls, target->fFromUnicodeCalls);
    }
}

TEST(GEncodingTest, CustomConvertFromAcceptsTheSameBufferAsSourceAndTarget)
{
    GSharedObject<TableEncoding> source = MakeSource();
    GSharedObject<TableEncoding> target = MakeTarget();
    GBuffer text = BufferOf(ByteList{0x41, 0xA4});
    EXPECT_EQ(GEncoding::cLossless, target->ConvertFrom(text, source.Get(), text));
    EXPECT_EQ(std::vector<unsigned char>({0x41, 0x87}), ByteListOf(text));

    text = BufferOf(ByteList{0x42, 0xB0});
    EXPECT_EQ(GEncoding::cReplaced, target->ConvertFrom(text, source.Get(), text));
    EXPECT_EQ(std::vector<unsigned char>({0x42, '@'}), ByteListOf(text));
}

TEST(GEncodingTest, CustomConvertFromWithoutSourceEncodingIsInvalid)
{
    GSharedObject<TableEncoding> target = MakeTarget();
    GBuffer out("previous content");
    EXPECT_EQ(GEncoding::cInvalidSource, target->ConvertFrom(BufferOf(ByteList{0x41}), nullptr, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(0, target->fFromUnicodeCalls);
}

}  // namespace GEncodingTestLocal
}  // namespace
