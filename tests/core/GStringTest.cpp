// GString: the stored form, construction, conversion out, comparison,
// hashing and numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/GDict.h"
#include "core/GException.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GStringTestLocal {

using namespace GStringTestSupport;
using GCoreTestSupport::cCombiningAcute;
using GTestSupport::StringOf;
using GTestSupport::U16StringOf;

class GStringTest : public GStringTestBase {};

// The single unit that 'e' followed by cCombiningAcute composes to.
const char16_t cEAcute = 0x00E9;

// ---------------------------------------------------------------------------
// Stored form

TEST_F(GStringTest, AsciiLiteralConvertsToUnicodeOnlyWhenCharactersAreNeeded)
{
    // The encoding name is read before any call that needs characters, because GetLength replaces
    // the stored bytes. With the steps swapped, nothing of the ASCII form would be left to
    // observe.
    GString text("abc");
    EXPECT_EQ(EncodingName(text), "ASCIIEncoding");
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(EncodingName(text), "ASCIIEncoding") << "IsEmpty never converts";

    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
    EXPECT_EQ(StoredUnits(text), u"abc");
    EXPECT_EQ(text.GetEncoding().Get(), Unicode());
}

TEST_F(GStringTest, StringsWithoutEncoding)
{
    // A default-constructed string has no encoding at all, unlike GString("") with its ASCII
    // encoding. Both are empty and compare equal, so the encoding does not tell whether a string
    // is empty.
    const GString none;
    EXPECT_EQ(EncodingName(none), "NULL");
    EXPECT_TRUE(none.GetEncoding().IsNull());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none == GString(""));
    EXPECT_TRUE(GString::cEmptyString.GetEncoding().IsNull());
    EXPECT_TRUE(GString::cEmptyString == none);

    GString cleared("abc");
    // Called for its side effect: the conversion makes the string hold UTF-16 bytes. The allocated
    // length is read only afterwards, as the conversion may change it.
    cleared.GetLength();
    const int32_t storage = cleared.GetEncodedBuffer().GetAllocatedLength();
    cleared.Clear();
    EXPECT_EQ(EncodingName(cleared), "NULL");
    EXPECT_TRUE(cleared.IsEmpty());
    EXPECT_EQ(cleared.GetEncodedBuffer().GetAllocatedLength(), storage) << "Clear keeps the storage";

    // An operation needing UTF-16 gives the empty text the Unicode encoding.
    GString fresh;
    // Even with nothing to convert, the string goes from no encoding to Unicode, so code that
    // relies on a null encoding has to look before it asks for the length.
    EXPECT_EQ(fresh.GetLength(), 0);
    EXPECT_EQ(EncodingName(fresh), "UnicodeEncoding");
}

TEST_F(GStringTest, ConversionHappensOnceAndReadersUseTemporaryCopies)
{
    // The test encoding counts its conversions. The holder keeps one reference throughout, so the
    // raw pointer stays usable whatever the strings release.
    TestLatin1Encoding* latin1 = new TestLatin1Encoding;
    GSharedObject<TestLatin1Encoding> hold(latin1);
    GString text = InEncoding("abc", latin1);
    const GString same = InEncoding("abc", latin1);
    const GString other = GString("abc");

    // Every one of these reads a temporary UTF-16 copy (or, for the same
    // encoding, the bytes) and leaves the stored form alone.
    EXPECT_TRUE(text == same);
    EXPECT_TRUE(text == other);
    EXPECT_FALSE(text < other);
    EXPECT_EQ(text.GetHash(), other.GetHash());
    EXPECT_EQ(text.GetNumSubstitutes(), 0);
    EXPECT_EQ(text.GetInt32(), 0);
    EXPECT_EQ(Text(text), u"abc");
    EXPECT_EQ(EncodingName(text), "TestLatin1Encoding");
    EXPECT_EQ(StringOf(text.GetEncodedBuffer()), "abc");

    // The baseline is taken here because the readers above may already have converted temporary
    // copies. From now on the count may rise by one: GetLength converts for good, and the index,
    // the search and the second GetLength work on the stored units.
    const int32_t before = latin1->GetConversions();
    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_EQ(latin1->GetConversions(), before + 1);
    EXPECT_EQ(text[1], u'b');
    EXPECT_EQ(text.Find("c"), 2);
    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_EQ(latin1->GetConversions(), before + 1) << "UTF-16 text is never converted again";
    EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
}

