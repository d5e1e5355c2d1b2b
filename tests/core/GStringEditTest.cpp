// GString: appending, editing, case mapping, searching, substrings and
// parameter substitution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GString.h"
#include "core/GTable.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GStringEditTestLocal {

using namespace GStringTestSupport;
using GCoreTestSupport::cCombiningAcute;

class GStringEditTest : public GStringTestBase {};

// ---------------------------------------------------------------------------
// Appending

TEST_F(GStringEditTest, AppendingFollowsTheEncodingsOfBothSides)
{
    struct Case {
        const char* name;
        GString first;
        GString second;
        std::u16string text;
        // Name of the encoding expected in the result, which shows whether bytes were joined as
        // they are or converted to UTF-16.
        const char* encoding;
    };
    // In the last row the byte E9 becomes U+00E9 and the three bytes E2 82 AC become U+20AC, so
    // the result holds two UTF-16 units. In the first two rows the left side has no text, so the
    // result takes the right side's encoding.
    const Case cases[] = {
        {"no encoding takes a copy", GString(), UTF8("ab"), u"ab", "UTF-8Encoding"},
        {"empty text takes a copy", GString(""), WinAnsi("\xE9"), u"\u00E9", "WinAnsiEncoding"},
        {"appending nothing", GString("ab"), GString(), u"ab", "ASCIIEncoding"},
        {"appending empty text", GString("ab"), U16(u""), u"ab", "ASCIIEncoding"},
        {"same encoding appends bytes", GString("ab"), GString("cd"), u"abcd", "ASCIIEncoding"},
        {"UTF-16 takes a copy of the other", U16(u"ab"), WinAnsi("\xE9"), u"ab\u00E9", "UnicodeEncoding"},
        {"a UTF-16 other converts this one", WinAnsi("\xE9"), U16(u"\u20AC"), u"\u00E9\u20AC", "UnicodeEncoding"},
        {"different encodings meet in UTF-16", WinAnsi("\xE9"), UTF8("\xE2\x82\xAC"), u"\u00E9\u20AC", "UnicodeEncoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Appends to a copy, because c.first is used again for the sum below.
        GString text(c.first);
        // Recorded first, because conversion for an append must happen on a copy of the right
        // side. Replace behaves differently and converts its arguments in place.
        const std::string otherBefore = EncodingName(c.second);
        text += c.second;
        EXPECT_EQ(Text(text), c.text);
        EXPECT_EQ(EncodingName(text), c.encoding);
        EXPECT_EQ(EncodingName(c.second), otherBefore) << "the appended string is not changed";

        // The operator must agree with += in both text and encoding, so every row is checked
        // through both.
        const GString sum = c.first + c.second;
        EXPECT_EQ(Text(sum), c.text);
        EXPECT_EQ(EncodingName(sum), c.encoding);
    }
}

TEST_F(GStringEditTest, AppendingDoesNotComposeTheSeam)
{
    GString text = U16(u"e");
    text += U16(std::u16string(1, cCombiningAcute), false);
    EXPECT_EQ(StoredUnits(text), (std::u16string{u'e', cCombiningAcute}));

    // Converted sides are composed each on its own.
    GString converted = WinAnsi("e");
    // The bytes CC 81 are the combining acute in UTF-8. Both sides are converted to UTF-16, yet
    // the joined text keeps two units and does not become the single unit U+00E9.
    converted += UTF8("\xCC\x81");
    EXPECT_EQ(StoredUnits(converted), (std::u16string{u'e', cCombiningAcute}));
}

TEST_F(GStringEditTest, AppendingItselfAndUnits)
{
    GString text("ab");
    // Source and target are the same object, so the append must take the original two characters
    // once, even though its own buffer is growing.
    text += text;
    EXPECT_EQ(Text(text), u"abab");
    EXPECT_EQ(EncodingName(text), "ASCIIEncoding");

    GString units("ab");
    // The cast selects the overload for a single unit. ASCII cannot hold U+20AC, so the string
    // moves to UTF-16.
    units += static_cast<unsigned short>(0x20AC);
    EXPECT_EQ(EncodingName(units), "UnicodeEncoding");
    EXPECT_EQ(StoredUnits(units), u"ab\u20AC");

    // A string without encoding accepts a unit as well and then holds just that one.
    GString none;
    none += static_cast<unsigned short>('x');
    EXPECT_EQ(StoredUnits(none), u"x");
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(GStringEditTest, InsertRemoveSetLength)
{
    GString text("abc");
    text.Insert(1, WinAnsi("\xE9"));
    EXPECT_EQ(StoredUnits(text), u"a\u00E9bc");
    // Inserting a string into itself doubles it from four units to eight; the inserted text must
    // be the content from before the call.
    text.Insert(0, text);
    EXPECT_EQ(StoredUnits(text), u"a\u00E9bca\u00E9bc");
    text.Remove(1, 4);
    EXPECT_EQ(StoredUnits(text), u"a\u00E9bc");
    // A count running past the end is cut to what is there: only b and c go.
    text.Remove(2, 100);
    EXPECT_EQ(StoredUnits(text), u"a\u00E9");

    GString units("abc");
    // Positions from 0 to the length are valid, and inserting at the length appends. Position 10
    // and position -1 leave the text unchanged instead of being moved to the nearest end.
    units.Insert(10, static_cast<unsigned short>('x'));
    EXPECT_EQ(StoredUnits(units), u"abc") << "beyond the end nothing is inserted";
    units.Insert(-1, static_cast<unsigned short>('x'));
    EXPECT_EQ(StoredUnits(units), u"abc");
    units.Insert(3, static_cast<unsigned short>('x'));
    EXPECT_EQ(StoredUnits(units), u"abcx");
    units.Insert(0, static_cast<unsigned short>('y'));
    EXPECT_EQ(StoredUnits(units), u"yabcx");

    GString cut("abcdef");
    cut.SetLength(3);
    EXPECT_EQ(StoredUnits(cut), u"abc");
    // Growing keeps the old units. Only the first three are compared, so nothing is claimed here
    // about what the two new ones hold.
    cut.SetLength(5);
    EXPECT_EQ(cut.GetLength(), 5);
    EXPECT_EQ(StoredUnits(cut).substr(0, 3), u"abc");
    // Index 4 exists only because of the growth to length 5, so this shows that the new units can
    // be written.
    cut.SetChar(4, u'z');
    EXPECT_EQ(cut[4], u'z');
}

TEST_F(GStringEditTest, ReplaceText)
{
    struct Case {
        const char* text;
        int32_t start;
        const char* find;
        const char* with;
        const char* result;
        // What Replace returns: whether anything was found from the start position on.
        bool replaced;
    };
    // Matches do not overlap: in "aaaa" they lie at 0 and 2, giving "aa". With start 1, "abcabc"
    // loses only the match at 3, since the one at 0 begins too early. An empty search text, or a
    // start beyond the end, replaces nothing.
    const Case cases[] = {
        {"aaaa", 0, "aa", "a", "aa", true},
        {"abc", 0, "", "x", "abc", false},
        {"abc", 0, "d", "x", "abc", false},
        {"abcabc", 1, "abc", "X", "abcX", true},
        {"abab", 0, "ab", "abab", "abababab", true},  // inserted text is not searched
        {"aXbX", 0, "X", "", "ab", true},
        {"abc", 5, "a", "x", "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " -> " + c.with);
        GString text(c.text);
        EXPECT_EQ(text.Replace(c.start, GString(c.find), GString(c.with)), c.replaced);
        EXPECT_EQ(Text(text), Text(GString(c.result)));
    }

    // The arguments are converted in place too, and may be this string.
    GString text("abab");
    const GString find = UTF8("b");
    const GString with = WinAnsi("\xE9");
    EXPECT_TRUE(text.Replace(0, find, with));
    EXPECT_EQ(StoredUnits(text), u"a\u00E9a\u00E9");
    EXPECT_EQ(EncodingName(find), "UnicodeEncoding");
    EXPECT_EQ(EncodingName(with), "UnicodeEncoding");
    // The search text is the string being changed. It matches once as a whole, so all that remains
    // is the replacement.
    EXPECT_TRUE(text.Replace(0, text, GString("x")));
    EXPECT_EQ(StoredUnits(text), u"x");

    // Text that converts to nothing is not searched for.
    GString other("abc");
    // A lone 80 is a UTF-8 continuation byte with no lead byte. The search text has a byte but no
    // character, and must be treated like an empty one.
    EXPECT_FALSE(other.Replace(0, UTF8("\x80"), GString("x")));
    EXPECT_EQ(StoredUnits(other), u"abc");
}

TEST_F(GStringEditTest, ReplaceUnit)
{
    GString text("banana");
    // The result reports that the unit was found, not that the text changed.
    EXPECT_TRUE(text.Replace(0, u'a', u'a'));
    EXPECT_EQ(StoredUnits(text), u"banana");
    // Starting at 2 skips the a at index 1; those at 3 and 5 are replaced.
    EXPECT_TRUE(text.Replace(2, u'a', u'o'));
    EXPECT_EQ(StoredUnits(text), u"banono");
    EXPECT_FALSE(text.Replace(0, u'x', u'y'));
}

TEST_F(GStringEditTest, CaseMappingIsFixedPerUnit)
{
    // Independent of any C locale: Latin-1, Latin Extended, Greek and
    // Cyrillic map; a surrogate pair, digits and characters without a
    // one-unit counterpart stay.
    const std::u16string mixed = u"aZ\u00E9\u00C9\u00FF\u03C3\u0414\u00DF1\U0001F600";
    GString upper = U16(mixed);
    upper.ToUpper();
    EXPECT_EQ(StoredUnits(upper), u"AZ\u00C9\u00C9\u0178\u03A3\u0414\u00DF1\U0001F600");
    GString lower = U16(mixed);
    lower.ToLower();
    EXPECT_EQ(StoredUnits(lower), u"az\u00E9\u00E9\u00FF\u03C3\u0434\u00DF1\U0001F600");

    // Longer than one work chunk of the mapping.
    GString longText(std::string(1000, 'q').c_str());
    longText.ToUpper();
    EXPECT_EQ(StoredUnits(longText), std::u16string(1000, u'Q'));

    GString ascii("Mixed");
    // Case mapping leaves the string in UTF-16 even when its text is pure ASCII.
    ascii.ToLower();
    EXPECT_EQ(EncodingName(ascii), "UnicodeEncoding");
    EXPECT_EQ(StoredUnits(ascii), u"mixed");

    GString none;
    none.ToUpper();
    EXPECT_TRUE(none.GetEncoding().IsNull()) << "a string without encoding is left alone";
    // With no text to map, the encoding stays as it was, unlike the "Mixed" case above.
    GString empty("");
    empty.ToLower();
    EXPECT_EQ(EncodingName(empty), "ASCIIEncoding");
}

// ---------------------------------------------------------------------------
// Searching and substrings

TEST_F(GStringEditTest, Find)
{
    struct Case {
        GString text;
        GString find;
        // First unit at which a match may begin; the position found is still counted from the
        // start of the text.
        int32_t start;
        int32_t position;
    };
    // An empty search text is found at 0 whatever the start. For "bc" in "abcabc", start 2 passes
    // the match at 1 and finds 4, and start 5 leaves too little text. In the last row the units
    // stored low byte first are 00 01 01 00, so a plain byte search for 01 01 would wrongly match
    // at byte 1.
    const Case cases[] = {
        {GString("abc"), GString(""), 2, 0},
        {GString(""), GString(""), 0, 0},
        {GString(), GString(), 5, 0},
        {GString(""), GString("a"), 0, -1},
        {GString("abcabc"), GString("bc"), 0, 1},
        {GString("abcabc"), GString("bc"), 2, 4},
        {GString("abcabc"), GString("bc"), 5, -1},
        {GString("abcabc"), GString("bc"), 40, -1},
        {GString("abc"), GString("abcd"), 0, -1},
        {U16(u"x\u00E9"), WinAnsi("\xE9"), 0, 1},
        {U16(u"\u0100\u0001"), U16(u"\u0101"), 0, -1},  // matches only on unit boundaries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(Text(c.text)) + " / " + Printable(Text(c.find)));
        EXPECT_EQ(c.text.Find(c.find, c.start), c.position);
    }
}

TEST_F(GStringEditTest, FindUnits)
{
    const GString text("abcabc");
    EXPECT_EQ(text.FindFirst(u'c'), 2);
    // The start is itself searched and may equal the length: from 3 the next c is at 5, and from 6
    // nothing is left.
    EXPECT_EQ(text.FindFirst(u'c', 3), 5);
    EXPECT_EQ(text.FindFirst(u'c', 6), -1);
    EXPECT_EQ(text.FindFirst(u'x'), -1);

    // The order within the set does not matter: c is listed first, but the b at 1 comes earlier in
    // the text and wins.
    const unsigned short set[] = {'c', 'b'};
    EXPECT_EQ(text.FindFirst(set, 2, 0), 1);
    EXPECT_EQ(text.FindFirst(set, 2, 3), 4);
    // An empty set matches no unit, so the search fails.
    EXPECT_EQ(text.FindFirst(set, 0, 0), -1);

    EXPECT_EQ(text.FindFirstNot(u'a'), 1);
    EXPECT_EQ(GString("aaa").FindFirstNot(u'a'), -1);
    // From 1, b and c are skipped as members of the set, and the a at 3 is the first unit outside
    // it.
    EXPECT_EQ(text.FindFirstNot(set, 2, 1), 3);
    // An empty set excludes nothing, so the start itself is the answer, unless it is already at
    // the end as in the next call.
    EXPECT_EQ(text.FindFirstNot(set, 0, 4), 4);
    EXPECT_EQ(text.FindFirstNot(set, 0, 6), -1);

    EXPECT_EQ(text.FindLast(u'a'), 3);
    // FindLast searches backwards from the given position, so from 2 it reaches the a at 0. A
    // position beyond the end means the whole text, but -1 finds nothing.
    EXPECT_EQ(text.FindLast(u'a', 2), 0);
    EXPECT_EQ(text.FindLast(u'a', 100), 3);
    EXPECT_EQ(text.FindLast(u'x'), -1);
    EXPECT_EQ(text.FindLast(u'a', -1), -1);
    // Searching converted the string to UTF-16 in place although it is const. Code that relies on
    // the stored bytes or encoding must not assume that a search leaves them alone.
    EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
}

TEST_F(GStringEditTest, Substrings)
{
    struct Case {
        int32_t start;
        // A length of -1 means up to the end of the text.
        int32_t length;
        std::u16string result;
    };
    // Too great a length is cut, so start 4 with length 10 gives "ef". A start at or beyond the
    // end gives empty text, not an error.
    const Case cases[] = {
        {2, 3, u"cde"}, {4, 10, u"ef"}, {7, 2, u""}, {6, -1, u""},
        {2, -1, u"cdef"}, {0, 0, u""}, {0, -1, u"abcdef"},
    };
    const GString text("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
        const GString sub = text.GetSubstring(c.start, c.length);
        EXPECT_EQ(EncodingName(sub), "UnicodeEncoding");
        EXPECT_EQ(StoredUnits(sub), c.result);
        // Starts with other text in another encoding, to show that the output form replaces both.
        GString into("old");
        text.GetSubstring(into, c.start, c.length);
        EXPECT_EQ(EncodingName(into), "UnicodeEncoding");
        EXPECT_EQ(StoredUnits(into), c.result);
    }

    // The returned substring is composed; the output form keeps the units.
    const GString decomposed = U16(std::u16string{u'x', u'e', cCombiningAcute}, false);
    EXPECT_EQ(StoredUnits(decomposed.GetSubstring(1, -1)), u"\u00E9");
    GString units;
    decomposed.GetSubstring(units, 1, -1);
    EXPECT_EQ(StoredUnits(units), (std::u16string{u'e', cCombiningAcute}));

    GString self("abcdef");
    // The output is the source itself, so the units must be taken out before the old text is
    // overwritten.
    self.GetSubstring(self, 1, 2);
    EXPECT_EQ(StoredUnits(self), u"bc");
}

// ---------------------------------------------------------------------------
// Parameter substitution

TEST_F(GStringEditTest, SubstituteParams)
{
    struct Case {
        const char* text;
        std::vector<const char*> params;
        const char* result;
    };
    // A number picks its parameter directly, while %s takes the next one by a count of its own: in
    // "%1 %s" the %1 does not advance it, so both give "a". Placeholders without a parameter stay
    // as written. "%%" is no escape: in "%%1" the first sign stays and %1 is replaced. Inserted
    // text is not scanned again, so a parameter "%1" stays "%1".
    const Case cases[] = {
        {"%1 and %2", {"a", "b"}, "a and b"},
        {"%2%1", {"x"}, "%2x"},
        {"%s-%s", {"a", "b"}, "a-b"},
        {"%s-%s", {"a"}, "a-%s"},
        {"100%", {"a", "b"}, "100%"},
        {"%%1", {"x"}, "%x"},
        {"%%", {"x"}, "%%"},
        {"%0", {"x"}, "%0"},
        {"%S", {"x"}, "%S"},
        {"%1", {"%1"}, "%1"},
        {"%1%s", {"%s", "b"}, "%s%s"},
        {"%1 %s", {"a", "b"}, "a a"},
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "9"},
        {"%1%", {"a"}, "a%"},
        {"%s%s%s", {"a", "b"}, "ab%s"},
        {"", {"a"}, ""},
        {"%1", {}, "%1"},
        {"%1", {""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' with " + std::to_string(c.params.size()) + " parameters");
        // Filled completely before the table takes any address; growing the vector later could
        // move the strings and leave the table with dangling pointers.
        std::vector<GString> params;
        for (const char* p : c.params)
            params.emplace_back(p);
        GTable<const GString*> table;
        for (const GString& p : params)
            table.Append(&p);
        GString text(c.text);
        GString& result = text.SubstituteParams(table);
        // The call changes the string itself and returns a reference to it, not a copy.
        EXPECT_EQ(&result, &text);
        // Holds for every row, even those with empty text, no placeholder or no parameter.
        EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
        EXPECT_EQ(StoredUnits(text), Text(GString(c.result)));
    }
}

TEST_F(GStringEditTest, SubstituteParamsForms)
{
    const GString a("a");
    const GString b = WinAnsi("\xE9");
    const GString c = UTF8("\xE2\x82\xAC");

    GString one("[%1]");
    EXPECT_EQ(StoredUnits(one.SubstituteParams(a)), u"[a]");
    // The placeholders run against the order of the arguments, so the numbers must decide and not
    // the position. The parameters also differ in encoding and meet in UTF-16.
    GString two("%2%1");
    EXPECT_EQ(StoredUnits(two.SubstituteParams(a, b)), u"\u00E9a");
    GString three("%3%2%1");
    EXPECT_EQ(StoredUnits(three.SubstituteParams(a, b, c)), u"\u20AC\u00E9a");
    GString listed("%s/%s/%s");
    // In this form the parameters are pointers and a null ends the list, so the closing nullptr is
    // required.
    EXPECT_EQ(StoredUnits(listed.SubstituteParams(&a, &b, &c, nullptr)), u"a/\u00E9/\u20AC");
    GString empty("%1");
    // The cast makes the null a GString pointer, which selects the list form. A list that ends at
    // once has no parameters, so %1 stays.
    EXPECT_EQ(StoredUnits(empty.SubstituteParams(static_cast<const GString*>(nullptr))), u"%1");

    // A null parameter in a table reads as empty text.
    GTable<const GString*> table;
    table.Append(&a);
    // In the table form the size gives the number of parameters, so null does not end the list: %2
    // is replaced by nothing, leaving "a-".
    table.Append(nullptr);
    GString withNull("%1-%2");
    EXPECT_EQ(StoredUnits(withNull.SubstituteParams(table)), u"a-");

    // The result is composed: a parameter ending in a base letter meets a
    // combining mark of the text.
    GString composed = U16(std::u16string{u'x', u'%', u'1', cCombiningAcute}, false);
    // Replacing %1 puts e right before the mark, and the two are stored as one unit. Appending
    // with += leaves such a seam uncomposed.
    composed.SubstituteParams(GString("e"));
    EXPECT_EQ(StoredUnits(composed), u"x\u00E9");
}

TEST_F(GStringEditTest, GetNumSubstitutes)
{
    struct Case {
        const char* text;
        int32_t count;
    };
    // Only %1 to %9 and a lower-case %s count, each time they occur. "%%1" counts 1, for the %1
    // after the first sign, and the lone sign ending "%s%" adds nothing.
    const Case cases[] = {
        {"%1 %s %%", 2}, {"50%", 0}, {"%%1", 1}, {"%1%2%9", 3},
        {"%0%S", 0},     {"%", 0},   {"", 0},    {"%s%", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GString text(c.text);
        // Unlike the searches, counting works on a const string without converting it, which the
        // encoding check below confirms.
        EXPECT_EQ(text.GetNumSubstitutes(), c.count);
        EXPECT_EQ(EncodingName(text), "ASCIIEncoding") << "the string is not changed";
    }
    // A string without encoding has no text to scan and must give 0.
    EXPECT_EQ(GString().GetNumSubstitutes(), 0);
}

}  // namespace GStringEditTestLocal
}  // namespace
