// GPathName: normalisation, measurement of roots and leaves, equality and
// hash, joining, and the native and API forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/GPathNameTestSupport.h"
#include "tests/support/BufferText.h"

namespace {
namespace GPathNameTestLocal {

using GPathNameTestSupport::CheckEach;
using GPathNameTestSupport::MeasuredPath;
using GPathNameTestSupport::Path;
using GPathNameTestSupport::Printable;
using GPathNameTestSupport::RawPath;
using GPathNameTestSupport::TextOf;
using GPathNameTestSupport::ThrownID;
using GStringTestSupport::EncodingName;
using GStringTestSupport::U16;
using GStringTestSupport::UTF8;
using GStringTestSupport::WinAnsi;

// Drives GPathName with small tables of texts and compares what comes back in UTF-16. A text
// enters in one of two ways: Path goes through the constructor, which normalises, while RawPath
// uses SetPortablePath, which stores the text untouched; TextOf then reads the stored string back.
// Choosing between the two decides whether a test sees normalisation or the behaviour on the exact
// text. Measurements that are protected in GPathName are reached through the MeasuredPath
// subclass, and expected exceptions are compared by the id that ThrownID returns. The fixture adds
// nothing of its own and takes the encodings these texts need from its base.
class GPathNameTest : public GPathNameTestSupport::GPathNameTestBase {};

// ---------------------------------------------------------------------------
// Normalisation

struct NormalizeCase {
    const char16_t* fText;
    const char16_t* fNormalized;
    bool fStable = true;  // normalising the result changes nothing
};

TEST_F(GPathNameTest, NormalizationTable)
{
    // A ".." removes the component before it and stays when there is none to remove: in
    // "a/../../b" the first one cancels "a" and the second remains, giving "../b". It never eats a
    // root, so "C:/.." stays whole. Trailing spaces and full stops are cut from a component, which
    // can leave it empty while its separators stay: "a/   /b" becomes "a//b". A doubled separator
    // in the middle is therefore kept, and "a//../b" does not collapse.
    const NormalizeCase cases[] = {
        // dot segments
        {u"C:/a/./b/../c/", u"C:/a/c"},
        {u"a/b/..", u"a"},
        {u"a/..", u""},
        {u"a/../../b", u"../b"},
        {u"./a", u"a"},
        {u".", u""},
        {u"a/./.", u"a"},
        {u"C:/x/..", u"C:/"},
        {u"/a/../..", u"/.."},
        {u"C:a/..", u"C:"},
        {u"//srv/share/..", u"//srv/"},
        {u"C:/..", u"C:/.."},
        {u"../a", u"../a"},
        {u"..", u".."},
        // trailing spaces and full stops of components
        {u"C:/a/...", u"C:/"},
        {u"C:/dir. /file.txt. ", u"C:/dir/file.txt"},
        {u"abc. ./x", u"abc/x"},
        {u"a/. ./b", u"a/b"},
        {u"a/   /b", u"a//b"},
        {u"a/x../b", u"a/x/b"},
        // doubled and trailing separators
        {u"C:/a/", u"C:/a"},
        {u"C:/a//", u"C:/a"},
        {u"a//", u"a"},
        {u"a/b///", u"a/b"},
        {u"C:///", u"C://"},
        {u"a/", u"a"},
        {u"C:/a//b", u"C:/a//b"},
        {u"a//../b", u"a//../b"},
        // backslashes are ordinary characters
        {u"C:\\a\\..\\b", u"C:\\a\\..\\b"},
        // drive, server and volume roots stay whole
        {u"C:/", u"C:/"},
        {u"C:", u"C:"},
        {u"//server/", u"//server/"},
        {u"//server", u"//server"},
        {u"//Bür\u00F6./x/..", u"//Bür\u00F6./"},
        {u"//s. /a. ", u"//s. /a"},
        {u"Data:", u"Data:"},
        {u"/", u"/"},
        {u"//", u"//"},
        {u"", u""},
        // a root name that takes the whole text leaves no root directory
        {u"/:", u"/:"},
        {u"/abc:", u"/abc:"},
        {u"/x/../y:", u"/x/../y:"},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText));
        EXPECT_EQ(TextOf(Path(c.fText)), c.fNormalized);
        // The member function must agree with the constructor. The empty path merely hosts the
        // call, and its own text plays no part in the expected result.
        EXPECT_EQ(TextOf(GPathName().GetNormalizedPortablePathFrom(U16(c.fText))), c.fNormalized);
        if (c.fStable) {
            // A second pass over the result must change nothing; otherwise copying a path through
            // its string could alter it. For example "../b", the result of "a/../../b", has to
            // stay "../b".
            EXPECT_EQ(TextOf(Path(c.fNormalized)), c.fNormalized);
        }
    }
}

