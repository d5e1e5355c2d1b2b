// GRegExpSupport: matching, searching and replacing over buffers, captures
// over strings (UTF-8) and buffers, and the engine's errors.
#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GRegExpSupport.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TableText.h"

namespace {
namespace GRegExpSupportTestLocal {

using namespace GStringTestSupport;
using GTestSupport::BufferOf;
using GTestSupport::StringListOf;
using GTestSupport::StringOf;
using GTestSupport::U16ListOf;

class GRegExpSupportTest : public GStringTestBase {};

struct BufferCase {
    std::string text;
    const char* pattern;
    bool match;
    bool search;
};

TEST_F(GRegExpSupportTest, MatchAndSearchOnBuffers)
{
    const BufferCase cases[] = {
        {"abc", "a.c", true, true},
        {"abc", "b", false, true},
        {"abc", "x", false, false},
        {"abc", "", false, true},
        {"", "", true, true},
        {"ABC", "abc", false, false},                       // case-sensitive
        {"2018-10-25", "\\d+-\\d+-\\d+", true, true},
        {"caf\xC3\xA9", "caf\xC3\xA9", true, true},          // UTF-8 bytes
        // The text is read up to its first zero byte.
        {std::string("ab\0cd", 5), "ab", true, true},
        {std::string("ab\0cd", 5), "cd", false, false},
        {std::string("ab\0cd", 5), "ab.cd", false, false},
    };
    for (const BufferCase& c : cases) {
        EXPECT_EQ(GRegExpSupport::Match(BufferOf(c.text), GBuffer(c.pattern)), c.match) << c.text << " ~ " << c.pattern;
        EXPECT_EQ(GRegExpSupport::Search(BufferOf(c.text), GBuffer(c.pattern)), c.search)
            << c.text << " ~ " << c.pattern;
    }
    // The pattern too ends at its first zero byte.
    EXPECT_TRUE(GRegExpSupport::Match(BufferOf("ab"), BufferOf(std::string("ab\0x", 4))));
}

TEST_F(GRegExpSupportTest, IgnoringCaseKeepsTheMeaningOfEscapes)
{
    EXPECT_TRUE(GRegExpSupport::Match(BufferOf("ABC"), GBuffer("abc"), true));
    EXPECT_TRUE(GRegExpSupport::Search(BufferOf("xAy"), GBuffer("[a-c]"), true));
    EXPECT_FALSE(GRegExpSupport::Match(BufferOf("5"), GBuffer("\\D"), true));
    EXPECT_TRUE(GRegExpSupport::Match(BufferOf("X"), GBuffer("\\D"), true));
    EXPECT_FALSE(GRegExpSupport::Search(BufferOf("a b"), GBuffer("\\W\\W"), true));
}

struct ReplaceCase {
    std::string text;
    const char* pattern;
    const char* format;
    std::string result;
};

TEST_F(GRegExpSupportTest, ReplaceEveryNonEmptyMatch)
{
    const ReplaceCase cases[] = {
        {"a1b22", "\\d+", "#", "a#b#"},
        {"a1b22", "x*", "#", "a1b22"},  // empty matches are not replaced
        {"a1b22", "\\d*", "#", "a#b#"},
        {"2018-10-25", "(\\d+)-(\\d+)-(\\d+)", "$3.$2.$1", "25.10.2018"},
        {"abc", "b", "[$&]", "a[b]c"},
        {"abc", "z", "#", "abc"},
        {"", "a", "#", ""},
        {std::string("a1\0" "2", 4), "\\d", "#", "a#"},  // the text ends at its zero byte
    };
    for (const ReplaceCase& c : cases) {
        EXPECT_EQ(StringOf(GRegExpSupport::Replace(BufferOf(c.text), GBuffer(c.pattern), GBuffer(c.format))), c.result)
            << c.text << " ~ " << c.pattern;
    }
}

TEST_F(GRegExpSupportTest, CapturesOfStrings)
{
    GTable<GString> captures;
    captures.Append(GString("left over"));
    EXPECT_TRUE(GRegExpSupport::Match(GString("2018-10-25"), "(\\d+)-(\\d+)-(\\d+)", captures));
    EXPECT_EQ(U16ListOf(captures), (std::vector<std::u16string>{u"2018-10-25", u"2018", u"10", u"25"}));
    for (int32_t i = 0; i < captures.GetCount(); ++i)
        EXPECT_EQ(EncodingName(captures[i]), "UTF-8Encoding");

    // Search gives the first match only.
    EXPECT_TRUE(GRegExpSupport::Search(GString("x=1;y=2"), "(\\w)=(\\d)", captures));
    EXPECT_EQ(U16ListOf(captures), (std::vector<std::u16string>{u"x=1", u"x", u"1"}));
    EXPECT_FALSE(GRegExpSupport::Match(GString("x=1;y=2"), "(\\w)=(\\d)", captures));
    EXPECT_EQ(captures.GetCount(), 0);

    // A group that takes no part gives an empty element.
    EXPECT_TRUE(GRegExpSupport::Match(GString("ac"), "a(b)?c", captures));
    EXPECT_EQ(U16ListOf(captures), (std::vector<std::u16string>{u"ac", u""}));

    // Text beyond ASCII is matched and captured as UTF-8.
    EXPECT_TRUE(GRegExpSupport::Search(U16(u"prix: 12\u20AC"), "(\\d+)(.+)$", captures));
    EXPECT_EQ(U16ListOf(captures), (std::vector<std::u16string>{u"12\u20AC", u"12", u"\u20AC"}));

    EXPECT_FALSE(GRegExpSupport::Search(GString("abc"), "x", captures));
    EXPECT_EQ(captures.GetCount(), 0);
    EXPECT_TRUE(GRegExpSupport::Match(GString(), nullptr, captures)) << "a null pattern is the empty one";
}

TEST_F(GRegExpSupportTest, CapturesOfBuffersUseTheFullLength)
{
    GTable<GBuffer> captures;
    const GBuffer text = BufferOf(std::string("key\0value=42;", 13));
    EXPECT_TRUE(GRegExpSupport::Search(text, "(\\w+)=(\\d+)", captures));
    EXPECT_EQ(StringListOf(captures), (std::vector<std::string>{"value=42", "value", "42"}));

    EXPECT_TRUE(GRegExpSupport::Search(text, "y(\\x00)v", captures));
    EXPECT_EQ(StringListOf(captures), (std::vector<std::string>{std::string("y\0v", 3), std::string("\0", 1)}));

    EXPECT_TRUE(GRegExpSupport::Search(BufferOf("ac"), "a(b)?c", captures));
    EXPECT_EQ(StringListOf(captures), (std::vector<std::string>{"ac", ""}));

    EXPECT_FALSE(GRegExpSupport::Search(text, "zzz", captures));
    EXPECT_EQ(captures.GetCount(), 0);
}

TEST_F(GRegExpSupportTest, AnInvalidPatternRaisesTheEnginesError)
{
    GTable<GString> strings;
    GTable<GBuffer> buffers;
    const GBuffer bad("a(");
    EXPECT_THROW(GRegExpSupport::Match(BufferOf("a"), bad), boost::regex_error);
    EXPECT_THROW(GRegExpSupport::Search(BufferOf("a"), bad), boost::regex_error);
    EXPECT_THROW(GRegExpSupport::Replace(BufferOf("a"), bad, GBuffer("#")), boost::regex_error);
    EXPECT_THROW(GRegExpSupport::Match(GString("a"), "a(", strings), boost::regex_error);
    EXPECT_THROW(GRegExpSupport::Search(GString("a"), "a(", strings), boost::regex_error);
    EXPECT_THROW(GRegExpSupport::Search(BufferOf("a"), "a(", buffers), boost::regex_error);
    // It is a std::runtime_error, which is what callers catch.
    EXPECT_THROW(GRegExpSupport::Search(BufferOf("a"), GBuffer("[z-a]")), std::runtime_error);
}

}  // namespace GRegExpSupportTestLocal
}  // namespace
