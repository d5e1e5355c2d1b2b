// _wcsicmp: comparison ignoring the case of the letters A to Z.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {
namespace CrtStringTestLocal {

int Sign(int inValue)
{
    return inValue < 0 ? -1 : (inValue > 0 ? 1 : 0);
}

TEST(CrtStringTest, ComparesIgnoringTheCaseOfAsciiLetters)
{
    struct Case {
        const char16_t* first;
        const char16_t* second;
        int sign;
    };
    const std::vector<Case> cases = {
        {u"C:\\", u"c:\\", 0},
        {u"\\\\SRV\\Share\\", u"\\\\srv\\sHARE\\", 0},
        {u"", u"", 0},
        {u"abc", u"abd", -1},
        {u"ABD", u"abc", 1},
        {u"ab", u"abc", -1},  // a text sorts before its longer continuations
        {u"abc", u"AB", 1},
        // Letters compare as lower case: '_' (0x5F) sorts before 'a' but
        // after 'A'.
        {u"_", u"A", -1},
        // Only A to Z fold in the "C" locale.
        {u"\u00C4", u"\u00E4", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        EXPECT_EQ(Sign(_wcsicmp(c.first, c.second)), c.sign);
        EXPECT_EQ(Sign(_wcsicmp(c.second, c.first)), -c.sign);
    }
}

}  // namespace CrtStringTestLocal
}  // namespace