TEST_F(GPathNameTest, RootNamesEndingTheTextMeasureWithinIt)
{
    // In these texts the colon is the last character, so the root name covers everything. No
    // character is left after it to examine for a root directory: the root path equals the whole
    // text and the relative path is empty.
    for (const char16_t* text : {u"/:", u"/abc:", u"//:"}) {
        SCOPED_TRACE(Printable(text));
        const GPathName path = Path(text);
        EXPECT_FALSE(path.HasRootDirectory());
        EXPECT_EQ(TextOf(path.GetRootPath()), text);
        EXPECT_TRUE(path.GetRelativePath().IsEmpty());
    }
}

TEST_F(GPathNameTest, AppendingToAStoredTextWithoutWholeUnitsStartsAfresh)
{
    // One byte of UTF-16 is no unit at all: the path reads as empty text.
    const unsigned char oddByte[] = {'a'};
    GPathName path;
    // SetPortablePath is used because it stores the string without normalising it, so the odd byte
    // really is what the path holds when the append starts.
    path.SetPortablePath(GString(oddByte, 1, GStringTestSupport::Unicode(), false));
    // The left side counts as empty, so no separator is put in front of the appended text: the
    // result is "x" and not "/x".
    path /= Path(u"x");
    EXPECT_EQ(TextOf(path), u"x");
}

TEST_F(GPathNameTest, AnUnchangedTextKeepsItsStoredFormAChangedOneBecomesUTF8)
{
    // Byte E9 is é in WinAnsi. The text is already normal, so the string is kept in its own
    // encoding and byte for byte.
    const GPathName unchanged(WinAnsi("C:/Caf\xE9/a"));
    EXPECT_EQ(EncodingName(unchanged.GetCrossPlatformString()), "WinAnsiEncoding");
    EXPECT_EQ(GTestSupport::StringOf(unchanged.GetCrossPlatformString().GetEncodedBuffer()), "C:/Caf\xE9/a");
    // Measuring and comparing read copies and leave the stored form alone.
    EXPECT_TRUE(unchanged.HasLeaf());
    // The two sides differ in encoding as well as in case, so equality has to work on decoded
    // characters and not on stored bytes.
    EXPECT_TRUE(unchanged == Path(u"c:/caf\u00E9/A"));
    EXPECT_EQ(EncodingName(unchanged.GetCrossPlatformString()), "WinAnsiEncoding");

    // Dropping "./" and the last "/" changes the text, and the rebuilt string is UTF-8: the single
    // byte E9 comes back as the two bytes C3 A9.
    const GPathName changed(WinAnsi("C:/Caf\xE9/./a/"));
    EXPECT_EQ(EncodingName(changed.GetCrossPlatformString()), "UTF-8Encoding");
    EXPECT_EQ(GTestSupport::StringOf(changed.GetCrossPlatformString().GetEncodedBuffer()), "C:/Caf\xC3\xA9/a");
}

