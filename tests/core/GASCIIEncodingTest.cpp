// The ASCII encoding and the encoding base together with the Unicode
// encoding: conversions through UTF-16, glyph names of ASCII characters, and
// the glyph-name fallback from UTF-16 text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "io/GUnicodeEncoding.h"
#include "tests/support/BufferText.h"
#include "tests/support/GEncodingTestSupport.h"

namespace {
namespace GASCIIEncodingTestLocal {

// A single-byte custom encoding of a few characters with glyph names; 0x87
// carries the glyph "fraction" but decodes to U+00F7, so the fraction slash
// reaches it only by name.
GSharedObject<GEncodingTestSupport::GTableTestEncoding> MakeNamedByteEncoding()
{
    return new GEncodingTestSupport::GTableTestEncoding(
        "NamedByteEncoding", {{0x41, 0x0041, "A"}, {0x42, 0x0042, "B"}, {0x87, 0x00F7, "fraction"}});
}

using ByteList = std::vector<unsigned char>;
using GTestSupport::BufferOf;
using GTestSupport::ByteListOf;
using GTestSupport::UnitBufferOf;
using GTestSupport::UnitListOf;

// Installs the Unicode encoding with its glyph tables for the tests that
// need it, unless the framework has already done so, and the ASCII encoding
// likewise.
class GASCIIEncodingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GUnicodeEncoding::GetInstance()) {
            GUnicodeEncoding::Initialize();
            GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
            fInstalledUnicode = true;
        }
        fSavedASCII = GASCIIEncoding::GetInstance();
        if (!GASCIIEncoding::GetInstance())
            GASCIIEncoding::SetInstance(new GASCIIEncoding);
        fUnicode = GUnicodeEncoding::GetInstance();
        fASCII = GASCIIEncoding::GetInstance();
    }

    void TearDown() override
    {
        GASCIIEncoding::SetInstance(fSavedASCII.Get());
        if (fInstalledUnicode) {
            GUnicodeEncoding::Finalize();
            GUnicodeEncoding::SetInstance(nullptr);
        }
    }

    bool fInstalledUnicode = false;
    GSharedObject<GASCIIEncoding> fSavedASCII;
    const GUnicodeEncoding* fUnicode = nullptr;
    const GASCIIEncoding* fASCII = nullptr;
};

TEST_F(GASCIIEncodingTest, UnicodeToASCIIThroughTheASCIIEncoding)
{
    struct Case {
        std::vector<unsigned short> fUnits;
        std::vector<unsigned char> fBytes;
        int32_t fResult;
    };
    const Case cases[] = {
        {{0x00E9}, {64}, GEncoding::cReplaced},
        {{0x0041}, {0x41}, GEncoding::cLossless},
        {{0x0007, 0x007F}, {0x07, 0x7F}, GEncoding::cLossless},
        {{0x0000, 0x0006, 0x0080, 0x0141}, {'@', '@', '@', '@'}, GEncoding::cReplaced},
        {{}, {}, GEncoding::cLossless},
    };
    for (const Case& c : cases) {
        GBuffer bytes("old content");
        EXPECT_EQ(c.fResult, fASCII->ConvertFrom(UnitBufferOf(c.fUnits), fUnicode, bytes));
        EXPECT_EQ(c.fBytes, ByteListOf(bytes));
    }
}

TEST_F(GASCIIEncodingTest, ASCIIToUnicodeThroughTheUnicodeEncoding)
{
    GBuffer units;
    EXPECT_EQ(GEncoding::cReplaced, fUnicode->ConvertFrom(BufferOf(ByteList{0x41, 0x00, 0x7F, 0x80}), fASCII, units));
    EXPECT_EQ(std::vector<unsigned short>({0x41, '@', 0x7F, '@'}), UnitListOf(units));
}

TEST_F(GASCIIEncodingTest, ASCIIToASCIIGoesThroughUnicode)
{
    // Replaced on the way into UTF-16 (2), the at signs then convert (1).
    GBuffer bytes;
    EXPECT_EQ(GEncoding::cReplaced | GEncoding::cLossless,
              fASCII->ConvertFrom(BufferOf(ByteList{'a', 0x01, 0xC3}), fASCII, bytes));
    EXPECT_EQ(std::vector<unsigned char>({'a', '@', '@'}), ByteListOf(bytes));
    EXPECT_EQ(GEncoding::cLossless, fASCII->ConvertFrom(BufferOf(ByteList{'a', 'b'}), fASCII, bytes));
    EXPECT_EQ("ab", GTestSupport::StringOf(bytes));
}

