// GPathName: roots, leaf, branch and extension, prefixes, component counts
// and relative paths.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/GPathNameTestSupport.h"

namespace {
namespace GPathNamePartsTestLocal {

using GPathNameTestSupport::Path;
using GPathNameTestSupport::Printable;
using GPathNameTestSupport::RawPath;
using GPathNameTestSupport::TextOf;
using GPathNameTestSupport::ThrownID;
using GStringTestSupport::U16;

// Checks how a path is taken apart into root, leaf, branch and extension, how those parts are
// replaced, and how two paths are compared or related. Each test walks a table, builds new paths
// for every row, calls the methods under test and compares the results with the row's columns. No
// path is carried from one row to the next, so rows can be added or reordered freely. Two tests
// end with a raw text, because a leaf with a trailing dot would not survive normalising.
class GPathNamePartsTest : public GPathNameTestSupport::GPathNameTestBase {};

TEST_F(GPathNamePartsTest, RootTable)
{
    // The root path is the root name followed by the root directory, and the relative path is what
    // remains, without a leading slash. For 'C:/a/b' that is 'C:' plus '/' and then 'a/b'. 'C:a'
    // has a name but no directory, which keeps it relative to the drive. Of a server path only the
    // server is the root; the share already belongs to the relative path.
    struct RootCase {
        const char16_t* fText;
        const char16_t* fRootName;
        const char16_t* fRootDirectory;
        const char16_t* fRootPath;
        const char16_t* fRelativePath;
    };
    const RootCase cases[] = {
        {u"C:/a/b", u"C:", u"/", u"C:/", u"a/b"},
        {u"C:a", u"C:", u"", u"C:", u"a"},
        {u"C:/", u"C:", u"/", u"C:/", u""},
        {u"//server/share/x", u"//server", u"/", u"//server/", u"share/x"},
        {u"//server", u"//server", u"", u"//server", u""},
        {u"/a/b", u"", u"/", u"/", u"a/b"},
        {u"a/b", u"", u"", u"", u"a/b"},
        {u"Data:", u"Data:", u"", u"Data:", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText));
        const GPathName path = Path(c.fText);
        EXPECT_EQ(TextOf(path.GetRootName()), c.fRootName);
        // Both kinds of getter are held to the same column, so they must agree on every row.
        EXPECT_EQ(TextOf(path.GetCrossPlatformRootNameString()), c.fRootName);
        EXPECT_EQ(TextOf(path.GetRootDirectory()), c.fRootDirectory);
        EXPECT_EQ(TextOf(path.GetCrossPlatformRootDirectoryString()), c.fRootDirectory);
        EXPECT_EQ(TextOf(path.GetRootPath()), c.fRootPath);
        EXPECT_EQ(TextOf(path.GetRelativePath()), c.fRelativePath);
    }
}

TEST_F(GPathNamePartsTest, ReplacingRoots)
{
    // Replacing the whole root also drops the old root directory, so the new root must bring its
    // own slash: 'C:/a/b' with 'D:' gives 'D:a/b', with 'D:/' it gives 'D:/a/b'. Replacing only
    // the name keeps the old slash, so '//old/a' with 'D:' gives 'D:/a'.
    struct SetRootCase {
        const char16_t* fText;
        const char16_t* fRoot;
        bool fWholePrefix;  // SetRootPath; else SetRootName
        const char16_t* fResult;
    };
    // The new root may be a longer path. '//srv/x' is then joined to 'a/b' with a slash, but gets
    // none when the old path was only 'C:/' and nothing follows.
    const SetRootCase cases[] = {
        {u"C:/a/b", u"D:", true, u"D:a/b"},
        {u"C:/a/b", u"D:/", true, u"D:/a/b"},
        {u"C:/a/b", u"//srv/x", true, u"//srv/x/a/b"},
        {u"//srv/share/a", u"E:/", true, u"E:/share/a"},
        {u"a/b", u"C:/", true, u"C:/a/b"},
        {u"", u"C:/x/./", true, u"C:/x"},
        {u"C:/", u"//srv/x", true, u"//srv/x"},
        {u"C:/a", u"//srv", false, u"//srv/a"},
        {u"//old/a", u"D:", false, u"D:/a"},
        {u"a", u"C:", false, u"C:a"},
    };
    for (const SetRootCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText) + " with " + Printable(c.fRoot));
        // The same replacement is made twice, once with a path argument and once with plain text.
        // The text version receives 'C:/x/./' as written and must still end with the same
        // normalised result.
        GPathName path = Path(c.fText);
        GPathName texts = Path(c.fText);
        if (c.fWholePrefix) {
            path.SetRootPath(Path(c.fRoot));
            texts.SetCrossPlatformRootPathString(U16(c.fRoot));
        } else {
            path.SetRootName(Path(c.fRoot));
            texts.SetCrossPlatformRootNameString(U16(c.fRoot));
        }
        EXPECT_EQ(TextOf(path), c.fResult);
        EXPECT_EQ(TextOf(texts), c.fResult);
    }
}