TEST_F(GPathNameTest, CopiesKeepTheTextAsItIs)
{
    // A text that normalisation would change, so that the copies below show whether it ran. Copy
    // construction and assignment between paths keep it; passing its string to the constructor or
    // to SetCrossPlatformString turns it into "C:/a/b".
    const GPathName raw = RawPath(u"C:/a/./b/");
    EXPECT_EQ(TextOf(raw), u"C:/a/./b/");
    const GPathName copy(raw);
    EXPECT_EQ(TextOf(copy), u"C:/a/./b/");
    // Starts with a different text, so the assignment has to replace something.
    GPathName assigned("x");
    assigned = raw;
    EXPECT_EQ(TextOf(assigned), u"C:/a/./b/");
    EXPECT_EQ(TextOf(GPathName(raw.GetCrossPlatformString())), u"C:/a/b");

    GPathName set;
    set.SetCrossPlatformString(raw.GetCrossPlatformString());
    EXPECT_EQ(TextOf(set), u"C:/a/b");
    EXPECT_EQ(TextOf(GPathName("C:/x/../y")), u"C:/y");

    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(GPathName::cEmptyPathName.IsEmpty());
}

// ---------------------------------------------------------------------------
// Measurements

struct MeasureCase {
    const char16_t* fText;
    // Zero does not by itself mean that there is no root name: "//" measures 0 and still has one,
    // which is why the flag below is listed separately.
    int32_t fRootNameLength;
    bool fHasRootName;
    bool fHasRootDirectory;
    // Index of the leaf's first character in the whole text, or -1 when nothing follows the root.
    int32_t fLeafPosition;
};

TEST_F(GPathNameTest, RootAndLeafMeasurementTable)
{
    // A single letter before a colon is a root name wherever the text goes on, as in "C:a". A
    // longer name counts only when the colon ends the text: "Data:" has a root name of 5, "Data:x"
    // has none, yet its leaf still starts after the colon, at 5.
    const MeasureCase cases[] = {
        {u"C:/a", 2, true, true, 3},
        {u"C:/a/b", 2, true, true, 5},
        {u"C:/", 2, true, true, -1},
        {u"C:", 2, true, false, -1},
        {u"C:a", 2, true, false, 2},
        {u"//srv/share", 5, true, true, 6},
        {u"//server/share", 8, true, true, 9},
        {u"//srv", 5, true, false, -1},
        {u"//srv/", 5, true, true, -1},
        {u"//", 0, true, true, -1},
        {u"Data:", 5, true, false, -1},
        {u"Data:x", 0, false, false, 5},
        {u"/a", 0, false, true, 1},
        {u"/", 0, false, true, -1},
        {u"a", 0, false, false, 0},
        {u"a/b", 0, false, false, 2},
        {u"", 0, false, false, -1},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText));
        // The raw form makes the lengths and positions refer to exactly the text in the table.
        const MeasuredPath path(RawPath(c.fText));
        EXPECT_EQ(path.GetRootNameLength(), c.fRootNameLength);
        EXPECT_EQ(path.HasRootName(), c.fHasRootName);
        // Being relative depends on the root name alone, so "/a" is relative although it has a
        // root directory.
        EXPECT_EQ(path.IsRelative(), !c.fHasRootName);
        EXPECT_EQ(path.HasRootDirectory(), c.fHasRootDirectory);
        EXPECT_EQ(path.GetRootDirectoryLength(), c.fHasRootDirectory ? 1 : 0);
        // The relative part begins after the root name and the root separator, if there is one: 2
        // + 1 = 3 for "C:/a", 2 + 0 = 2 for "C:a".
        EXPECT_EQ(path.GetStartPositionRelativePath(), c.fRootNameLength + (c.fHasRootDirectory ? 1 : 0));
        EXPECT_EQ(path.GetLeafStartPosition(), c.fLeafPosition);
        EXPECT_EQ(path.HasLeaf(), c.fLeafPosition != -1);
        EXPECT_EQ(path.HasRootPath(), c.fHasRootName || c.fHasRootDirectory);
    }
}

// ---------------------------------------------------------------------------
// Equality and hash