TEST_F(GASCIIEncodingTest, GlyphNamesOfASCIICharacters)
{
    GBuffer name;
    EXPECT_TRUE(fASCII->GetGlyphName(GCharCode(static_cast<unsigned char>(0x41)), name));
    EXPECT_EQ("A", GTestSupport::StringOf(name));
    EXPECT_TRUE(fASCII->GetGlyphName(GCharCode(static_cast<unsigned char>(0x20)), name));
    EXPECT_EQ("space", GTestSupport::StringOf(name));

    // Bytes outside the character set and codes of another length have none.
    EXPECT_FALSE(fASCII->GetGlyphName(GCharCode(static_cast<unsigned char>(0xE9)), name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(fASCII->GetGlyphName(GCharCode(static_cast<unsigned short>(0x0041)), name));
    EXPECT_TRUE(name.IsEmpty());
}

TEST_F(GASCIIEncodingTest, CharCodesOfGlyphNames)
{
    struct Case {
        const char* fName;
        std::vector<unsigned char> fCode;
    };
    const Case cases[] = {
        {"A", {0x41}},
        {"space", {0x20}},
        {"eacute", {}},
        {"Euro", {}},
        {"uni0041", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        GCharCode code(static_cast<unsigned char>(0x99));
        fASCII->GetCharCode(GBuffer(c.fName), code);
        EXPECT_EQ(static_cast<int32_t>(c.fCode.size()), code.GetLength());
        EXPECT_EQ(c.fCode, std::vector<unsigned char>(code.Get(), code.Get() + code.GetLength()));
    }
}

// The default typed conversion: ASCII to UTF-16, then the Unicode encoding
// hands the text to the custom target; the results of the steps are or-ed.
TEST_F(GASCIIEncodingTest, TypedConversionCombinesBothSteps)
{
    GSharedObject<GEncodingTestSupport::GTableTestEncoding> target = MakeNamedByteEncoding();
    struct Case {
        std::vector<unsigned char> fSource;
        std::vector<unsigned char> fExpected;
        int32_t fResult;
    };
    const Case cases[] = {
        {{'A', 'B'}, {0x41, 0x42}, GEncoding::cLossless},
        // ASCII 'z' is lossless, but the target has no byte for it.
        {{'A', 'z'}, {0x41, '@'}, GEncoding::cLossless | GEncoding::cReplaced},
        // 0x80 is not ASCII, and the target has no at sign either.
        {{'A', 0x80}, {0x41, '@'}, GEncoding::cReplaced},
    };
    for (const Case& c : cases) {
        GBuffer out;
        EXPECT_EQ(c.fResult, fASCII->ConvertTo(BufferOf(c.fSource), target.Get(), out));
        EXPECT_EQ(c.fExpected, ByteListOf(out));
    }

    // Towards ASCII: 0x87 decodes to U+00F7, which ASCII lacks.
    GSharedObject<GEncodingTestSupport::GTableTestEncoding> source = MakeNamedByteEncoding();
    GBuffer ascii;
    EXPECT_EQ(GEncoding::cLossless | GEncoding::cReplaced, source->ConvertTo(BufferOf(ByteList{0x41, 0x87}), fASCII, ascii));
    EXPECT_EQ(std::vector<unsigned char>({0x41, '@'}), ByteListOf(ascii));
}

// From UTF-16 text the glyph fallback goes unit by unit, asking the Unicode
// encoding for the names.
TEST_F(GASCIIEncodingTest, CustomFallbackFromUnicodeTextGoesByUnits)
{
    GSharedObject<GEncodingTestSupport::GTableTestEncoding> target = MakeNamedByteEncoding();
    GBuffer out;
    EXPECT_EQ(GEncoding::cLossless, target->ConvertFrom(UnitBufferOf({0x0041, 0x2044}), fUnicode, out));
    EXPECT_EQ(std::vector<unsigned char>({0x41, 0x87}), ByteListOf(out));

    EXPECT_EQ(GEncoding::cReplaced, target->ConvertFrom(UnitBufferOf({0x0041, 0x2044, 0x00B0}), fUnicode, out));
    EXPECT_EQ(std::vector<unsigned char>({0x41, '@', '@'}), ByteListOf(out));

    // ASCII bytes go by bytes: 'z' has a glyph name but no code in the target.
    EXPECT_EQ(GEncoding::cReplaced, target->ConvertFrom(BufferOf(ByteList{'A', 'z'}), fASCII, out));
    EXPECT_EQ(std::vector<unsigned char>({0x41, '@'}), ByteListOf(out));
    EXPECT_EQ(GEncoding::cLossless, target->ConvertFrom(BufferOf(ByteList{'B', 'A'}), fASCII, out));
    EXPECT_EQ(std::vector<unsigned char>({0x42, 0x41}), ByteListOf(out));
}

TEST_F(GASCIIEncodingTest, TypedConversionWithoutTheUnicodeEncodingConvertsNothing)
{
    if (!fInstalledUnicode)
        GTEST_SKIP() << "the framework keeps its own Unicode encoding installed";
    GUnicodeEncoding::SetInstance(nullptr);
    GSharedObject<GEncodingTestSupport::GTableTestEncoding> target = MakeNamedByteEncoding();
    GBuffer out("keep");
    EXPECT_EQ(GEncoding::cInvalidSource, fASCII->ConvertTo(BufferOf(ByteList{'A'}), target.Get(), out));
    EXPECT_EQ("keep", GTestSupport::StringOf(out));
    EXPECT_EQ(0, target->fFromUnicodeCalls);
    GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
}

}  // namespace GASCIIEncodingTestLocal
}  // namespace
