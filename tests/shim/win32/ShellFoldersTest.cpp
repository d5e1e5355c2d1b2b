// Special folders: SHGetFolderPathW, SHGetSpecialFolderPathW,
// SHGetKnownFolderPath.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <shlobj.h>

#include "FileTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"

namespace ShellFoldersTests {

using namespace FileTestSupport;

namespace {

// The settings with another Wow64 flag, for one scope.
class Wow64Setting : public SettingsTestSupport::SettingsScope {
public:
    explicit Wow64Setting(bool inWow64)
    {
        (*this)->Wow64 = inWow64;
        Apply();
    }
};

std::u16string Profile()
{
    return u"C:\\Users\\" + W(Win32Shim::GetSettings().UserName);
}

bool IsFolder(const std::u16string& inPath)
{
    const DWORD attributes = GetFileAttributesW(inPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows' names ignore case.
bool FileSystemNamesMatch(const std::u16string& inFirst, const std::u16string& inSecond)
{
    auto upper = [](std::u16string inText) {
        for (char16_t& c : inText)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        return inText;
    };
    return upper(inFirst) == upper(inSecond);
}

HRESULT FolderPath(int inCsidl, std::u16string& outPath, HANDLE inToken = nullptr)
{
    WCHAR buffer[MAX_PATH] = {u'x'};
    const HRESULT result = SHGetFolderPathW(nullptr, inCsidl, inToken, SHGFP_TYPE_CURRENT, buffer);
    outPath = buffer;
    return result;
}

}  // namespace

TEST(Win32ShimShellFolders, FoldersLieBelowDriveCAndAreMade)
{
    Wow64Setting wow64(true);
    const std::u16string profile = Profile();
    WCHAR buffer[MAX_PATH];
    const std::u16string system(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
    EXPECT_TRUE(FileSystemNamesMatch(system, u"C:\\Windows\\System32"));
    const struct {
        int Csidl;
        std::u16string Path;
    } cases[] = {
        {CSIDL_PROFILE, profile},
        {CSIDL_PERSONAL, profile + u"\\Documents"},
        {CSIDL_DESKTOPDIRECTORY, profile + u"\\Desktop"},
        {CSIDL_APPDATA, profile + u"\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, profile + u"\\AppData\\Local"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_SYSTEM, system},
        {CSIDL_FONTS, u"C:\\Windows\\Fonts"},
        {CSIDL_STARTUP, profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
        {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
        // A 32-bit program on 64-bit Windows.
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files (x86)"},
        {CSIDL_PROGRAM_FILESX86, u"C:\\Program Files (x86)"},
        {CSIDL_PROGRAM_FILES_COMMON, u"C:\\Program Files (x86)\\Common Files"},
        {CSIDL_SYSTEMX86, u"C:\\Windows\\SysWOW64"},
    };
    for (const auto& c : cases) {
        std::u16string path;
        EXPECT_EQ(FolderPath(c.Csidl | CSIDL_FLAG_CREATE, path), S_OK) << c.Csidl;
        EXPECT_EQ(path, c.Path) << c.Csidl;
        EXPECT_TRUE(IsFolder(path)) << c.Csidl;
    }

    // The temporary folder lies in the local application data.
    WCHAR temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    EXPECT_EQ(std::u16string(temp), profile + u"\\AppData\\Local\\Temp\\");

    Wow64Setting native(false);
    std::u16string path;
    EXPECT_EQ(FolderPath(CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE, path), S_OK);
    EXPECT_EQ(path, u"C:\\Program Files");
    EXPECT_EQ(FolderPath(CSIDL_SYSTEMX86, path), S_OK);
    EXPECT_EQ(path, system);
}

TEST(Win32ShimShellFolders, FoldersOnlySomeMachinesHaveExistOnceMade)
{
    std::u16string path;
    const std::u16string burn = Profile() + u"\\AppData\\Local\\Microsoft\\Windows\\Burn\\Burn";
    RemoveDirectoryW(burn.c_str());
    EXPECT_EQ(FolderPath(CSIDL_CDBURN_AREA, path), E_FAIL);
    EXPECT_EQ(path, u"");
    EXPECT_FALSE(IsFolder(burn));
    PWSTR known = reinterpret_cast<PWSTR>(1);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_CDBurning, 0, nullptr, &known), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(known, nullptr);
    EXPECT_EQ(FolderPath(CSIDL_CDBURN_AREA | CSIDL_FLAG_DONT_VERIFY, path), S_OK);
    EXPECT_EQ(path, burn);
    EXPECT_FALSE(IsFolder(burn));
    WCHAR buffer[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_CDBURN_AREA, TRUE));
    EXPECT_EQ(std::u16string(buffer), burn);
    EXPECT_TRUE(IsFolder(burn));
    EXPECT_EQ(FolderPath(CSIDL_CDBURN_AREA, path), S_OK);
}

TEST(Win32ShimShellFolders, FoldersWithoutAPathAndBadArgumentsAreRefused)
{
    std::u16string path;
    EXPECT_EQ(FolderPath(CSIDL_BITBUCKET, path), E_INVALIDARG);
    EXPECT_EQ(FolderPath(CSIDL_PRINTERS | CSIDL_FLAG_CREATE, path), E_INVALIDARG);
    EXPECT_EQ(FolderPath(0x7F, path), E_INVALIDARG);
    EXPECT_EQ(path, u"");
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 7, buffer), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, nullptr), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, reinterpret_cast<HANDLE>(0x7FF0), SHGFP_TYPE_CURRENT, buffer),
              HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));