TEST_F(GPathNameTest, EqualityAndHashIgnoreCase)
{
    struct Pair {
        GPathName fFirst;
        GPathName fSecond;
        bool fEqual;
    };
    // The pairs cover case folding beyond ASCII and across encodings: C3 84 in UTF-8 is Ä, and E4
    // in WinAnsi is ä.
    const Pair pairs[] = {
        {Path(u"C:/Data"), Path(u"c:/data"), true},
        {GPathName(UTF8("C:/\xC3\x84rger")), GPathName(WinAnsi("c:/\xE4RGER")), true},
        {Path(u"//SRV/Share/\u0416"), Path(u"//srv/share/\u0436"), true},
        {Path(u"C:/a/"), Path(u"C:/A"), true},  // normalised alike
        {Path(u"C:/a"), Path(u"C:/b"), false},
        {Path(u"C:/a"), Path(u"C:/a/b"), false},
        {GPathName(), Path(u""), true},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(Printable(TextOf(pair.fFirst)) + " vs " + Printable(TextOf(pair.fSecond)));
        EXPECT_EQ(pair.fFirst.Equals(pair.fSecond), pair.fEqual);
        EXPECT_EQ(pair.fFirst == pair.fSecond, pair.fEqual);
        EXPECT_EQ(pair.fFirst != pair.fSecond, !pair.fEqual);
        // Equal paths must share a hash, or hashed lookups would miss them. Unequal paths may
        // collide, so nothing is asked of their hashes.
        if (pair.fEqual) {
            EXPECT_EQ(pair.fFirst.GetHash(), pair.fSecond.GetHash());
        }
    }
    // Case is compared, never changed.
    EXPECT_EQ(TextOf(Path(u"c:/Data")), u"c:/Data");
}

// ---------------------------------------------------------------------------
// Joining

TEST_F(GPathNameTest, JoiningTable)
{
    struct JoinCase {
        const char16_t* fLeft;
        const char16_t* fRight;
        const char16_t* fResult;  // null: throws 40066
    };
    // The right side is refused when it has a root name, which includes "C:b" and "Data:".
    // Otherwise a separator is added where the left side lacks one, so "C:" and "a" give "C:/a",
    // not "C:a". The joined text is normalised as a whole: "a" with ".." ends up empty.
    const JoinCase cases[] = {
        {u"C:/x", u"/a", u"C:/x//a"},  // a single leading '/' counts as relative
        {u"", u"a/", u"a"},
        {u"C:", u"a", u"C:/a"},
        {u"C:/", u"a", u"C:/a"},
        {u"C:/x", u"y/../z", u"C:/x/z"},
        {u"//srv", u"share/x", u"//srv/share/x"},
        {u"C:/x", u"", u"C:/x"},
        {u"a", u"..", u""},
        {u"C:/a", u"C:/b", nullptr},
        {u"C:/a", u"C:b", nullptr},
        {u"C:/a", u"//srv/x", nullptr},
        {u"C:/a", u"Data:", nullptr},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(Printable(c.fLeft) + " / " + Printable(c.fRight));
        const GPathName left = Path(c.fLeft);
        const GPathName right = Path(c.fRight);
        // A separate copy for the assigning operator, so that left stays available as the
        // reference for the unchanged text.
        GPathName joined = left;
        if (c.fResult) {
            EXPECT_EQ(TextOf(left / right), c.fResult);
            joined /= right;
            EXPECT_EQ(TextOf(joined), c.fResult);
        } else {
            EXPECT_EQ(ThrownID([&] { return left / right; }), 40066);
            EXPECT_EQ(ThrownID([&] { joined /= right; }), 40066);
            EXPECT_EQ(TextOf(joined), TextOf(left)) << "unchanged after the throw";
        }
    }
}

TEST_F(GPathNameTest, JoiningStartsFromTheLeftTextAsItIs)
{
    // The left side is copied, not normalised again; a text appended to it
    // makes the whole be normalised, an empty one changes nothing.
    const GPathName left = RawPath(u"C:/a/./b");
    EXPECT_EQ(TextOf(left / GPathName()), u"C:/a/./b");
    EXPECT_EQ(TextOf(left / Path(u"c")), u"C:/a/b/c");
}

// ---------------------------------------------------------------------------
// Native and API forms

