// CDLLVersion: version numbers from the "FileVersion" text or the fixed
// version information of program files (given version resources by the
// Windows layer's test interface), the four places a name is searched in, the
// parse steps and the version text's buffer.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/GPathName.h"
#include "platform/win32/CDLLVersion.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace DLLVersionTestLocal {

struct Numbers {
    int32_t major;
    int32_t minor;
    int32_t build;
    bool operator==(const Numbers& inOther) const
    {
        return major == inOther.major && minor == inOther.minor && build == inOther.build;
    }
};

// GoogleTest finds this function through the namespace of Numbers, so a failed comparison shows
// 3.1.7 and not the bytes of the struct.
void PrintTo(const Numbers& inNumbers, std::ostream* outStream)
{
    *outStream << inNumbers.major << "." << inNumbers.minor << "." << inNumbers.build;
}

// Gives the four upper-case digits with leading zeros that the string keys use, so 0x409 becomes
// "0409". The value must fit in 16 bits, as a language identifier does; larger ones would give a
// longer key.
std::string Hex4(unsigned inValue)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", inValue);
    return text;
}

// Files with version resources below the layer's drive C:.
class CDLLVersionTest : public GStringTestSupport::GStringTestBase {
protected:
    // Writes the file at the Windows path, with the version text attached
    // unless it is empty; the Windows path is returned.
    static std::u16string MakeFile(const std::u16string& inWindowsPath, const std::string& inVersion)
    {
        // The standard library's file functions need the Linux path behind the Windows one, while
        // the code under test gets the Windows path; hence the conversion here and the return of
        // the original.
        std::string linux;
        EXPECT_TRUE(Win32Shim::ToLinuxPath(inWindowsPath, linux));
        std::filesystem::create_directories(std::filesystem::path(linux).parent_path());
        {
            // The inner block closes the stream, so the file is completely written before a
            // version resource is attached to it. Truncating lets a test write the same name
            // again.
            std::ofstream file(linux, std::ios::binary | std::ios::trunc);
            file << "MZ program";
        }
        if (!inVersion.empty()) {
            EXPECT_TRUE(Win32Shim::AttachVersionResource(linux, inVersion));
        }
        return inWindowsPath;
    }
    static void RemoveFile(const std::u16string& inWindowsPath)
    {
        std::string linux;
        ASSERT_TRUE(Win32Shim::ToLinuxPath(inWindowsPath, linux));
        std::filesystem::remove(linux);
    }
    static Numbers Read(const std::u16string& inName, bool& outRead)
    {
        // The numbers start at zero, so a failed attempt that writes nothing gives 0.0.0; outRead
        // tells that apart from a version that is really zero.
        Numbers numbers = {0, 0, 0};
        outRead = CDLLVersion::GetFileVersion(inName.c_str(), numbers.major, numbers.minor, numbers.build);
        return numbers;
    }
};