TEST_F(GPathNamePartsTest, LeafBranchAndExtensionTable)
{
    // The extension starts after the last dot, so 'a.tar.gz' splits into 'a.tar' and 'gz', while a
    // dot at the very start of a leaf does not begin one. The branch keeps the slash of a root, as
    // in 'C:/', but loses the separator after an ordinary folder, so 'a/b' gives 'a'.
    struct LeafCase {
        const char16_t* fText;
        const char16_t* fLeaf;
        const char16_t* fLeafWithoutExtension;
        const char16_t* fExtension;
        bool fHasExtension;
        const char16_t* fBranch;
        bool fHasBranch;
        // Differs from the branch where the root is more than a slash and no slash follows it:
        // 'C:a' and 'Data:x' give an empty text, and '//server' gives '/'.
        const char16_t* fMachOBranch;
    };
    const LeafCase cases[] = {
        {u"C:/a/b.txt", u"b.txt", u"b", u"txt", true, u"C:/a", true, u"C:/a"},
        {u"C:/a", u"a", u"a", u"", false, u"C:/", true, u"C:/"},
        {u"C:a", u"a", u"a", u"", false, u"C:", true, u""},
        {u"/a", u"a", u"a", u"", false, u"/", true, u"/"},
        {u"a/b", u"b", u"b", u"", false, u"a", true, u"a"},
        {u"a", u"a", u"a", u"", false, u"", false, u""},
        {u"a.tar.gz", u"a.tar.gz", u"a.tar", u"gz", true, u"", false, u""},
        {u".profile", u".profile", u".profile", u"", false, u"", false, u""},
        {u"//server/share", u"share", u"share", u"", false, u"//server/", true, u"//server/"},
        {u"//server", u"", u"", u"", false, u"//server", true, u"/"},
        {u"C:/", u"", u"", u"", false, u"C:/", true, u"C:/"},
        // Every trailing separator goes: stored as 'C:/a'.
        {u"C:/a//", u"a", u"a", u"", false, u"C:/", true, u"C:/"},
        {u"Data:x", u"x", u"x", u"", false, u"Data", true, u""},
        {u"", u"", u"", u"", false, u"", false, u""},
    };
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText));
        const GPathName path = Path(c.fText);
        EXPECT_EQ(TextOf(path.GetLeaf()), c.fLeaf);
        // There is no column for this: a path has a leaf exactly when the expected leaf text is
        // not empty.
        EXPECT_EQ(path.HasLeaf(), *c.fLeaf != 0);
        EXPECT_EQ(TextOf(path.GetLeafWithoutExtension()), c.fLeafWithoutExtension);
        EXPECT_EQ(TextOf(path.GetExtension()), c.fExtension);
        EXPECT_EQ(path.HasExtension(), c.fHasExtension);
        EXPECT_EQ(TextOf(path.GetBranch()), c.fBranch);
        EXPECT_EQ(path.HasBranch(), c.fHasBranch);
        EXPECT_EQ(TextOf(path.GetMachOBranch()), c.fMachOBranch);
    }
    // A leaf ending in '.' (only an unnormalised text has one) has an
    // extension position but no extension text.
    const GPathName dotted = RawPath(u"C:/x/report.");
    EXPECT_TRUE(dotted.HasExtension());
    EXPECT_EQ(TextOf(dotted.GetExtension()), u"");
    // The leaf is cut at the dot even though nothing follows it, so the dot itself goes too.
    EXPECT_EQ(TextOf(dotted.GetLeafWithoutExtension()), u"report");
}

