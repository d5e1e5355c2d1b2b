// Version resources of program files: the ELF section the build stamps, the
// trailer of files prepared by tools and tests, and the Windows layout that
// VerQueryValueW reads.
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/TestRoot.h"

// This test program carries a version resource of its own.
WIN32SHIM_VERSION_RESOURCE(
    "FileVersion=7.6.5.4\n"
    "ProductVersion=7.6.5.0\n"
    "FileType=1\n"
    "Translation=0409 04B0\n"
    "String.040904B0.FileVersion=7, 6, 5, 4\n");

namespace {

// Reads a file's version information, or returns an empty vector when it has none. The handle
// starts at 1 so that the check proves the call sets it to 0. The buffer is one byte larger than
// needed, which shows that a larger size is accepted, so the vector's size is not the exact size
// of the information.
std::vector<BYTE> ReadInfo(const std::u16string& inFile)
{
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeW(inFile.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0)
        return std::vector<BYTE>();
    std::vector<BYTE> info(size + 1);
    EXPECT_TRUE(GetFileVersionInfoW(inFile.c_str(), 0, size + 1, info.data()));
    return info;
}

std::u16string QueryText(const std::vector<BYTE>& inInfo, const char16_t* inPath)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(inInfo.data(), inPath, &value, &length))
        return u"<none>";
    return std::u16string(static_cast<const char16_t*>(value));
}

// A file below the private drive C: with a version trailer.
class VersionFileTest : public testing::Test {
protected:
    // Writes the content, attaches the version text unless it is empty, and returns the file's
    // Windows path. Truncating removes a file of the same name from an earlier run, trailer
    // included.
    std::u16string MakeFile(const std::string& inName, const std::string& inContent, const std::string& inVersion)
    {
        const std::string folder = GTestSupport::PrivateRootFolder() + "/drive_c/VersionTest";
        std::filesystem::create_directories(folder);
        {
            // The inner block closes the stream, and so flushes it, before AttachVersionResource
            // opens the file.
            std::ofstream file(folder + "/" + inName, std::ios::binary | std::ios::trunc);
            file << inContent;
        }
        if (!inVersion.empty()) {
            EXPECT_TRUE(Win32Shim::AttachVersionResource(folder + "/" + inName, inVersion));
        }
        return u"C:\\VersionTest\\" + Win32Shim::ToUtf16(inName);
    }
};

// Reads the resource that WIN32SHIM_VERSION_RESOURCE above put into this very program.
TEST(VersionProgram, TheBuildStampIsReadFromTheProgramFile)
{
    char16_t path[4096];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, 4096), 0u);
    const std::vector<BYTE> info = ReadInfo(path);
    ASSERT_FALSE(info.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00070006u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00050004u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00050000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(QueryText(info, u"\\StringFileInfo\\040904B0\\FileVersion"), u"7, 6, 5, 4");
}

// The error tells the reasons apart: a library without a resource, a missing file, and a missing
// folder on the way to it.
TEST(VersionProgram, ProgramsAndFilesWithoutResource)
{
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(Win32Shim::ToWindowsPath(G_TEST_LIBRARY_PATH).c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\no such file.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\no such folder\\x.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    BYTE buffer[16];
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\no such file.dll", 0, sizeof(buffer), buffer));
}

TEST_F(VersionFileTest, TextFilesHaveNoVersionUntilOneIsAttached)
{
    const std::u16string file = MakeFile("plain.txt", "just text\n", "");
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(file.c_str(), nullptr), 0u);
    // A text file is no program at all, so the error differs from that of a library without a
    // resource.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

    // Attaching twice replaces the first resource and keeps the content.
    const std::string linux = GTestSupport::PrivateRootFolder() + "/drive_c/VersionTest/plain.txt";
    ASSERT_TRUE(Win32Shim::AttachVersionResource(linux, "FileVersion=1.0.0.0\n"));
    ASSERT_TRUE(Win32Shim::AttachVersionResource(linux, "FileVersion=2.0.0.0\n"));
    std::ifstream in(linux, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "just text\nFileVersion=2.0.0.0\n#WIN32SHIM VERSIONINFO 0000000020\n");
    const std::vector<BYTE> info = ReadInfo(file);
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\", &value, &length));
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x00020000u);
}

// Checks the raw bytes, for programs that read the block without VerQueryValueW. Three words of
// header take 6 bytes and the key with its NUL 32, which makes 38; padding to a multiple of four
// puts the fixed information at 40, and its 52 bytes end at 92.
TEST_F(VersionFileTest, LaysTheInformationOutAsWindowsDoes)
{
    const std::vector<BYTE> info = ReadInfo(MakeFile("layout.dll", "MZ", "FileVersion=1.2.3.4\n"));
    ASSERT_GE(info.size(), 92u);
    // Puts a little-endian word together from single bytes, whatever the alignment of the offset.
    auto word = [&](size_t inOffset) { return static_cast<WORD>(info[inOffset] | (info[inOffset + 1] << 8)); };
    EXPECT_EQ(word(0), 92u);  // the whole block: header, key, padding, fixed information
    EXPECT_EQ(word(2), 52u);  // the fixed information's size
    EXPECT_EQ(word(4), 0u);   // binary
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&info[6])), u"VS_VERSION_INFO");
    DWORD signature = 0;
    std::memcpy(&signature, &info[40], 4);
    EXPECT_EQ(signature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    DWORD most = 0, least = 0;
    // The signature and the structure's version take 8 bytes, so the file version starts at 40 +
    // 8.
    std::memcpy(&most, &info[48], 4);
    std::memcpy(&least, &info[52], 4);
    EXPECT_EQ(most, 0x00010002u);
    EXPECT_EQ(least, 0x00030004u);
}