TEST_F(GStringTest, CopiesTakeAReferenceOnTheEncodingAndNeverShareOwnedBytes)
{
    TestLatin1Encoding* latin1 = new TestLatin1Encoding;
    GSharedObject<TestLatin1Encoding> hold(latin1);
    {
        GString original = InEncoding("abc", latin1);
        // One reference belongs to the holder and one to original. The copy and the assigned
        // string add one each, which makes the 4 below.
        EXPECT_EQ(latin1->GetRefCount(), 2);
        GString copy(original);
        GString assigned;
        assigned = original;
        EXPECT_EQ(latin1->GetRefCount(), 4);
        EXPECT_NE(copy.GetEncodedBuffer().GetRawData(), original.GetEncodedBuffer().GetRawData());

        // SetChar needs UTF-16, so the copy swaps its encoding for Unicode and drops its Latin-1
        // reference: 4 becomes 3.
        copy.SetChar(0, u'X');
        EXPECT_EQ(Text(copy), u"Xbc");
        EXPECT_EQ(Text(original), u"abc");

        assigned = assigned;  // self-assignment changes nothing
        EXPECT_EQ(Text(assigned), u"abc");

        // The move takes over the reference instead of adding one, so the count stays 3: holder,
        // assigned and moved. The source ends empty and without encoding, like a
        // default-constructed string.
        GString moved(std::move(original));
        EXPECT_EQ(latin1->GetRefCount(), 3) << "the copy is UTF-16 now; moving hands the reference on";
        EXPECT_TRUE(original.GetEncoding().IsNull());
        EXPECT_TRUE(original.IsEmpty());
    }
    EXPECT_EQ(latin1->GetRefCount(), 1);
}

