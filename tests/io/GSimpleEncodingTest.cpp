/*
 * Checks the single-byte encodings in three directions: bytes to UTF-16 units, units back to
 * bytes, and bytes to and from glyph names. The fixture installs the shared encoding singletons
 * once per suite, and its static helpers run one conversion or look-up each on buffers filled with
 * stale data beforehand. Conversions answer 1 when each character was found and 2 when the default
 * character, '@' unless a test changes it, had to stand in. Small hand-made encodings show the
 * mapping rules, a parameterised suite compares three singletons with reference tables, and later
 * tests pin down single codes, conversions between encodings and the replacing of singletons.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GSharedObject.h"
#include "io/GMacExpertEncoding.h"
#include "io/GMacRomanEncoding.h"
#include "io/GPDFDocEncoding.h"
#include "io/GSimpleEncoding.h"
#include "io/GStandardEncoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"
#include "tests/support/BufferText.h"
#include "tests/support/GEncodingTestSupport.h"

namespace {
namespace GSimpleEncodingTestLocal {

using GEncodingTestSupport::cMacRomanToUnicode;
using GEncodingTestSupport::cPDFDocToUnicode;
using GEncodingTestSupport::cWinAnsiToUnicode;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::UnitBufferOf;

// Bytes for BufferOf, written as a list of values.
using ByteList = std::vector<unsigned char>;

// Gives a code one byte long. The width matters, because GetGlyphName refuses a two-byte code even
// when its value is the same.
GCharCode ByteCode(unsigned char inByte)
{
    return GCharCode(inByte);
}

// Sets the default character for one scope.
class GDefaultCharacterScope {
public:
    // The default character is static state of GEncoding that other tests rely on, so the old
    // value is read in the initialiser, before the body overwrites it, and the destructor puts it
    // back.
    explicit GDefaultCharacterScope(char inCharacter) : fSaved(GEncoding::GetDefaultCharacter())
    {
        GEncoding::SetDefaultCharacter(inCharacter);
    }
    ~GDefaultCharacterScope() { GEncoding::SetDefaultCharacter(fSaved); }

private:
    char fSaved;
};

// Installs the Unicode tables and singleton and the five single-byte
// singletons in the start-up order (MacRoman, PDFDoc, Unicode, MacExpert,
// Standard, WinAnsi) unless the framework has them already; undoes only what
// it made.
class GSimpleEncodingTest : public testing::Test {
protected:
    // The Unicode tables and singleton have to be there before MacExpert and Standard are built,
    // because a glyph-named encoding looks up its characters while it is constructed. Installed
    // earlier, it would have names but decode to default characters.
    static void SetUpTestSuite()
    {
        sEncodings.Install<GMacRomanEncoding>();
        sEncodings.Install<GPDFDocEncoding>();
        sEncodings.InstallUnicodeTables();
        sEncodings.Install<GUnicodeEncoding>();
        sEncodings.Install<GMacExpertEncoding>();
        sEncodings.Install<GStandardEncoding>();
        sEncodings.Install<GWinAnsiEncoding>();
    }
    static void TearDownTestSuite() { sEncodings.Uninstall(); }

    // A borrowed pointer, fetched again before each test; the singleton itself is kept by the
    // installer or the framework.
    void SetUp() override { fUnicode = GUnicodeEncoding::GetInstance(); }

    static int32_t Decode(const GSimpleEncoding* inEncoding, const GBuffer& inBytes, GBuffer& outUnits)
    {
        // The old contents show up in the comparison if a conversion appends to its target or
        // leaves it untouched, which matters most where an empty result is expected.
        outUnits = "stale";
        return inEncoding->ConvertTo(inBytes, GUnicodeEncoding::GetInstance(), outUnits);
    }
    static int32_t Encode(const GSimpleEncoding* inEncoding, const GBuffer& inUnits, GBuffer& outBytes)
    {
        outBytes = "stale";
        return inEncoding->ConvertFromUnicode(inUnits, outBytes);
    }
    // The glyph name of a byte; "<none>" when GetGlyphName says false (the
    // name then has to be empty).
    static std::string GlyphName(const GSimpleEncoding* inEncoding, unsigned char inByte)
    {
        GBuffer name("stale");
        if (!inEncoding->GetGlyphName(ByteCode(inByte), name)) {
            EXPECT_TRUE(name.IsEmpty());
            return "<none>";
        }
        return StringOf(name);
    }
    // The byte of a glyph name; -1 for an empty code.
    static int32_t ByteOf(const GSimpleEncoding* inEncoding, const char* inName)
    {
        // Starts as a two-byte code, so a look-up that left it alone would fail the length check
        // below instead of passing for a missing name.
        GCharCode code(static_cast<uint16_t>(0x4242));
        inEncoding->GetCharCode(GBuffer(inName), code);
        if (code.GetLength() == 0)
            return -1;
        EXPECT_EQ(code.GetLength(), 1) << inName;
        return code.Get()[0];
    }
    static int32_t CountMappedBytes(const GSimpleEncoding* inEncoding)
    {
        int32_t count = 0;
        // The counter is wider than a byte so that it can reach 256 and end the loop.
        for (int32_t byte = 0; byte < 256; ++byte)
            count += inEncoding->HasMapping(static_cast<unsigned char>(byte)) ? 1 : 0;
        return count;
    }

    // Shared by this suite and the parameterised one derived from it. Google Test runs the
    // inherited set-up and tear-down once for each of the two, so installing after an uninstall
    // has to work.
    static inline GEncodingTestSupport::GEncodingInstaller sEncodings;

    const GUnicodeEncoding* fUnicode = nullptr;
};

TEST_F(GSimpleEncodingTest, NewEncodingIsEmpty)
{
    GSharedObject<GSimpleEncoding> encoding(new GSimpleEncoding);
    EXPECT_EQ(StringOf(encoding->GetASCIIDescription()), "SimpleEncoding");
    EXPECT_TRUE(encoding->IsOfType(GBuffer("SimpleEncoding")));
    EXPECT_EQ(CountMappedBytes(encoding.Get()), 0);
    GBuffer units;
    EXPECT_EQ(Decode(encoding.Get(), BufferOf(ByteList{0x41, 0x00}), units), 2);
    // An unmapped byte is replaced, not dropped: two bytes in, two default units out, so positions
    // in the text are kept.
    EXPECT_EQ(units, UnitBufferOf({0x0040, 0x0040}));
    GBuffer bytes;
    EXPECT_EQ(Encode(encoding.Get(), UnitBufferOf({0x41}), bytes), 2);
    EXPECT_EQ(StringOf(bytes), "@");
    EXPECT_EQ(GlyphName(encoding.Get(), 0x41), "<none>");
    EXPECT_EQ(ByteOf(encoding.Get(), "A"), -1);

    GSharedObject<GSimpleEncoding> named(new GSimpleEncoding(GBuffer("MyEncoding")));
    EXPECT_EQ(StringOf(named->GetASCIIDescription()), "MyEncoding");
}

TEST_F(GSimpleEncodingTest, AddMappingKeepsTheFirstByteOfANameOrCharacter)
{
    GSharedObject<GSimpleEncoding> encoding(new GSimpleEncoding);
    encoding->AddMapping(0x41, GBuffer("A"), static_cast<unsigned short>(0x0041));
    // Bytes 0x41 and 0x61 now share a name and a character. From byte to name or character both
    // work, but the way back has room for one byte and keeps 0x41, the first.
    encoding->AddMapping(0x61, GBuffer("A"), static_cast<unsigned short>(0x0041));
    EXPECT_EQ(GlyphName(encoding.Get(), 0x61), "A");
    EXPECT_EQ(ByteOf(encoding.Get(), "A"), 0x41);
    GBuffer units;
    EXPECT_EQ(Decode(encoding.Get(), BufferOf(ByteList{0x41, 0x61}), units), 1);
    EXPECT_EQ(units, UnitBufferOf({0x41, 0x41}));
    GBuffer bytes;
    EXPECT_EQ(Encode(encoding.Get(), UnitBufferOf({0x41}), bytes), 1);
    EXPECT_EQ(bytes, BufferOf(ByteList{0x41}));

    // A later mapping of the same byte replaces its name and character, but
    // the reverse look-ups still lead to the first byte entered.
    encoding->AddMapping(0x41, GBuffer("B"), static_cast<unsigned short>(0x0042));
    EXPECT_EQ(GlyphName(encoding.Get(), 0x41), "B");
    EXPECT_EQ(ByteOf(encoding.Get(), "B"), 0x41);
    // After the replacement the two directions disagree: "A" still leads to 0x41, while 0x41
    // itself is now named "B". Byte 0x61, which still carries "A", does not take over the reverse
    // entry.
    EXPECT_EQ(ByteOf(encoding.Get(), "A"), 0x41);
    EXPECT_EQ(Decode(encoding.Get(), BufferOf(ByteList{0x41}), units), 1);
    EXPECT_EQ(units, UnitBufferOf({0x42}));
}

TEST_F(GSimpleEncodingTest, AddMappingOfNameOnlyCharacterOnlyAndEmptyName)
{
    GSharedObject<GSimpleEncoding> encoding(new GSimpleEncoding);
    encoding->AddMapping(0x10, GBuffer("bullet"));
    encoding->AddMapping(0x11, static_cast<unsigned short>(0x20AC));
    encoding->AddMapping(0x12, GCharCode(static_cast<uint16_t>(0x00E9)));
    // The last argument alone decides whether an empty name counts as a name. With true the byte
    // is mapped and GetGlyphName succeeds; with false, and no character either, the call leaves
    // the byte unmapped.
    encoding->AddMapping(0x13, GBuffer(), GCharCode(), true);   // a name that is empty
    encoding->AddMapping(0x14, GBuffer(), GCharCode(), false);  // nothing at all

    EXPECT_TRUE(encoding->HasMapping(0x10));
    EXPECT_TRUE(encoding->HasMapping(0x11));
    EXPECT_TRUE(encoding->HasMapping(0x12));
    EXPECT_TRUE(encoding->HasMapping(0x13));
    EXPECT_FALSE(encoding->HasMapping(0x14));
    // Bytes 0x10 to 0x13 count, since a name or a character is enough for a mapping; 0x14 has
    // neither.
    EXPECT_EQ(CountMappedBytes(encoding.Get()), 4);

    EXPECT_EQ(GlyphName(encoding.Get(), 0x10), "bullet");
    EXPECT_EQ(GlyphName(encoding.Get(), 0x11), "<none>");
    EXPECT_EQ(GlyphName(encoding.Get(), 0x13), "");  // found, empty name
    GBuffer name("stale");
    EXPECT_TRUE(encoding->GetGlyphName(ByteCode(0x13), name));
    EXPECT_TRUE(name.IsEmpty());

    GBuffer units;
    // Byte 0x10 has the name "bullet" but no character. Decoding does not derive one from the
    // name, so the third unit is the default character and the result drops to 2.
    EXPECT_EQ(Decode(encoding.Get(), BufferOf(ByteList{0x11, 0x12, 0x10}), units), 2);
    EXPECT_EQ(units, UnitBufferOf({0x20AC, 0x00E9, 0x0040}));
    GBuffer bytes;
    EXPECT_EQ(Encode(encoding.Get(), UnitBufferOf({0x00E9, 0x20AC}), bytes), 1);
    EXPECT_EQ(bytes, BufferOf(ByteList{0x12, 0x11}));
}

TEST_F(GSimpleEncodingTest, GlyphNamesNeedAOneByteCode)
{
    const GWinAnsiEncoding* winAnsi = GWinAnsiEncoding::GetInstance();
    GBuffer name("stale");
    // 0x0041 has the value of a letter WinAnsi knows, yet as a two-byte code it is refused. On
    // refusal the name is emptied as well, so a caller cannot go on with an old one.
    EXPECT_FALSE(winAnsi->GetGlyphName(GCharCode(static_cast<uint16_t>(0x0041)), name));
    EXPECT_TRUE(name.IsEmpty());
    name = "stale";
    EXPECT_FALSE(winAnsi->GetGlyphName(GCharCode(), name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(ByteOf(winAnsi, "no such glyph"), -1);
    EXPECT_EQ(ByteOf(winAnsi, ""), -1);
}

TEST_F(GSimpleEncodingTest, EmptySourceGivesEmptyTarget)
{
    const GSimpleEncoding* encodings[] = {GWinAnsiEncoding::GetInstance(), GMacRomanEncoding::GetInstance(),
                                          GPDFDocEncoding::GetInstance(), GStandardEncoding::GetInstance(),
                                          GMacExpertEncoding::GetInstance()};
    for (const GSimpleEncoding* encoding : encodings) {
        GBuffer out;
        EXPECT_EQ(Decode(encoding, GBuffer(), out), 1) << StringOf(encoding->GetASCIIDescription());
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(Encode(encoding, GBuffer(), out), 1);
        EXPECT_TRUE(out.IsEmpty());
        // A UTF-16 unit takes two bytes, so this source holds no complete unit. It counts as empty
        // text with result 1, not as a lost character.
        EXPECT_EQ(Encode(encoding, BufferOf(ByteList{0x41}), out), 1);  // an odd last byte is ignored
        EXPECT_TRUE(out.IsEmpty());
    }
}

TEST_F(GSimpleEncodingTest, DescriptionsOfTheSingletons)
{
    struct Case {
        const GSimpleEncoding* fEncoding;
        const char* fDescription;
    };
    const Case cases[] = {
        {GWinAnsiEncoding::GetInstance(), "WinAnsiEncoding"},
        {GMacRomanEncoding::GetInstance(), "MacRomanEncoding"},
        {GPDFDocEncoding::GetInstance(), "PDFDocEncoding"},
        {GStandardEncoding::GetInstance(), "StandardEncoding"},
        {GMacExpertEncoding::GetInstance(), "MacExpertEncoding"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.fEncoding, nullptr) << c.fDescription;
        EXPECT_EQ(StringOf(c.fEncoding->GetASCIIDescription()), c.fDescription);
        EXPECT_TRUE(c.fEncoding->IsOfType(GBuffer(c.fDescription)));
        // A derived encoding answers to its own description only, not to that of its base class.
        EXPECT_FALSE(c.fEncoding->IsOfType(GBuffer("SimpleEncoding")));
    }
    EXPECT_EQ(StringOf(GWinAnsiEncoding::sWinAnsiDescription), "WinAnsiEncoding");
    EXPECT_EQ(StringOf(GSimpleEncoding::sSimpleDescription), "SimpleEncoding");
}

// The encoding is given as a function because the case table is initialised before the suite
// installs its singletons; a pointer stored there could still be null. The function is called
// inside the running test.
struct GDirectTableCase {
    const char* fName;
    const GSimpleEncoding* (*fEncoding)();
    // Indexed by byte, 256 entries; 0 marks a byte without a character.
    const uint16_t* fCharacters;
};

// The casts give each lambda exactly the return type of fEncoding. A lambda returning the derived
// pointer would not convert to that function pointer type.
const GDirectTableCase cDirectTableCases[] = {
    {"WinAnsi", [] { return static_cast<const GSimpleEncoding*>(GWinAnsiEncoding::GetInstance()); },
     cWinAnsiToUnicode},
    {"MacRoman", [] { return static_cast<const GSimpleEncoding*>(GMacRomanEncoding::GetInstance()); },
     cMacRomanToUnicode},
    {"PDFDoc", [] { return static_cast<const GSimpleEncoding*>(GPDFDocEncoding::GetInstance()); },
     cPDFDocToUnicode},
};

class GSimpleEncodingTableTest : public GSimpleEncodingTest,
                                 public testing::WithParamInterface<GDirectTableCase> {};

// Every byte decodes to its table character, or to the default character
// with result 2 when it has none.
TEST_P(GSimpleEncodingTableTest, EveryByteDecodesByTheTable)
{
    const GSimpleEncoding* encoding = GetParam().fEncoding();
    for (int32_t byte = 0; byte < 256; ++byte) {
        const uint16_t character = GetParam().fCharacters[byte];
        GBuffer units;
        // Decoded one byte at a time, so the result belongs to this byte alone; in one long buffer
        // a single missing character would turn the result to 2 for all.
        EXPECT_EQ(Decode(encoding, BufferOf(ByteList{static_cast<unsigned char>(byte)}), units), character != 0 ? 1 : 2)
            << "byte " << byte;
        EXPECT_EQ(units, UnitBufferOf({character != 0 ? character : uint16_t(0x0040)})) << "byte " << byte;
    }
}

// Writing every UTF-16 unit gives what the Unicode encoding's direct
// conversion gives: the first byte of a character, the default character
// where there is none.
TEST_P(GSimpleEncodingTableTest, EveryUnitEncodesAsTheUnicodeEncodingDoes)
{
    const GSimpleEncoding* encoding = GetParam().fEncoding();
    GBuffer all;
    // The counter is 32 bits wide because a 16-bit one would wrap at 0xFFFF and never leave the
    // loop.
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit)
        all += static_cast<unsigned short>(unit);
    GBuffer expected;
    const int32_t expectedResult = fUnicode->ConvertTo(all, encoding, expected);
    GBuffer bytes;
    EXPECT_EQ(Encode(encoding, all, bytes), expectedResult);
    // One byte per unit, surrogates included: 0xDBFF and 0xDC00 stand side by side in this text
    // and form a valid pair, yet they must give two bytes. The check is fatal because the loop
    // below uses the unit as the index into the result.
    ASSERT_EQ(bytes.GetLength(), 0x10000);
    for (int32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (bytes[unit] != expected[unit])
            ADD_FAILURE() << "unit " << unit << ": " << int(bytes[unit]) << " instead of " << int(expected[unit]);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, GSimpleEncodingTableTest, testing::ValuesIn(cDirectTableCases),
                         [](const testing::TestParamInfo<GDirectTableCase>& inInfo) {
                             // The name becomes part of the test's name, where Google Test accepts
                             // only letters, digits and underscores, so a new case needs an fName
                             // of that kind.
                             return std::string(inInfo.param.fName);
                         });

TEST_F(GSimpleEncodingTest, WinAnsi)
{
    const GWinAnsiEncoding* winAnsi = GWinAnsiEncoding::GetInstance();
    GBuffer units;
    EXPECT_EQ(Decode(winAnsi, BufferOf(ByteList{0x81, 0xA0, 0xAD, 0x80}), units), 1);
    // Several bytes share a character here: 0x81 decodes to the bullet U+2022, 0xA0 to the plain
    // space and 0xAD to the plain hyphen.
    EXPECT_EQ(units, UnitBufferOf({0x2022, 0x0020, 0x002D, 0x20AC}));
    EXPECT_EQ(Decode(winAnsi, BufferOf(ByteList{'a', 0x01, 'b'}), units), 2);
    EXPECT_EQ(units, UnitBufferOf({0x61, 0x40, 0x62}));

    GBuffer bytes;
    EXPECT_EQ(Encode(winAnsi, UnitBufferOf({0x2022, 0x0020, 0x002D, 0x20AC}), bytes), 1);
    // The way back does not restore those bytes but gives the usual ones, 0x95, 0x20 and 0x2D. As
    // AddMapping keeps the first byte entered, filling the table in plain byte order would make
    // the bullet 0x7F and break this.
    EXPECT_EQ(bytes, BufferOf(ByteList{0x95, 0x20, 0x2D, 0x80}));
    // U+00A0 has no byte although byte 0xA0 exists, because that byte stands for U+0020. U+0000
    // has none either, so two of the three characters become '@'.
    EXPECT_EQ(Encode(winAnsi, UnitBufferOf({0x41, 0x00A0, 0x0000}), bytes), 2);
    EXPECT_EQ(StringOf(bytes), "A@@");

    EXPECT_EQ(GlyphName(winAnsi, 0xA0), "space");
    EXPECT_EQ(GlyphName(winAnsi, 0x20), "space");
    EXPECT_EQ(GlyphName(winAnsi, 0xAD), "hyphen");
    EXPECT_EQ(GlyphName(winAnsi, 0x80), "Euro");
    EXPECT_EQ(GlyphName(winAnsi, 0x01), "<none>");
    EXPECT_EQ(ByteOf(winAnsi, "bullet"), 0x95);
    EXPECT_EQ(ByteOf(winAnsi, "space"), 0x20);
    EXPECT_EQ(ByteOf(winAnsi, "hyphen"), 0x2D);
    EXPECT_EQ(ByteOf(winAnsi, "Euro"), 0x80);
}

// The bullet is the glyph of 0x95 and of the codes the Latin set leaves
// open; every code from 0x21 up has a glyph, none below.
TEST_F(GSimpleEncodingTest, WinAnsiBulletCodes)
{
    const GWinAnsiEncoding* winAnsi = GWinAnsiEncoding::GetInstance();
    std::set<int32_t> bullets;
    for (int32_t byte = 0; byte < 256; ++byte) {
        const std::string name = GlyphName(winAnsi, static_cast<unsigned char>(byte));
        if (name == "bullet")
            bullets.insert(byte);
        // Holds for both sides of the limit at once: 0x20, the space, is the first byte with a
        // name, and a name appearing below it fails as much as one missing above it.
        EXPECT_EQ(name != "<none>", byte >= 0x20) << "byte " << byte;
    }
    // Comparing the whole set also catches a bullet at a code where none belongs.
    EXPECT_EQ(bullets, (std::set<int32_t>{0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x95, 0x9D}));
}

TEST_F(GSimpleEncodingTest, MacRoman)
{
    const GMacRomanEncoding* macRoman = GMacRomanEncoding::GetInstance();
    GBuffer units;
    EXPECT_EQ(Decode(macRoman, BufferOf(ByteList{0xCA, 0xDB, 0x8E}), units), 1);
    EXPECT_EQ(units, UnitBufferOf({0x0020, 0x00A4, 0x00E9}));
    EXPECT_EQ(GlyphName(macRoman, 0xCA), "space");
    EXPECT_EQ(GlyphName(macRoman, 0xF0), "<none>");
    EXPECT_FALSE(macRoman->HasMapping(0xF0));
    EXPECT_EQ(Decode(macRoman, BufferOf(ByteList{0xF0}), units), 2);
    EXPECT_EQ(units, UnitBufferOf({0x0040}));
    GBuffer bytes;
    // U+0020 is the character of both 0x20 and 0xCA; encoding has to choose 0x20, and the name
    // "space" leads there too.
    EXPECT_EQ(Encode(macRoman, UnitBufferOf({0x0020, 0x2044}), bytes), 1);
    EXPECT_EQ(bytes, BufferOf(ByteList{0x20, 0xDA}));
    EXPECT_EQ(ByteOf(macRoman, "space"), 0x20);
    EXPECT_EQ(ByteOf(macRoman, "fraction"), 0xDA);
}

TEST_F(GSimpleEncodingTest, PDFDocNamesAndCharactersMayDiffer)
{
    const GPDFDocEncoding* pdfDoc = GPDFDocEncoding::GetInstance();
    GBuffer units;
    EXPECT_EQ(Decode(pdfDoc, BufferOf(ByteList{0x87, 0x8A, 0x18, 0xA0}), units), 1);
    // Name and character are entered separately: 0x87 is named "fraction" but decodes to U+00F7,
    // the division sign, and 0x8A is named "minus" but decodes to the hyphen U+002D. Deriving one
    // from the other would change these results.
    EXPECT_EQ(units, UnitBufferOf({0x00F7, 0x002D, 0x02D8, 0x20AC}));
    EXPECT_EQ(GlyphName(pdfDoc, 0x87), "fraction");
    EXPECT_EQ(GlyphName(pdfDoc, 0x8A), "minus");
    EXPECT_EQ(GlyphName(pdfDoc, 0x18), "breve");
    EXPECT_EQ(GlyphName(pdfDoc, 0xA0), "Euro");
    EXPECT_EQ(ByteOf(pdfDoc, "fraction"), 0x87);
    EXPECT_EQ(ByteOf(pdfDoc, "minus"), 0x8A);

    GBuffer bytes;
    EXPECT_EQ(Encode(pdfDoc, UnitBufferOf({0x00F7, 0x002D}), bytes), 1);
    // U+002D goes to 0x2D and not to 0x8A, so a minus that is decoded and encoded again comes back
    // as a hyphen.
    EXPECT_EQ(bytes, BufferOf(ByteList{0x87, 0x2D}));
    // U+2044 is the fraction slash. The byte named "fraction" is not found for it, since this
    // direction looks at characters only.
    EXPECT_EQ(Encode(pdfDoc, UnitBufferOf({0x2044}), bytes), 2);
    EXPECT_EQ(StringOf(bytes), "@");
    EXPECT_EQ(Decode(pdfDoc, BufferOf(ByteList{0x7F, 0x9F, 0xAD}), units), 2);
    EXPECT_EQ(units, UnitBufferOf({0x40, 0x40, 0x40}));
}

TEST_F(GSimpleEncodingTest, StandardTakesItsCharactersFromTheGlyphNames)
{
    const GStandardEncoding* standard = GStandardEncoding::GetInstance();
    EXPECT_EQ(CountMappedBytes(standard), 149);
    GBuffer units;
    EXPECT_EQ(Decode(standard, BufferOf(ByteList{0xA4, 0x60, 0x27, 0xA9, 0x41}), units), 1);
    // 0x60 and 0x27 are the curly quotes U+2018 and U+2019 here, not the ASCII characters of those
    // values; the straight quote U+0027 sits at 0xA9.
    EXPECT_EQ(units, UnitBufferOf({0x2044, 0x2018, 0x2019, 0x0027, 0x0041}));
    EXPECT_EQ(GlyphName(standard, 0xA4), "fraction");
    EXPECT_EQ(GlyphName(standard, 0x60), "quoteleft");
    EXPECT_EQ(GlyphName(standard, 0x27), "quoteright");
    EXPECT_EQ(GlyphName(standard, 0xA9), "quotesingle");
    EXPECT_EQ(GlyphName(standard, 0x80), "<none>");
    GBuffer bytes;
    EXPECT_EQ(Encode(standard, UnitBufferOf({0x0027, 0x2019, 0x00E9}), bytes), 2);
    // U+0027 goes to 0xA9 and U+2019 to 0x27, so copying ASCII values through would be wrong.
    // U+00E9 has no byte and becomes 0x40, which makes the result 2.
    EXPECT_EQ(bytes, BufferOf(ByteList{0xA9, 0x27, 0x40}));

    // Every glyph carries the character the Unicode encoding gives its name.
    for (int32_t byte = 0; byte < 256; ++byte) {
        GBuffer name;
        if (!standard->GetGlyphName(ByteCode(static_cast<unsigned char>(byte)), name))
            continue;
        GCharCode character;
        fUnicode->GetCharCode(name, character);
        // Two bytes are one UTF-16 unit. The check is fatal because the comparison below reads
        // exactly one word.
        ASSERT_EQ(character.GetLength(), 2) << StringOf(name);
        EXPECT_EQ(Decode(standard, BufferOf(ByteList{static_cast<unsigned char>(byte)}), units), 1) << StringOf(name);
        EXPECT_EQ(GCharCode(static_cast<uint16_t>(units.GetWordAt(0))), character) << StringOf(name);
    }
}

TEST_F(GSimpleEncodingTest, MacExpert)
{
    const GMacExpertEncoding* macExpert = GMacExpertEncoding::GetInstance();
    EXPECT_EQ(CountMappedBytes(macExpert), 165);
    EXPECT_EQ(GlyphName(macExpert, 0xBE), "AEsmall");
    EXPECT_EQ(GlyphName(macExpert, 0x87), "Aacutesmall");
    EXPECT_EQ(GlyphName(macExpert, 0xE2), "zerosuperior");
    EXPECT_EQ(GlyphName(macExpert, 0x41), "<none>");
    EXPECT_EQ(ByteOf(macExpert, "AEsmall"), 0xBE);

    GCharCode character;
    fUnicode->GetCharCode(GBuffer("Aacutesmall"), character);
    // The expected character is asked from the Unicode encoding by name, not written out, so this
    // test follows its glyph table; the check makes sure the name was found as a single unit.
    ASSERT_EQ(character.GetLength(), 2);
    GBuffer expected;
    character.GetUnicode(expected);
    GBuffer units;
    EXPECT_EQ(Decode(macExpert, BufferOf(ByteList{0x87}), units), 1);
    EXPECT_EQ(units, expected);
    GBuffer bytes;
    EXPECT_EQ(Encode(macExpert, expected, bytes), 1);
    EXPECT_EQ(bytes, BufferOf(ByteList{0x87}));
}

// Without the Unicode encoding the glyph-named encodings get their names
// but no characters.
TEST_F(GSimpleEncodingTest, StandardWithoutUnicodeEncodingHasNamesOnly)
{
    // Holds a reference, so the Unicode encoding outlives the moment when no singleton is set and
    // fUnicode stays valid.
    GSharedObject<GUnicodeEncoding> unicode(GUnicodeEncoding::GetInstance());
    GUnicodeEncoding::SetInstance(nullptr);
    // Must be built between the two SetInstance calls, as the characters are looked up in the
    // constructor. The singleton has to be back before Decode, which passes it as the target
    // encoding; the byte still gives '@' then, so nothing is looked up later.
    GSharedObject<GStandardEncoding> standard(new GStandardEncoding);
    GUnicodeEncoding::SetInstance(unicode.Get());

    EXPECT_EQ(CountMappedBytes(standard.Get()), 149);
    EXPECT_EQ(GlyphName(standard.Get(), 0x41), "A");
    GBuffer units;
    EXPECT_EQ(Decode(standard.Get(), BufferOf(ByteList{0x41}), units), 2);
    EXPECT_EQ(units, UnitBufferOf({0x0040}));
}

TEST_F(GSimpleEncodingTest, DefaultCharacterIsSignExtendedIntoUTF16)
{
    const GWinAnsiEncoding* winAnsi = GWinAnsiEncoding::GetInstance();
    GBuffer units;
    GBuffer bytes;
    {
        GDefaultCharacterScope scope('?');
        EXPECT_EQ(Decode(winAnsi, BufferOf(ByteList{0x01}), units), 2);
        EXPECT_EQ(units, UnitBufferOf({0x003F}));
        EXPECT_EQ(Encode(winAnsi, UnitBufferOf({0x4E00}), bytes), 2);
        EXPECT_EQ(StringOf(bytes), "?");
    }
    {
        GDefaultCharacterScope scope(static_cast<char>(0xA4));
        EXPECT_EQ(Decode(winAnsi, BufferOf(ByteList{0x01}), units), 2);
        // 0xA4 is negative as a signed char and widens to 0xFFA4, not 0x00A4. '?' is 0x3F,
        // positive, and stays 0x003F. The expectation presumes a platform where plain char is
        // signed.
        EXPECT_EQ(units, UnitBufferOf({0xFFA4}));
        EXPECT_EQ(Encode(winAnsi, UnitBufferOf({0x4E00}), bytes), 2);
        // Encoding writes the default character as a single byte, so no widening shows in this
        // direction.
        EXPECT_EQ(bytes, BufferOf(ByteList{0xA4}));
    }
}

TEST_F(GSimpleEncodingTest, SourceAndTargetMayBeOneBuffer)
{
    const GWinAnsiEncoding* winAnsi = GWinAnsiEncoding::GetInstance();
    GBuffer text = BufferOf(ByteList{'a', 0xE9});
    // The text grows from 2 to 4 bytes in its own buffer, so writing units in place would destroy
    // 0xE9 before it was read. The call below shrinks it again under the same condition.
    EXPECT_EQ(winAnsi->ConvertTo(text, fUnicode, text), 1);
    EXPECT_EQ(text, UnitBufferOf({0x61, 0xE9}));
    EXPECT_EQ(winAnsi->ConvertFromUnicode(text, text), 1);
    EXPECT_EQ(text, BufferOf(ByteList{'a', 0xE9}));
}

// Between two single-byte encodings the text goes over UTF-16 and, where
// that loses characters, glyph by glyph over the glyph names.
TEST_F(GSimpleEncodingTest, ConversionsBetweenSingleByteEncodings)
{
    const GStandardEncoding* standard = GStandardEncoding::GetInstance();
    GBuffer out;
    // U+2044 is in MacRoman.
    EXPECT_EQ(GMacRomanEncoding::GetInstance()->ConvertFrom(BufferOf(ByteList{'A', 0xA4}), standard, out), 1);
    // 0xA4 of the Standard encoding decodes to U+2044, for which MacRoman has 0xDA, so the way
    // over UTF-16 loses nothing.
    EXPECT_EQ(out, BufferOf(ByteList{'A', 0xDA}));
    // PDFDoc has no byte for U+2044 but has the name "fraction".
    EXPECT_EQ(GPDFDocEncoding::GetInstance()->ConvertFrom(BufferOf(ByteList{'A', 0xA4, 'B'}), standard, out), 1);
    // The name rescues the character: 0xA4 is "fraction" in Standard, and PDFDoc has that name at
    // 0x87. The letters on both sides show that the other bytes keep their places, and the result
    // is 1 as nothing was lost in the end.
    EXPECT_EQ(out, BufferOf(ByteList{'A', 0x87, 'B'}));
    // The typed route over UTF-16 alone does not find it.
    EXPECT_EQ(standard->ConvertTo(BufferOf(ByteList{0xA4}), GPDFDocEncoding::GetInstance(), out), 3);
    // ConvertTo makes no use of the names, so '@' remains. Its result for a lost character is 3 on
    // this route, unlike the 2 that ConvertFrom gives below; a caller testing for 2 alone would
    // miss it.
    EXPECT_EQ(StringOf(out), "@");

    EXPECT_EQ(GMacRomanEncoding::GetInstance()->ConvertFrom(BufferOf(ByteList{0xE9, 0x95}), GWinAnsiEncoding::GetInstance(),
                                                            out),
              1);
    EXPECT_EQ(out, BufferOf(ByteList{0x8E, 0xA5}));
    // Neither route has a MacRoman euro.
    EXPECT_EQ(GMacRomanEncoding::GetInstance()->ConvertFrom(BufferOf(ByteList{0x80}), GWinAnsiEncoding::GetInstance(), out), 2);
    EXPECT_EQ(StringOf(out), "@");
}

TEST_F(GSimpleEncodingTest, SetInstanceReplacesAndReleases)
{
    // Keeps the installed singleton alive while another takes its place; without this reference
    // there might be nothing left to put back for the following tests.
    GSharedObject<GMacRomanEncoding> earlier(GMacRomanEncoding::GetInstance());
    GMacRomanEncoding* replacement = new GMacRomanEncoding;
    GMacRomanEncoding::SetInstance(replacement);
    EXPECT_EQ(GMacRomanEncoding::GetInstance(), replacement);
    // The static instance is the only holder of the new object. The replacement variable is a
    // plain pointer without a share in it and must not be used once the earlier instance is set
    // again.
    EXPECT_EQ(replacement->GetRefCount(), 1);
    GMacRomanEncoding::SetInstance(earlier.Get());
    EXPECT_EQ(GMacRomanEncoding::GetInstance(), earlier.Get());
}

}  // namespace GSimpleEncodingTestLocal
}  // namespace