// Covers one and two translations, none at all, no fixed information, and lines ending in CR LF.
// Texts must be found whatever the case of the path, and even when no Translation line names their
// language. In the version text a doubled backslash stands for one, and a backslash with n for a
// line break.
TEST_F(VersionFileTest, FindsTranslationsAndTexts)
{
    const struct {
        const char* Name;
        const char* Version;
        // Four bytes for a pair of language and code page, so two pairs make 8.
        UINT TranslationBytes;  // 0: none
        const char16_t* Path;
        const char16_t* Text;
        bool HasFixed;
    } cases[] = {
        {"one.dll",
         "FileVersion=3.1.7.2\nTranslation=0409 04B0\nString.040904B0.FileVersion=3.1.7.2\n", 4,
         u"\\StringFileInfo\\040904B0\\FileVersion", u"3.1.7.2", true},
        {"two.dll",
         "FileVersion=5.2.0.14\nTranslation=0409 04B0\nTranslation=0407 04E4\n"
         "String.040704E4.FileVersion=5, 2, 0, 14\nString.040904B0.CompanyName=Some \\\\ Company\n",
         8, u"\\stringfileinfo\\040704e4\\FILEVERSION", u"5, 2, 0, 14", true},
        {"notrans.dll", "FileVersion=1.2.3.4\nString.040904B0.FileVersion=1,2\n", 0,
         u"\\StringFileInfo\\040904B0\\FileVersion", u"1,2", true},
        {"nofixed.dll", "Translation=0409 04B0\nString.040904B0.Comments=first\\nsecond\n", 4,
         u"\\StringFileInfo\\040904B0\\Comments", u"first\nsecond", false},
        {"dos.dll", "Translation=0409 04B0\r\nString.040904B0.Comments=ends\r\n", 4,
         u"\\StringFileInfo\\040904B0\\Comments", u"ends", false},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> info = ReadInfo(MakeFile(c.Name, "content", c.Version));
        ASSERT_FALSE(info.empty()) << c.Name;
        LPVOID value = nullptr;
        // Starts at 99 so that a failed query has to set the length to 0 itself to pass.
        UINT length = 99;
        EXPECT_EQ(VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &value, &length) != FALSE,
                  c.TranslationBytes != 0)
            << c.Name;
        EXPECT_EQ(length, c.TranslationBytes) << c.Name;
        EXPECT_EQ(QueryText(info, c.Path), c.Text) << c.Name;
        EXPECT_EQ(VerQueryValueW(info.data(), u"\\", &value, &length) != FALSE, c.HasFixed) << c.Name;
        // The language 0411 is in none of the files, so the query must fail and not fall back on
        // another one.
        EXPECT_FALSE(VerQueryValueW(info.data(), u"\\StringFileInfo\\041104B0\\FileVersion", &value, &length));
        EXPECT_EQ(length, 0u);
    }
    // The pairs of the second file (named in the long-path form): language
    // first, then code page.
    const std::vector<BYTE> info = ReadInfo(u"\\\\?\\C:\\versiontest\\TWO.DLL");
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &value, &length));
    const WORD* pairs = static_cast<const WORD*>(value);
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 0x04B0);
    EXPECT_EQ(pairs[2], 0x0407);
    EXPECT_EQ(pairs[3], 0x04E4);
    EXPECT_EQ(QueryText(info, u"\\StringFileInfo\\040904B0\\CompanyName"), u"Some \\ Company");
    // A text's length counts its characters with the NUL.
    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\StringFileInfo\\040704E4\\FileVersion", &value, &length));
    // "5, 2, 0, 14" has 11 characters; with the NUL that is 12, where a length in bytes would be
    // 24.
    EXPECT_EQ(length, 12u);
}

// Windows lets a caller take less than the full size. Queries must then keep to what was copied: a
// shorter value, or none.
TEST_F(VersionFileTest, ACutCopyKeepsQueriesInsideIt)
{
    const std::u16string file = MakeFile(
        "cut.dll", "x", "FileVersion=1.2.3.4\nTranslation=0409 04B0\nString.040904B0.FileVersion=1.2.3.4\n");
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    ASSERT_GT(size, 100u);
    // The filler differs from the zeros a fresh vector holds, so a write past the 60 bytes would
    // show.
    std::vector<BYTE> info(size, 0xEE);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, 60, info.data()));
    EXPECT_EQ(info[60], 0xEE);  // nothing written past the length given
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\", &value, &length));
    // The fixed information starts at byte 40, so 60 bytes hold the first 20 of its 52.
    EXPECT_EQ(length, 20u);  // what of the fixed information is there
    // The texts lie after the fixed information, which ends at 92, so none of them is in the copy.
    EXPECT_FALSE(VerQueryValueW(info.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &length));
}

}  // namespace