TEST_F(GPathNamePartsTest, ReplacingLeavesAndExtensions)
{
    enum Operation { cLeaf, cLeafWithoutExtension, cExtension };
    struct ReplaceCase {
        const char16_t* fText;
        Operation fOperation;
        const char16_t* fWith;
        const char16_t* fResult;
    };
    // A path without a leaf, such as 'C:/' or '//srv', gets the new leaf appended, but a new
    // extension leaves 'C:/' as it is. An empty leaf removes the old one with its separator, and
    // an empty extension removes the dot as well. Replacing the leaf without its extension keeps
    // the old extension: 'a.txt' with 'b' gives 'b.txt'.
    const ReplaceCase cases[] = {
        {u"a", cLeaf, u"b", u"b"},
        {u"/a", cLeaf, u"b", u"/b"},
        {u"C:/", cLeaf, u"b", u"C:/b"},
        {u"C:/a", cLeaf, u"b", u"C:/b"},
        {u"C:/x/a.txt", cLeaf, u"b.pdf", u"C:/x/b.pdf"},
        {u"//srv/share", cLeaf, u"b", u"//srv/b"},
        {u"//srv", cLeaf, u"b", u"//srv/b"},
        {u"C:/x/y", cLeaf, u"sub\\z. ", u"C:/x/sub/z"},  // native text, normalised on appending
        {u"", cLeaf, u"b", u"b"},
        {u"a", cLeaf, u"b/./", u"b/./"},  // an emptied path takes the new leaf as it is
        {u"C:/x/y", cLeaf, u"", u"C:/x"},
        {u"C:a", cLeaf, u"b", u"C:b"},  // a drive-relative path stays one
        {u"Data:x", cLeaf, u"y", u"Data:y"},
        {u"C:/x/report.txt", cExtension, u"pdf", u"C:/x/report.pdf"},
        {u"C:/x/report", cExtension, u"pdf", u"C:/x/report.pdf"},
        {u"C:/", cExtension, u"pdf", u"C:/"},
        {u".profile", cExtension, u"txt", u".profile.txt"},
        {u"a.tar.gz", cExtension, u"zip", u"a.tar.zip"},
        {u"C:/x/a.txt", cExtension, u"", u"C:/x/a"},
        {u"C:/x/a.txt", cLeafWithoutExtension, u"b", u"C:/x/b.txt"},
        {u"C:/x/a", cLeafWithoutExtension, u"b", u"C:/x/b"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText) + " with " + Printable(c.fWith));
        // The replacing calls change the path itself, so every row starts from a new one.
        GPathName path = Path(c.fText);
        if (c.fOperation == cLeaf)
            path.ReplaceLeaf(U16(c.fWith));
        else if (c.fOperation == cLeafWithoutExtension)
            path.ReplaceLeafWithoutExtension(U16(c.fWith));
        else
            path.ReplaceExtension(U16(c.fWith));
        EXPECT_EQ(TextOf(path), c.fResult);
    }
    // The leaf of a dotted raw text gets the extension right after its dot.
    GPathName dotted = RawPath(u"C:/x/report.");
    dotted.ReplaceExtension(U16(u"pdf"));
    EXPECT_EQ(TextOf(dotted), u"C:/x/report.pdf");
}

