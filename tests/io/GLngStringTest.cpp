// Localisable messages: rendering in a language with the English fall-back,
// substitutions of every kind, joining, equality and hashing, the text form
// and reading it back (also from text that does not follow the form), and
// the exception that carries a message.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/GASCIIEncoding.h"
#include "core/GException.h"
#include "io/GLngException.h"
#include "io/GLngString.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "tests/support/GExceptionTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GLngStringTestLocal {

using GExceptionTestSupport::Readable;
using GTestSupport::AsciiOf;

// The result goes through AsciiOf, which shows characters outside ASCII as "?". Two messages that
// differ only in such characters can therefore look alike here, so use this for expected ASCII
// texts and failure output, not as proof of equality.
std::string TextForm(const GLngString& inMessage)
{
    GString text;
    GLngString::ToString(inMessage, text);
    return AsciiOf(text);
}

// The message read back from its text form.
std::unique_ptr<GLngString> FromTextForm(const std::string& inText)
{
    // FromString hands over a raw pointer that the caller owns. The tests dereference the result
    // directly, so even unreadable text has to give a message rather than null.
    return std::unique_ptr<GLngString>(GLngString::FromString(GString(inText.c_str())));
}

// The tests depend on the gaps in these tables as much as on their entries: 200 and 300 have no
// German text, 500 has no English one, and 999 is in neither. Adding a text for one of them
// changes what the fall-back tests check.
class GLngStringTest : public GStringTestSupport::GStringTestBase {
protected:
    void SetUp() override
    {
        // The pool has to be set up before SetText asks for its tables. Several tests render
        // before they call SetLanguage and count on English being the current language at that
        // point.
        GStringPool::Initialize();
        SetText("enUS", 100, "File %1 has %2 pages");
        SetText("deDE", 100, "Datei %1 hat %2 Seiten");
        SetText("enUS", 200, "Disk full");
        SetText("enUS", 300, "English only");
        SetText("enUS", 400, "[%1]");
        SetText("deDE", 400, "<%1>");
        SetText("deDE", 500, "Nur deutsch");
    }

    void TearDown() override { GStringPool::Finalize(); }

    static void SetText(const char* inLanguage, int32_t inID, const char* inText)
    {
        GStringPool::GetTable(GString(inLanguage)).SetString(inID, GString(inText), GASCIIEncoding::GetInstance());
    }
};

// ---------------------------------------------------------------------------
// Rendering

TEST_F(GLngStringTest, LiteralWithIntegerReadsTheSameInEveryLanguage)
{
    // A literal carries its own text and no id, so there is nothing to look up and changing the
    // language has no effect on it.
    GLngString message(GString("Value: %1"));
    message.AddInt32(-3);
    EXPECT_EQ(Readable(message), "Value: -3");
    GStringPool::SetLanguage(GString("deDE"));
    EXPECT_EQ(Readable(message), "Value: -3");
    EXPECT_FALSE(message.IsTranslatable());
}

TEST_F(GLngStringTest, TextsFollowTheCurrentLanguageWithEnglishFallBack)
{
    GLngString message(100);
    message.AddString(GString("a.txt"));
    message.AddInt32(12);
    EXPECT_EQ(Readable(message), "File a.txt has 12 pages");
    GStringPool::SetLanguage(GString("deDE"));
    EXPECT_EQ(Readable(message), "Datei a.txt hat 12 Seiten");
    // The current language is German here. 300 is found only in the English table, and 999 in
    // neither, which gives an empty text rather than an error.
    EXPECT_EQ(Readable(GLngString(300)), "English only");
    EXPECT_EQ(Readable(GLngString(999)), "");
    GStringPool::SetLanguage(GString("enUS"));
    EXPECT_EQ(Readable(GLngString(500)), "");  // current language only, then English
}

