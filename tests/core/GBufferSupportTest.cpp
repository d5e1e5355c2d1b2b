// GBufferSupport: escapes and line ends, numbers and Roman numerals, Pascal
// strings, stripping, conversion to UTF-16, separated lists and the bit-block
// copy. (The byte swaps are tested with the character codes.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GEncoding.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/LineEndScope.h"
#include "tests/support/ProcessLocale.h"
#include "tests/support/TableText.h"
#include "tests/support/BufferText.h"

namespace {
namespace GBufferSupportTestLocal {

using GTestSupport::BufferOf;
using GTestSupport::BufferTableOf;
using GTestSupport::LineEndScope;
using GTestSupport::StringListOf;
using GTestSupport::StringOf;
using GTestSupport::U16BufferOf;
using GTestSupport::U16StringOf;

// The bytes widened to 16-bit units one to one.
std::u16string Widen(const std::string& inBytes)
{
    std::u16string units;
    // The loop variable is unsigned so that high bytes are not sign-extended: 0xE9 becomes 0x00E9,
    // where a signed char would give 0xFFE9.
    for (unsigned char byte : inBytes)
        units += static_cast<char16_t>(byte);
    return units;
}

// Readable form of bytes for failure messages.
std::string Show(const std::string& inBytes)
{
    std::string shown;
    for (unsigned char byte : inBytes) {
        if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            // Room for four characters such as <0A> and the terminating NUL.
            char escape[8];
            std::snprintf(escape, sizeof escape, "<%02X>", byte);
            shown += escape;
        }
    }
    return shown;
}

// Tests run with the Windows platform line end, CR LF.
class GBufferSupportTest : public testing::Test {
protected:
    // The two flags are CR and LF, in that order. The test framework builds a new fixture object
    // for each test, so this setting is made afresh every time.
    LineEndScope fLineEnd{true, true};
};

// ---------------------------------------------------------------------------
// Escapes: the quoted-string form of every dictionary and preference file.

struct EscapeCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    std::string plain;     // the text
    std::string escaped;   // its escaped form
    std::string readBack;  // the escaped form read back with CR LF line ends
};