TEST_F(GPathNameTest, NativeFormConversions)
{
    // The setters give the portable text after normalisation.
    CheckEach({{u"\\\\?\\UNC\\srv\\share\\x", u"//srv/share/x"},
               {u"\\\\?\\C:\\x", u"C:/x"},
               {u"C:\\x\\", u"C:/x"},
               {u"C:\\a\\.\\b\\..\\c", u"C:/a/c"},
               {u"\\\\srv\\share", u"//srv/share"},
               {u"a\\b", u"a/b"},
               {u"", u""}},
              [](const char16_t* inNative, const char16_t* inPortable) {
                  // All three setters must read the same native text alike, dropping the long path
                  // prefix and turning "\\\\?\\UNC\\" back into the two leading slashes of a
                  // server path.
                  GPathName path;
                  path.SetNativePathString(U16(inNative));
                  EXPECT_EQ(TextOf(path), inPortable);
                  GPathName win32;
                  win32.SetWin32PathString(U16(inNative));
                  EXPECT_EQ(TextOf(win32), inPortable);
                  GPathName legacy;
                  legacy.SetLegacyPlatformString(U16(inNative));
                  EXPECT_EQ(TextOf(legacy), inPortable);
              });

    // The conversion alone does not normalise.
    GString portable;
    // Here the last separator survives as "C:/x/", whereas the setters above reduce the same input
    // to "C:/x".
    GPathName().ConvertNativeToPortable(U16(u"C:\\x\\"), portable);
    EXPECT_EQ(TextOf(portable), u"C:/x/");

    const GPathName path = Path(u"C:/a b/c.pdf");
    EXPECT_EQ(TextOf(path.GetNativePathString()), u"C:\\a b\\c.pdf");
    EXPECT_EQ(TextOf(path.GetWin32PathString()), u"C:\\a b\\c.pdf");
    EXPECT_EQ(TextOf(path.GetLegacyPlatformString()), u"C:\\a b\\c.pdf");
    EXPECT_TRUE(GPathName().GetNativePathString().IsEmpty());
}

TEST_F(GPathNameTest, APIFormTakesTheLongPathPrefixFrom247Characters)
{
    struct APICase {
        std::u16string fPortable;
        std::u16string fAPI;
    };
    const std::u16string tail246(243, u'a');  // "C:/" + 243 = 246 characters
    const std::u16string tail247(244, u'a');
    // "//srv/share/" has 12 characters, and 12 + 235 = 247, so this server path sits exactly on
    // the limit.
    const std::u16string server247 = u"//srv/share/" + std::u16string(235, u'b');
    // The limit counts the characters of the portable text, before any prefix is added. For a
    // server path the prefix replaces the two leading separators. A path needs both a root name
    // and a root directory to get it: "C:" followed directly by 245 letters is 247 long and still
    // goes without.
    const APICase cases[] = {
        {u"C:/" + tail246, u"C:\\" + tail246},
        {u"C:/" + tail247, u"\\\\?\\C:\\" + tail247},
        {server247, u"\\\\?\\UNC\\srv\\share\\" + std::u16string(235, u'b')},
        {u"//srv/share/x", u"\\\\srv\\share\\x"},
        // Relative paths stay as they are: the prefix would make them invalid.
        {std::u16string(247, u'r'), std::u16string(247, u'r')},
        {u"/" + std::u16string(246, u'a'), u"\\" + std::u16string(246, u'a')},
        {u"C:" + std::u16string(245, u'a'), u"C:" + std::u16string(245, u'a')},
        {u"", u""},
    };
    for (const APICase& c : cases) {
        // The long texts share their beginnings, so the trace shows 20 characters and the length
        // that tells them apart.
        SCOPED_TRACE(Printable(c.fPortable.substr(0, 20)) + " (" + std::to_string(c.fPortable.size()) + ")");
        const GPathName path = Path(c.fPortable);
        // Normalisation must leave the input alone, or its length would no longer be the one the
        // case is meant to test; the test stops here if it does not.
        ASSERT_EQ(TextOf(path), c.fPortable);
        EXPECT_EQ(TextOf(path.GetWin32APIPathString()), c.fAPI);
        // Reading the API form back gives the path again.
        GPathName back;
        back.SetNativePathString(path.GetWin32APIPathString());
        EXPECT_EQ(TextOf(back), c.fPortable);
    }
}

}  // namespace GPathNameTestLocal
}  // namespace