TEST_F(GLngStringTest, AMissingNestedMessageRendersTheWholeMessageInEnglish)
{
    // The base text 400 does exist in German, but the nested message 200 does not. One gap inside
    // fails the whole German attempt, so the result is "[Disk full]" with the English brackets and
    // not the mixed "<Disk full>".
    GLngString message(400);
    message.AddLngString(GLngString(200));  // no German text
    GStringPool::SetLanguage(GString("deDE"));
    EXPECT_EQ(Readable(message), "[Disk full]");

    // The old content shows that a failed rendering clears the output instead of leaving it as it
    // was.
    GString out("stale");
    EXPECT_FALSE(message.GetReadableString(GString("deDE"), out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(message.GetReadableString(GString("enUS"), out));
    EXPECT_EQ(AsciiOf(out), "[Disk full]");
}

TEST_F(GLngStringTest, AMissingSubstitutedIDIsAnEmptyTextNotAFailure)
{
    GLngString message(400);
    // Unlike a nested message, a bare id without a German text does not fail the rendering: it is
    // replaced by nothing, the call still returns true, and no English is mixed in.
    message.AddStringID(200);
    GString out;
    EXPECT_TRUE(message.GetReadableString(GString("deDE"), out));
    EXPECT_EQ(AsciiOf(out), "<>");
    EXPECT_TRUE(message.GetReadableString(GString("enUS"), out));
    EXPECT_EQ(AsciiOf(out), "[Disk full]");
}

TEST_F(GLngStringTest, PlaceholdersTakeSubstitutionsByNumberAndInTurn)
{
    // %2 and %1 pick b and a by number. The two %s then take a and b from the start, so numbered
    // placeholders do not use up a turn. %3 and %9 have no substitution and stay in the text as
    // written.
    GLngString message(GString("%2-%1 %s/%s %3 %9"));
    message.AddString(GString("a"));
    message.AddString(GString("b"));
    EXPECT_EQ(Readable(message), "b-a a/b %3 %9");
    // Without substitutions the text is taken as it is.
    EXPECT_EQ(Readable(GLngString(GString("100% %1"))), "100% %1");
}

TEST_F(GLngStringTest, MeasurementsAndPathsAsText)
{
    GLngString message(GString("%1 | %2 | %3"));
    message.AddMeasurement(12.5);
    message.AddMeasurement(3);
    // A third has no finite decimal form, so it shows where each output cuts off: four decimals
    // when rendered, nine in the text form. A measurement like this one does not survive the text
    // form exactly.
    message.AddMeasurement(1.0 / 3.0);
    EXPECT_EQ(Readable(message), "12.5 pt | 3 pt | 0.3333 pt");
    EXPECT_EQ(TextForm(message), "S 12 %1 | %2 | %3 3 m 12.5 m 3 m 0.333333333");

    // A path substitution shows the path's portable text.
    std::unique_ptr<GLngString> withPath = FromTextForm("S 5 at %1 1 p 10 C:/dir/x.y");
    // The 10 in the form is the length of "C:/dir/x.y". The path is built from text because p is
    // the letter for a path, while AddString writes S.
    EXPECT_EQ(Readable(*withPath), "at C:/dir/x.y");
}

// ---------------------------------------------------------------------------
// Joining, equality, identity

TEST_F(GLngStringTest, JoiningMessages)
{
    GLngString empty;
    GLngString first(200);
    GLngString second(GString(" (%1)"));
    second.AddInt32(7);

    GLngString joined = empty;
    joined += second;
    EXPECT_EQ(joined, second);  // an empty message becomes a copy

    joined = first;
    joined += empty;
    EXPECT_EQ(joined, first);  // an empty other changes nothing

    // With both sides non-empty, the result is a new literal "%1%2" holding the two messages as
    // nested substitutions. Each keeps its own placeholders, so the %1 in " (%1)" still finds its
    // 7.
    joined += second;
    EXPECT_EQ(Readable(joined), "Disk full (7)");
    // The lengths after l cover the whole nested form: "s 200 0" is 7 long and "S 5  (%1) 1 i 7"
    // is 15. The double space after the 5 is the separator followed by the text's own leading
    // space.
    EXPECT_EQ(TextForm(joined), "S 4 %1%2 2 l 7 s 200 0 l 15 S 5  (%1) 1 i 7");
    // The joined base is a literal without an id, so the id comes from the first nested message.
    EXPECT_EQ(joined.GetBaseStringID(), 200);
    EXPECT_EQ(first + second, joined);

    GLngString twice(200);
    // Both operands are the same object, so the right side must be captured before the left one is
    // rebuilt; otherwise the text would not appear twice.
    twice += twice;
    EXPECT_EQ(Readable(twice), "Disk fullDisk full");

    GLngString context(GString("Saving"));
    context += GLngString(GString(": "));
    context += joined;
    EXPECT_EQ(Readable(context), "Saving: Disk full (7)");
}

TEST_F(GLngStringTest, CopiesAreDeep)
{
    GLngString inner(GString("in"));
    GLngString message(GString("%1"));
    message.AddLngString(inner);
    GLngString copy(message);
    // Appending to the source must not reach the copy, which still renders "in" and no longer
    // equals the source.
    message += GLngString(GString("!"));
    inner.AddInt32(1);
    EXPECT_EQ(Readable(copy), "in");
    EXPECT_NE(copy, message);

    GLngString assigned;
    assigned = copy;
    // Self-assignment must not lose the content. The comparison uses copy, a separate object, so a
    // loss would show.
    assigned = assigned;
    EXPECT_EQ(assigned, copy);
}

TEST_F(GLngStringTest, EmptinessAndEquality)
{
    EXPECT_TRUE(GLngString().IsEmpty());
    EXPECT_TRUE(GLngString(GString("")).IsEmpty());
    GLngString onlySubstitutions;
    onlySubstitutions.AddInt32(1);
    EXPECT_TRUE(onlySubstitutions.IsEmpty());  // substitutions are not looked at
    // Only the presence of an id counts: 1 has no text in any table here and would render as
    // nothing, yet the message is neither empty nor untranslatable.
    EXPECT_FALSE(GLngString(1).IsEmpty());
    EXPECT_TRUE(GLngString(1).IsTranslatable());

    // The base is the same for all kinds and the value is 5 wherever there is one, so two results
    // can differ only in the kind of substitution. Kind 0 adds none.
    auto make = [](int32_t inKind) {
        GLngString message(GString("%1"));
        switch (inKind) {
        case 1: message.AddStringID(5); break;
        case 2: message.AddInt32(5); break;
        case 3: message.AddString(GString("5")); break;
        case 5: message.AddLngString(GLngString(5)); break;
        case 6: message.AddMeasurement(5.0); break;
        default: break;
        }
        return message;
    };
    const int32_t kinds[] = {0, 1, 2, 3, 5, 6};
    // Every ordered pair is compared, each side built afresh. Equality therefore has to come from
    // the content, and an id 5, a number 5 and a text "5" must stay distinct.
    for (int32_t a : kinds) {
        for (int32_t b : kinds)
            EXPECT_EQ(make(a) == make(b), a == b) << a << " " << b;
    }
    GLngString nestedA(GString("%1"));
    nestedA.AddLngString(GLngString(GString("x")));
    GLngString nestedB(GString("%1"));
    nestedB.AddLngString(GLngString(GString("y")));
    EXPECT_NE(nestedA, nestedB);
    // Literals compare as texts, whatever their encoding.
    EXPECT_EQ(GLngString(GString("abc")), GLngString(GStringTestSupport::U16(u"abc")));
}

TEST_F(GLngStringTest, BaseStringID)
{
    // The number 44 is no id, and a substituted id of 0 counts as none, so the search through this
    // message ends with 0.
    GLngString literal(GString("%1%2%3"));
    literal.AddInt32(44);
    literal.AddStringID(0);
    EXPECT_EQ(literal.GetBaseStringID(), 0);
    GLngString nested(GString("%1"));
    nested.AddLngString(literal);
    nested.AddLngString(GLngString(77));
    nested.AddStringID(9);
    // Substitutions are searched in order. The nested literal yields 0 and is passed over, then
    // the nested message gives 77 before the plain id 9 is reached.
    EXPECT_EQ(nested.GetBaseStringID(), 77);
    literal.AddStringID(9);
    EXPECT_EQ(literal.GetBaseStringID(), 9);
    EXPECT_EQ(GLngString(5).GetBaseStringID(), 5);
}

TEST_F(GLngStringTest, HashesFollowEquality)
{
    auto make = [](double inMeasure) {
        GLngString message(100);
        message.AddString(GString("x"));
        message.AddLngString(GLngString(GString("y")));
        message.AddMeasurement(inMeasure);
        return message;
    };
    EXPECT_EQ(make(2.5).GetHash(), make(2.5).GetHash());
    // Unequal messages may share a hash in general. These two values are chosen to show that the
    // measurement takes part in it at all.
    EXPECT_NE(make(2.5).GetHash(), make(3.5).GetHash());
    // The hash is a sum: a zero measurement adds nothing, an id adds itself.
    GLngString withZero(GString("t"));
    withZero.AddMeasurement(0.0);
    EXPECT_EQ(withZero.GetHash(), GLngString(GString("t")).GetHash());
    GLngString withNumber(GString("t"));
    withNumber.AddInt32(5);
    // As the zero measurement above shows, a message can hash like one without that substitution,
    // so equal hashes never replace a comparison.
    EXPECT_EQ(withNumber.GetHash(), GLngString(GString("t")).GetHash() + 5u);
    // Equal texts in different encodings hash alike.
    EXPECT_EQ(GLngString(GString("abc")).GetHash(), GLngString(GStringTestSupport::U16(u"abc")).GetHash());
}

// ---------------------------------------------------------------------------
// Text form

TEST_F(GLngStringTest, TextForm)
{
    GLngString withPathText(2450);
    // A text that merely looks like a path is still written with S and its length, here 8, and not
    // with the path letter p.
    withPathText.AddString(GString("C:/x.txt"));
    withPathText.AddInt32(5);
    EXPECT_EQ(TextForm(withPathText), "s 2450 2 S 8 C:/x.txt i 5");
    EXPECT_EQ(TextForm(GLngString(GString("Hi"))), "S 2 Hi 0");
    // The two spaces are the separators on either side of a text of length 0; the last 0 is the
    // number of substitutions.
    EXPECT_EQ(TextForm(GLngString()), "S 0  0");
    GLngString negative(-12);
    negative.AddStringID(-1);
    negative.AddMeasurement(-0.5);
    EXPECT_EQ(TextForm(negative), "s -12 2 s -1 m -0.5");
    // Lengths count UTF-16 units.
    EXPECT_EQ(TextForm(GLngString(GStringTestSupport::U16(u"\u00E9t\u00E9"))), "S 3 ?t? 0");
}

TEST_F(GLngStringTest, TextFormReadsBack)
{
    GLngString inner(GString("in %1"));
    // The text contains spaces, quotes and pieces that look like the form itself. Only the length
    // written before it tells the reader where it ends.
    inner.AddString(GString("with spaces  and \"quotes\" 3 S 2"));
    GLngString message(100);
    message.AddStringID(200);
    // The smallest int32_t is written as a difference because 2147483648 does not fit an int
    // before the minus sign is applied.
    message.AddInt32(-2147483647 - 1);
    message.AddString(GString(""));
    message.AddLngString(inner);
    message.AddMeasurement(12.5);
    message.AddMeasurement(-1e-3);
    message.AddLngString(GLngString());
    message.AddString(GStringTestSupport::U16(u"caf\u00E9 \u4E2D"));

    // The form stays a GString on the way back. The helpers above pass through ASCII and would
    // lose the accented and Chinese characters added last.
    GString text;
    GLngString::ToString(message, text);
    std::unique_ptr<GLngString> read(GLngString::FromString(text));
    EXPECT_EQ(*read, message) << TextForm(message) << "\n" << TextForm(*read);

    std::unique_ptr<GLngString> path = FromTextForm("S 2 %1 1 p 8 C:/x.txt");
    GString again;
    GLngString::ToString(*path, again);
    EXPECT_EQ(AsciiOf(again), "S 2 %1 1 p 8 C:/x.txt");
}

// What was read is judged by writing it out again, so the expected text holds corrected counts and
// lengths rather than those of the input.
struct TextFormCase {
    const char* fText;
    const char* fReadsAs;  // the text form of what was read
};

TEST_F(GLngStringTest, TextFormThatDoesNotFollowTheForm)
{
    // The reader keeps what it can. In "S 99 ab 0" the text takes the remaining "ab 0", 4 units,
    // which leaves no count, so 0 follows. In the "l 9" case only 7 characters remain, and 7 is
    // written back. "zzz" becomes an empty message, whose own form is 6 long. Numbers too large
    // for an int32_t stop at 2147483647, and a huge count ends with the text.
    const TextFormCase cases[] = {
        {"", "S 0  0"},
        {"S 0  0", "S 0  0"},
        {"x 1 0", "S 0  0"},                       // an unknown base letter
        {"i 5 0", "S 0  0"},
        {"s", "S 0  0"},                           // id 0: no id
        {"s 5", "s 5 0"},
        {"s 5 3 i 1", "s 5 1 i 1"},                 // fewer substitutions than announced
        {"s 5 3 x i 1", "s 5 1 i 1"},               // an unknown letter adds nothing
        {"s 5 2147483647 i 1 i 2", "s 5 2 i 1 i 2"},
        {"s 5 -4 i 1", "s 5 0"},
        {"S 99 ab 0", "S 4 ab 0 0"},                // a length beyond the end takes the rest
        {"S -3 ab 0", "S 0  0"},
        {"s 5 1 l 9 S 1 x 0", "s 5 1 l 7 S 1 x 0"},
        {"s 5 1 l 3 zzz", "s 5 1 l 6 S 0  0"},
        {"s 5 1 m", "s 5 1 m 0"},
        {"s 5 1 m 1.5e2", "s 5 1 m 150"},
        {"s 5 1 m x", "s 5 1 m 0"},
        {"s 99999999999 0", "s 2147483647 0"},
    };
    for (const TextFormCase& c : cases)
        EXPECT_EQ(TextForm(*FromTextForm(c.fText)), c.fReadsAs) << c.fText;
}

TEST_F(GLngStringTest, DeeplyNestedTextFormDoesNotExhaustTheStack)
{
    // "S 0  1 l <n> <inner>" around an innermost "S 1 x 0", 5000 levels.
    std::string text = "S 1 x 0";
    // The nesting is built from the inside out, since each level must state the length of what it
    // encloses. The first step turns the 7 characters "S 1 x 0" into "S 0  1 l 7 S 1 x 0", and the
    // next one announces 18.
    for (int level = 0; level < 5000; ++level)
        text = "S 0  1 l " + std::to_string(text.size()) + " " + text;
    std::unique_ptr<GLngString> read = FromTextForm(text);
    ASSERT_NE(read, nullptr);
    // The outermost text is empty and has no placeholder, so nothing nested shows. What matters is
    // that reading, rendering and finally destroying the message all complete.
    EXPECT_EQ(Readable(*read), "");
}

// ---------------------------------------------------------------------------
// The exception

TEST_F(GLngStringTest, ExceptionCarriesItsMessage)
{
    // The form with an id and a text has to carry the same message as one built by hand with
    // AddString.
    GLngException byText(100, GString("b.txt"));
    EXPECT_EQ(byText.GetExceptionID(), 100);
    GLngString expected(100);
    expected.AddString(GString("b.txt"));
    EXPECT_EQ(byText.GetLngDescription(), expected);

    GLngString description(200);
    description.AddInt32(3);
    GLngException byMessage(description);
    // The exception's id is the base id of its message, so a purely literal message gives 0.
    EXPECT_EQ(byMessage.GetExceptionID(), 200);
    EXPECT_EQ(byMessage.GetLngDescription(), description);
    EXPECT_EQ(GLngException(GLngString(GString("literal"))).GetExceptionID(), 0);

    GLngException copy(byText);
    EXPECT_EQ(copy.GetExceptionID(), 100);
    // Only one substitution was given, so %2 stays visible in the text.
    EXPECT_EQ(Readable(copy.GetLngDescription()), "File b.txt has %2 pages");
    // Assignment has to replace the id and the description together, or the two would contradict
    // each other.
    copy = byMessage;
    EXPECT_EQ(copy.GetExceptionID(), 200);
    EXPECT_EQ(copy.GetLngDescription(), description);

    try {
        throw GLngException(description);
    } catch (const GException& e) {
        // Catching by reference keeps the thrown object whole, so the id is available through the
        // base class and the cast below can reach the message.
        EXPECT_EQ(e.GetExceptionID(), 200);
        const GLngException* lng = dynamic_cast<const GLngException*>(&e);
        ASSERT_NE(lng, nullptr);
        // The text of 200 has no placeholder, so the 3 added to the description is carried along
        // but not shown.
        EXPECT_EQ(Readable(lng->GetLngDescription()), "Disk full");
    }
}

}  // namespace GLngStringTestLocal
}  // namespace
