/*
 * Checks conversion, glyph-name lookup, compatibility characters and composition on text held as
 * 16-bit units, low byte first. The suite's installer provides the tables and the GUnicodeEncoding
 * singleton, SetUp fetches that singleton for each test, and small helpers wrap its calls so that
 * cases can be written as plain values. Many targets are filled with old content first, which
 * shows whether a call clears, replaces or keeps what it was given. The singleton, its
 * dictionaries and the default character are shared by the whole process, so a test that changes
 * one of them has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GSharedObject.h"
#include "core/GTable.h"
#include "io/GUnicodeEncoding.h"
#include "tests/support/BufferText.h"
#include "tests/support/GEncodingTestSupport.h"

namespace {
namespace GUnicodeEncodingTestLocal {

using GEncodingTestSupport::GFixedTestEncoding;
using GEncodingTestSupport::cMacRomanToUnicode;
using GEncodingTestSupport::cPDFDocToUnicode;
using GEncodingTestSupport::cWinAnsiToUnicode;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::UnitBufferOf;

// Bytes for BufferOf, written as a list of values.
using ByteList = std::vector<unsigned char>;

// Copies the table into a vector so that count, order and content are compared in one expectation.
std::vector<std::string> Texts(const GTable<GBuffer>& inTable)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        texts.push_back(StringOf(inTable[i]));
    return texts;
}

// The parameter type picks the 16-bit constructor, so plain literals need no cast. Tests of
// one-byte, three-byte or empty codes build GCharCode directly instead.
GCharCode Code(uint16_t inUnit)
{
    return GCharCode(inUnit);
}

// A custom target that records what it was given.
class GRecordingCustomEncoding : public GCustomEncoding {
public:
    ~GRecordingCustomEncoding() override = default;

    using GEncoding::ConvertTo;
    // Answers 1 with an empty target, so a conversion that landed here instead of in
    // ConvertFromUnicode would miss the 2 and "xyz" that the test expects.
    int32_t ConvertTo(const GBuffer&, const GUnicodeEncoding*, GBuffer& outTarget) const override
    {
        outTarget.Clear();
        return 1;
    }
    bool GetGlyphName(const GCharCode&, GBuffer& outName) const override
    {
        outName.Clear();
        return false;
    }
    void GetCharCode(const GBuffer&, GCharCode& outCode) const override { outCode.Clear(); }
    const GBuffer& GetASCIIDescription() const override { return fSeen; }
    // The result 2 and the text "xyz" cannot come from the source passed in, so seeing them in the
    // caller shows that both are handed through unchanged.
    int32_t ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const override
    {
        fSeen = inSource;
        outTarget = "xyz";
        return 2;
    }

    // Mutable because ConvertFromUnicode is const but has to record its source here.
    mutable GBuffer fSeen;
};

// Makes the tables and the singleton for the suite unless the framework has
// them already, and undoes only what it made.
class GUnicodeEncodingTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sEncodings.InstallUnicodeTables();
        sEncodings.Install<GUnicodeEncoding>();
    }
    static void TearDownTestSuite() { sEncodings.Uninstall(); }

    // Fetched anew for each test because SetInstance can swap the singleton. The pointer is a
    // plain one and holds no reference.
    void SetUp() override { fEncoding = GUnicodeEncoding::GetInstance(); }

    // Starts from a stale name, so an empty result means that the lookup failed and also cleared
    // the buffer. The check inside ties the returned flag to the name: true exactly when the name
    // is not empty.
    std::string GlyphName(const GCharCode& inCode)
    {
        GBuffer name("stale");
        const bool found = fEncoding->GetGlyphName(inCode, name);
        EXPECT_EQ(found, !name.IsEmpty());
        return StringOf(name);
    }

    // The stale entry must be gone afterwards: the lookup replaces the table's content, and a
    // character without names leaves it empty.
    std::vector<std::string> GlyphNames(uint16_t inUnit)
    {
        GTable<GBuffer> names;
        names.Append(GBuffer("stale"));
        fEncoding->GetGlyphNameTable(Code(inUnit), names);
        return Texts(names);
    }

    // Presets a two-byte code, so a length of 0 afterwards shows that an unknown name clears the
    // code rather than leaving it alone.
    GCharCode CharCode(const char* inName)
    {
        GCharCode code(static_cast<uint16_t>(0x1234));
        fEncoding->GetCharCode(GBuffer(inName), code);
        return code;
    }

    GUnicodeEncoding* fEncoding = nullptr;
    // One installer for the whole suite, because the static set-up and tear-down must work on the
    // same record of what was installed.
    static inline GEncodingTestSupport::GEncodingInstaller sEncodings;
};

// ---------------------------------------------------------------- conversions

enum class GTestTarget { cWinAnsi, cMacRoman, cPDFDoc, cASCII };

// The null pointers serve only to select the overload by their static type. These four conversions
// give full results without a target object, unlike the custom target, where null is an error.
int32_t ConvertToTarget(GUnicodeEncoding* inEncoding, GTestTarget inTarget, const GBuffer& inSource,
                        GBuffer& outTarget)
{
    switch (inTarget) {
    case GTestTarget::cWinAnsi:
        return inEncoding->ConvertTo(inSource, static_cast<const GWinAnsiEncoding*>(nullptr), outTarget);
    case GTestTarget::cMacRoman:
        return inEncoding->ConvertTo(inSource, static_cast<const GMacRomanEncoding*>(nullptr), outTarget);
    case GTestTarget::cPDFDoc:
        return inEncoding->ConvertTo(inSource, static_cast<const GPDFDocEncoding*>(nullptr), outTarget);
    case GTestTarget::cASCII:
        return inEncoding->ConvertTo(inSource, static_cast<const GASCIIEncoding*>(nullptr), outTarget);
    }
    // Reached only for a value outside the enumerators. No case expects 0, so it would show up as
    // a failure.
    return 0;
}

// One conversion and its outcome. fResult is 1 when every unit has a byte in the target, also for
// empty text, and 2 when at least one unit was replaced by the default character.
struct GSingleByteCase {
    const char* fWhat;
    GTestTarget fTarget;
    std::vector<uint16_t> fUnits;
    std::vector<unsigned char> fBytes;
    int32_t fResult;
};

TEST_F(GUnicodeEncodingTest, ConvertsUnitsToSingleByteTargets)
{
    const GTestTarget win = GTestTarget::cWinAnsi, mac = GTestTarget::cMacRoman,
                      pdf = GTestTarget::cPDFDoc, ascii = GTestTarget::cASCII;
    // The '@' bytes are the default character, one for each unit that has no byte: 'a', 0x4E00,
    // 'c' gives "a@c" and 2. Units are converted one by one, so a surrogate pair gives two
    // replacements, not one. The no-break space fails for WinAnsi because that table holds a plain
    // space at 0xA0, which leaves no byte for U+00A0. A zero unit is replaced too, since 0 in a
    // table means "no character".
    const GSingleByteCase cases[] = {
        {"empty", win, {}, {}, 1},
        {"ASCII text", win, {'A', 'b', '~'}, {'A', 'b', '~'}, 1},
        {"zero unit", win, {0}, {'@'}, 2},
        {"zero unit", mac, {0}, {'@'}, 2},
        {"zero unit", pdf, {0}, {'@'}, 2},
        {"zero unit", ascii, {0}, {'@'}, 2},
        {"no-break space", win, {0x00A0}, {'@'}, 2},
        {"bullet", win, {0x2022}, {0x95}, 1},
        {"bullet", mac, {0x2022}, {0xA5}, 1},
        {"bullet", pdf, {0x2022}, {0x80}, 1},
        {"space", win, {0x0020}, {0x20}, 1},
        {"space", mac, {0x0020}, {0x20}, 1},
        {"hyphen-minus", win, {0x002D}, {0x2D}, 1},
        {"hyphen-minus", pdf, {0x002D}, {0x2D}, 1},
        {"division sign", pdf, {0x00F7}, {0x87}, 1},
        {"fraction slash", pdf, {0x2044}, {'@'}, 2},
        {"fraction slash", mac, {0x2044}, {0xDA}, 1},
        {"minus sign", pdf, {0x2212}, {'@'}, 2},
        {"minus sign", mac, {0x2212}, {'@'}, 2},
        {"euro", win, {0x20AC}, {0x80}, 1},
        {"euro", pdf, {0x20AC}, {0xA0}, 1},
        {"euro", mac, {0x20AC}, {'@'}, 2},
        {"currency", mac, {0x00A4}, {0xDB}, 1},
        {"Latin-1 mixed", win, {'A', 0x00E9, 'B'}, {'A', 0xE9, 'B'}, 1},
        {"Latin-1 mixed", mac, {'A', 0x00E9, 'B'}, {'A', 0x8E, 'B'}, 1},
        {"breve", pdf, {0x02D8}, {0x18}, 1},
        {"surrogate pair", win, {0xD83D, 0xDE00}, {'@', '@'}, 2},
        {"surrogate pair", mac, {0xD83D, 0xDE00}, {'@', '@'}, 2},
        {"surrogate pair", pdf, {0xD83D, 0xDE00}, {'@', '@'}, 2},
        {"surrogate pair", ascii, {0xD83D, 0xDE00}, {'@', '@'}, 2},
        {"ASCII bounds", ascii, {6, 7, 0x7F, 0x80}, {'@', 7, 0x7F, '@'}, 2},
        {"ASCII e acute", ascii, {0x00E9}, {'@'}, 2},
        {"one replaced among many", win, {'a', 0x4E00, 'c'}, {'a', '@', 'c'}, 2},
    };
    for (const GSingleByteCase& test : cases) {
        SCOPED_TRACE(test.fWhat);
        // The same description is used for several targets, so the trace needs the target as well
        // to identify a case.
        SCOPED_TRACE(static_cast<int>(test.fTarget));
        // The conversion must replace this content, not append to it; the empty case also shows
        // that it is cleared when there is nothing to convert.
        GBuffer target("previous content");
        EXPECT_EQ(ConvertToTarget(fEncoding, test.fTarget, UnitBufferOf(test.fUnits), target), test.fResult);
        EXPECT_EQ(target, BufferOf(test.fBytes));
    }
}

TEST_F(GUnicodeEncodingTest, SingleByteConversionIgnoresOddByteAndAllowsSameBuffer)
{
    // The first two bytes form the unit 0x0041. The third has no partner, so it is dropped without
    // a replacement character and without turning the result into 2.
    GBuffer target;
    EXPECT_EQ(fEncoding->ConvertTo(BufferOf(ByteList{'A', 0, 'B'}), static_cast<const GWinAnsiEncoding*>(nullptr), target), 1);
    EXPECT_EQ(StringOf(target), "A");

    // Source and target are one buffer, and it shrinks from six bytes to three. Clearing the
    // target before the source has been read would lose the text.
    GBuffer text = UnitBufferOf({'x', 0x00E9, 0x2022});
    EXPECT_EQ(fEncoding->ConvertTo(text, static_cast<const GWinAnsiEncoding*>(nullptr), text), 1);
    EXPECT_EQ(text, BufferOf(ByteList{'x', 0xE9, 0x95}));
}

TEST_F(GUnicodeEncodingTest, UnmappedUnitsTakeTheCurrentDefaultCharacter)
{
    // The default character is static and so affects every encoding. It is saved here and restored
    // before the checks, so that later tests again get the '@' they expect.
    const char previous = GEncoding::GetDefaultCharacter();
    GEncoding::SetDefaultCharacter('?');
    GBuffer target;
    const int32_t result = fEncoding->ConvertTo(UnitBufferOf({0x0000, 'k', 0x2212}),
                                                static_cast<const GMacRomanEncoding*>(nullptr), target);
    GEncoding::SetDefaultCharacter(previous);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(StringOf(target), "?k?");
}

// Every character of a direct table converts back to a byte with that
// character: the lowest such byte, except the WinAnsi bullet, which is 0x95.
TEST_F(GUnicodeEncodingTest, EveryTableCharacterConvertsBackToItsLowestByte)
{
    struct {
        const char* fName;
        GTestTarget fTarget;
        const uint16_t* fTable;
    } const tables[] = {
        {"WinAnsi", GTestTarget::cWinAnsi, cWinAnsiToUnicode},
        {"MacRoman", GTestTarget::cMacRoman, cMacRomanToUnicode},
        {"PDFDoc", GTestTarget::cPDFDoc, cPDFDocToUnicode},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.fName);
        for (int byte = 0; byte < 256; ++byte) {
            const uint16_t character = table.fTable[byte];
            // A zero entry marks a byte without a character, so there is nothing to convert back.
            if (character == 0)
                continue;
            // The search needs no bound, because it stops at the current byte at the latest.
            // WinAnsi 0xA0, for example, holds 0x0020, which is found first at 0x20, so 0x20 is
            // the expected byte.
            int expected = 0;
            while (table.fTable[expected] != character)
                ++expected;
            // The lowest WinAnsi byte with the bullet is 0x7F, so the search alone would give the
            // wrong expectation.
            if (table.fTarget == GTestTarget::cWinAnsi && character == 0x2022)
                expected = 0x95;
            GBuffer target;
            // Asserts rather than expects, here and for the length, so that target[0] is not read
            // from an empty buffer.
            ASSERT_EQ(ConvertToTarget(fEncoding, table.fTarget, UnitBufferOf({character}), target), 1) << byte;
            ASSERT_EQ(target.GetLength(), 1);
            EXPECT_EQ(target[0], expected) << "byte " << byte;
        }
    }
}

// The compiled-in byte-to-Unicode tables at the rows where they depart from
// the plain code pages.
TEST_F(GUnicodeEncodingTest, DirectTablesHoldTheSystemsMappings)
{
    // Seven bytes share the bullet, which is why the way back from U+2022 needs a fixed choice,
    // 0x95.
    for (int byte : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x95})
        EXPECT_EQ(cWinAnsiToUnicode[byte], 0x2022) << byte;
    EXPECT_EQ(cWinAnsiToUnicode[0xA0], 0x0020);
    EXPECT_EQ(cWinAnsiToUnicode[0xAD], 0x002D);
    EXPECT_EQ(cWinAnsiToUnicode[0x80], 0x20AC);
    EXPECT_EQ(cWinAnsiToUnicode[0x09], 0x0009);
    EXPECT_EQ(cWinAnsiToUnicode[0x01], 0);
    // From 0xA1 up the table equals Latin-1, so a byte is its own character. 0xAD is left out
    // because it holds the hyphen-minus checked above.
    for (int byte = 0xA1; byte < 0x100; ++byte) {
        if (byte != 0xAD) {
            EXPECT_EQ(cWinAnsiToUnicode[byte], byte);
        }
    }

    EXPECT_EQ(cMacRomanToUnicode[0x00], 0);
    EXPECT_EQ(cMacRomanToUnicode[0x01], 0x0001);
    EXPECT_EQ(cMacRomanToUnicode[0x7F], 0x007F);
    EXPECT_EQ(cMacRomanToUnicode[0xCA], 0x0020);
    EXPECT_EQ(cMacRomanToUnicode[0xDB], 0x00A4);
    // Collects the zero entries and compares them as one list, so an entry that is wrongly empty
    // and one that is wrongly filled both fail.
    std::vector<int> unmapped;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        if (cMacRomanToUnicode[byte] == 0)
            unmapped.push_back(byte);
    }
    EXPECT_EQ(unmapped, (std::vector<int>{0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD,
                                          0xC3, 0xC5, 0xC6, 0xD7, 0xF0}));

    const uint16_t accents[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cPDFDocToUnicode[0x18 + i], accents[i]);
    EXPECT_EQ(cPDFDocToUnicode[0x87], 0x00F7);
    // This byte holds the plain hyphen-minus, not U+2212, so the minus sign has no PDFDoc byte and
    // the conversion cases expect a replacement for it.
    EXPECT_EQ(cPDFDocToUnicode[0x8A], 0x002D);
    EXPECT_EQ(cPDFDocToUnicode[0x93], 0xFB01);
    EXPECT_EQ(cPDFDocToUnicode[0x9E], 0x017E);
    EXPECT_EQ(cPDFDocToUnicode[0xA0], 0x20AC);
    for (int byte : {0x00, 0x17, 0x7F, 0x9F, 0xAD})
        EXPECT_EQ(cPDFDocToUnicode[byte], 0) << byte;
}

TEST_F(GUnicodeEncodingTest, ConvertsToUnicodeAndCustomTargets)
{
    // Five bytes, so the last one is half a unit. Unicode and custom targets get the bytes exactly
    // as they are, odd byte included, while the single-byte targets drop it.
    const GBuffer text = BufferOf(ByteList{'a', 0, 0xE9, 0, 'z'});
    GBuffer target("old");
    EXPECT_EQ(fEncoding->ConvertTo(text, fEncoding, target), 1);
    EXPECT_EQ(target, text);

    GRecordingCustomEncoding custom;
    EXPECT_EQ(fEncoding->ConvertTo(text, &custom, target), 2);
    EXPECT_EQ(custom.fSeen, text);
    EXPECT_EQ(StringOf(target), "xyz");

    // Without a custom encoding there is nobody to ask: the result is 4 and the old content is
    // cleared, so a caller cannot mistake it for output.
    target = "old";
    EXPECT_EQ(fEncoding->ConvertTo(text, static_cast<const GCustomEncoding*>(nullptr), target), 4);
    EXPECT_TRUE(target.IsEmpty());
}

TEST_F(GUnicodeEncodingTest, ConvertFromAsksTheSourceEncoding)
{
    const GBuffer units = UnitBufferOf({'h', 'i'});
    const GBuffer source = BufferOf(ByteList{1, 2, 3});
    // The source encoding's result is passed on as it is, and the target keeps the units that came
    // with it, even when the result is 4.
    for (int32_t result : {1, 2, 4}) {
        GFixedTestEncoding from(units, result);
        GBuffer target;
        EXPECT_EQ(fEncoding->ConvertFrom(source, &from, target), result);
        EXPECT_EQ(target, units);
        EXPECT_EQ(from.fSeen, source);
    }
    GBuffer target("old");
    // A missing source encoding gives 4 and an empty target, the same answer as a missing custom
    // target.
    EXPECT_EQ(fEncoding->ConvertFrom(source, nullptr, target), 4);
    EXPECT_TRUE(target.IsEmpty());
}

// ---------------------------------------------------------------- glyph names

TEST_F(GUnicodeEncodingTest, GivesThePreferredGlyphName)
{
    // An empty name stands for a character without any glyph name, such as the zero unit or the
    // private-use U+E000.
    const struct {
        uint16_t fUnit;
        const char* fName;
    } cases[] = {
        {0x0041, "A"},      {0x2701, "UPPER BLADE SCISSORS"},
        {0x00A0, "nbspace"}, {0x0020, "space"},
        {0x2126, "Ohm"},    {0x25CF, "H18533"},
        {0x2665, "heart"},  {0x20AC, "Euro"},
        {0x00E9, "eacute"}, {0x27BE, "OPEN-OUTLINED RIGHTWARDS ARROW"},
        {0x0000, ""},       {0xE000, ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(GlyphName(Code(test.fUnit)), test.fName) << std::hex << test.fUnit;

    // The length of a code matters as well as its value. One byte is looked up like the 16-bit
    // unit of the same value, but a three-byte code finds nothing even though its value is 0x41,
    // and neither does an empty code.
    EXPECT_EQ(GlyphName(GCharCode(static_cast<unsigned char>('A'))), "A");
    EXPECT_EQ(GlyphName(GCharCode(0x41u, 3)), "");
    EXPECT_EQ(GlyphName(GCharCode()), "");
}

TEST_F(GUnicodeEncodingTest, GivesAllGlyphNamesPreferredFirst)
{
    typedef std::vector<std::string> Names;
    EXPECT_EQ(GlyphNames(0x0020), (Names{"space", "spacehackarabic"}));
    EXPECT_EQ(GlyphNames(0x00A0), (Names{"nbspace", "nonbreakingspace"}));
    EXPECT_EQ(GlyphNames(0x2126), (Names{"Ohm", "Omega"}));
    EXPECT_EQ(GlyphNames(0x2665), (Names{"heart", "heartsuitblack", "BLACK HEART SUIT", "a110"}));
    EXPECT_EQ(GlyphNames(0x25CF), (Names{"H18533", "blackcircle", "BLACK CIRCLE", "a71"}));
    EXPECT_EQ(GlyphNames(0x2701), (Names{"UPPER BLADE SCISSORS", "a1"}));
    EXPECT_EQ(GlyphNames(0x0041), (Names{"A"}));
    EXPECT_EQ(GlyphNames(0xE000), (Names{}));

    // A code of the wrong length must still empty the table, although its value 0x2665 has four
    // names.
    GTable<GBuffer> names;
    names.Append(GBuffer("stale"));
    fEncoding->GetGlyphNameTable(GCharCode(0x2665u, 3), names);
    EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(GUnicodeEncodingTest, GivesTheCharacterOfAGlyphName)
{
    // Names match exactly, including case and spaces: "Euro" and "euro" are both entries, "EURO"
    // and "space " are not. Forms such as "uni20AC" are not computed from their digits. "Delta",
    // "Omega" and "mu" lead to the symbols U+2206, U+2126 and U+00B5; the Greek letters have names
    // ending in "greek".
    const struct {
        const char* fName;
        int32_t fUnit;  // -1: not in the glyph list
    } cases[] = {
        {"Euro", 0x20AC},     {"euro", 0x20AC},       {"uni20AC", -1},
        {"u20AC", -1},        {"EURO", -1},           {"", -1},
        {"a1", 0x2701},       {"UPPER BLADE SCISSORS", 0x2701},
        {"a110", 0x2665},     {"Delta", 0x2206},      {"Deltagreek", 0x0394},
        {"Omega", 0x2126},    {"Omegagreek", 0x03A9}, {"mu", 0x00B5},
        {"mugreek", 0x03BC},  {"A", 0x0041},          {"zukatakana", 0x30BA},
        {"space ", -1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fName);
        const GCharCode code = CharCode(test.fName);
        if (test.fUnit < 0) {
            EXPECT_EQ(code.GetLength(), 0);
        } else {
            EXPECT_EQ(code.GetLength(), 2);
            EXPECT_EQ(static_cast<uint32_t>(code), static_cast<uint32_t>(test.fUnit));
        }
    }
}

// Walks every character of the Basic Multilingual Plane: the glyph list's
// pairs all arrive, each name leads back to its character, and the first
// name of each table is the one GetGlyphName gives.
TEST_F(GUnicodeEncodingTest, GlyphDictionariesHoldTheWholeGlyphList)
{
    int32_t pairs = 0, singles = 0, tables = 0, longest = 0;
    GTable<GBuffer> names;
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const GCharCode code(static_cast<uint16_t>(unit));
        fEncoding->GetGlyphNameTable(code, names);
        const int32_t count = names.GetCount();
        if (count == 0)
            continue;
        pairs += count;
        if (count == 1)
            ++singles;
        else
            ++tables;
        if (count > longest)
            longest = count;
        GBuffer preferred;
        // The loop above has already found names for this character, so failing here would mean
        // that the two lookups disagree.
        ASSERT_TRUE(fEncoding->GetGlyphName(code, preferred));
        EXPECT_EQ(preferred, names[0]);
        for (int32_t i = 0; i < count; ++i) {
            GCharCode back;
            fEncoding->GetCharCode(names[i], back);
            EXPECT_EQ(static_cast<uint32_t>(back), unit) << StringOf(names[i]);
        }
    }
    // 4,200 pairs of the glyph list and two per each of the 187 dingbats; every
    // name is distinct.
    EXPECT_EQ(pairs, 4574);
    // This dictionary is keyed by name, so a name given to two characters would count once and
    // make it smaller than the number of pairs.
    EXPECT_EQ(fEncoding->GetCharCodes()->GetCount(), 4574);
    // The published glyph and dingbat lists give 3,831 characters: 555 with
    // several names (qamats has 17) and 3,276 with one.
    EXPECT_EQ(tables, 555);
    // The figures fit together: 3,276 single names leave 4,574 - 3,276 = 1,298 names for the 555
    // characters that have several.
    EXPECT_EQ(singles, 3276);
    EXPECT_EQ(longest, 17);
}

// ---------------------------------------------------------------- compatibility characters

TEST_F(GUnicodeEncodingTest, GivesCompatibilityCharacters)
{
    // The answer is a single character or none. U+2160 gives the letter I, but U+2163, the numeral
    // IV, would need two letters and gives none. Some spaces, such as U+2007 and U+3000, have no
    // entry either.
    const struct {
        uint16_t fUnit;
        int32_t fCompat;  // -1: none
    } cases[] = {
        {0x00B5, 0x03BC}, {0x017F, 0x0073}, {0x03D0, 0x03B2}, {0x2002, 0x0020},
        {0x205F, 0x0020}, {0x2024, 0x002E}, {0x2107, 0x0190}, {0x2135, 0x05D0},
        {0x2160, 0x0049}, {0x217F, 0x006D}, {0x2E9F, 0x6BCD}, {0x2F00, 0x4E00},
        {0x2F01, 0x4E28}, {0x2FD5, 0x9FA0}, {0x3038, 0x5341}, {0x3131, 0x1100},
        {0x3133, 0x11AA}, {0xFE49, 0x203E}, {0xFE4F, 0x005F}, {0x00AD, 0x002D},
        {0x00A0, 0x0020}, {0x2163, -1},     {0x3000, -1},     {0x0041, -1},
        {0x2007, -1},     {0x0000, -1},
    };
    for (const auto& test : cases) {
        // Unlike GetCharCode, a failed lookup leaves the caller's code alone, so the preset 0x1234
        // must survive. Callers have to go by the returned flag, not by the code.
        GCharCode compat(static_cast<uint16_t>(0x1234));
        const bool found = fEncoding->GetCompatChar(Code(test.fUnit), compat);
        EXPECT_EQ(found, test.fCompat >= 0) << std::hex << test.fUnit;
        if (found) {
            EXPECT_EQ(compat.GetLength(), 2);
            EXPECT_EQ(static_cast<uint32_t>(compat), static_cast<uint32_t>(test.fCompat)) << std::hex << test.fUnit;
        } else {
            EXPECT_EQ(static_cast<uint32_t>(compat), 0x1234u);
        }
    }

    GCharCode compat;
    // One-byte codes are accepted here as well, so 0xA0 is looked up as U+00A0 and gives the
    // space. Three-byte and empty codes find nothing.
    EXPECT_TRUE(fEncoding->GetCompatChar(GCharCode(static_cast<unsigned char>(0xA0)), compat));
    EXPECT_EQ(static_cast<uint32_t>(compat), 0x20u);
    EXPECT_FALSE(fEncoding->GetCompatChar(GCharCode(0xB5u, 3), compat));
    EXPECT_FALSE(fEncoding->GetCompatChar(GCharCode(), compat));

    // Counts the hits over every 16-bit unit, so an entry added or lost anywhere fails even if the
    // cases above do not name it.
    int32_t count = 0;
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (fEncoding->GetCompatChar(GCharCode(static_cast<uint16_t>(unit)), compat))
            ++count;
    }
    EXPECT_EQ(count, 365);
}

// ---------------------------------------------------------------- the rest

TEST_F(GUnicodeEncodingTest, MeasuresZeroTerminatedText)
{
    // Lengths are in bytes and leave out the terminator: 'a' and 'b' before the zero unit give 4,
    // and the 'c' behind it is not reached. A null pointer counts as empty text.
    const unsigned char empty[] = {0, 0};
    const unsigned char ab[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
    const unsigned char highZero[] = {0, 0x30, 0, 0};  // U+3000: a zero byte, not a zero unit
    EXPECT_EQ(fEncoding->GetLength(empty), 0);
    EXPECT_EQ(fEncoding->GetLength(ab), 4);
    EXPECT_EQ(fEncoding->GetLength(highZero), 2);
    EXPECT_EQ(fEncoding->GetLength(nullptr), 0);
}

TEST_F(GUnicodeEncodingTest, DescribesItself)
{
    EXPECT_EQ(StringOf(fEncoding->GetASCIIDescription()), "UnicodeEncoding");
    EXPECT_TRUE(fEncoding->IsOfType(GBuffer("UnicodeEncoding")));
    EXPECT_FALSE(fEncoding->IsOfType(GBuffer("unicodeencoding")));
}

TEST_F(GUnicodeEncodingTest, SetInstanceKeepsEarlierHoldersAlive)
{
    // This reference keeps the original alive while it is not the singleton, so that it can still
    // be used and then installed again.
    GSharedObject<GUnicodeEncoding> earlier(GUnicodeEncoding::GetInstance());
    const int32_t held = earlier->GetRefCount();
    GUnicodeEncoding* replacement = new GUnicodeEncoding;
    GUnicodeEncoding::SetInstance(replacement);
    EXPECT_EQ(GUnicodeEncoding::GetInstance(), replacement);
    // The only reference is the singleton's own. The test holds just a plain pointer.
    EXPECT_EQ(replacement->GetRefCount(), 1);
    // SetInstance gives up exactly one reference to the previous instance, the one the singleton
    // held.
    EXPECT_EQ(earlier->GetRefCount(), held - 1);
    EXPECT_EQ(StringOf(earlier->GetASCIIDescription()), "UnicodeEncoding");

    // Puts the original back for the following tests and returns its count to the starting value.
    // The replacement loses its only reference here, so its pointer must not be used from this
    // point on.
    GUnicodeEncoding::SetInstance(earlier.Get());
    EXPECT_EQ(GUnicodeEncoding::GetInstance(), earlier.Get());
    EXPECT_EQ(earlier->GetRefCount(), held);
}

TEST_F(GUnicodeEncodingTest, LookupsAnswerNoneOutsideInitializeAndFinalize)
{
    // Finalize drops the dictionaries but not the singleton, so fEncoding stays usable. Lookups
    // then answer as they do for unknown input, and the helpers confirm that stale content is
    // still cleared.
    GUnicodeEncoding::Finalize();
    GUnicodeEncoding::Finalize();  // nothing left to free
    EXPECT_EQ(fEncoding->GetCharCodes(), nullptr);
    EXPECT_EQ(GlyphName(Code(0x41)), "");
    EXPECT_TRUE(GlyphNames(0x41).empty());
    EXPECT_EQ(CharCode("A").GetLength(), 0);
    GCharCode compat;
    EXPECT_FALSE(fEncoding->GetCompatChar(Code(0x00A0), compat));

    // The direct conversions need no dictionaries.
    GBuffer target;
    EXPECT_EQ(fEncoding->ConvertTo(UnitBufferOf({0x2022}), static_cast<const GWinAnsiEncoding*>(nullptr), target), 1);
    EXPECT_EQ(target, BufferOf(ByteList{0x95}));

    // Has to run before the test ends, because the other tests use the same dictionaries.
    GUnicodeEncoding::Initialize();
    const GDict<GBuffer, unsigned short>* codes = fEncoding->GetCharCodes();
    // The pointer is compared, not the content: a rebuild would leave earlier holders of the
    // dictionary with a stale address.
    GUnicodeEncoding::Initialize();  // already built: kept as it is
    EXPECT_EQ(fEncoding->GetCharCodes(), codes);
    EXPECT_EQ(GlyphName(Code(0x41)), "A");
}

// After Initialize everything is read-only: threads converting and looking up
// at the same time all get the answers of a single thread.
TEST_F(GUnicodeEncodingTest, ThreadsShareTheTablesWithoutLocks)
{
    // Runs three calls for every seventh unit and joins their answers into one string. The starts
    // 0 to 6 together cover all 65,536 units. The buffers and the code are local to each call, so
    // threads share only the encoding and its tables.
    auto digest = [this](uint32_t inFirst) {
        std::string result;
        GBuffer name, bytes;
        GCharCode code;
        for (uint32_t unit = inFirst; unit <= 0xFFFF; unit += 7) {
            fEncoding->GetGlyphName(GCharCode(static_cast<uint16_t>(unit)), name);
            fEncoding->GetCharCode(name, code);
            fEncoding->ConvertTo(UnitBufferOf({static_cast<uint16_t>(unit)}),
                                 static_cast<const GWinAnsiEncoding*>(nullptr), bytes);
            result += StringOf(name);
            result += static_cast<char>(static_cast<uint32_t>(code) & 0xFF);
            result += StringOf(bytes);
        }
        return result;
    };
    // The expected strings are built before any thread starts. The results have their full size
    // from the beginning, so each thread writes only its own element and the vector never moves.
    std::vector<std::string> expected, results(8);
    for (uint32_t i = 0; i < 8; ++i)
        expected.push_back(digest(i % 7));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Everything else is
    // captured by reference, which holds because the threads are joined before these variables go
    // away. The eighth thread repeats start 0, so two threads also ask for the same units.
    for (uint32_t i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = digest(i % 7); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(results, expected);
}

// ---------------------------------------------------------------- composition

TEST_F(GUnicodeEncodingTest, ComposesBaseCharactersAndMarks)
{
    // Long texts: a mark far into the text, and at its very end.
    std::vector<uint16_t> ideographs(150, 0x6587);
    // The letter and its mark take positions 100 and 101 and become one unit at 100, so 152 units
    // shrink to 151 and the ideographs behind them have to move up.
    std::vector<uint16_t> markInside = ideographs;
    markInside.insert(markInside.begin() + 100, {'e', 0x0301});
    std::vector<uint16_t> composedInside = ideographs;
    composedInside.insert(composedInside.begin() + 100, 0x00E9);
    std::vector<uint16_t> markAtEnd = ideographs;
    markAtEnd.insert(markAtEnd.end(), {0x304B, 0x3099});
    std::vector<uint16_t> composedAtEnd = ideographs;
    composedAtEnd.push_back(0x304C);
    // Composition carries on from its own result: 'a' with U+0308 gives U+00E4, which with U+0304
    // gives U+01DF, and U+1100 with U+1161 gives U+AC00, which with U+11A8 gives U+AC01. Surrogate
    // pairs are treated as one character, so U+11099 and U+110BA become U+1109A, again a pair.
    // Singletons such as U+2126 stay, although standard NFC would replace them.
    const struct {
        const char* fWhat;
        std::vector<uint16_t> fText;
        std::vector<uint16_t> fComposed;
    } cases[] = {
        {"e and acute", {'e', 0x0301}, {0x00E9}},
        {"inside text", {'C', 'a', 'f', 'e', 0x0301, '!'}, {'C', 'a', 'f', 0x00E9, '!'}},
        {"two marks", {'a', 0x0308, 0x0304}, {0x01DF}},
        {"nothing to compose", {'a', 'b', 0x00E9}, {'a', 'b', 0x00E9}},
        {"lone mark", {0x0301, 'x'}, {0x0301, 'x'}},
        {"singleton stays", {0x2126, 0x212B}, {0x2126, 0x212B}},
        {"empty", {}, {}},
        {"kana and voiced marks", {0x65E5, 0x304B, 0x3099, 0x306F, 0x309A, 0x3002}, {0x65E5, 0x304C, 0x3071, 0x3002}},
        {"kana and ideographs alone", {0x306E, 0x6587, 0x3001, 0xD55C, 0x30AC}, {0x306E, 0x6587, 0x3001, 0xD55C, 0x30AC}},
        {"conjoining jamo", {0x1100, 0x1161, 0x11A8}, {0xAC01}},
        {"syllable and final jamo", {0x6587, 0xAC00, 0x11A8}, {0x6587, 0xAC01}},
        {"pair beyond the BMP", {0x4E2D, 0xD804, 0xDC99, 0xD804, 0xDCBA}, {0x4E2D, 0xD804, 0xDC9A}},
        {"emoji, then a mark after a letter", {0xD83D, 0xDE00, 'e', 0x0301}, {0xD83D, 0xDE00, 0x00E9}},
        {"mark after an emoji stays", {0xD83D, 0xDE00, 0x0301}, {0xD83D, 0xDE00, 0x0301}},
        {"long text without marks", ideographs, ideographs},
        {"mark far inside", markInside, composedInside},
        {"mark at the end", markAtEnd, composedAtEnd},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fWhat);
        GBuffer text = UnitBufferOf(test.fText);
        // Works in place and returns the same buffer, so the caller's text is changed.
        GBuffer& result = fEncoding->EnsureComposedUnicode(text);
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, UnitBufferOf(test.fComposed));

        // Starts from a fresh copy, because the first one is already composed and would not show
        // what Normalize does itself. Both calls must agree.
        GBuffer normalized = UnitBufferOf(test.fText);
        fEncoding->Normalize(normalized);
        EXPECT_EQ(normalized, UnitBufferOf(test.fComposed));
    }
}

}  // namespace GUnicodeEncodingTestLocal
}  // namespace