// Escaping writes each line end as \n whatever its form, so reading back cannot restore the form:
// a lone LF turns into \n and returns as CR LF. That is why readBack is kept apart from plain.
// Pairs are matched from the left, so CR LF CR is one pair and one lone CR, two line ends in all.
// Texts with a NUL are built with an explicit length, as the literal alone would end at the NUL.
const EscapeCase cEscapeCases[] = {
    {"Mixed", "a\r\nb\"c\\", "a\\nb\\\"c\\\\", "a\r\nb\"c\\"},
    {"Tab", "x\ty", "x\\ty", "x\ty"},
    {"LoneLF", "a\nb", "a\\nb", "a\r\nb"},
    {"LoneCR", "a\rb", "a\\nb", "a\r\nb"},
    {"LFCRIsOneLineEnd", "a\n\rb", "a\\nb", "a\r\nb"},
    {"TwoCRs", "\r\r", "\\n\\n", "\r\n\r\n"},
    {"TwoLFs", "\n\n", "\\n\\n", "\r\n\r\n"},
    {"CRLFThenCR", "\r\n\r", "\\n\\n", "\r\n\r\n"},
    {"ApostropheStays", "it's", "it's", "it's"},
    {"QuotedWord", "\"hi\"", "\\\"hi\\\"", "\"hi\""},
    {"BackslashN", "\\n", "\\\\n", "\\n"},
    {"YenAndEuroBytesAreNotEscaped", "\xA5\x80x", "\xA5\x80x", "\xA5\x80x"},
    {"NulKept", std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
    {"Plain", "plain text", "plain text", "plain text"},
    {"Empty", "", "", ""},
};

// Derives from the fixture as well, because the readBack texts hold only while the line end is CR
// LF.
class GBufferSupportEscapeTest : public GBufferSupportTest, public testing::WithParamInterface<EscapeCase> {};

TEST_P(GBufferSupportEscapeTest, ASCII)
{
    const EscapeCase& c = GetParam();
    GBuffer text = BufferOf(c.plain);
    GBufferSupport::ASCIIReplaceSpecialChars(text);
    EXPECT_EQ(StringOf(text), c.escaped) << Show(StringOf(text));
    // Works on the output of the call before, so the two calls form a round trip through the
    // escaped text.
    GBufferSupport::ASCIIReplaceEscapeCodes(text);
    EXPECT_EQ(StringOf(text), c.readBack) << Show(StringOf(text));
}

// Uses the same table as the ASCII test with each byte widened to one unit, which holds both twins
// to the same results.
TEST_P(GBufferSupportEscapeTest, Uni)
{
    const EscapeCase& c = GetParam();
    GBuffer text = U16BufferOf(Widen(c.plain));
    GBufferSupport::UniReplaceSpecialChars(text);
    EXPECT_EQ(U16StringOf(text), Widen(c.escaped));
    GBufferSupport::UniReplaceEscapeCodes(text);
    EXPECT_EQ(U16StringOf(text), Widen(c.readBack));
}

INSTANTIATE_TEST_SUITE_P(Cases, GBufferSupportEscapeTest, testing::ValuesIn(cEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& inInfo) { return inInfo.param.name; });

// For input that is only read back, including forms the escaping functions do not produce, such as
// \' or an escape started by 0xA5 or 0x80.
struct UnescapeCase {
    const char* name;
    std::string escaped;
    std::string plain;
};

// Scanning moves forward and never revisits its own output. In NotNested the two backslashes
// become one, and the n after them is left alone instead of forming a new line end. In
// PairOfEscapeCharactersStays the backslash and 0xA5 are passed over together, so the t that
// follows does not turn into a tab.
const UnescapeCase cUnescapeCases[] = {
    {"UnknownEscapeStays", "\\x", "\\x"},
    {"TrailingBackslashStays", "abc\\", "abc\\"},
    {"LoneBackslash", "\\", "\\"},
    {"YenT", "\xA5t", "\t"},
    {"EuroN", "\x80n", "\r\n"},
    {"YenQuote", "\xA5\"", "\""},
    {"YenBackslash", "\xA5\\", "\\"},
    {"Apostrophe", "\\'", "'"},
    {"NotNested", "\\\\n", "\\n"},
    // A pair that is no escape stays whole, and scanning goes on after it.
    {"PairOfEscapeCharactersStays", "\\\xA5t", "\\\xA5t"},
    {"UpperCaseN", "\\N", "\\N"},
    {"Several", "a\\tb\\nc\\\\d\\\"", "a\tb\r\nc\\d\""},
};

// The line-end fixture is needed here too: EuroN and Several expect CR LF.
class GBufferSupportUnescapeTest : public GBufferSupportTest, public testing::WithParamInterface<UnescapeCase> {};

TEST_P(GBufferSupportUnescapeTest, ASCII)
{
    GBuffer text = BufferOf(GetParam().escaped);
    GBufferSupport::ASCIIReplaceEscapeCodes(text);
    EXPECT_EQ(StringOf(text), GetParam().plain) << Show(StringOf(text));
}

TEST_P(GBufferSupportUnescapeTest, Uni)
{
    GBuffer text = U16BufferOf(Widen(GetParam().escaped));
    GBufferSupport::UniReplaceEscapeCodes(text);
    EXPECT_EQ(U16StringOf(text), Widen(GetParam().plain));
}

INSTANTIATE_TEST_SUITE_P(Cases, GBufferSupportUnescapeTest, testing::ValuesIn(cUnescapeCases),
                         [](const testing::TestParamInfo<UnescapeCase>& inInfo) { return inInfo.param.name; });

TEST_F(GBufferSupportTest, UniEscapesLookAtWholeUnits)
{
    // Units whose low byte is an escape character or a special character are
    // other characters: U+015C, U+0122 (low byte '"'), U+010A (low byte LF).
    const std::u16string text = u"\u015Cn\u0122\u010A\u0109";
    // U+0109 has the low byte of a tab, and U+015C followed by n would look like a line-end escape
    // to code that tested low bytes only. Neither direction may change the text.
    GBuffer escaped = U16BufferOf(text);
    GBufferSupport::UniReplaceSpecialChars(escaped);
    EXPECT_EQ(U16StringOf(escaped), text);
    GBufferSupport::UniReplaceEscapeCodes(escaped);
    EXPECT_EQ(U16StringOf(escaped), text);

    // The units 0x80 and 0xA5 are escape characters, as the bytes are.
    GBuffer yen = U16BufferOf(u"\u00A5t\u0080n\u00A5\u00A5");
    GBufferSupport::UniReplaceEscapeCodes(yen);
    // The last two units are a pair made of two escape characters, which is no escape and stays
    // whole.
    EXPECT_EQ(U16StringOf(yen), u"\t\r\n\u00A5\u00A5");
}

TEST_F(GBufferSupportTest, UniTwinsCarryAnOddLastByteAlong)
{
    GBuffer text = U16BufferOf(u"a\tb");
    const unsigned char extra = 0x42;
    text.AppendByteArray(&extra, 1);
    GBufferSupport::UniReplaceSpecialChars(text);
    // Three units and the extra byte make 7 bytes. The tab grows into two units, so 4 units and
    // the extra byte give 9, with the extra byte now at index 8.
    ASSERT_EQ(text.GetLength(), 9);
    EXPECT_EQ(U16StringOf(text), u"a\\tb");
    EXPECT_EQ(text[8], 0x42);
}

TEST_F(GBufferSupportTest, UnescapedLineEndIsThePlatformLineEnd)
{
    // With neither flag set the platform line end is empty, so the escape vanishes and the text
    // becomes ab.
    const struct {
        bool needsCR;
        bool needsLF;
        const char* plain;
    } cases[] = {{true, true, "a\r\nb"}, {false, true, "a\nb"}, {true, false, "a\rb"}, {false, false, "ab"}};
    for (const auto& c : cases) {
        // Overrides the CR LF setting of the fixture for one pass of the loop.
        LineEndScope lineEnd(c.needsCR, c.needsLF);
        GBuffer bytes("a\\nb");
        GBufferSupport::ASCIIReplaceEscapeCodes(bytes);
        EXPECT_EQ(StringOf(bytes), c.plain) << c.needsCR << c.needsLF;
        GBuffer units = U16BufferOf(u"a\\nb");
        GBufferSupport::UniReplaceEscapeCodes(units);
        EXPECT_EQ(U16StringOf(units), Widen(c.plain)) << c.needsCR << c.needsLF;
    }
}

TEST(GBufferSupport, IsBackSlashCharacterKnowsExactlyThreeBytes)
{
    // Runs through all 256 byte values, so an extra match would show up as surely as a missing
    // one.
    for (int byte = 0; byte < 256; ++byte) {
        const bool expected = byte == 0x5C || byte == 0x80 || byte == 0xA5;
        EXPECT_EQ(GBufferSupport::IsBackSlashCharacter(static_cast<unsigned char>(byte)), expected) << byte;
    }
}

// ---------------------------------------------------------------------------
// Line ends

TEST_F(GBufferSupportTest, PlatformLineEndings)
{
    const struct {
        bool needsCR;
        bool needsLF;
        std::string converted;
    } cases[] = {
        // A CR after a LF starts a new line end.
        {true, true, "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {false, true, "a\nb\nc\nd\n\ne"},
        {true, false, "a\rb\rc\rd\r\re"},
        {false, false, "abcde"},
    };
    // Holds five line ends: LF, CR, CR LF, then LF and CR counted separately. Here LF CR is two
    // line ends, whereas the escaping functions take it as one.
    const std::string text = "a\nb\rc\r\nd\n\re";
    for (const auto& c : cases) {
        LineEndScope lineEnd(c.needsCR, c.needsLF);
        GBuffer bytes = BufferOf(text);
        GBufferSupport::ASCIIPlatformLineEndings(bytes);
        EXPECT_EQ(StringOf(bytes), c.converted) << Show(StringOf(bytes));
        GBuffer units = U16BufferOf(Widen(text));
        GBufferSupport::UniPlatformLineEndings(units);
        EXPECT_EQ(U16StringOf(units), Widen(c.converted));
    }
}

TEST_F(GBufferSupportTest, PlatformLineEndingsLeaveStaticTextWithoutLineEndsBorrowed)
{
    static const char cText[] = "no line end here";
    GBuffer text;
    text.SetFromStatic(cText);
    GBufferSupport::ASCIIPlatformLineEndings(text);
    // The same address as before shows that nothing was copied, which is possible only because
    // there was nothing to convert.
    EXPECT_EQ(text.GetRawData(), reinterpret_cast<const unsigned char*>(cText));

    static const char cLines[] = "one\ntwo";
    text.SetFromStatic(cLines);
    // The text grows by a CR, so the buffer has to move to storage of its own before it is
    // changed.
    GBufferSupport::ASCIIPlatformLineEndings(text);
    EXPECT_EQ(StringOf(text), "one\r\ntwo");
    EXPECT_STREQ(cLines, "one\ntwo") << "borrowed bytes are never written";
}

TEST(GBufferSupport, UniReplaceSpecialEndCharsWithDefaultChar)
{
    // Either order of CR and LF counts as one line end and gives one character, while two equal
    // ones give two: LF LF becomes @@.
    GBuffer text = U16BufferOf(u"a\r\nb\n\rc\nd\re\n\nf\r\r");
    GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(text);
    EXPECT_EQ(U16StringOf(text), u"a@b@c@d@e@@f@@");

    // The default character is shared by the whole process, so it is put back before the check and
    // later tests see the earlier value.
    const char saved = GEncoding::GetDefaultCharacter();
    GEncoding::SetDefaultCharacter('?');
    GBuffer other = U16BufferOf(u"x\r\ny");
    GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(other);
    GEncoding::SetDefaultCharacter(saved);
    EXPECT_EQ(U16StringOf(other), u"x?y");
}

TEST(GBufferSupport, RemoveUnicodeLanguageTags)
{
    // The literals are split after \x1B because a hex escape takes in every hex digit that
    // follows; joined to the next b it would name another character. The first case loses both
    // escapes and the enUS between them, and the second pair with its c stays.
    const struct {
        std::u16string text;
        std::u16string result;
    } cases[] = {
        {u"a\x1B" u"enUS\x1B" u"b\x1B" u"c\x1B" u"d", u"ab\x1B" u"c\x1B" u"d"},  // only the first pair
        {u"\x1B\x1B" u"x", u"x"},
        {u"a\x1B" u"b", u"a\x1B" u"b"},  // no closing escape
        {u"abc", u"abc"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        GBuffer text = U16BufferOf(c.text);
        GBufferSupport::RemoveUnicodeLanguageTags(text);
        EXPECT_EQ(U16StringOf(text), c.result);
    }
}

// ---------------------------------------------------------------------------
// Numbers

TEST(GBufferSupport, GenerateFormatStringForReals)
{
    const struct {
        int32_t digits;
        const char* format;
    } cases[] = {{0, "%1.0f"}, {5, "%1.5f"}, {9, "%1.9f"}, {10, "%1.10f"}, {12, "%1.12f"}, {99, "%1.99f"},
                 // Counts outside 0 .. 99 are brought into it.
                 {-3, "%1.0f"}, {100, "%1.99f"}, {INT32_MIN, "%1.0f"}};
    for (const auto& c : cases) {
        // Starts with other content, so the check fails if the result is appended instead of
        // replacing it.
        GBuffer format("stale");
        GBufferSupport::GenerateFormatStringForReals(c.digits, format);
        EXPECT_EQ(StringOf(format), c.format) << c.digits;
    }
}

struct RealCase {
    double value;
    const char* text;
};

TEST(GBufferSupport, RealToBuffer)
{
    // Trailing zeros and a bare decimal point are dropped: 3.999996 rounds to 4.00000 and comes
    // out as 4. Small values are cut, not rounded, so 0.000123456789 keeps the digits 123456. The
    // long text is the exact value of the double nearest to 1e50, the limit that 1e60 and infinity
    // are brought down to. A result of zero carries no minus sign, whether it comes from -0.0 or
    // from -1e-17.
    const RealCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {-0.25, "-0.25"},
        {3.999996, "4"},  // five decimals, rounded
        {0.123456, "0.12346"},
        {0.1, "0.1"},
        {1.0, "1"},
        {-7.0, "-7"},
        {9999.99999, "9999.99999"},
        {10000.0, "10000"},
        {12345.678, "12345.678"},
        {-12345.5, "-12345.5"},
        {1e60, "100000000000000007629769841091887003294964970946560"},  // limited to 1e50
        {-std::numeric_limits<double>::infinity(), "-100000000000000007629769841091887003294964970946560"},
        // Below 0.1: six significant digits, truncated.
        {0.000123456789, "0.000123456"},
        {-0.000123456789, "-0.000123456"},
        {0.0123456789, "0.0123456"},
        {0.00000123456789, "0.00000123456"},
        {0.05, "0.05"},
        {0.0999999, "0.0999999"},
        {1e-9, "0.000000001"},
        {1.5e-15, "0.0000000000000015"},
        // At most 1e-16: rounded to five decimals, which is 0.
        {1e-17, "0"},
        {-1e-17, "0"},
    };
    // Each value is written twice into the same buffer. The last argument adds one trailing space,
    // and the second call must replace the text of the first.
    auto expectTexts = [&](const char* inLocale) {
        for (const RealCase& c : cases) {
            GBuffer text("stale");
            GBufferSupport::RealToBuffer(c.value, text, false);
            EXPECT_EQ(StringOf(text), c.text) << c.value << inLocale;
            GBufferSupport::RealToBuffer(c.value, text, true);
            EXPECT_EQ(StringOf(text), std::string(c.text) + " ") << c.value << inLocale;
        }
    };
    expectTexts("");
    // The same texts whatever the locale of the process.
    const GTestSupport::DecimalCommaLocale locale(LC_NUMERIC);
    // A machine may have no such locale installed; the second pass is then skipped, not failed.
    if (locale.IsSet())
        expectTexts(" under a locale with a decimal comma");
}

TEST(GBufferSupport, RealToBufferNamesNaN)
{
    GBuffer text;
    GBufferSupport::RealToBuffer(std::numeric_limits<double>::quiet_NaN(), text, false);
    // C libraries spell NaN differently, some with a sign or a suffix, so only the common part is
    // looked for.
    EXPECT_NE(StringOf(text).find("nan"), std::string::npos) << StringOf(text);
}

TEST(GBufferSupport, RomanNumerals)
{
    // Zero has no numeral and gives an empty text. There is no upper bound at 3999: thousands
    // simply repeat M, so 12008 is twelve Ms followed by VIII.
    const struct {
        uint32_t value;
        const char* upper;
    } cases[] = {
        {0, ""},          {1, "I"},       {4, "IV"},         {5, "V"},
        {9, "IX"},        {14, "XIV"},    {40, "XL"},        {49, "XLIX"},
        {90, "XC"},       {400, "CD"},    {900, "CM"},       {1994, "MCMXCIV"},
        {2024, "MMXXIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"}, {12008, "MMMMMMMMMMMMVIII"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringOf(GBufferSupport::IntToRomanNumeralUpper(c.value)), c.upper) << c.value;
        // Derived from the upper-case text by moving each letter from the A range to the a range,
        // so the table needs only one spelling.
        std::string lower = c.upper;
        for (char& letter : lower)
            letter = static_cast<char>(letter - 'A' + 'a');
        EXPECT_EQ(StringOf(GBufferSupport::IntToRomanNumeralLower(c.value)), lower) << c.value;
    }
}

// ---------------------------------------------------------------------------
// Pascal strings, stripping

TEST(GBufferSupport, ConvertToPString)
{
    // The length is stored in one leading byte, so at most 255 bytes of text can be kept. A text
    // of 300 bytes is cut to 255 and the buffer ends up 256 long.
    const struct {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {3, 3}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto& c : cases) {
        std::string bytes;
        for (size_t i = 0; i < c.length; ++i)
            bytes += static_cast<char>('a' + i % 26);
        GBuffer text = BufferOf(bytes);
        const unsigned char* pascal = GBufferSupport::ConvertToPString(text);
        ASSERT_EQ(text.GetLength(), static_cast<int32_t>(c.kept + 1)) << c.length;
        // The result points into the buffer that was passed in, not at a copy, so it is good only
        // while that buffer lives and is not changed.
        EXPECT_EQ(pascal, text.GetPtr());
        EXPECT_EQ(pascal[0], c.kept);
        EXPECT_EQ(StringOf(text).substr(1), bytes.substr(0, c.kept));
    }
}

TEST(GBufferSupport, StripWhiteSpace)
{
    // Backspace counts as white space here, while form feed and NUL do not. A text made only of
    // white space becomes empty from either side.
    const struct {
        std::string text;
        std::string leading;
        std::string trailing;
    } cases[] = {
        {" \t\r\n\v\bab c \t\r\n\v\b", "ab c \t\r\n\v\b", " \t\r\n\v\bab c"},
        {"\fx\f", "\fx\f", "\fx\f"},  // form feed is not white space
        {std::string("\0x\0", 3), std::string("\0x\0", 3), std::string("\0x\0", 3)},
        {" \t ", "", ""},
        {"", "", ""},
        {"abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        GBuffer leading = BufferOf(c.text);
        // Comparing addresses shows that the buffer is changed in place and returned by reference.
        EXPECT_EQ(&GBufferSupport::StripLeadingWhiteSpace(leading), &leading);
        EXPECT_EQ(StringOf(leading), c.leading) << Show(c.text);
        GBuffer trailing = BufferOf(c.text);
        EXPECT_EQ(&GBufferSupport::StripTrailingWhiteSpace(trailing), &trailing);
        EXPECT_EQ(StringOf(trailing), c.trailing) << Show(c.text);
    }
}

TEST(GBufferSupport, StripTrailingZeroes)
{
    // With units set, zeros go two bytes at a time. The bytes 61 00 00 00 are the unit for a and
    // one zero unit, so 61 00 remains, where stripping by bytes would leave only 61. An odd last
    // byte is dropped whatever its value: in the case ending in 07 it goes first, and the two zero
    // units follow.
    const struct {
        std::string text;
        bool units;
        std::string result;
    } cases[] = {
        {std::string("ab\0\0\0", 5), false, "ab"},
        {std::string("a\0b", 3), false, std::string("a\0b", 3)},
        {std::string("\0\0", 2), false, ""},
        {std::string("a\0\0\0", 4), true, std::string("a\0", 2)},
        {std::string("ab\0\0", 4), true, "ab"},
        // An odd last byte goes first, then whole zero units.
        {std::string("a\0\0", 3), true, std::string("a\0", 2)},
        {std::string("\0a\0", 3), true, std::string("\0a", 2)},
        {std::string("\0\0\0\0\x07", 5), true, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        GBuffer text = BufferOf(c.text);
        EXPECT_EQ(&GBufferSupport::StripTrailingZeroes(text, c.units), &text);
        EXPECT_EQ(StringOf(text), c.result) << Show(c.text) << " units " << c.units;
    }
}

// ---------------------------------------------------------------------------
// Conversion to UTF-16

class GBufferSupportUnicodeTest : public GStringTestSupport::GStringTestBase {};

TEST_F(GBufferSupportUnicodeTest, GetUnicodeBuffer)
{
    // Covers the overload for C strings, and the next check the one for buffers. In WinAnsi 0xE9
    // is U+00E9 and 0x80 is the euro sign, U+20AC.
    EXPECT_EQ(U16StringOf(GBufferSupport::GetUnicodeBuffer("caf\xE9", GWinAnsiEncoding::GetInstance())), u"caf\u00E9");
    EXPECT_EQ(U16StringOf(GBufferSupport::GetUnicodeBuffer(BufferOf("\x80 x"), GWinAnsiEncoding::GetInstance())),
              u"\u20AC x");
    // UTF-8 with a combining accent comes out composed.
    EXPECT_EQ(U16StringOf(GBufferSupport::GetUnicodeBuffer(BufferOf("e\xCC\x81"), GUTF8Encoding::GetInstance())),
              u"\u00E9");
    EXPECT_EQ(GBufferSupport::GetUnicodeBuffer("", GASCIIEncoding::GetInstance()).GetLength(), 0);
    // A missing encoding is reported by an exception even though the text is plain ASCII.
    EXPECT_THROW(GBufferSupport::GetUnicodeBuffer("abc", nullptr), GSimpleException);
}

// ---------------------------------------------------------------------------
// Separated lists

TEST(GBufferSupport, SeparatedBufferToBufferTable)
{
    // Each byte of separators splits on its own, so " ;" means a space or a semicolon. With
    // keepEmpty set, n separators always give n + 1 fields: two commas and a last one in "a,,b,"
    // give four, and an empty text gives one empty field. Without it empty fields are dropped, so
    // an empty text gives none.
    const struct {
        std::string text;
        std::string separators;
        bool keepEmpty;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,,b,", ",", false, {"a", "b"}},
        {"a,,b,", ",", true, {"a", "", "b", ""}},
        {"a b;c", " ;", false, {"a", "b", "c"}},
        {"abc", ",", false, {"abc"}},
        {"abc", "", false, {"abc"}},
        {",", ",", true, {"", ""}},
        {"", ",", false, {}},
        {"", ",", true, {""}},
        {std::string("x\0y", 3), std::string("\0", 1), false, {"x", "y"}},
    };
    for (const auto& c : cases) {
        GTable<unsigned char> separators;
        for (char separator : c.separators)
            separators.Append(static_cast<unsigned char>(separator));
        // The output table starts with an old entry, which must be gone afterwards.
        GTable<GBuffer> fields = BufferTableOf({"stale"});
        GBufferSupport::SeparatedBufferToBufferTable(BufferOf(c.text), separators, fields, c.keepEmpty);
        EXPECT_EQ(StringListOf(fields), c.fields) << Show(c.text) << " keep " << c.keepEmpty;
    }
}

TEST(GBufferSupport, SeparatedListsMayReadTheirOwnOutput)
{
    GTable<unsigned char> comma;
    comma.Append(',');
    GTable<GBuffer> fields = BufferTableOf({"a,b,c"});
    // The source is an element of the table that receives the fields. It has to be read before the
    // table is emptied, or its bytes would be gone.
    GBufferSupport::SeparatedBufferToBufferTable(fields[0], comma, fields, false);
    EXPECT_EQ(StringListOf(fields), (std::vector<std::string>{"a", "b", "c"}));

    GBuffer separator("+");
    // One buffer serves as both separator and output, so the separator must stay readable until
    // the joined text is complete.
    GBufferSupport::BufferTableToSeparatedBuffer(fields, separator, separator);
    EXPECT_EQ(StringOf(separator), "a+b+c");

    GTable<GBuffer> merged = BufferTableOf({"x|y", "z"});
    // The second element receives the merged text of the whole table, itself included: "#|x#|y|z".
    // Splitting that element back into its own table must restore both fields.
    GBufferSupport::MergeIntoSeparatedBuffer(merged, merged[1]);
    GBufferSupport::SplitSeparatedBuffer(merged[1], merged);
    EXPECT_EQ(StringListOf(merged), (std::vector<std::string>{"x|y", "z"}));
}

TEST(GBufferSupport, BufferTableToSeparatedBuffer)
{
    // The separator goes between fields only, never after the last. Two empty fields therefore
    // give a single comma, and an empty table gives an empty text.
    const struct {
        std::vector<std::string> fields;
        std::string separator;
        std::string text;
    } cases[] = {
        {{"a", "b", "c"}, ", ", "a, b, c"},
        {{"a"}, ",", "a"},
        {{"", ""}, ",", ","},
        {{"a", "b"}, "", "ab"},
        {{}, ",", ""},
    };
    for (const auto& c : cases) {
        GBuffer text("stale");
        GBufferSupport::BufferTableToSeparatedBuffer(BufferTableOf(c.fields), BufferOf(c.separator), text);
        EXPECT_EQ(StringOf(text), c.text);
    }
}

TEST(GBufferSupport, MergeAndSplitSelfDescribingLists)
{
    // The first two bytes are a header naming the escape and the separator. Fields follow with
    // those two bytes escaped wherever they occur: a|b becomes a#|b, the empty field leaves two
    // separators side by side, and # becomes ##. Other bytes, NUL and 0xFF among them, are stored
    // as they are.
    const struct {
        std::vector<std::string> fields;
        std::string merged;
    } cases[] = {
        {{"a|b", "", "#"}, "#|a#|b||##"},
        {{"plain"}, "#|plain"},
        {{"", ""}, "#||"},
        {{"##", "||", "#|#"}, "#|####|#|#||###|##"},
        {{std::string("\0\xFF", 2), "x"}, std::string("#|\0\xFF|x", 6)},
    };
    for (const auto& c : cases) {
        GBuffer merged("stale");
        GBufferSupport::MergeIntoSeparatedBuffer(BufferTableOf(c.fields), merged);
        EXPECT_EQ(StringOf(merged), c.merged);
        GTable<GBuffer> split = BufferTableOf({"stale"});
        GBufferSupport::SplitSeparatedBuffer(merged, split);
        EXPECT_EQ(StringListOf(split), c.fields) << Show(c.merged);
    }

    GBuffer empty("stale");
    // An empty table gives an empty text without the header, unlike the single empty field below.
    GBufferSupport::MergeIntoSeparatedBuffer(GTable<GBuffer>(), empty);
    EXPECT_EQ(StringOf(empty), "");
    // A single empty element merges to the bare header, which reads back as
    // no element: the form cannot tell the two apart.
    GBuffer single;
    GBufferSupport::MergeIntoSeparatedBuffer(BufferTableOf({""}), single);
    EXPECT_EQ(StringOf(single), "#|");
}

TEST(GBufferSupport, SplitSeparatedBuffer)
{
    // Anything after the header makes at least one field, so "#|#" gives one empty field where the
    // bare "#|" gives none. An escape before an ordinary byte just yields that byte: #x reads as
    // x. In "|||" the first two bytes are the header and the third separates two empty fields.
    const struct {
        std::string text;
        std::vector<std::string> fields;
    } cases[] = {
        {"#|", {}},
        {"#", {}},
        {"", {}},
        {"#|#", {""}},  // a final escape byte adds nothing
        {"#|a#", {"a"}},
        {"#|#x#", {"x"}},
        // The list names its own escape and separator bytes.
        {"\\,a\\,b,c", {"a,b", "c"}},
        // The separator test comes first when both bytes are the same.
        {"||a|b", {"a", "b"}},
        {"|||", {"", ""}},
    };
    for (const auto& c : cases) {
        GTable<GBuffer> fields = BufferTableOf({"stale"});
        GBufferSupport::SplitSeparatedBuffer(BufferOf(c.text), fields);
        EXPECT_EQ(StringListOf(fields), c.fields) << Show(c.text);
    }
}

// ---------------------------------------------------------------------------
// Bit-block copy

// The copy done one bit at a time, as the reference.
std::string CopyBitsOneByOne(const std::string& inSource, int32_t inSourceBit, int32_t inCount, std::string inDest,
                             int32_t inDestBit)
{
    // Bits are counted from the lowest bit of byte 0 upwards, in 64 bits so that the sums below
    // cannot overflow. The destination comes in by value and is changed and returned, leaving the
    // caller's string as it was.
    const int64_t sourceBits = int64_t(inSource.size()) * 8;
    if (inSourceBit < 0 || inSourceBit >= sourceBits || inDestBit < 0 || inCount <= 0)
        return inDest;
    // A run reaching past the end of the source is cut short: from bit 70 of a 72-bit source only
    // 2 bits are copied, whatever the count.
    const int64_t count = std::min<int64_t>(inCount, sourceBits - inSourceBit);
    // The index of the last byte written, plus one. Four bits placed at bit 6 end at bit 9, so 9 /
    // 8 + 1 = 2 bytes are needed. The destination only ever grows, and the added bytes are zero.
    const size_t needed = static_cast<size_t>((inDestBit + count - 1) / 8 + 1);
    if (inDest.size() < needed)
        inDest.resize(needed, '\0');
    for (int64_t i = 0; i < count; ++i) {
        const int64_t from = inSourceBit + i;
        const int64_t to = inDestBit + i;
        const int bit = (static_cast<unsigned char>(inSource[from / 8]) >> (from % 8)) & 1;
        unsigned char& byte = reinterpret_cast<unsigned char&>(inDest[to / 8]);
        // Clears the target bit before putting in the new one, so a 0 in the source also
        // overwrites a 1, and the neighbouring bits stay.
        byte = static_cast<unsigned char>((byte & ~(1 << (to % 8))) | (bit << (to % 8)));
    }
    return inDest;
}

TEST(GBufferSupport, CopyBitBlockExample)
{
    GBuffer source = BufferOf("\xB4");  // 0b10110100
    GBuffer dest;
    // Source bits 2 to 5 are 1, 0, 1, 1. They land in bits 6 and 7 of the first byte and bits 0
    // and 1 of the second, giving 0x40 and 0x03.
    GBufferSupport::CopyBitBlock_LBE_LBE(source, 2, 4, dest, 6);
    ASSERT_EQ(dest.GetLength(), 2);
    EXPECT_EQ((dest[0] >> 6) & 3, 1);  // bit 6 is 1, bit 7 is 0
    EXPECT_EQ(dest[1] & 3, 3);
    EXPECT_EQ(StringOf(dest), "\x40\x03") << "added bytes start as zero";
}

TEST(GBufferSupport, CopyBitBlockDoesNothingForRunsOutside)
{
    // The source has 16 bits, so 16 is the first start outside it. Such a call leaves the
    // destination as it is, contents and length alike, instead of padding it.
    const struct {
        int32_t sourceBit;
        int32_t count;
        int32_t destBit;
    } cases[] = {{-1, 4, 0}, {16, 4, 0}, {17, 1, 0}, {0, 0, 0}, {0, -5, 0}, {0, 4, -1}, {INT32_MIN, 4, 0}};
    const GBuffer source = BufferOf("\xFF\xFF");
    for (const auto& c : cases) {
        GBuffer dest = BufferOf("\x12");
        GBufferSupport::CopyBitBlock_LBE_LBE(source, c.sourceBit, c.count, dest, c.destBit);
        EXPECT_EQ(StringOf(dest), "\x12") << c.sourceBit << " " << c.count << " " << c.destBit;
    }
}

TEST(GBufferSupport, CopyBitBlockMatchesABitByBitCopy)
{
    // The fixed seed gives the same nine source bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string source;
    for (int i = 0; i < 9; ++i)
        source += static_cast<char>(random());
    const std::string destStart("\xA5\x5A\xFF\x00\x81\x7E", 6);
    // The steps of 3 and 5 share no factor with 8, so every bit offset within a byte turns up on
    // both sides. Destination starts from 50 on lie beyond the 48 bits present, which tests growth
    // with a gap, and the count of 100 is always cut off at the source's end.
    for (int32_t sourceBit = 0; sourceBit < 72; sourceBit += 3) {
        for (int32_t destBit = 0; destBit < 60; destBit += 5) {
            for (int32_t count : {1, 2, 7, 8, 9, 15, 16, 17, 31, 64, 100}) {
                GBuffer dest = BufferOf(destStart);
                GBufferSupport::CopyBitBlock_LBE_LBE(BufferOf(source), sourceBit, count, dest, destBit);
                // Stops at the first mismatch, as one error would otherwise be reported for many
                // of the 3168 combinations.
                ASSERT_EQ(StringOf(dest), CopyBitsOneByOne(source, sourceBit, count, destStart, destBit))
                    << "source bit " << sourceBit << " dest bit " << destBit << " count " << count;
            }
        }
    }
}

TEST(GBufferSupport, CopyBitBlockWithinOneBuffer)
{
    const std::string start = "\x01\x23\x45\x67\x89";
    // Source and destination overlap, shifting bits up in the first case and down in the second.
    // The last two also make the buffer grow, the final one from 5 to 10 bytes as it appends a
    // copy of itself. The expected text is built from separate copies, so each bit must have the
    // value it had before the call.
    const struct {
        int32_t sourceBit;
        int32_t count;
        int32_t destBit;
    } cases[] = {{0, 20, 4}, {4, 20, 0}, {3, 37, 11}, {0, 40, 40}};
    for (const auto& c : cases) {
        GBuffer buffer = BufferOf(start);
        GBufferSupport::CopyBitBlock_LBE_LBE(buffer, c.sourceBit, c.count, buffer, c.destBit);
        EXPECT_EQ(StringOf(buffer), CopyBitsOneByOne(start, c.sourceBit, c.count, start, c.destBit))
            << c.sourceBit << " " << c.count << " " << c.destBit;
    }
}

}  // namespace GBufferSupportTestLocal
}  // namespace