TEST_F(GStringTest, BorrowedStaticBytesBecomeOwnedBeforeTheFirstWrite)
{
    // In read-only storage: a write through the borrowed pointer would fault.
    static const char16_t cStatic[] = u"banana";
    GBuffer borrowed;
    // The six units of "banana" take 12 bytes, and the terminating zero unit brings the array to
    // 14.
    borrowed.SetFromStatic(reinterpret_cast<const char*>(cStatic), 12, 14);

    struct Case {
        const char* name;
        void (*edit)(GString&);
        std::u16string expected;
    };
    // Both Replace forms change every match from the start position on: 'a' occurs three times in
    // "banana", giving "bonono", and "na" twice, giving "baNANA".
    const Case cases[] = {
        {"SetChar", [](GString& s) { s.SetChar(0, u'B'); }, u"Banana"},
        {"ToUpper", [](GString& s) { s.ToUpper(); }, u"BANANA"},
        {"Replace unit", [](GString& s) { s.Replace(0, u'a', u'o'); }, u"bonono"},
        {"Replace text", [](GString& s) { s.Replace(0, GString("na"), GString("NA")); }, u"baNANA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own string, because an edit ends the borrowing. The flag is false
        // so that the units are taken as they are.
        GString text(borrowed, Unicode(), false);
        EXPECT_EQ(text.GetEncodedBuffer().GetRawData(), reinterpret_cast<const unsigned char*>(cStatic))
            << "copied by buffer rules: still borrowed";
        c.edit(text);
        EXPECT_EQ(StoredUnits(text), c.expected);
        EXPECT_EQ(std::u16string(cStatic), u"banana");
    }
}

// ---------------------------------------------------------------------------
// Construction and the normalize flag

TEST_F(GStringTest, ByteTakingConstructorsMeasureAndCopy)
{
    // The C-string forms end at the encoding's terminator: a zero byte, or
    // for UTF-16 a zero unit.
    static const char16_t cUnits[] = u"ab\0cd";
    // The end is found by whole units, not bytes: in little-endian form 'a' is 61 00, so a search
    // for a single zero byte would stop inside the first unit.
    const GString units(reinterpret_cast<const char*>(cUnits), Unicode());
    EXPECT_EQ(StoredUnits(units), u"ab");

    const GString ascii("ab\0cd", GASCIIEncoding::GetInstance());
    EXPECT_EQ(StringOf(ascii.GetEncodedBuffer()), "ab");

    // The cast types the null pointer for the const char* form. A null text counts as empty, but
    // the encoding passed in is still recorded.
    const GString nullText(static_cast<const char*>(nullptr), GUTF8Encoding::GetInstance());
    EXPECT_TRUE(nullText.IsEmpty());
    EXPECT_EQ(EncodingName(nullText), "UTF-8Encoding");

    const GString nullLiteral(static_cast<const char*>(nullptr));
    EXPECT_TRUE(nullLiteral.IsEmpty());
    EXPECT_EQ(EncodingName(nullLiteral), "ASCIIEncoding");

    // Counted bytes keep embedded zeros; a negative count is no bytes.
    const unsigned char bytes[] = {'a', 0, 'b'};
    EXPECT_EQ(GString(bytes, 3, GWinAnsiEncoding::GetInstance()).GetEncodedBuffer().GetLength(), 3);
    EXPECT_TRUE(GString(bytes, -4, GWinAnsiEncoding::GetInstance()).IsEmpty());

    GString set("old");
    set.Set(GBuffer("xyz"), GUTF8Encoding::GetInstance(), true);
    EXPECT_EQ(EncodingName(set), "UTF-8Encoding");
    EXPECT_EQ(Text(set), u"xyz");
    set.Set(bytes, 1, GMacRomanEncoding::GetInstance(), true);
    EXPECT_EQ(EncodingName(set), "MacRomanEncoding");
    EXPECT_EQ(Text(set), u"a");
}

TEST_F(GStringTest, NullEncodingIsRefused)
{
    const unsigned char bytes[] = {'a'};
    const GEncoding* none = nullptr;
    // An action that returns normally is reported as a failure. An exception of another type is
    // not caught here and fails the test through the framework. The generic parameter lets each
    // call pass its own lambda.
    auto expect2450 = [](auto inAction) {
        try {
            inAction();
            ADD_FAILURE() << "no exception";
        } catch (const GException& e) {
            EXPECT_EQ(e.GetExceptionID(), 2450);
        }
    };
    expect2450([&] { GString s("a", none); });
    expect2450([&] { GString s(bytes, 1, none); });
    expect2450([&] { GString s(GBuffer("a"), none); });
    expect2450([&] { GString s("a"); s.GetBuffer(none); });
    GString kept("abc");
    expect2450([&] { kept.Set(bytes, 1, none); });
    EXPECT_EQ(Text(kept), u"abc") << "a refused Set leaves the string as it was";
    EXPECT_FALSE(GString::AreCompatible(GBuffer("a"), none));
}

TEST_F(GStringTest, NormalizeFlag)
{
    const std::u16string decomposed = {u'e', cCombiningAcute};
    const std::u16string composed = {cEAcute};

    // UTF-16 with the flag: composed on setting.
    const GString unicodeTrue = U16(decomposed, true);
    EXPECT_EQ(StoredUnits(unicodeTrue), composed);
    // Without it: the exact units stay.
    const GString unicodeFalse = U16(decomposed, false);
    EXPECT_EQ(StoredUnits(unicodeFalse), decomposed);

    // Other encodings keep their bytes with the flag ...
    const GString utf8True = UTF8("e\xCC\x81", true);
    // CC 81 is the UTF-8 form of the combining acute accent U+0301. With the flag set nothing is
    // converted yet, so the bytes can be compared directly.
    EXPECT_EQ(EncodingName(utf8True), "UTF-8Encoding");
    EXPECT_EQ(StringOf(utf8True.GetEncodedBuffer()), "e\xCC\x81");
    // ... and become UTF-16 at once, uncomposed, without it.
    const GString utf8False = UTF8("e\xCC\x81", false);
    EXPECT_EQ(EncodingName(utf8False), "UnicodeEncoding");
    EXPECT_EQ(StoredUnits(utf8False), decomposed);

    // Normalize(true) on UTF-16 text composes it now.
    GString later = U16(decomposed, false);
    later.Normalize(true);
    EXPECT_EQ(StoredUnits(later), composed);

    // Normalize(false) on a string without encoding gives it UTF-16.
    GString none;
    none.Normalize(false);
    EXPECT_EQ(EncodingName(none), "UnicodeEncoding");
}

TEST_F(GStringTest, ComposedAndDecomposedTextCompare)
{
    const GString winAnsi = WinAnsi("\xE9");
    const std::u16string decomposed = {u'e', cCombiningAcute};
    EXPECT_TRUE(winAnsi == U16(decomposed, true));
    // Comparison does not compose a string that is already UTF-16. The WinAnsi byte E9 becomes the
    // one unit 00E9, which differs from the two units of the pair, so texts that look the same can
    // be unequal.
    EXPECT_FALSE(winAnsi == U16(decomposed, false));
    EXPECT_TRUE(winAnsi != U16(decomposed, false));
    EXPECT_EQ(EncodingName(winAnsi), "WinAnsiEncoding");
}

TEST_F(GStringTest, EnsureUnicodeComposesAndKeepsWhatConvertedBeforeInvalidInput)
{
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    // C3 opens a two-byte sequence that needs a second byte from 80 to BF. At the end of the text
    // none follows, and '(' is 28, so both are invalid. Everything from the invalid byte on is
    // dropped, even valid characters: of 61 C3 28 62 only "a" remains.
    const Case cases[] = {
        {"ab\xC3", u"ab"},          // truncated sequence at the end
        {"a\xC3(b", u"a"},          // invalid continuation stops the text
        {"\x80xyz", u""},           // invalid from the first byte
        {"x\xE2\x82\xACy", u"x\u20ACy"},
        {"e\xCC\x81!", u"\u00E9!"},      // converted text is composed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        GString text = UTF8(c.bytes);
        text.EnsureUnicode();
        EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
        EXPECT_EQ(StoredUnits(text), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Conversion out

TEST_F(GStringTest, GetBufferResultsAndForms)
{
    struct Case {
        const char* name;
        GString source;
        const GEncoding* target;
        // The result code, as the rows show it: 1 for a complete conversion, 2 when a character
        // had to be replaced, 4 when invalid input cut the text short. The output buffer is filled
        // in all three cases.
        int32_t result;
        std::string bytes;
    };
    const std::u16string euroAcute = {cEAcute, 0x20AC};
    // UTF-16 output is listed as little-endian bytes, so 'a' is 61 00 and the composed accent E9
    // 00. The explicit length 2 keeps the zero byte, at which a plain C string would end. In the
    // ASCII row U+0100 has no counterpart and becomes '@'.
    const Case cases[] = {
        {"same encoding copies", UTF8("\xC3\xA9"), GUTF8Encoding::GetInstance(), 1, "\xC3\xA9"},
        {"UTF-16 to WinAnsi", U16(euroAcute), GWinAnsiEncoding::GetInstance(), 1, "\xE9\x80"},
        {"UTF-16 to ASCII replaces", U16(u"a\u0100"), GASCIIEncoding::GetInstance(), 2, "a@"},
        {"WinAnsi to UTF-8", WinAnsi("\xE9"), GUTF8Encoding::GetInstance(), 1, "\xC3\xA9"},
        {"invalid UTF-8 to UTF-16", UTF8("a\xC3"), Unicode(), 4, std::string("a\0", 2)},
        {"to UTF-16 composes", UTF8("e\xCC\x81"), Unicode(), 1, std::string("\xE9\x00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = EncodingName(c.source);
        GBuffer out("stale");
        EXPECT_EQ(c.source.GetBuffer(out, c.target), c.result);
        EXPECT_EQ(StringOf(out), c.bytes);
        // The form that returns a buffer gives the same bytes but no result code, so a caller that
        // must notice replaced or cut text needs the form above.
        EXPECT_EQ(StringOf(c.source.GetBuffer(c.target)), c.bytes);
        EXPECT_EQ(EncodingName(c.source), before) << "GetBuffer leaves the string as it is";
    }

    // A UTF-16 string gives its units as they are, composed or not.
    const std::u16string decomposed = {u'e', cCombiningAcute};
    // Composition belongs to converting from another encoding. From UTF-16 to UTF-16 nothing is
    // converted, so the pair survives, unlike in the UTF-8 row above.
    EXPECT_EQ(U16StringOf(U16(decomposed, false).GetBuffer(Unicode())), decomposed);

    // Without encoding: length 0 (storage left), result 1.
    GBuffer out;
    out.Allocate(40);
    out = "keep";
    EXPECT_EQ(GString().GetBuffer(out, GWinAnsiEncoding::GetInstance()), 1);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_GE(out.GetAllocatedLength(), 40);
}

TEST_F(GStringTest, AreCompatible)
{
    TestLatin1Encoding* latin1 = new TestLatin1Encoding;
    GSharedObject<TestLatin1Encoding> hold(latin1);
    struct Case {
        const char* name;
        std::string bytes;
        const GEncoding* encoding;
        bool compatible;
    };
    const Case cases[] = {
        {"ASCII text", "abc", GASCIIEncoding::GetInstance(), true},
        {"ASCII with a high byte", "ab\xE9", GASCIIEncoding::GetInstance(), false},
        {"valid UTF-8", "\xC3\xA9", GUTF8Encoding::GetInstance(), true},
        {"broken UTF-8", "\xC3(", GUTF8Encoding::GetInstance(), false},
        {"UTF-8 with a zero byte", std::string("a\0", 2), GUTF8Encoding::GetInstance(), false},
        {"WinAnsi", "\xE9\x80", GWinAnsiEncoding::GetInstance(), true},
        {"unchecked encoding", "\xFF\xFE\x00", latin1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer bytes(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(GString::AreCompatible(bytes, c.encoding), c.compatible);
    }
    EXPECT_EQ(latin1->GetConversions(), 0) << "an unchecked encoding's bytes are not looked at";
}

// ---------------------------------------------------------------------------
// Comparison and hashing

TEST_F(GStringTest, Equality)
{
    const std::u16string decomposed = {u'e', cCombiningAcute};
    struct Case {
        const char* name;
        GString first;
        GString second;
        bool equal;
    };
    const Case cases[] = {
        {"ASCII and UTF-16", GString("abc"), U16(u"abc"), true},
        {"ASCII and UTF-8", GString("abc"), UTF8("abc"), true},
        {"UTF-8 and WinAnsi", UTF8("\xC3\xA9"), WinAnsi("\xE9"), true},
        {"WinAnsi and composed UTF-16", WinAnsi("\xE9"), U16(decomposed, true), true},
        {"WinAnsi and uncomposed UTF-16", WinAnsi("\xE9"), U16(decomposed, false), false},
        {"none and empty ASCII", GString(), GString(""), true},
        {"none and empty UTF-16", GString(), U16(u""), true},
        {"none and text", GString(), GString("a"), false},
        {"different ASCII", GString("abc"), GString("abd"), false},
        {"prefix", GString("ab"), U16(u"abc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string firstName = EncodingName(c.first);
        const std::string secondName = EncodingName(c.second);
        // Each pair is compared in both orders, because either side may be the one that needs a
        // temporary conversion.
        EXPECT_EQ(c.first == c.second, c.equal);
        EXPECT_EQ(c.second == c.first, c.equal);
        EXPECT_EQ(c.first != c.second, !c.equal);
        // Hashes are compared for equal pairs only: equal strings must hash alike to serve as
        // keys, while different strings may collide.
        if (c.equal) {
            EXPECT_EQ(c.first.GetHash(), c.second.GetHash());
        }
        EXPECT_EQ(EncodingName(c.first), firstName);
        EXPECT_EQ(EncodingName(c.second), secondName);
    }
}

TEST_F(GStringTest, HashIsTheBufferHashOfTheUnicodeForm)
{
    const GString unicode = U16(u"abc");
    const uint32_t expected = GBuffer(reinterpret_cast<const unsigned char*>(u"abc"), 6).GetHash();
    EXPECT_EQ(unicode.GetHash(), expected);
    EXPECT_EQ(GString("abc").GetHash(), expected);
    EXPECT_EQ(UTF8("abc").GetHash(), expected);
    EXPECT_EQ(WinAnsi("abc").GetHash(), expected);
    EXPECT_EQ(GString().GetHash(), GBuffer().GetHash());
}

TEST_F(GStringTest, OrderingIsByLittleEndianBytes)
{
    struct Case {
        GString first;
        GString second;
        bool less;
    };
    // The order of the bytes can reverse the order of the characters. 'B' is U+0042 and thus below
    // U+0100, yet its first byte 42 is greater than 00, so it sorts after. A prefix sorts before
    // the longer text, and equal texts are not less than each other.
    const Case cases[] = {
        {GString("B"), U16(u"\u0100"), false},      // 42 00 against 00 01
        {U16(u"\u0100"), GString("B"), true},
        {U16(u"\u0100"), WinAnsi("\xFF"), true},    // 00 01 against FF 00
        {WinAnsi("\x80"), U16(u"\u00A0"), false},   // the euro sign: AC 20 against A0 00
        {U16(u"\u00A0"), WinAnsi("\x80"), true},
        {GString("ab"), GString("abc"), true},
        {GString("abc"), UTF8("ab"), false},
        {GString("abc"), U16(u"abc"), false},
        {GString(), GString("a"), true},
        {GString("a"), GString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(Text(c.first)) + " < " + Printable(Text(c.second)));
        EXPECT_EQ(c.first < c.second, c.less);
        EXPECT_EQ(GString::IsLessThan(c.first, c.second), c.less);
        EXPECT_EQ(c.second > c.first, c.less);
        EXPECT_EQ(c.first >= c.second, !c.less);
        EXPECT_EQ(c.second <= c.first, !c.less);
    }
    EXPECT_TRUE(GString("abc") <= GString("abc"));
    EXPECT_TRUE(GString("abc") >= U16(u"abc"));
}

TEST_F(GStringTest, IsLessThanIgnoreCase)
{
    const GString lower("abc");
    const GString upper("ABD");
    EXPECT_TRUE(GString::IsLessThanIgnoreCase(lower, upper));
    // Exact order puts 'A' (41) before 'a' (61), so "abc" is not less than "ABD". Ignoring case,
    // the first two letters match and 'c' against 'd' decides.
    EXPECT_FALSE(GString::IsLessThan(lower, upper));
    EXPECT_FALSE(GString::IsLessThanIgnoreCase(GString("ABC"), GString("abc")));
    EXPECT_FALSE(GString::IsLessThanIgnoreCase(GString("abc"), GString("ABC")));
    // C9 is the capital and 00E9 the small accented letter. By bytes C9 is less than E9, so the
    // false result needs case folding beyond ASCII.
    EXPECT_FALSE(GString::IsLessThanIgnoreCase(WinAnsi("\xC9"), U16(u"\u00E9")));
    EXPECT_EQ(EncodingName(lower), "ASCIIEncoding") << "the arguments are not changed";
}

TEST_F(GStringTest, StringsAsDictionaryKeysMatchAcrossEncodings)
{
    GDict<GString, int32_t> dict;
    dict.Set(GString("abc"), 1);
    dict.Set(WinAnsi("caf\xE9"), 2);
    const int32_t* found = dict.Find(UTF8("abc"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 1);
    found = dict.Find(U16(u"caf\u00E9"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 2);
    EXPECT_EQ(dict.Find(GString("abd")), nullptr);

    // Tables relocate strings as they grow.
    GTable<GString> table;
    for (int32_t i = 0; i < 40; ++i)
        table.Append(GString(i));
    // Inserting at the front shifts every number by one: "39" moves from index 39 to 40, and "17"
    // is found at 18.
    table.Insert(0, U16(u"first"));
    EXPECT_EQ(Text(table[0]), u"first");
    EXPECT_EQ(Text(table[40]), u"39");
    EXPECT_EQ(table.Find(UTF8("17")), 18);
}

// ---------------------------------------------------------------------------
// Numbers

TEST_F(GStringTest, NumbersToText)
{
    struct Case {
        const char* name;
        GString value;
        const char* text;
    };
    // The second argument is the least number of digits, not counting the sign: 7 with 3 gives
    // "007", -7 gives "-007", and 1234 with 2 keeps all four digits.
    auto setInt = [](int32_t inValue, int32_t inDigits) {
        GString s;
        s.SetInt(inValue, inDigits);
        return s;
    };
    // The string holds old text, so a Set that failed to replace it would show. The generic
    // parameter keeps the argument's type, which picks the Set overload.
    auto set = [](auto inValue) {
        GString s("old");
        s.Set(inValue);
        return s;
    };
    GString highPrecision;
    highPrecision.SetWithHighPrecision(0.1);
    // Reals lose their trailing zeros: 2.0 under "%.3f" would be "2.000" and ends as "2". 1e-9 is
    // too small for the default number of decimals and gives "0" without an exponent. The integer
    // limits check that no digit or sign is lost at either end of the range.
    const Case cases[] = {
        {"int32", GString(int32_t(-5)), "-5"},
        {"int32 min", GString(INT32_MIN), "-2147483648"},
        {"uint32 max", GString(uint32_t(4294967295u)), "4294967295"},
        {"int64 min", GString(INT64_MIN), "-9223372036854775808"},
        {"uint64 max", GString(UINT64_MAX), "18446744073709551615"},
        {"2.5", GString(2.5), "2.5"},
        {"3.0", GString(3.0), "3"},
        {"1e-9", GString(1e-9), "0"},
        {"-0.5", GString(-0.5), "-0.5"},
        {"precision", GString(1.23456, int32_t(2)), "1.23"},
        {"format", GString(2.0, GBuffer("%.3f")), "2"},
        {"SetInt 7,3", setInt(7, 3), "007"},
        {"SetInt -7,3", setInt(-7, 3), "-007"},
        {"SetInt 1234,2", setInt(1234, 2), "1234"},
        {"Set int32", set(int32_t(42)), "42"},
        {"Set uint32", set(uint32_t(3000000000u)), "3000000000"},
        {"Set double", set(0.25), "0.25"},
        {"high precision", highPrecision, "0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodingName(c.value), "ASCIIEncoding");
        EXPECT_EQ(StringOf(c.value.GetEncodedBuffer()), c.text);
    }
}

TEST_F(GStringTest, TextToNumbers)
{
    struct Case {
        const char* name;
        GString text;
        int32_t int32;
        int64_t int64;
        uint32_t uint32;
        double real;
    };
    // The integer readers skip leading white space and stop at the first non-digit, while GetReal
    // gives 0 when white space comes first. 4294967296 is 2^32: the signed 32-bit result is
    // limited to INT32_MAX, the unsigned one keeps the low 32 bits, which are 0. Likewise -12
    // becomes 4294967296 - 12 = 4294967284. The full-width digits in the UTF-16 row are not ASCII
    // and so do not count as digits.
    const Case cases[] = {
        {"leading space and junk", GString(" 42abc"), 42, 42, 42, 0.0},
        {"no digits", GString("abc"), 0, 0, 0, 0.0},
        {"minus one", GString("-1"), -1, -1, 4294967295u, -1.0},
        {"plus", GString("+7"), 7, 7, 7, 7.0},
        {"real", GString("2.5x"), 2, 2, 2, 2.5},
        {"beyond 32 bits", GString("4294967296"), INT32_MAX, 4294967296LL, 0, 4294967296.0},
        {"UTF-16 digits", U16(u"\t123"), 123, 123, 123, 0.0},
        {"UTF-8", UTF8("-12"), -12, -12, 4294967284u, -12.0},
        {"non-ASCII becomes the default character", U16(u"\uFF14\uFF12"), 0, 0, 0, 0.0},
        {"no encoding", GString(), 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = EncodingName(c.text);
        EXPECT_EQ(c.text.GetInt32(), c.int32);
        EXPECT_EQ(c.text.GetInt64(), c.int64);
        EXPECT_EQ(c.text.GetUInt32(), c.uint32);
        EXPECT_DOUBLE_EQ(c.text.GetReal(), c.real);
        EXPECT_EQ(EncodingName(c.text), before);
    }
}

}  // namespace GStringTestLocal
}  // namespace