TEST_F(GPathNamePartsTest, StartsWithTable)
{
    // Whole components are compared, not characters, and case is ignored. 'C:/ab' therefore does
    // not start with 'C:/a', though 'c:/A/b' does.
    struct StartsCase {
        const char16_t* fText;
        const char16_t* fPrefix;
        bool fResult;
    };
    // The server name counts as one unit too: '//srvx' does not start with '//srv', yet '//' alone
    // matches a server path. An empty prefix matches only an empty path, unlike an ordinary string
    // comparison.
    const StartsCase cases[] = {
        {u"C:/ab", u"C:/a", false},
        {u"C:/a/b", u"C:/a", true},
        {u"C:/a/b", u"C:/", true},
        {u"c:/A/b", u"C:/a", true},
        {u"C:/a", u"C:/a", true},
        {u"C:/a", u"c:/A", true},
        {u"C:/a", u"C:/a/b", false},
        {u"//srv/x", u"//", true},
        {u"//srv/x", u"//srv", true},
        {u"//srvx", u"//srv", false},
        {u"a/b", u"a", true},
        {u"a", u"", false},
        {u"", u"", true},
    };
    for (const StartsCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText) + " starts with " + Printable(c.fPrefix));
        EXPECT_EQ(Path(c.fText).StartsWith(Path(c.fPrefix)), c.fResult);
    }
}

TEST_F(GPathNamePartsTest, NumberOfComponentsTable)
{
    // Only the part after the root is counted, so '//server/share/x' has two components and 'C:/'
    // none. A '..' counts like a name, which makes two of '../..'.
    struct CountCase {
        const char16_t* fText;
        int32_t fCount;
    };
    const CountCase cases[] = {
        {u"C:/a/b", 2},
        {u"a/b", 2},
        {u"//server/share/x", 2},
        {u"C:/", 0},
        {u"C:", 0},
        {u"//server", 0},
        {u"", 0},
        {u"/a", 1},
        {u"C:a", 1},
        {u"../..", 2},
        // A trailing empty component counts once, and the count ends.
        {u"C://", 1},
        {u"//server//", 1},
        {u"C:/a//", 1},  // stored as 'C:/a/', counted on a copy normalised anew
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText));
        EXPECT_EQ(Path(c.fText).GetNumberOfComponents(), c.fCount);
    }
}

TEST_F(GPathNamePartsTest, RelativePathFromTable)
{
    // The components both paths share are dropped, each one left in the base becomes '..', and the
    // rest of the path follows. 'C:/x/y/z' from 'C:/x/w' shares 'C:/x', goes up once for 'w' and
    // continues with 'y/z', giving '../y/z'. Case does not matter in the comparison, for server
    // names as well.
    struct RelativeCase {
        const char16_t* fText;
        const char16_t* fBase;
        const char16_t* fResult;  // null: throws fError
        int32_t fError;
    };
    // Two different drives or servers give 40033, since no relative path can lead from one to the
    // other. If either side is relative or empty the error is 40067. A drive letter is not
    // required: '/a/b' and '/c' both start at the root and can be related.
    const RelativeCase cases[] = {
        {u"C:/x/y/z", u"C:/x/w", u"../y/z", 0},
        {u"C:/a", u"C:/a/b/c", u"../..", 0},
        {u"c:/X/y", u"C:/x", u"y", 0},
        {u"C:/a", u"C:/a", u"", 0},
        {u"C:/", u"C:/a", u"..", 0},
        {u"//srv/share/a", u"//SRV/share", u"a", 0},
        {u"/a/b", u"/c", u"../a/b", 0},
        {u"D:/x", u"C:/x", nullptr, 40033},
        {u"//one/x", u"//two/x", nullptr, 40033},
        {u"a/b", u"C:/", nullptr, 40067},
        {u"C:/", u"a", nullptr, 40067},
        {u"", u"C:/", nullptr, 40067},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(Printable(c.fText) + " from " + Printable(c.fBase));
        const GPathName path = Path(c.fText);
        const GPathName base = Path(c.fBase);
        // This tests the pointer, not the text. A path taken from itself expects an empty string,
        // which is not null and so is compared like any other result.
        if (c.fResult)
            EXPECT_EQ(TextOf(path.GetRelativePathFrom(base)), c.fResult);
        else
            EXPECT_EQ(ThrownID([&] { path.GetRelativePathFrom(base); }), c.fError);
    }
}

}  // namespace GPathNamePartsTestLocal
}  // namespace