TEST(CDLLVersionParse, SplitsAtPeriodsOrCommas)
{
    // Each text goes through both parsers. Success needs three parts, so "1,2" fails with commas
    // although its major number was read. A number too large for 32 bits is held at 2147483647.
    const struct {
        const char16_t* text;
        bool periods;
        Numbers byPeriods;
        bool commas;
        Numbers byCommas;
    } cases[] = {
        {u"3.1.7.2", true, {3, 1, 7}, false, {3, 0, 0}},
        {u"5, 2, 0, 14", false, {5, 0, 0}, true, {5, 2, 0}},
        {u"1,2", false, {1, 0, 0}, false, {1, 2, 0}},
        // Runs of separators count as one; leading ones are skipped.
        {u"..10..20.30.", true, {10, 20, 30}, false, {0, 0, 0}},
        // White space and a sign before the digits; reading stops at the
        // first other character.
        {u" -4.+5.7b", true, {-4, 5, 7}, false, {-4, 0, 0}},
        {u"x.y.z", true, {0, 0, 0}, false, {0, 0, 0}},
        {u"99999999999.1.2", true, {2147483647, 1, 2}, false, {2147483647, 0, 0}},
        {u"", false, {-1, -1, -1}, false, {-1, -1, -1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(GStringTestSupport::Printable(test.text));
        // Starting at -1 shows which outputs were written: the empty text leaves all three at -1,
        // while "x.y.z" sets them to 0.
        Numbers numbers = {-1, -1, -1};
        EXPECT_EQ(CDLLVersion::ParseVersionWithPeriods(test.text, numbers.major, numbers.minor, numbers.build),
                  test.periods);
        // After a failure only the major number is compared. Parsing "5, 2, 0, 14" by periods
        // fails but still leaves 5 there, and the test promises nothing about the other two.
        if (test.periods)
            EXPECT_EQ(numbers, test.byPeriods);
        else
            EXPECT_EQ(numbers.major, test.byPeriods.major);
        // Reset, so that a number left by the first parser cannot pass as a result of the second.
        numbers = {-1, -1, -1};
        EXPECT_EQ(CDLLVersion::ParseVersionWithCommas(test.text, numbers.major, numbers.minor, numbers.build),
                  test.commas);
        if (test.commas)
            EXPECT_EQ(numbers, test.byCommas);
        else
            EXPECT_EQ(numbers.major, test.byCommas.major);
    }
    int32_t a = 0, b = 0, c = 0;
    EXPECT_FALSE(CDLLVersion::ParseVersionWithPeriods(nullptr, a, b, c));
}

TEST_F(CDLLVersionTest, ReadsTheVersionTextElseTheFixedInformation)
{
    // The language depends on the machine, so the key for the case with two translations is put
    // together at run time instead of being written out.
    const std::string user = Hex4(GetUserDefaultLangID());
    // The plain FileVersion entry is the fixed information and the String entries are the texts.
    // They differ on purpose, so the numbers show which source was used. "1,2" has too few parts
    // and gives way to the fixed 1.2.3. With two translations and no text for the user's language,
    // the fixed 7.8.9 is read and not the first translation's 1.1.1.
    const struct {
        const char* name;
        std::string version;
        Numbers expected;
    } cases[] = {
        {"periods.dll", "FileVersion=9.9.9.9\nTranslation=0409 04B0\nString.040904B0.FileVersion=3.1.7.2\n", {3, 1, 7}},
        {"commas.dll", "FileVersion=9.9.9.9\nTranslation=0407 04E4\nString.040704E4.FileVersion=5, 2, 0, 14\n",
         {5, 2, 0}},
        {"twoparts.dll", "FileVersion=1.2.3.4\nTranslation=0409 04B0\nString.040904B0.FileVersion=1,2\n", {1, 2, 3}},
        // Two translations: the user's default language with code page 04B0.
        {"twotrans.dll",
         "FileVersion=9.9.9.9\nTranslation=0407 04E4\nTranslation=0409 04B0\nString.040704E4.FileVersion=1.1.1\n"
         "String." + user + "04B0.FileVersion=4.5.6\n",
         {4, 5, 6}},
        {"twotransnouser.dll",
         "FileVersion=7.8.9.1\nTranslation=0407 04E4\nTranslation=0408 04E4\nString.040704E4.FileVersion=1.1.1\n",
         {7, 8, 9}},
        {"fixedonly.dll", "FileVersion=2.0.65535.3\n", {2, 0, 65535}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::u16string file =
            MakeFile(u"C:\\DLLVersionTest\\" + Win32Shim::ToUtf16(test.name), test.version);
        bool read = false;
        EXPECT_EQ(Read(file, read), test.expected);
        EXPECT_TRUE(read);

        // The object has to agree with the static call for the same file, both in its numbers and
        // in its validity.
        const CDLLVersion version(file.c_str());
        EXPECT_TRUE(version.IsValid());
        EXPECT_EQ((Numbers{version.GetMajorVersion(), version.GetMinorVersion(), version.GetBuildNumber()}),
                  test.expected);
    }
}

TEST_F(CDLLVersionTest, AFileWithoutVersionInformationFailsEveryAttempt)
{
    const std::u16string plain = MakeFile(u"C:\\DLLVersionTest\\plain.dll", "");
    // Set to true beforehand, so the false below must come from the call.
    bool read = true;
    EXPECT_EQ(Read(plain, read), (Numbers{0, 0, 0}));
    EXPECT_FALSE(read);
    // The left side of the || runs first, so "read" already holds this call's result when it is
    // tested; the check needs both a major number of 0 and a failed read.
    EXPECT_FALSE(Read(u"C:\\DLLVersionTest\\missing.dll", read).major != 0 || read);

    const CDLLVersion version(plain.c_str());
    EXPECT_FALSE(version.IsValid());
    EXPECT_EQ((Numbers{version.GetMajorVersion(), version.GetMinorVersion(), version.GetBuildNumber()}),
              (Numbers{0, 0, 0}));
    EXPECT_EQ(CDLLVersion::GetFileVersionString(plain.c_str()), nullptr);
    // The cast chooses the constructor that takes a text; a null name makes an invalid object.
    const CDLLVersion none(static_cast<const WCHAR*>(nullptr));
    EXPECT_FALSE(none.IsValid());
}

TEST_F(CDLLVersionTest, SearchesWindowsSystemAndCurrentFolderThenTheName)
{
    const std::u16string name = u"dllversion_probe.dll";
    // The same name lies in three folders with a different major number in each, so the number
    // read tells which folder the search reached first.
    MakeFile(u"C:\\Windows\\" + name, "FileVersion=1.0.0.0\n");
    MakeFile(u"C:\\Windows\\System32\\" + name, "FileVersion=2.0.0.0\n");
    MakeFile(u"C:\\DLLVersionTest\\Current\\" + name, "FileVersion=3.0.0.0\n");
    // The current folder belongs to the whole process, so it is saved here and set back at the end
    // for the tests that follow.
    std::vector<WCHAR> saved(32766, 0);
    ASSERT_GT(GetCurrentDirectoryW(static_cast<DWORD>(saved.size()), saved.data()), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\DLLVersionTest\\Current"));

    bool read = false;
    EXPECT_EQ(Read(name, read).major, 1);
    // Removing the copy that was just found lets the next place in the order answer: 1 from
    // Windows, then 2 from System32, then 3 from the current folder.
    RemoveFile(u"C:\\Windows\\" + name);
    EXPECT_EQ(Read(name, read).major, 2);
    RemoveFile(u"C:\\Windows\\System32\\" + name);
    EXPECT_EQ(Read(name, read).major, 3);
    // The last copy still exists, but no longer in a searched place, so all four attempts fail.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
    Read(name, read);
    EXPECT_FALSE(read);
    // An absolute name is read in the last attempt; a relative one there
    // against the current folder.
    EXPECT_EQ(Read(u"C:\\DLLVersionTest\\Current\\" + name, read).major, 3);
    EXPECT_EQ(Read(u"DLLVersionTest\\Current\\" + name, read).major, 3);

    ASSERT_TRUE(SetCurrentDirectoryW(saved.data()));
}

TEST_F(CDLLVersionTest, MakeSearchPathPrefixesTheFolderOrLeavesTheName)
{
    // MakeSearchPath changes the text in place and is given no length, so the caller must supply a
    // buffer of cPathBufferLength characters. The helper below copies size + 1 characters to
    // include the closing NUL.
    std::vector<WCHAR> path(CDLLVersion::cPathBufferLength, 0);
    auto set = [&](const std::u16string& inText) { std::copy(inText.c_str(), inText.c_str() + inText.size() + 1, path.begin()); };

    set(u"a.dll");
    EXPECT_TRUE(CDLLVersion::MakeSearchPath(path.data(), 0));
    EXPECT_EQ(std::u16string(path.data()), u"C:\\Windows\\a.dll");
    set(u"a.dll");
    EXPECT_TRUE(CDLLVersion::MakeSearchPath(path.data(), 1));
    std::vector<WCHAR> system(MAX_PATH, 0);
    ASSERT_GT(GetSystemDirectoryW(system.data(), MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(path.data()), std::u16string(system.data()) + u"\\a.dll");
    set(u"a.dll");
    // Step 3 succeeds without adding a folder, which leaves the name as given for the last
    // attempt. Step 4 lies past the end and fails, also without a change.
    EXPECT_TRUE(CDLLVersion::MakeSearchPath(path.data(), 3));
    EXPECT_EQ(std::u16string(path.data()), u"a.dll");
    EXPECT_FALSE(CDLLVersion::MakeSearchPath(path.data(), 4));
    EXPECT_EQ(std::u16string(path.data()), u"a.dll");

    // A joined path that does not fit leaves the buffer as it was.
    const std::u16string longName(32760, u'n');
    set(longName);
    // The prefix "C:\Windows\" adds 11 characters and would make the path 32771 long.
    EXPECT_FALSE(CDLLVersion::MakeSearchPath(path.data(), 0));
    EXPECT_EQ(std::u16string(path.data()), longName);
}

TEST_F(CDLLVersionTest, TheVersionTextIsCutToItsBuffer)
{
    // The limit is not a plain cut at the end of the buffer: 255 characters are kept whole, but
    // 256 or 400 are both reduced to 249.
    const struct {
        size_t length;
        size_t kept;
    } cases[] = {{10, 10}, {255, 255}, {256, 249}, {400, 249}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.length);
        // "1.2.3." has 6 characters, so the sevens fill the text up to exactly the wanted length.
        // Lengths below 6 would wrap around in the unsigned subtraction.
        const std::string text = "1.2.3." + std::string(test.length - 6, '7');
        const std::u16string file = MakeFile(u"C:\\DLLVersionTest\\long.dll",
                                             "FileVersion=1.2.3.4\nTranslation=0409 04B0\n"
                                             "String.040904B0.FileVersion=" + text + "\n");
        const WCHAR* read = CDLLVersion::GetFileVersionString(file.c_str());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::u16string(read), Win32Shim::ToUtf16(text.substr(0, test.kept)));
    }
}

TEST_F(CDLLVersionTest, EachThreadHasItsOwnVersionText)
{
    const std::u16string first = MakeFile(u"C:\\DLLVersionTest\\first.dll",
                                          "Translation=0409 04B0\nString.040904B0.FileVersion=1.1.1\n");
    const std::u16string second = MakeFile(u"C:\\DLLVersionTest\\second.dll",
                                           "Translation=0409 04B0\nString.040904B0.FileVersion=2.2.2\n");
    const WCHAR* text = CDLLVersion::GetFileVersionString(first.c_str());
    ASSERT_NE(text, nullptr);
    std::u16string other;
    // The lambda copies the text into a string before its thread ends, because a buffer that
    // belongs to the thread need not outlive it.
    std::thread reader([&] { other = CDLLVersion::GetFileVersionString(second.c_str()); });
    // Joining first makes it safe to read "other" and guarantees that the second call has happened
    // before the first thread's text is checked again.
    reader.join();
    EXPECT_EQ(other, u"2.2.2");
    EXPECT_EQ(std::u16string(text), u"1.1.1");
}

TEST_F(CDLLVersionTest, APathNameIsReadInItsApiForm)
{
    MakeFile(u"C:\\DLLVersionTest\\Path Name\\tool.exe", "FileVersion=6.5.4.3\n");
    const GPathName path("C:/DLLVersionTest/Path Name/tool.exe");
    const CDLLVersion version(path);
    EXPECT_TRUE(version.IsValid());
    EXPECT_EQ((Numbers{version.GetMajorVersion(), version.GetMinorVersion(), version.GetBuildNumber()}),
              (Numbers{6, 5, 4}));

    // Long enough for the long-path prefix of the API form.
    const std::u16string folder = u"C:\\DLLVersionTest\\" + std::u16string(240, u'd');
    // With 18 characters before the folder's name and 9 after it, the path has 267 characters,
    // more than the 260 of MAX_PATH, while the single name of 240 stays short enough for a file
    // system.
    MakeFile(folder + u"\\tool.exe", "FileVersion=8.7.6.5\n");
    const GPathName longPath(GStringTestSupport::U16(u"C:/DLLVersionTest/" + std::u16string(240, u'd') + u"/tool.exe"));
    // Checks the premise: without the prefix the read below would not exercise the long form at
    // all.
    ASSERT_EQ(GStringTestSupport::Text(longPath.GetWin32APIPathString()).substr(0, 4), u"\\\\?\\");
    Numbers numbers = {0, 0, 0};
    EXPECT_TRUE(CDLLVersion::GetFileVersion(longPath, numbers.major, numbers.minor, numbers.build));
    EXPECT_EQ(numbers, (Numbers{8, 7, 6}));
}

}  // namespace DLLVersionTestLocal
}  // namespace
