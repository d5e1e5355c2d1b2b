// GStringSupport and GStdSupport: splitting, replacing, stripping, comparison
// and matching, natural order, name suffixes, encoding guess and choice, the
// escaped text form and scrambling.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/GBufferSupport.h"
#include "core/GPair.h"
#include "core/GRange.h"
#include "core/GStdSupport.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "core/GTable.h"
#include "io/GPlatformEncoding.h"
#include "io/GShiftJISEncoding.h"
#include "io/GStringPool.h"
#include "tests/support/BufferText.h"
#include "tests/support/GPlatformStringTestBase.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TableText.h"

namespace {
namespace GStringSupportTestLocal {

using namespace GStringTestSupport;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::U16ListOf;
using GTestSupport::U16TableOf;

// Tests run with the platform encodings and line end; the default character
// is put back after each test.
class GStringSupportFunctionsTest : public GPlatformStringTestBase {
protected:
    // The default character is static state in GEncoding, so a value set by one test lasts into
    // the next. The line end test below sets '?', while other checks expect '@', such as the ASCII
    // conversion of U+00E9 followed by x to "@x".
    void TearDown() override
    {
        GPlatformStringTestBase::TearDown();
        GEncoding::SetDefaultCharacter('@');
    }
};

// ---------------------------------------------------------------------------
// Splitting and joining

struct SplitCase {
    std::u16string source;
    std::u16string separator;
    // True keeps the empty pieces between adjacent separators and at both ends. False drops them,
    // so an empty source gives an empty table instead of one empty piece.
    bool keepEmpty;
    std::vector<std::u16string> pieces;
};

// The search goes from left to right and continues after the end of each match, so matches don't
// overlap: "aaa" split at "aa" matches at 0, leaving an empty piece before it and "a" after it.
TEST_F(GStringSupportFunctionsTest, SplitsAtEveryOccurrenceOfTheSeparator)
{
    const SplitCase cases[] = {
        {u"a,,b", u",", true, {u"a", u"", u"b"}},
        {u"a,,b", u",", false, {u"a", u"b"}},
        {u"", u",", true, {u""}},
        {u"", u",", false, {}},
        {u",a,", u",", true, {u"", u"a", u""}},
        {u",a,", u",", false, {u"a"}},
        {u"one; two; three", u"; ", true, {u"one", u"two", u"three"}},
        {u"abc", u"x", false, {u"abc"}},
        {u"aaa", u"aa", true, {u"", u"a"}},
        // Units, not bytes: the separator U+0041 must not be found across the
        // units U+4100 U+0042 (bytes 00 41 42 00).
        {u"\u4100B", u"A", true, {u"\u4100B"}},
        // An empty separator does not split.
        {u"abc", u"", true, {u"abc"}},
    };
    for (const SplitCase& c : cases) {
        GTable<GString> pieces;
        // A leftover entry shows that the output table is emptied first and not just appended to.
        // It matters most for the case that expects no pieces.
        pieces.Append(GString("left over"));
        GStringSupport::SeparatedStringToStringTable(U16(c.source), U16(c.separator), pieces, c.keepEmpty);
        EXPECT_EQ(U16ListOf(pieces), c.pieces) << Printable(c.source) << " at " << Printable(c.separator);
        for (int32_t i = 0; i < pieces.GetCount(); ++i)
            EXPECT_EQ(EncodingName(pieces[i]), "UnicodeEncoding");
    }
    // A source without any text splits like an empty one.
    GTable<GString> pieces;
    // GString() holds no text and no encoding, unlike the empty UTF-16 source in the table above.
    // With keepEmpty false it must leave nothing in the table.
    GStringSupport::SeparatedStringToStringTable(GString(), GString(","), pieces, false);
    EXPECT_EQ(pieces.GetCount(), 0);
}

// The source is a reference into the table that receives the pieces. The split has to finish with
// the source, or hold its own copy, before it empties the table; otherwise "x|y|z" would be gone
// before it was read.
TEST_F(GStringSupportFunctionsTest, SplitsASourceThatIsAnElementOfTheOutput)
{
    GTable<GString> table = U16TableOf({u"x|y|z"});
    GStringSupport::SeparatedStringToStringTable(table[0], GString("|"), table, true);
    EXPECT_EQ(U16ListOf(table), (std::vector<std::u16string>{u"x", u"y", u"z"}));
}

TEST_F(GStringSupportFunctionsTest, JoinsWithTheSeparator)
{
    // The old content must be replaced, and the same variable is used again below, so each join
    // also has to discard the result of the one before.
    GString joined("old");
    GStringSupport::StringTableToSeparatedString(U16TableOf({u"a", u"b"}), GString("; "), joined);
    EXPECT_EQ(Text(joined), u"a; b");

    // A separator goes between items and not after the last one, so a single item comes out
    // unchanged.
    GStringSupport::StringTableToSeparatedString(U16TableOf({u"single"}), GString("; "), joined);
    EXPECT_EQ(Text(joined), u"single");

    // Joining no items clears the output fully: it loses its encoding as well as its text, which
    // is why the encoding name reads "NULL".
    GStringSupport::StringTableToSeparatedString(GTable<GString>(), GString("; "), joined);
    EXPECT_TRUE(joined.IsEmpty());
    EXPECT_EQ(EncodingName(joined), "NULL");

    // Joining into one of the items.
    GTable<GString> items = U16TableOf({u"p", u"q"});
    // The output is also the second input. If it were cleared or written to before "q" was read,
    // the result could not be "p+q".
    GStringSupport::StringTableToSeparatedString(items, GString("+"), items[1]);
    EXPECT_EQ(Text(items[1]), u"p+q");
}

// ---------------------------------------------------------------------------
// Search and replace

struct ReplaceCase {
    std::u16string text;
    // The order counts, because each pair works on the text left by the pair before it.
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    std::u16string result;
};

// Each pair runs over the whole text once. With a to b and then b to c, "ab" becomes "bb" and then
// "cc". Within one pair the inserted text is not searched again, so replacing X by XX ends, and
// "aaaa" with aa to a stops at "aa" instead of shrinking to "a". An empty search text is skipped
// and leaves the text as it was.
TEST_F(GStringSupportFunctionsTest, SearchAndReplaceAppliesThePairsInOrder)
{
    const ReplaceCase cases[] = {
        {u"aXbX", {{u"X", u"XX"}}, u"aXXbXX"},
        {u"ab", {{u"a", u"b"}, {u"b", u"c"}}, u"cc"},
        {u"abc", {{u"", u"z"}}, u"abc"},
        {u"abcabc", {{u"bc", u""}}, u"aa"},
        {u"aaaa", {{u"aa", u"a"}}, u"aa"},
        {u"\u4100B", {{u"A", u"z"}}, u"\u4100B"},
        {u"", {{u"a", u"b"}}, u""},
    };
    for (const ReplaceCase& c : cases) {
        GTable<GPair<GString, GString>> pairs;
        for (const auto& pair : c.pairs)
            pairs.Append(GMakePair(U16(pair.first), U16(pair.second)));
        GString text = U16(c.text);
        GStringSupport::SearchAndReplace(text, pairs);
        EXPECT_EQ(StoredUnits(text), c.result) << Printable(c.text);
        // This holds for the empty text too: a replace keeps the UTF-16 encoding there, while the
        // strip functions below clear a blank text down to no encoding.
        EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
    }
}

// ---------------------------------------------------------------------------
// White space

struct StripCase {
    std::u16string text;
    std::u16string leading;   // after StripLeadingWhiteSpace
    std::u16string trailing;  // after StripTrailingWhiteSpace
};

// The stripped set is seen from the cases: space, tab, line feed, vertical tab and backspace go at
// the front, and space, tab and carriage return at the back. Stripping stops at the first unit
// outside the set, so "x \f" keeps its space because the form feed after it stays.
TEST_F(GStringSupportFunctionsTest, StripsWhiteSpaceAtEitherEnd)
{
    const StripCase cases[] = {
        {u"x \f", u"x \f", u"x \f"},  // form feed is not white space
        {u"x \t\r", u"x \t\r", u"x"},
        {u"\b\v\n x y \t", u"x y \t", u"\b\v\n x y"},
        {u"\u3000x", u"\u3000x", u"\u3000x"},  // ideographic space is not white space
        {u"abc", u"abc", u"abc"},
    };
    for (const StripCase& c : cases) {
        GString leading = U16(c.text);
        // The returned string is checked here, and the argument itself in the blank loop below, so
        // both ways of using the result are covered. Each function gets its own copy because the
        // argument is changed in place.
        EXPECT_EQ(Text(GStringSupport::StripLeadingWhiteSpace(leading)), c.leading) << Printable(c.text);
        GString trailing = U16(c.text);
        EXPECT_EQ(Text(GStringSupport::StripTrailingWhiteSpace(trailing)), c.trailing) << Printable(c.text);
    }
    // A text that is already empty is treated like one that becomes empty by stripping: it too
    // loses its encoding. Code that goes on with the result must expect a string without an
    // encoding.
    for (const char* blank : {"   ", "", " \t\r\n"}) {
        GString leading(blank);
        GStringSupport::StripLeadingWhiteSpace(leading);
        EXPECT_TRUE(leading.IsEmpty());
        EXPECT_EQ(EncodingName(leading), "NULL") << "a blank text is cleared";
        GString trailing(blank);
        GStringSupport::StripTrailingWhiteSpace(trailing);
        EXPECT_EQ(EncodingName(trailing), "NULL");
    }
}

// ---------------------------------------------------------------------------
// Comparison and matching

TEST_F(GStringSupportFunctionsTest, ComparesInTheUserLocale)
{
    // The last argument says whether case counts. With false "abc" and "ABC" are equal; with true
    // they differ, but case decides only after the letters themselves are the same.
    EXPECT_EQ(GStringSupport::Compare(GString("a"), GString("B"), false), -1);
    EXPECT_EQ(GStringSupport::Compare(GString("B"), GString("a"), false), 1);
    EXPECT_EQ(GStringSupport::Compare(GString("abc"), GString("ABC"), false), 0);
    // By code value 'B' (0x42) comes before 'a' (0x61), which would give 1. The expected -1
    // therefore needs a comparison by language rules.
    EXPECT_EQ(GStringSupport::Compare(GString("a"), GString("B"), true), -1) << "alphabetical, not code order";
    EXPECT_EQ(GStringSupport::Compare(GString("abc"), GString("ABC"), true), -1) << "lower case first";
    EXPECT_EQ(GStringSupport::Compare(GString("abc"), GString("abc"), true), 0);
    // A string without text sorts before one with text, and it equals an empty string that does
    // have an encoding.
    EXPECT_EQ(GStringSupport::Compare(GString(), GString("a"), true), -1);
    EXPECT_EQ(GStringSupport::Compare(GString(), GString(""), true), 0);
    EXPECT_EQ(GStringSupport::Compare(U16(u"e\u0301"), U16(u"\u00E9"), true), 0) << "both are composed";
}

struct MatchCase {
    const char16_t* pattern;
    const char16_t* text;
    bool ignoreCase;
    // False asks for a match of the whole text, for regular expressions as well: the pattern b
    // fails on "abc" unless partial is set.
    bool partial;
    bool regExp;
    bool expected;  // without invert; invert must give the opposite
};

TEST_F(GStringSupportFunctionsTest, MatchStrings)
{
    const MatchCase cases[] = {
        // Plain text: equality or containment.
        {u"AB", u"xaby", true, true, false, true},
        {u"AB", u"xaby", false, true, false, false},
        {u"AB", u"ab", true, false, false, true},
        {u"AB", u"xaby", true, false, false, false},
        {u"", u"xaby", false, true, false, true},
        {u"\u00C9T\u00C9", u"\u00E9t\u00E9", true, false, false, true},
        // Regular expressions over UTF-8.
        {u"a.c", u"abc", false, false, true, true},
        {u"b", u"abc", false, false, true, false},
        {u"b", u"abc", false, true, true, true},
        {u"a[", u"xaby", false, false, true, false},
        {u"a[", u"xaby", false, true, true, false},
        {u"^(\u00E9)+$", u"\u00E9\u00E9", false, true, true, true},
        // Ignoring case keeps the meaning of escapes: \D, \S, \W and \B are
        // not turned into \d, \s, \w and \b.
        {u"\\D", u"5", true, false, true, false},
        {u"\\D", u"x", true, false, true, true},
        {u"\\S+", u"  ", true, false, true, false},
        {u"\\S+", u"Ab", true, false, true, true},
        {u"\\W", u"a", true, false, true, false},
        {u"\\W", u"-", true, false, true, true},
        {u"a\\Bb", u"AB", true, false, true, true},
        {u"\\d+", u"X12", true, true, true, true},
        // Letters match in either case, ASCII and beyond.
        {u"[A-Z]+", u"abc", true, false, true, true},
        {u"ABC", u"abc", true, false, true, true},
        {u"abc", u"ABC", true, false, true, true},
        {u"ABC", u"abc", false, false, true, false},
        {u"\u00C9t\u00C9", u"\u00E9T\u00E9", true, false, true, true},
        {u"\u00E9", u"\u00C9", true, false, true, true},
        {u"\u00C9", u"\u00C9", true, false, true, true},
        {u"\\x41", u"a", true, false, true, true},
    };
    for (const MatchCase& c : cases) {
        const GString pattern = U16(c.pattern);
        const GString text = U16(c.text);
        EXPECT_EQ(GStringSupport::MatchStrings(pattern, text, c.ignoreCase, c.partial, false, c.regExp), c.expected)
            << Printable(c.pattern) << " ~ " << Printable(c.text) << " ignoreCase " << c.ignoreCase << " partial "
            << c.partial << " regExp " << c.regExp;
        // Inverting is applied to the final answer, so a pattern that doesn't compile gives true
        // here. A caller that inverts can't tell a bad pattern from a text that doesn't match.
        EXPECT_EQ(GStringSupport::MatchStrings(pattern, text, c.ignoreCase, c.partial, true, c.regExp), !c.expected)
            << "inverted: " << Printable(c.pattern) << " ~ " << Printable(c.text);
    }
}

// Ignoring case needs a common case for both sides. That work must be done on copies, since
// callers go on using the pattern and text they passed.
TEST_F(GStringSupportFunctionsTest, MatchStringsLeavesItsArgumentsAlone)
{
    const GString pattern = U16(u"AB");
    const GString text = U16(u"xABy");
    EXPECT_TRUE(GStringSupport::MatchStrings(pattern, text, true, true, false, false));
    EXPECT_EQ(Text(pattern), u"AB");
    EXPECT_EQ(Text(text), u"xABy");
}

TEST_F(GStringSupportFunctionsTest, IsEqualIgnoreCase)
{
    EXPECT_TRUE(GStringSupport::IsEqualIgnoreCase(GString("Hello"), U16(u"hELLO")));
    // The two sides have different encodings, UTF-16 and WinAnsi, and differ in the case of
    // accented letters. Equality has to be decided on characters; comparing the stored bytes would
    // fail.
    EXPECT_TRUE(GStringSupport::IsEqualIgnoreCase(U16(u"\u00C9t\u00E9"), WinAnsi("\xE9T\xC9")));
    EXPECT_TRUE(GStringSupport::IsEqualIgnoreCase(GString(), GString("")));
    EXPECT_FALSE(GStringSupport::IsEqualIgnoreCase(GString("Hello"), GString("Hell")));
}

struct OrderCase {
    const char16_t* first;
    const char16_t* second;
    // False also covers the case where neither text comes before the other, as with "a01" and
    // "a1".
    bool less;  // first before second
};

// Where both texts have the same prefix up to a number, the numbers are compared by value, and if
// they are equal the comparison goes on behind them. So "a2b9" passes the equal 2 and b and then
// finds 9 below 10. "a01" and "a1" have equal values, and false in both directions makes them
// equivalent, which a sort predicate needs. In "ab9" and "a10" the digits start at different
// places, so 'b' is compared with '1' and the first text is the greater one.
TEST_F(GStringSupportFunctionsTest, NaturalOrderComparesNumbersByValue)
{
    const OrderCase cases[] = {
        {u"file9", u"file10", true},
        {u"file10", u"file9", false},
        {u"a01", u"a1", false},
        {u"a1", u"a01", false},
        {u"x", u"x1", true},
        {u"x1", u"x", false},
        {u"a2b10", u"a2b9", false},
        {u"a2b9", u"a2b10", true},
        {u"a2b", u"a2c", true},
        {u"b1", u"a2", false},    // different prefixes: plain order
        {u"10", u"9", false},     // digits at the start
        {u"9", u"10", true},
        {u"ab9", u"a10", false},  // digits at different places: plain order
        {u"page 2 of 3", u"page 2 of 12", true},
        {u"\u00E9 2", u"\u00E9 10", true},
        {u"", u"a", true},
        {u"", u"", false},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(GStringSupport::IsLessThanAlphanumeric(U16(c.first), U16(c.second)), c.less)
            << Printable(c.first) << " < " << Printable(c.second);
    }
}

// Both texts share 20,000 equal "a1" parts and differ only in the last number, 2 against 10. The
// comparison has to walk through every number to get there, so one that called itself once per
// number would go some 20,000 levels deep. Plain order would give the opposite answer, since '2'
// is above '1'.
TEST_F(GStringSupportFunctionsTest, NaturalOrderOfLongTextsWithManyNumbers)
{
    std::u16string first;
    for (int i = 0; i < 20000; ++i)
        first += u"a1";
    std::u16string second = first;
    first += u"a2";
    second += u"a10";
    EXPECT_TRUE(GStringSupport::IsLessThanAlphanumeric(U16(first), U16(second)));
    EXPECT_FALSE(GStringSupport::IsLessThanAlphanumeric(U16(second), U16(first)));
}

struct SuffixCase {
    const char16_t* name;
    // Zero means no limit. Any other value is the greatest length of the result in units, and the
    // space is taken from the name and not from the suffix.
    uint32_t maxLength;
    const char16_t* result;
};

// A suffix counts as a number only if it is written plainly: a leading zero, a space, a letter or
// empty parentheses make it part of the name, and " (2)" is added. There must also be text before
// it, so "(5)" alone becomes "(5) (2)". With a limit of 8, "Report (9)" needs four units for
// "(10)", which leaves four for the name: "Repo(10)". 2147483647 is the largest signed 32-bit
// value, so the increase needs a wider type.
TEST_F(GStringSupportFunctionsTest, IncreaseNumericSuffix)
{
    const SuffixCase cases[] = {
        {u"Report", 0, u"Report (2)"},
        {u"Report (2)", 0, u"Report (3)"},
        {u"Report(9)", 0, u"Report(10)"},
        {u"Report (02)", 0, u"Report (02) (2)"},
        {u"Report ( 3)", 0, u"Report ( 3) (2)"},
        {u"Report (x)", 0, u"Report (x) (2)"},
        {u"Report (-3)", 0, u"Report (-2)"},
        {u"(5)", 0, u"(5) (2)"},
        {u"a(5)", 0, u"a(6)"},
        {u"Report ()", 0, u"Report () (2)"},
        {u"x (2147483647)", 0, u"x (2147483648)"},
        {u"", 0, u" (2)"},
        {u"Report", 8, u"Repo (2)"},
        {u"Report", 10, u"Report (2)"},
        {u"Report (9)", 8, u"Repo(10)"},
        {u"Report", 2, u" (2)"},  // a maximum below the suffix leaves the suffix
    };
    for (const SuffixCase& c : cases) {
        GString name = U16(c.name);
        GStringSupport::IncreaseNumericSuffix(name, c.maxLength);
        EXPECT_EQ(Text(name), c.result) << Printable(c.name) << " max " << c.maxLength;
    }
}

// The expected strings are the ranges as GRange writes them, in decimal. The specifiers 3 and -1
// name no set and must give an empty range.
TEST_F(GStringSupportFunctionsTest, GetUnicodeRangeGivesTheNamedUnitSets)
{
    const struct {
        int fSpecifier;
        const char* fRange;
    } cases[] = {
        {GStringSupport::cLatinCapitalsRange, "65-90"},
        {GStringSupport::cCJKRange, "11904-12031,12288-12543,12736-19903,19968-40959,63744-64255,65072-65103"},
        {GStringSupport::cAllUnitsRange, "0-65535"},
        {3, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        // The cast lets numbers that are not among the named specifiers reach the function, as
        // could happen with a stored or computed value.
        const GRange range =
            GStringSupport::GetUnicodeRange(static_cast<GStringSupport::RangeSpecifier>(c.fSpecifier));
        GString text;
        range.ToString(text);
        EXPECT_EQ(Printable(Text(text)), c.fRange) << "specifier " << c.fSpecifier;
        // Neither the empty range nor the full 0-65535 may report that it selects all. An empty
        // result for an unknown specifier would otherwise be taken for every unit.
        EXPECT_FALSE(range.IsSelectAll());
    }
    // The CJK set: kana and ideographs in, Latin letters and hangul out.
    const GRange cjk = GStringSupport::GetUnicodeRange(GStringSupport::cCJKRange);
    // 0x30A2 is 12450 and lies in 12288-12543; 0x4E00 is 19968, the first unit of its range.
    // 0xAC00 is 44032 and falls in the gap between 40959 and 63744.
    EXPECT_TRUE(cjk.IsInRange(0x30A2));
    EXPECT_TRUE(cjk.IsInRange(0x4E00));
    EXPECT_FALSE(cjk.IsInRange('A'));
    EXPECT_FALSE(cjk.IsInRange(0xAC00));
}

// The test is a loose one: there must be text on both sides of an @ and no space. A second @ is
// accepted, so true means no more than that the text could be an address.
TEST_F(GStringSupportFunctionsTest, IsPossibleEmailAddress)
{
    const std::pair<const char*, bool> cases[] = {
        {"a@b", true},     {"@b", false},       {"a@", false},   {"a b@c", false},
        {"ab", false},     {"", false},         {"a@b@c", true}, {"name@example.com", true},
        {"a@ b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GStringSupport::IsPossibleEmailAddress(GString(c.first)), c.second) << c.first;
}

// ---------------------------------------------------------------------------
// Encoding guess and choice

struct AssignCase {
    std::string bytes;
    std::u16string text;
    const char* encoding;
};

// A byte-order mark decides first: FF FE gives low byte first, FE FF high byte first, and the mark
// is not part of the text. Without a mark, zero bytes inside the data point to UTF-16, and their
// position gives the byte order: 41 00 42 00 and 00 41 00 42 both read "AB". Zeros at the end are
// dropped before the guess, so "abc" with two of them stays ASCII. An odd last byte after whole
// units is dropped as well.
TEST_F(GStringSupportFunctionsTest, AssignEncodingWithTheDefaultCandidates)
{
    // Lengths are given because the bytes contain zeros, at which a string built from a bare
    // literal would end. Some literals are split in two because a hexadecimal escape takes in
    // every hex digit that follows: "\xFE" directly before A would read as one longer escape.
    const AssignCase cases[] = {
        {std::string("\xFF\xFE\x41\x00", 4), u"A", "UnicodeEncoding"},
        {std::string("\xFE\xFF\x00\x41", 4), u"A", "UnicodeEncoding"},
        {std::string("\xFF\xFE", 2), u"", "UnicodeEncoding"},
        {std::string("\xFF\xFE\x41\x00\x00\x00\x00\x00", 8), u"A", "UnicodeEncoding"},
        {std::string("\xFF\xFE\x41\x00\x42", 5), u"A", "UnicodeEncoding"},
        // A language tag between two escape controls goes.
        {std::string("\xFF\xFE" "A\x00" "\x1B\x00" "j\x00" "a\x00" "\x1B\x00" "B\x00", 14), u"AB", "UnicodeEncoding"},
        {std::string("\x41\x00\x42\x00", 4), u"AB", "UnicodeEncoding"},
        {std::string("\x00\x41\x00\x42", 4), u"AB", "UnicodeEncoding"},
        {std::string("abc\x00\x00", 5), u"abc", "ASCIIEncoding"},
        {std::string("\xE9"), u"\u00E9", "WinAnsiEncoding"},
        {std::string(""), u"", "ASCIIEncoding"},
        // Composed on setting: the normalize step of the accepted encoding.
        {std::string("\xFF\xFE\x65\x00\x01\x03", 6), u"\u00E9", "UnicodeEncoding"},
    };
    for (const AssignCase& c : cases) {
        GString text("old");
        // An empty buffer also counts as success and takes the ASCII encoding, which sets it apart
        // from the failures in the next test, where the text ends without an encoding.
        EXPECT_TRUE(GStringSupport::AssignEncoding(BufferOf(c.bytes), text)) << Printable(c.text);
        EXPECT_EQ(EncodingName(text), c.encoding) << Printable(c.text);
        EXPECT_EQ(Text(text), c.text);
    }
}

TEST_F(GStringSupportFunctionsTest, AssignEncodingWithGivenCandidates)
{
    GTable<GEncoding*> winAnsiOnly;
    winAnsiOnly.Append(GWinAnsiEncoding::GetInstance());
    GTable<GEncoding*> asciiAndUnicode;
    asciiAndUnicode.Append(GASCIIEncoding::GetInstance());
    asciiAndUnicode.Append(Unicode());

    GString text;
    EXPECT_TRUE(GStringSupport::AssignEncoding(BufferOf("\xE9t\xE9"), text, winAnsiOnly));
    EXPECT_EQ(EncodingName(text), "WinAnsiEncoding");
    EXPECT_EQ(Text(text), u"\u00E9t\u00E9");

    // Embedded zeros without the Unicode encoding among the candidates: no fit.
    text = GString("old");
    // A failed guess must not leave the old text in place. The output is cleared, so a caller that
    // ignores the result sees an empty string and not stale content.
    EXPECT_FALSE(GStringSupport::AssignEncoding(BufferOf(std::string("A\0B\0", 4)), text, winAnsiOnly));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(EncodingName(text), "NULL");

    // ASCII comes first in the list, yet the zero bytes inside the data rule it out, and Unicode
    // is chosen from second place.
    EXPECT_TRUE(GStringSupport::AssignEncoding(BufferOf(std::string("A\0B\0", 4)), text, asciiAndUnicode));
    EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
    EXPECT_EQ(Text(text), u"AB");

    // 8-bit bytes no candidate reads losslessly.
    GTable<GEncoding*> asciiOnly;
    asciiOnly.Append(GASCIIEncoding::GetInstance());
    // 0xE9 lies above 0x7F, the end of ASCII, and no other candidate is there to take it.
    EXPECT_FALSE(GStringSupport::AssignEncoding(BufferOf("\xE9"), text, asciiOnly));
    EXPECT_EQ(EncodingName(text), "NULL");

    // A byte-order mark does not consult the candidates.
    EXPECT_TRUE(GStringSupport::AssignEncoding(BufferOf(std::string("\xFF\xFEZ\0", 4)), text, asciiOnly));
    EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
    EXPECT_EQ(Text(text), u"Z");
}

// The default choice prefers the shorter encodings: WinAnsi before Shift-JIS, and UTF-16 when
// neither can hold the text. The UTF-16 bytes come low byte first and without a byte-order mark,
// so U+05D0 is written as D0 05.
TEST_F(GStringSupportFunctionsTest, GetBufferChoosesTheFirstLosslessEncoding)
{
    // GetInstance returns a pointer that may be null. The hiragana case depends on this encoding,
    // so the test stops here instead of failing later with a less clear message.
    ASSERT_NE(GShiftJISEncoding::GetInstance(), nullptr);
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"abc", "abc"},
        {u"\u00E9", "\xE9"},
        {u"\u20AC", "\x80"},                // euro sign: WinAnsi
        {u"\u3042", "\x82\xA0"},            // hiragana a: Shift-JIS
        {u"\u05D0", std::string("\xD0\x05", 2)},  // Hebrew alef: UTF-16
        {u"", ""},
    };
    for (const Case& c : cases) {
        GBuffer bytes("old");
        EXPECT_TRUE(GStringSupport::GetBuffer(U16(c.text), bytes)) << Printable(c.text);
        EXPECT_EQ(StringOf(bytes), c.bytes) << Printable(c.text);
    }

    GTable<GEncoding*> asciiOnly;
    asciiOnly.Append(GASCIIEncoding::GetInstance());
    GBuffer bytes("old");
    // When no candidate can hold the text, the buffer is emptied instead of keeping "old" or a
    // partly converted text. The next call uses the same buffer to show that it still works after
    // a failure.
    EXPECT_FALSE(GStringSupport::GetBuffer(U16(u"\u00E9"), bytes, asciiOnly));
    EXPECT_EQ(bytes.GetLength(), 0);
    EXPECT_TRUE(GStringSupport::GetBuffer(U16(u"plain"), bytes, asciiOnly));
    EXPECT_EQ(StringOf(bytes), "plain");

    // The one-encoding form drops the conversion result.
    EXPECT_EQ(StringOf(GStringSupport::GetBuffer(U16(u"\u00E9x"), GASCIIEncoding::GetInstance())), "@x");
}

// ---------------------------------------------------------------------------
// Escaped and quoted text

struct EscapeCase {
    // The field names fit the escaping direction. The test of SetSpecialCharacters uses the same
    // struct the other way round: text holds the escaped input and escaped the plain result. The
    // default character test also puts its result in escaped.
    std::u16string text;
    std::u16string escaped;
};

// The escaped form is read and written by every preference and dictionary
// file, and by the printer processor: these cases pin it.
const EscapeCase cEscapeCases[] = {
    {u"plain", u"plain"},
    {u"a\tb", u"a\\tb"},
    {u"a\nb", u"a\\nb"},
    {u"a\rb", u"a\\nb"},
    {u"a\r\nb", u"a\\nb"},
    {u"a\n\rb", u"a\\nb"},
    {u"a\n\nb", u"a\\n\\nb"},
    {u"a\r\rb", u"a\\n\\nb"},
    {u"a\r\n\r\nb", u"a\\n\\nb"},
    {u"say \"hi\"", u"say \\\"hi\\\""},
    {u"C:\\dir", u"C:\\\\dir"},
    {u"it's", u"it's"},
    {u"\u00A5\u0080", u"\u00A5\u0080"},  // only the backslash is escaped
    {u"\u3042\t", u"\u3042\\t"},
    {u"", u""},
};

// CR LF and LF CR are each one line end and are written as a single \n escape, so "a\r\n\r\nb"
// gets two and not four. The backslashes of the source must be doubled before the other escapes go
// in, or in the same pass; done afterwards, a tab would end as two backslashes and a t.
TEST_F(GStringSupportFunctionsTest, ReplaceSpecialCharsWritesTheEscapedForm)
{
    for (const EscapeCase& c : cEscapeCases) {
        GString text = U16(c.text);
        GStringSupport::ReplaceSpecialChars(text);
        EXPECT_EQ(StoredUnits(text), c.escaped) << Printable(c.text);
        EXPECT_EQ(EncodingName(text), "UnicodeEncoding");

        GString quoted = U16(c.text);
        // Quoting escapes the content first and then puts the outer quotes around it. In the other
        // order the outer quotes would be escaped too.
        GStringSupport::QuoteString(quoted);
        EXPECT_EQ(StoredUnits(quoted), u"\"" + c.escaped + u"\"") << Printable(c.text);
    }
    // Text in another encoding becomes UTF-16.
    GString ascii("a\"b");
    GStringSupport::QuoteString(ascii);
    EXPECT_EQ(EncodingName(ascii), "UnicodeEncoding");
    EXPECT_EQ(StoredUnits(ascii), u"\"a\\\"b\"");
}

TEST_F(GStringSupportFunctionsTest, QuoteStringOfQuotesLineEndsAndBackslash)
{
    GString text = U16(u"\"hi\"\r\nc\\x");
    GStringSupport::QuoteString(text);
    EXPECT_EQ(StoredUnits(text), u"\"\\\"hi\\\"\\nc\\\\x\"");

    // This is the quoted result from above without its outer quotes. The line end was CR LF before
    // and comes back as CR LF.
    GString inner = U16(u"\\\"hi\\\"\\nc\\\\x");
    GStringSupport::SetSpecialCharacters(inner);
    EXPECT_EQ(StoredUnits(inner), u"\"hi\"\r\nc\\x");
}

// The text is read once from left to right, and an escape is a lead character plus the unit after
// it. Backslash, U+00A5 and U+0080 all work as lead. An unknown escape such as \q keeps both
// units, the lead unchanged, and a lead at the very end stays. The letters are case-sensitive, so
// \N is not a line end. \' is understood here although the writing side leaves the apostrophe as
// it is.
TEST_F(GStringSupportFunctionsTest, SetSpecialCharactersReadsTheEscapedForm)
{
    const EscapeCase cases[] = {
        {u"\\\"", u"\""},
        {u"\\'", u"'"},
        {u"\\\\", u"\\"},
        {u"a\\nb", u"a\r\nb"},
        {u"a\\tb", u"a\tb"},
        {u"\u00A5n", u"\r\n"},  // the yen sign is a backslash character
        {u"\u0080t", u"\t"},
        {u"\u00A5\\", u"\\"},
        {u"\\q", u"\\q"},
        {u"\u00A5q", u"\u00A5q"},
        {u"end\\", u"end\\"},
        {u"\\\\n", u"\\n"},  // not nested: the pair is done, n is plain
        {u"\\N", u"\\N"},
        {u"", u""},
    };
    for (const EscapeCase& c : cases) {
        GString text = U16(c.text);
        GStringSupport::SetSpecialCharacters(text);
        EXPECT_EQ(StoredUnits(text), c.escaped) << Printable(c.text);
        EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
    }
    // The platform line end follows the buffer support's setting.
    GBufferSupport::SetLineEnding(false, true);
    // The cases above expect CR LF, so the setting is changed after them. With LF set as the line
    // end, the same \n escape gives a single unit.
    GString text = U16(u"a\\nb");
    GStringSupport::SetSpecialCharacters(text);
    EXPECT_EQ(StoredUnits(text), u"a\nb");
}

// A full round trip keeps the text but not the kind of line end: every kind is written as the same
// escape, so the reader can't know which one it was.
TEST_F(GStringSupportFunctionsTest, EscapedTextReadsBackToTheText)
{
    for (const EscapeCase& c : cEscapeCases) {
        GString text = U16(c.text);
        GStringSupport::ReplaceSpecialChars(text);
        GStringSupport::SetSpecialCharacters(text);
        // Every line end comes back as the platform's CR LF.
        GString expected = U16(c.text);
        // The order of the pairs matters. The two-unit line ends are reduced to LF first; if the
        // single CR came before them, CR LF would turn into two line ends. LF becomes CR LF last,
        // which works because inserted text is not searched again. For example "a\n\rb" becomes
        // "a\nb" and then "a\r\nb".
        GTable<GPair<GString, GString>> lineEnds;
        lineEnds.Append(GMakePair(U16(u"\r\n"), U16(u"\n")));
        lineEnds.Append(GMakePair(U16(u"\n\r"), U16(u"\n")));
        lineEnds.Append(GMakePair(U16(u"\r"), U16(u"\n")));
        lineEnds.Append(GMakePair(U16(u"\n"), U16(u"\r\n")));
        GStringSupport::SearchAndReplace(expected, lineEnds);
        EXPECT_EQ(StoredUnits(text), StoredUnits(expected)) << Printable(c.text);
    }
}

// A line end of one or two units becomes exactly one default character, so CR LF gives one and two
// line feeds give two.
TEST_F(GStringSupportFunctionsTest, ReplaceSpecialEndCharsWithDefaultChar)
{
    const EscapeCase cases[] = {
        {u"a\r\nb\n\rc\rd\ne", u"a@b@c@d@e"},
        {u"a\n\nb", u"a@@b"},
        {u"plain", u"plain"},
    };
    for (const EscapeCase& c : cases) {
        GString text = U16(c.text);
        GStringSupport::ReplaceSpecialEndCharsWithDefaultChar(text);
        EXPECT_EQ(StoredUnits(text), c.escaped) << Printable(c.text);
    }
    // The replacement is looked up at the time of the call, so a changed default character takes
    // effect at once. TearDown puts '@' back.
    GEncoding::SetDefaultCharacter('?');
    GString text("x\r\ny");
    GStringSupport::ReplaceSpecialEndCharsWithDefaultChar(text);
    EXPECT_EQ(StoredUnits(text), u"x?y");
    EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
}

// ---------------------------------------------------------------------------
// Scrambling

TEST_F(GStringSupportFunctionsTest, ScrambledTextIsHexadecimalAndReadsBack)
{
    const std::u16string texts[] = {
        u"", u"A", u"password", u"\u00E9t\u00E9", u"\u65E5\u672C\u8A9E", u"\U0001F600", u"line\r\nend",
    };
    for (const std::u16string& text : texts) {
        const GString original = U16(text);
        const GString scrambled = GStringSupport::Scramble(original);
        EXPECT_EQ(EncodingName(scrambled), "ASCIIEncoding");
        const std::string hex = StringOf(scrambled.GetEncodedBuffer());
        const GBuffer utf8 = original.GetBuffer(GUTF8Encoding::GetInstance());
        // Each UTF-8 byte gives two digits, and the end mark adds one: "password" has 8 bytes and
        // gives 17 characters. An assertion that stops the test is used because back() on an empty
        // string is undefined.
        ASSERT_EQ(hex.size(), static_cast<size_t>(2 * utf8.GetLength() + 1)) << Printable(text);
        EXPECT_EQ(hex.back(), '>');
        // The first character that is not a lower-case hex digit must be the last one, so ">"
        // appears once and the digits are never upper case.
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), hex.size() - 1) << hex;

        const GString back = GStringSupport::DeScramble(scrambled);
        EXPECT_EQ(Text(back), text) << Printable(text);
        // This holds for the empty text too: its scrambled form ">" reads back as an empty string
        // with the UTF-8 encoding, while invalid input gives a string with none.
        EXPECT_EQ(EncodingName(back), "UTF-8Encoding");
    }
    // An empty string and one without text both scramble to the bare end mark, so the difference
    // between them is lost.
    EXPECT_EQ(StringOf(GStringSupport::Scramble(GString("")).GetEncodedBuffer()), ">");
    EXPECT_EQ(StringOf(GStringSupport::Scramble(GString()).GetEncodedBuffer()), ">");
}

TEST_F(GStringSupportFunctionsTest, ScrambleConstantsStayAsStoredValuesNeedThem)
{
    // Values stored by earlier runs must keep reading back: the transform of
    // "A" (0x41) is ((0x41 ^ 0xA5) + 0x3B) & 0xFF = 0x1F.
    EXPECT_EQ(StringOf(GStringSupport::Scramble(GString("A")).GetEncodedBuffer()), "1f>");
    // Reading back runs the steps in reverse: (0x1F - 0x3B) & 0xFF is 0xE4, and 0xE4 ^ 0xA5 is
    // 0x41, the letter A. Changing either constant or the order of the steps would make stored
    // values unreadable.
    EXPECT_EQ(Text(GStringSupport::DeScramble(GString("1f>"))), u"A");
}

TEST_F(GStringSupportFunctionsTest, DeScrambleReadsLenientHexadecimal)
{
    const GString scrambled = GStringSupport::Scramble(GString("Key"));
    std::string hex = StringOf(scrambled.GetEncodedBuffer());
    std::string spaced;
    // White space goes after every character, so it also falls between the two digits of a byte.
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF; the end mark passes through unchanged.
    for (char c : hex) {
        spaced += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        spaced += "\t ";
    }
    EXPECT_EQ(Text(GStringSupport::DeScramble(GString(spaced.c_str()))), u"Key") << "white space and upper case";
    EXPECT_EQ(Text(GStringSupport::DeScramble(GString((hex + "zz").c_str()))), u"Key") << "nothing counts after >";
    // From here on hex holds just the six digits of the three bytes of "Key", and the checks below
    // add their own endings. A seventh digit is ignored without an end mark but counts with one:
    // "1>" gives the byte 0x10, which makes four bytes.
    hex.pop_back();
    EXPECT_EQ(Text(GStringSupport::DeScramble(GString(hex.c_str()))), u"Key") << "the end of the text ends the data";
    EXPECT_EQ(Text(GStringSupport::DeScramble(GString((hex + "1").c_str()))), u"Key") << "a lone digit is dropped";
    // A lone digit before ">" is the high half of a last byte.
    EXPECT_EQ(GStringSupport::DeScramble(GString((hex + "1>").c_str())).GetEncodedBuffer().GetLength(), 4);

    // One bad character before the end mark rejects the whole text, even after good digits as in
    // "12 -34>"; no partial result is returned. A form feed is not skipped, just as the strip
    // functions don't treat it as white space. The missing encoding is what tells this failure
    // from a valid empty text.
    for (const char* bad : {"zz", "1g>", "12 -34>", "\f1f>"}) {
        const GString result = GStringSupport::DeScramble(GString(bad));
        EXPECT_TRUE(result.IsEmpty()) << bad;
        EXPECT_EQ(EncodingName(result), "NULL") << bad;
    }
    // Characters outside ASCII are not hexadecimal digits.
    EXPECT_EQ(EncodingName(GStringSupport::DeScramble(U16(u"1f\u00E9>"))), "NULL");
}

// ---------------------------------------------------------------------------
// Standard strings

TEST_F(GStringSupportFunctionsTest, StdSupportConvertsBytesAndTexts)
{
    // The explicit length keeps the zero byte in the string. Both conversions must go by length,
    // since one that stopped at the zero would return just "a".
    const std::string withZero("a\0b", 3);
    const GBuffer buffer = GStdSupport::ToGBuffer(withZero);
    EXPECT_EQ(buffer.GetLength(), 3);
    EXPECT_EQ(GStdSupport::ToStdString(buffer), withZero);
    EXPECT_EQ(GStdSupport::ToStdString(GBuffer()), "");

    const GString text = GStdSupport::ToGString("\xC3\xA9t\xC3\xA9", GUTF8Encoding::GetInstance());
    EXPECT_EQ(EncodingName(text), "UTF-8Encoding");
    EXPECT_EQ(Text(text), u"\u00E9t\u00E9");
    // The bytes are converted and not copied: the text is stored as UTF-8, where each accented
    // letter takes two bytes, and comes out with one byte each.
    EXPECT_EQ(GStdSupport::ToStdString(text, GWinAnsiEncoding::GetInstance()), "\xE9t\xE9");

    GString out("old");
    // CC 81 is U+0301 in UTF-8, so the source holds two characters, which are composed into one
    // when the text is set.
    GStdSupport::ToGString(std::string("e\xCC\x81"), GUTF8Encoding::GetInstance(), out);
    EXPECT_EQ(Text(out), u"\u00E9") << "normalize flag true";
    EXPECT_EQ(GStdSupport::ToStdString(GString(), GUTF8Encoding::GetInstance()), "");
}

TEST_F(GStringSupportFunctionsTest, StringIDToStdStringGivesTheCurrentLanguagesTextInUTF8)
{
    // The pool is set up before a table is asked for and released at the end. The entry goes into
    // the "enUS" table, and the lookup by number finds it because that is the current language
    // here.
    GStringPool::Initialize();
    GStringPool::GetTable(GString("enUS")).SetString(987001, WinAnsi("Caf\xE9"), GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(GStdSupport::StringIDToStdString(987001), "Caf\xC3\xA9");
    // An ID without an entry gives an empty string and no error.
    EXPECT_EQ(GStdSupport::StringIDToStdString(987002), "");
    GStringPool::Finalize();
}

// The escaped form is made from the composed text: a tab or line end before
// a combining mark stays an escape followed by the mark, and the mark reads
// back where it was.
TEST_F(GStringSupportFunctionsTest, EscapesAreMadeAfterComposing)
{
    // Escaping first would let the escape letter join with the mark: t and U+0327 compose to
    // U+0163, n and U+0301 to U+0144. The escape would then be gone and could not be read back.
    // Composing first is harmless, because a tab or line end doesn't combine with the mark after
    // it.
    const EscapeCase cases[] = {
        {u"\t\u0327", u"\\t\u0327"},
        {u"a\n\u0301", u"a\\n\u0301"},
        {u"\"\u0308", u"\\\"\u0308"},
        {u"e\u0301\t", u"\u00E9\\t"},  // the text itself is composed first
    };
    for (const EscapeCase& c : cases) {
        // The false leaves the text uncomposed, so the function under test receives the separate
        // marks and has to compose them itself, as the case with e and U+0301 shows.
        GString text = U16(c.text, false);
        GStringSupport::ReplaceSpecialChars(text);
        EXPECT_EQ(StoredUnits(text), c.escaped) << Printable(c.text);

        GString quoted = U16(c.text, false);
        GStringSupport::QuoteString(quoted);
        EXPECT_EQ(StoredUnits(quoted), u"\"" + c.escaped + u"\"") << Printable(c.text);
    }
}

}  // namespace GStringSupportTestLocal
}  // namespace