    // A folder is in the way of one to be made.
    const std::u16string burnParent = Profile() + u"\\AppData\\Local\\Microsoft\\Windows\\Burn";
    const std::u16string burn = burnParent + u"\\Burn";
    RemoveDirectoryW(burn.c_str());
    // Its parent folders exist only once another test has asked for them.
    for (size_t end = burnParent.find(u'\\', 3); end != std::u16string::npos; end = burnParent.find(u'\\', end + 1))
        CreateDirectoryW(burnParent.substr(0, end).c_str(), nullptr);
    CreateDirectoryW(burnParent.c_str(), nullptr);
    File blocker(burn, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_TRUE(blocker.IsOpen());
    blocker.Close();
    EXPECT_EQ(FolderPath(CSIDL_CDBURN_AREA | CSIDL_FLAG_CREATE, path), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    DeleteFileW(burn.c_str());
}

TEST(Win32ShimShellFolders, TokensChooseTheProfile)
{
    std::u16string path;
    EXPECT_EQ(FolderPath(CSIDL_APPDATA, path, reinterpret_cast<HANDLE>(-1)), S_OK);
    EXPECT_EQ(path, u"C:\\Users\\Default\\AppData\\Roaming");
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(FolderPath(CSIDL_PROFILE, path, token), S_OK);
    EXPECT_EQ(path, Profile());
    CloseHandle(token);
}

TEST(Win32ShimShellFolders, KnownFoldersAreTheFoldersOfTheirIds)
{
    const struct {
        const KNOWNFOLDERID* Id;
        int Csidl;
    } cases[] = {
        {&FOLDERID_Profile, CSIDL_PROFILE},
        {&FOLDERID_RoamingAppData, CSIDL_APPDATA},
        {&FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA},
        {&FOLDERID_ProgramData, CSIDL_COMMON_APPDATA},
        {&FOLDERID_Windows, CSIDL_WINDOWS},
        {&FOLDERID_System, CSIDL_SYSTEM},
        {&FOLDERID_Documents, CSIDL_PERSONAL},
        {&FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES},
        {&FOLDERID_Startup, CSIDL_STARTUP},
    };
    for (const auto& c : cases) {
        PWSTR known = nullptr;
        EXPECT_EQ(SHGetKnownFolderPath(*c.Id, KF_FLAG_CREATE, nullptr, &known), S_OK) << c.Csidl;
        std::u16string path;
        EXPECT_EQ(FolderPath(c.Csidl, path), S_OK);
        EXPECT_EQ(std::u16string(known ? known : u""), path) << c.Csidl;
        CoTaskMemFree(known);
    }
    // The id has a GUID of Windows' own.
    EXPECT_EQ(FOLDERID_RoamingAppData.Data1, 0x3EB685DBu);
    EXPECT_EQ(FOLDERID_RoamingAppData.Data4[7], 0x3D);

    PWSTR path = reinterpret_cast<PWSTR>(1);
    const KNOWNFOLDERID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &path), E_INVALIDARG);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_RecycleBinFolder, 0, nullptr, &path), E_FAIL);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, nullptr), E_INVALIDARG);
}

}  // namespace ShellFoldersTests
