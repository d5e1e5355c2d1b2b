// GPathName: the device-independent, colon-separated, slash-separated, URL
// and UNC text forms, and valid file names.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimFiles.h"
#include "tests/platform/GPathNameTestSupport.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace {
namespace GPathNameFormsTestLocal {

using GPathNameTestSupport::CheckEach;
using GPathNameTestSupport::Path;
using GPathNameTestSupport::Printable;
using GPathNameTestSupport::TextOf;
using GPathNameTestSupport::ThrownID;
using GStringTestSupport::U16;

// Checks how a path kept as portable text is turned into other notations and read back, and which
// inputs are refused. Many of the tests hand CheckEach a table of text pairs and a lambda that
// converts one text and compares the outcome with the other; some lambdas also read the result
// back. Tests that depend on the computer name and on connected drives use the second fixture,
// which sets up the Win32 shim before each test and restores it afterwards. The URL test for
// relative paths changes the current folder of the process itself.
class GPathNameFormsTest : public GPathNameTestSupport::GPathNameTestBase {};

TEST_F(GPathNameFormsTest, DeviceIndependentFormBothWays)
{
    // Runs each pair through the static conversions and through the getter and setter, so a row
    // belongs in this table only if it converts exactly in both directions.
    const auto bothWays = [](const char16_t* inPortable, const char16_t* inDI) {
        GString di;
        GPathName::ConvertPortableToDISpec(U16(inPortable), di);
        EXPECT_EQ(TextOf(di), inDI);
        GString portable;
        GPathName::ConvertDISpecToPortable(U16(inDI), portable);
        EXPECT_EQ(TextOf(portable), inPortable);

        EXPECT_EQ(TextOf(Path(inPortable).GetDIPathString()), inDI);
        GPathName path;
        path.SetDIPathString(U16(inDI));
        EXPECT_EQ(TextOf(path), inPortable);
    };
    // A single leading slash introduces a drive or a server here: '/C/dir' is a drive,
    // '/srv/share' a server. A path that really starts at the root therefore gets a second slash,
    // as '/a' becomes '//a'.
    CheckEach({{u"C:/dir", u"/C/dir"},
               {u"C:", u"/C"},
               {u"//srv/share", u"/srv/share"},
               {u"/a", u"//a"},
               {u"/", u"//"},
               {u"a/b", u"a/b"},
               {u"..", u"../"},
               {u"", u"./"}},
              bothWays);
}

TEST_F(GPathNameFormsTest, DeviceIndependentSetterRefusesURLs)
{
    for (const char16_t* url : {u"http://host/a", u"ftp://host/a"}) {
        SCOPED_TRACE(Printable(url));
        // The path starts with a value so that the check after the throw can show that a refused
        // URL leaves it unchanged.
        GPathName path = Path(u"C:/keep");
        EXPECT_EQ(ThrownID([&] { path.SetDIPathString(U16(url)); }), 40090);
        EXPECT_EQ(TextOf(path), u"C:/keep");
    }
    // The test is case-sensitive, and the text is normalised once converted.
    GPathName upper;
    upper.SetDIPathString(U16(u"HTTP://x"));
    EXPECT_EQ(TextOf(upper), u"HTTP://x");
    GPathName dotted;
    dotted.SetDIPathString(U16(u"/C/dir/./a/"));
    EXPECT_EQ(TextOf(dotted), u"C:/dir/a");
}

// A relative path of several components starts with a colon, a single name has none, and '..'
// shows as one more colon: '../a' gives '::a'. Colons and slashes inside names trade places, so
// 'x/a:b' gives ':x:a/b'. A folder directly under '/Volumes' stays together with it as the first
// element.
TEST_F(GPathNameFormsTest, ColonSeparatedForm)
{
    // Portable text to the form.
    CheckEach({{u"a/b", u":a:b"},
               {u"../a", u"::a"},
               {u"..", u"::"},
               {u"a", u"a"},
               {u"/a/b", u"/:a:b"},
               {u"/", u"/:"},
               {u"/Volumes/HD/a", u"/Volumes/HD:a"},
               {u"/Volumes/HD", u"/Volumes/HD:"},
               {u"x/a:b", u":x:a/b"},
               {u"C:/dir", u":C/:dir"},
               {u"", u""}},
              [](const char16_t* inPortable, const char16_t* inCFM) {
                  const GPathName path = Path(inPortable);
                  EXPECT_EQ(TextOf(path.GetCFMPathString()), inCFM);
                  // Reading the form back gives the path again.
                  GPathName back;
                  back.SetCFMPathString(path.GetCFMPathString());
                  EXPECT_EQ(TextOf(back), inPortable);
              });

    // The form to portable text: the conversion alone, not normalised.
    CheckEach({{u"HD:a:b", u"HD/a/b"},
               {u"::a", u"../a"},
               {u":a:b", u"a/b"},
               {u"HD:", u"HD/"},
               {u":", u""},
               {u"a", u"a"},
               {u":a/b:", u"a:b"},
               {u"", u""}},
              [](const char16_t* inCFM, const char16_t* inPortable) {
                  // In '::a' the first colon marks the path as relative and the second goes up one
                  // level, giving '../a'. A final colon leaves a slash in 'HD:' but nothing in
                  // ':a/b:', which starts with a colon.
                  GString portable;
                  GPathName().ConvertCFMToPortable(U16(inCFM), portable);
                  EXPECT_EQ(TextOf(portable), inPortable);
              });
}

TEST_F(GPathNameFormsTest, SlashSeparatedFormsAreThePortableText)
{
    const GPathName path = Path(u"C:/a b/c");
    EXPECT_EQ(TextOf(path.GetMachOPathString()), u"C:/a b/c");
    GString unix;
    path.ConvertPortableToUNIX(path.GetCrossPlatformString(), unix);
    EXPECT_EQ(TextOf(unix), u"C:/a b/c");
    GPathName set;
    // Unlike the plain conversion above, the setter normalises: the '.' component and the trailing
    // slash are dropped.
    set.SetMachOPathString(U16(u"/Users/x/./y/"));
    EXPECT_EQ(TextOf(set), u"/Users/x/y");
}

TEST_F(GPathNameFormsTest, ValidFileNames)
{
    struct NameCase {
        const char16_t* fName;
        int32_t fFlags;
        const char16_t* fResult;
    };
    // The flags are bits that add up. 1 replaces the colon, 2 and 8 the slash, and 4 the whole set
    // of reserved characters; -1 has all bits set and 0 replaces nothing. So 3 is 1 plus 2 and
    // leaves '*' and '?' alone.
    const NameCase cases[] = {
        {u"a:b/c*d", -1, u"a_b_c_d"},
        {u"a:b/c*d", 1, u"a_b/c*d"},
        {u"a:b/c*d", 2, u"a:b_c*d"},
        {u"a:b/c*d", 8, u"a:b_c*d"},
        {u"a:b/c*d", 4, u"a_b_c_d"},
        {u"\\*?\"<>|", 4, u"_______"},
        {u"\\*?\"<>|:/", 3, u"\\*?\"<>|__"},
        {u"a:b", 0, u"a:b"},
        {u"plain \u00E9", -1, u"plain \u00E9"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(Printable(c.fName) + " flags " + std::to_string(c.fFlags));
        // CreateValidFileName changes its argument in place, so each row needs a fresh string.
        GString name = U16(c.fName);
        GPathName::CreateValidFileName(name, c.fFlags, u'_');
        EXPECT_EQ(TextOf(name), c.fResult);
    }
}

TEST_F(GPathNameFormsTest, URLForm)
{
    // A drive path follows three slashes, while a server path brings its own two and ends up with
    // four in total. 'Data:' counts as having a root, so no current folder is put before it.
    CheckEach({{u"C:/My Files/a.pdf", u"file:///C:/My%20Files/a.pdf"},
               {u"//srv/x", u"file:////srv/x"},
               {u"C:/a#b%c/\u00E9", u"file:///C:/a#b%c/\u00E9"},  // only spaces are escaped
               {u"Data:", u"file:///Data:"}},
              [](const char16_t* inPortable, const char16_t* inURL) {
                  EXPECT_EQ(TextOf(Path(inPortable).GetURLPathString()), inURL);
              });
}

TEST_F(GPathNameFormsTest, URLOfARelativePathStartsAtTheCurrentFolder)
{
    // The folder is made on the host below 'drive_c', where the shim looks for drive C:. It must
    // exist before SetCurrentDirectoryW can enter it.
    std::filesystem::create_directories(GTestSupport::PrivateRootFolder() + "/drive_c/work dir");
    WCHAR saved[MAX_PATH + 1] = {0};
    // The current folder belongs to the whole process, so it is saved before the change. The
    // checks after the change are EXPECTs, which do not leave the test early and so let it reach
    // the restoring call at the end.
    const DWORD savedLength = GetCurrentDirectoryW(MAX_PATH + 1, saved);
    ASSERT_GT(savedLength, 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work dir"));

    EXPECT_EQ(TextOf(Path(u"a b/c.pdf").GetURLPathString()), u"file:///C:/work%20dir/a%20b/c.pdf");
    // An empty path stands for the current folder itself, without a trailing slash.
    EXPECT_EQ(TextOf(GPathName().GetURLPathString()), u"file:///C:/work%20dir");

    SetCurrentDirectoryW(saved);
}

// UNC forms on a computer named PC1 whose drive Q: is connected to a share.
class GPathNameUNCTest : public GPathNameTestSupport::GPathNameTestBase {
protected:
    void SetUp() override
    {
        Win32Shim::Settings& settings = fSettings.Edit();
        // This name decides which UNC paths count as local: 'C:/dir' becomes '\\PC1\C$\dir', and
        // only a matching computer name is turned back into a drive.
        settings.ComputerName = "PC1";
        settings.NetworkDrives = {{'Q', "\\\\srv\\share", ""}};
        fSettings.Apply();
    }
    void TearDown() override
    {
        // One test overrides a drive type. Clearing it here keeps the override from reaching later
        // tests, even when that test fails.
        Win32Shim::ClearDriveTypeOverrides();
        fSettings.Restore();
    }

    GTestSupport::ShimSettingsScope fSettings;
};

TEST_F(GPathNameUNCTest, PortableToUNC)
{
    // The drive letter keeps its case and a bare root loses its slash. A connected drive is
    // replaced by its share, so 'Q:/dir/a' becomes '\\srv\share\dir\a' and not a 'Q$' path.
    CheckEach({{u"C:/dir", u"\\\\PC1\\C$\\dir"},
               {u"C:/dir/a.pdf", u"\\\\PC1\\C$\\dir\\a.pdf"},
               {u"c:/x", u"\\\\PC1\\c$\\x"},
               {u"C:/", u"\\\\PC1\\C$"},
               {u"//srv/share/x", u"\\\\srv\\share\\x"},
               {u"Q:/dir/a", u"\\\\srv\\share\\dir\\a"}},
              [](const char16_t* inPortable, const char16_t* inUNC) {
                  EXPECT_EQ(TextOf(Path(inPortable).GetUNCPathString()), inUNC);
              });
}

TEST_F(GPathNameUNCTest, UNCToPortable)
{
    // Two things must hold for a drive to come out: the computer name matches as a whole, ignoring
    // case, and the share is a letter followed by '$'. 'PC1x' fails the first and 'share' the
    // second, so both stay server paths.
    CheckEach({{u"\\\\PC1\\C$\\dir", u"C:/dir"},
               {u"\\\\pc1\\d$", u"d:"},
               {u"\\\\other\\share\\x", u"//other/share/x"},
               {u"\\\\PC1\\share\\x", u"//PC1/share/x"},
               {u"\\\\PC1x\\C$", u"//PC1x/C$"}},
              [](const char16_t* inUNC, const char16_t* inPortable) {
                  GString portable;
                  GPathName::ConvertUNCSpecToPortable(U16(inUNC), portable);
                  EXPECT_EQ(TextOf(portable), inPortable);
                  GPathName path;
                  path.SetUNCPathString(U16(inUNC));
                  EXPECT_EQ(TextOf(path), inPortable);
              });

    // There and back on a fixed drive.
    GPathName path = Path(u"C:/dir");
    path.SetUNCPathString(path.GetUNCPathString());
    EXPECT_EQ(TextOf(path), u"C:/dir");
}

TEST_F(GPathNameUNCTest, PathsWithoutUniversalNameThrowTheSystemError)
{
    // Drive D: must be a CD-ROM before the loop runs, since a fixed drive would get a UNC name as
    // C: does. The other texts are an unconnected drive letter, a path with no root and a root
    // name longer than one letter.
    Win32Shim::SetDriveTypeOverride('D', DRIVE_CDROM);
    for (const char16_t* text : {u"R:/x", u"a/b", u"D:/x", u"Data:"}) {
        SCOPED_TRACE(Printable(text));
        EXPECT_EQ(ThrownID([&] { Path(text).GetUNCPathString(); }), 40073);
    }
}

}  // namespace GPathNameFormsTestLocal
}  // namespace
