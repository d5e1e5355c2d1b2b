/*
 * Checks how the layer converts text between UTF-16 and UTF-8, and paths between Windows and
 * Linux. Path expectations are held as pairs and run through one shared helper, which converts the
 * Windows side and compares. The private root folder stands for the layer's root, so drive C: is
 * expected in its drive_c folder, while Z: is the Linux root itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shim/Win32Shim.h"
#include "tests/support/TestRoot.h"

namespace {

TEST(Win32ShimText, RoundTripsEveryPlaneThroughUtf8)
{
    const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(Win32Shim::ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(Win32Shim::ToUtf16(Win32Shim::ToUtf8(text)), text);
}

TEST(Win32ShimText, InvalidUnitsBecomeReplacementCharacters)
{
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // The literal is split because "\xBD" followed directly by b would be read as one longer hex
    // escape.
    EXPECT_EQ(Win32Shim::ToUtf8(lone, 3), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Win32Shim::ToUtf16("a\xC3"), u"a\uFFFD");
}

// A Windows path and the Linux path the layer's test interface gives for it.
struct PathCase {
    std::u16string windows;
    std::string linux;
};

template <size_t N>
void ExpectLinuxPaths(const PathCase (&inCases)[N])
{
    for (const PathCase& c : inCases) {
        std::string linux;
        // ASSERT_TRUE leaves this helper alone, so the later cases are skipped but the calling
        // test goes on.
        ASSERT_TRUE(Win32Shim::ToLinuxPath(c.windows, linux)) << Win32Shim::ToUtf8(c.windows);
        EXPECT_EQ(linux, c.linux);
    }
}

TEST(Win32ShimPaths, DrivesMapBelowTheRootAndBack)
{
    const std::string root = GTestSupport::PrivateRootFolder();
    ASSERT_FALSE(root.empty());
    const PathCase cases[] = {
        {u"C:\\Users\\x.txt", root + "/drive_c/Users/x.txt"},
        {u"c:/Users", root + "/drive_c/Users"},
        {u"\\\\?\\C:\\long", root + "/drive_c/long"},
        {u"Z:\\usr\\lib", "/usr/lib"},
        {u"C:", root + "/drive_c/"},
    };
    ExpectLinuxPaths(cases);
    EXPECT_EQ(Win32Shim::ToWindowsPath(root + "/drive_c/Users/x.txt"), u"C:\\Users\\x.txt");
    EXPECT_EQ(Win32Shim::ToWindowsPath("/usr/lib"), u"Z:\\usr\\lib");
    std::string ignored;
    EXPECT_FALSE(Win32Shim::ToLinuxPath(u"Q:\\nothing", ignored));
    EXPECT_FALSE(Win32Shim::ToLinuxPath(u"relative\\path", ignored));
}

TEST(Win32ShimPaths, ExistingNamesAreFoundIgnoringCaseAndTheRestTakenAsGiven)
{
    const std::string drive = GTestSupport::PrivateRootFolder() + "/drive_c";
    std::filesystem::create_directories(drive + "/CaseProbe/system32");
    // Folders on disk give their own spelling; from the first missing name on, the caller's
    // spelling stays.
    const PathCase cases[] = {
        {u"C:\\caseprobe\\System32\\New.dll", drive + "/CaseProbe/system32/New.dll"},
        {u"C:\\CASEPROBE\\Missing\\SYSTEM32", drive + "/CaseProbe/Missing/SYSTEM32"},
        {u"c:/caseprobe/system32/", drive + "/CaseProbe/system32/"},
    };
    ExpectLinuxPaths(cases);
}

}  // namespace
