// Special folders: SHGetFolderPathW, SHGetSpecialFolderPathW,
// SHGetKnownFolderPath.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>

#include "FileTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/SystemText.h"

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
    // Its parent folders exist only once another test has asked for them:
    // the profile's through the layer (as it makes C:\Users, every user's),
    // the rest below it here.
    std::u16string local;
    ASSERT_EQ(FolderPath(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, local), S_OK);
    ASSERT_EQ(burnParent.rfind(local + u"\\", 0), 0u);
    for (size_t end = burnParent.find(u'\\', local.size() + 1); end != std::u16string::npos;
         end = burnParent.find(u'\\', end + 1))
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

namespace {

// A user of the machine whose profile the layer has not seen, for one scope:
// the layer's user name is the given one, and no profile of that name (in
// any case) is there when the scope begins or after it ends.
class NewUser : public SettingsTestSupport::SettingsScope {
public:
    explicit NewUser(const std::string& inName) : fName(inName)
    {
        std::u16string path;
        // C:\Users is there.
        EXPECT_EQ(FolderPath(CSIDL_COMMON_DOCUMENTS, path), S_OK);
        RemoveProfiles();
        (*this)->UserName = inName;
        Apply();
    }
    ~NewUser()
    {
        Restore();
        RemoveProfiles();
    }
    std::u16string Profile() const { return u"C:\\Users\\" + W(fName); }
    std::string LinuxProfile() const { return Linux(u"C:\\Users") + "/" + fName; }
    // The profile's name that comes after the user's own: "<user>.<computer>".
    std::string NextName() const { return fName + "." + Win32Shim::GetSettings().ComputerName; }

private:
    // Every folder of C:\Users whose name begins with the user's, in any case.
    void RemoveProfiles() const
    {
        const std::string users = Linux(u"C:\\Users");
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(users, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= fName.size() && strncasecmp(name.c_str(), fName.c_str(), fName.size()) == 0)
                found.push_back(entry.path().string());
        }
        for (const std::string& path : found)
            std::filesystem::remove_all(path, error);
    }

    std::string fName;
};

// The process's umask for one scope.
class UmaskScope {
public:
    explicit UmaskScope(mode_t inMask) : fSaved(umask(inMask)) {}
    ~UmaskScope() { umask(fSaved); }

private:
    mode_t fSaved;
};

mode_t ModeOf(const std::string& inLinuxPath)
{
    struct stat info = {};
    EXPECT_EQ(lstat(inLinuxPath.c_str(), &info), 0) << inLinuxPath;
    return info.st_mode & 07777;
}

// The ways a process comes to make its user's profile.
struct ProfileRequest {
    const char* Name;
    std::function<bool()> Ask;  // true when the call succeeded
};

const ProfileRequest cProfileRequests[] = {
    {"Profile",
     [] {
         std::u16string path;
         return FolderPath(CSIDL_PROFILE | CSIDL_FLAG_CREATE, path) == S_OK;
     }},
    {"RoamingAppData",
     [] {
         std::u16string path;
         return FolderPath(CSIDL_APPDATA, path) == S_OK;
     }},
    {"KnownDocuments",
     [] {
         PWSTR path = nullptr;
         const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &path);
         CoTaskMemFree(path);
         return result == S_OK;
     }},
    {"TemporaryFolder",
     [] {
         WCHAR path[MAX_PATH];
         return GetTempPathW(MAX_PATH, path) > 0;
     }},
};

void PrintTo(const ProfileRequest& inRequest, std::ostream* outStream)
{
    *outStream << inRequest.Name;
}

class ProfileMadeTest : public testing::TestWithParam<ProfileRequest> {};

// Under the usual umask (022) a folder the layer makes is open to every
// user to read; the profile is the user's alone whatever the umask, so that
// what the user keeps in it (preferences, exported files, made 0644 there)
// reaches no other user.
TEST_P(ProfileMadeTest, IsItsUsersAloneWhateverTheUmask)
{
    const ProfileRequest& request = GetParam();
    for (mode_t mask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(testing::Message() << "umask " << mask);
        NewUser user(std::string("New") + request.Name);
        UmaskScope umaskScope(mask);
        ASSERT_TRUE(request.Ask());
        EXPECT_EQ(ModeOf(user.LinuxProfile()), 0700u);
        struct stat info = {};
        ASSERT_EQ(lstat(user.LinuxProfile().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, geteuid());
        // The folders inside are made as before.
        std::u16string path;
        EXPECT_EQ(FolderPath(CSIDL_LOCAL_APPDATA, path), S_OK);
        EXPECT_TRUE(IsFolder(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, ProfileMadeTest, testing::ValuesIn(cProfileRequests),
                         [](const testing::TestParamInfo<ProfileRequest>& inInfo) { return inInfo.param.Name; });

// What another user, or a link, put where a user's profile is to be, given
// the Linux path of the profile (its name as the layer's user has it), the
// name after it ("<user>.<computer>", a Linux path too) and an empty folder
// elsewhere: the folder that the planted thing leads to, which nothing may
// touch, goes to outPlanted. False when the row cannot be laid here (the
// reason in outWhyNot).
struct FoundProfile {
    const char* Name;
    // Which name the user's profile then has: 0 its user's, 1 the next, 2
    // the next with ".000"; -1 none (every name taken).
    int Profile;
    std::function<bool(const std::string& inProfile, const std::string& inNext, const std::string& inElsewhere,
                       std::string& outPlanted, std::string& outWhyNot)>
        Lay;
};

bool MakeFolderOf(const std::string& inPath, uid_t inUser, mode_t inMode)
{
    return GTestSupport::MakeFolderWithoutLinks(inPath, 0700) &&
           GTestSupport::SetOwnerWithoutLinks(inPath, inUser, inUser) &&
           GTestSupport::SetModeWithoutLinks(inPath, inMode);
}

bool MakeAnotherUsersFolder(const std::string& inPath, std::string& outPlanted, std::string& outWhyNot)
{
    outPlanted = inPath;
    outWhyNot = GTestSupport::WhyNoOtherUsers();
    return outWhyNot.empty() && MakeFolderOf(inPath, GTestSupport::cFirstOtherUser, 0777);
}

std::string InUpperCase(std::string inPath)
{
    const size_t leaf = inPath.rfind('/') + 1;
    for (size_t i = leaf; i < inPath.size(); ++i)
        inPath[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(inPath[i])));
    return inPath;
}

// The name ".000" to ".999" after the next.
std::string Numbered(const std::string& inNext, int inNumber)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03d", inNumber);
    return inNext + digits;
}

const FoundProfile cFoundProfiles[] = {
    {"AnotherUsersFolder", 1,
     [](const std::string& inProfile, const std::string&, const std::string&, std::string& outPlanted,
        std::string& outWhyNot) { return MakeAnotherUsersFolder(inProfile, outPlanted, outWhyNot); }},
    {"AnotherUsersFolderInAnotherCase", 1,
     [](const std::string& inProfile, const std::string&, const std::string&, std::string& outPlanted,
        std::string& outWhyNot) { return MakeAnotherUsersFolder(InUpperCase(inProfile), outPlanted, outWhyNot); }},
    {"LinkToAFolderOfItsUser", 1,
     [](const std::string& inProfile, const std::string&, const std::string& inElsewhere, std::string& outPlanted,
        std::string&) {
         outPlanted = inElsewhere;
         return symlink(inElsewhere.c_str(), inProfile.c_str()) == 0;
     }},
    // A link to a folder yet to be made: nothing is made through it.
    {"LinkToNothing", 1,
     [](const std::string& inProfile, const std::string&, const std::string& inElsewhere, std::string& outPlanted,
        std::string&) {
         outPlanted = inElsewhere;
         return symlink((inElsewhere + "/missing").c_str(), inProfile.c_str()) == 0;
     }},
    // Made open to all by the user itself (or by an older layer): still the
    // user's own, and made the user's alone again.
    {"ItsUsersFolderOpenToAll", 0,
     [](const std::string& inProfile, const std::string&, const std::string&, std::string&, std::string&) {
         return MakeFolderOf(inProfile, geteuid(), 0777);
     }},
    // The other user took the next name too.
    {"AnotherUsersFolderAndTheNextName", 2,
     [](const std::string& inProfile, const std::string& inNext, const std::string&, std::string& outPlanted,
        std::string& outWhyNot) {
         return MakeAnotherUsersFolder(inNext, outPlanted, outWhyNot) &&
                MakeAnotherUsersFolder(inProfile, outPlanted, outWhyNot);
     }},
    // The user's profile made under the next name while another user's
    // folder had the user's, which has gone since: found again there.
    {"ItsProfileUnderTheNextName", 1,
     [](const std::string&, const std::string& inNext, const std::string&, std::string&, std::string&) {
         return MakeFolderOf(inNext, geteuid(), 0700);
     }},
    // Every name of the profile another user's (or a link): no profile.
    {"EveryNameTaken", -1,
     [](const std::string& inProfile, const std::string& inNext, const std::string& inElsewhere,
        std::string& outPlanted, std::string& outWhyNot) {
         outWhyNot = GTestSupport::WhyNoOtherUsers();
         if (!outWhyNot.empty() || !MakeFolderOf(inProfile, GTestSupport::cFirstOtherUser, 0777) ||
             symlink(inElsewhere.c_str(), inNext.c_str()) != 0)
             return false;
         for (int number = 0; number < 1000; ++number)
             if (!MakeFolderOf(Numbered(inNext, number), GTestSupport::cFirstOtherUser, 0755))
                 return false;
         outPlanted = inProfile;
         return true;
     }},
};

// Whether the Linux folder holds nothing.
bool IsEmptyFolder(const std::string& inPath)
{
    std::error_code error;
    return std::filesystem::is_empty(inPath, error) && !error;
}

void PrintTo(const FoundProfile& inFound, std::ostream* outStream)
{
    *outStream << inFound.Name;
}

class ProfileFoundTest : public testing::TestWithParam<FoundProfile> {};

// A folder found under the name of the user's profile is loaded as the
// user's profile only when it is a folder of the user: one that another
// user made (C:\Users is open to every user for their own profiles) or a
// link is left alone (the layer makes nothing in it), and the profile is
// found or made under the next name that is free or the user's, as
// Windows does. The path every call gives is that profile's; without a
// name left the calls fail with the error Windows gives for a profile it
// cannot load, whose text names the folder and its maker.
TEST_P(ProfileFoundTest, IsTakenOnlyWhenItIsItsUsersOwnFolder)
{
    const FoundProfile& found = GetParam();
    const std::string elsewhere = Linux(TestFolder());
    NewUser user(std::string("Found") + found.Name);
    const std::string next = Linux(u"C:\\Users") + "/" + user.NextName();
    std::string planted, whyNot;
    if (!found.Lay(user.LinuxProfile(), next, elsewhere, planted, whyNot)) {
        ASSERT_FALSE(whyNot.empty()) << "the row could not be laid";
        GTEST_SKIP() << "not laid here: " << whyNot;
    }
    const bool refused = found.Profile < 0;
    const std::u16string profile = found.Profile == 0   ? user.Profile()
                                   : found.Profile == 1 ? u"C:\\Users\\" + W(user.NextName())
                                                        : u"C:\\Users\\" + W(Numbered(user.NextName(), 0));
    const HRESULT expected = refused ? HRESULT_FROM_WIN32(ERROR_USER_PROFILE_LOAD) : S_OK;
    std::u16string path;
    EXPECT_EQ(FolderPath(CSIDL_PROFILE, path), expected);
    EXPECT_EQ(FolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE, path), expected);
    EXPECT_EQ(path, refused ? u"" : profile + u"\\AppData\\Roaming");
    EXPECT_EQ(FolderPath(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY, path), expected);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(FolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, path, token), expected);
    EXPECT_EQ(path, refused ? u"" : profile + u"\\Documents");
    CloseHandle(token);
    PWSTR known = reinterpret_cast<PWSTR>(1);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_CREATE, nullptr, &known), expected);
    CoTaskMemFree(known);
    // The temporary folder lies in the profile.
    WCHAR temp[MAX_PATH] = {};
    if (refused) {
        EXPECT_EQ(GetTempPathW(MAX_PATH, temp), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_PROFILE_LOAD));
        const std::string told = GTestSupport::SystemText(ERROR_USER_PROFILE_LOAD);
        EXPECT_EQ(0u, told.find(std::string("User profile cannot be loaded. The folder C:\\Users\\Found") + found.Name))
            << told;
        EXPECT_NE(std::string::npos, told.find(user.LinuxProfile())) << told;
        EXPECT_NE(std::string::npos, told.find("uid " + std::to_string(GTestSupport::cFirstOtherUser))) << told;
        EXPECT_NE(std::string::npos, told.find("An administrator moves that folder out of C:\\Users")) << told;
    } else {
        EXPECT_EQ(std::u16string(temp, GetTempPathW(MAX_PATH, temp)), profile + u"\\AppData\\Local\\Temp\\");
        EXPECT_TRUE(IsFolder(profile + u"\\AppData\\Local\\Temp"));
        EXPECT_EQ(ModeOf(Linux(profile)), static_cast<mode_t>(0700));
        struct stat info = {};
        ASSERT_EQ(lstat(Linux(profile).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, geteuid());
        // Under a later name, no folder of the user's has the user's name.
        if (found.Profile > 0) {
            EXPECT_TRUE(lstat(user.LinuxProfile().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                        info.st_uid != geteuid());
        }
    }
    // The folders of the machine are there as before.
    EXPECT_EQ(FolderPath(CSIDL_COMMON_APPDATA, path), S_OK);
    if (!planted.empty()) {
        EXPECT_TRUE(IsEmptyFolder(planted)) << planted;
    }
}

INSTANTIATE_TEST_SUITE_P(Found, ProfileFoundTest, testing::ValuesIn(cFoundProfiles),
                         [](const testing::TestParamInfo<FoundProfile>& inInfo) { return inInfo.param.Name; });

// Whether the Linux folder watched by inWatch was listed since the watch
// began (a read of the folder itself, not of an entry in it).
bool ListedSince(int inWatch)
{
    bool listed = false;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(inWatch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            listed = listed || ((event->mask & IN_ACCESS) && event->len == 0);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return listed;
}

// Another user's folders have the user's name and the next, so the profile
// is made under the next with ".000". Every later call finds it by its name,
// without listing C:\Users: other users may fill that folder with entries,
// and each listing would go through all of them.
TEST(ProfileUnderANumberedName, IsFoundAtEachCallWithoutListingTheProfilesFolder)
{
    NewUser user("Numbered");
    const std::string users = Linux(u"C:\\Users");
    std::string planted, whyNot;
    for (const std::string& taken : {user.LinuxProfile(), users + "/" + user.NextName()}) {
        if (!MakeAnotherUsersFolder(taken, planted, whyNot)) {
            ASSERT_FALSE(whyNot.empty()) << "another user's folder could not be made";
            GTEST_SKIP() << "not laid here: " << whyNot;
        }
    }
    const std::u16string roaming = u"C:\\Users\\" + W(Numbered(user.NextName(), 0)) + u"\\AppData\\Roaming";
    std::u16string path;
    ASSERT_EQ(FolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE, path), S_OK);
    ASSERT_EQ(path, roaming);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, users.c_str(), IN_ACCESS), 0);
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(FolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE, path), S_OK);
        EXPECT_EQ(path, roaming);
    }
    EXPECT_FALSE(ListedSince(watch));
    close(watch);
}

// As the layer's user named by the first argument, once the file of the
// second exists: asks for its profile, made when missing, and writes its
// path into the file of the third. 0 when it got one.
G_TEST_CHILD(StartsForTheFirstTime)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.UserName = inArguments.at(0);
    Win32Shim::SetSettings(settings);
    GTestSupport::WaitFor([&] { return std::filesystem::exists(inArguments.at(1)); });
    std::u16string path;
    if (FolderPath(CSIDL_PROFILE | CSIDL_FLAG_CREATE, path) != S_OK)
        return 11;
    std::ofstream(inArguments.at(2)) << Win32Shim::ToUtf8(path);
    return 0;
}

// Processes of one user that start for the first time at once, while
// another user's folder has the user's name, all take one profile under
// the next name: the one that makes it first, which the others find.
TEST(Win32ShimShellFolders, FirstStartsOfAUserAtOnceTakeOneProfile)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "another user's folder needs another uid: " << whyNot;
    NewUser user("Racing");
    ASSERT_TRUE(MakeFolderOf(user.LinuxProfile(), GTestSupport::cFirstOtherUser, 0755));
    const std::string folder = Linux(TestFolder());
    std::vector<pid_t> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(GTestSupport::StartChild(
            "StartsForTheFirstTime", {"Racing", folder + "/go", folder + "/profile" + std::to_string(i)}));
    GTestSupport::ChildScope scope(starts);
    std::ofstream(folder + "/go") << "go";
    for (int code : GTestSupport::WaitChildren(starts))
        EXPECT_EQ(0, code) << "11: no profile";
    const std::string expected = "C:\\Users\\" + user.NextName();
    for (int i = 0; i < 4; ++i) {
        std::string got;
        std::getline(std::ifstream(folder + "/profile" + std::to_string(i)), got);
        EXPECT_EQ(expected, got) << i;
    }
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(Linux(u"C:\\Users")))
        if (strncasecmp(entry.path().filename().c_str(), "Racing", 6) == 0)
            made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ((std::vector<std::string>{"Racing", user.NextName()}), made);
}

// A folder every user makes entries in, a call that makes a folder below
// it (true when it succeeded), and a special folder in it.
struct MachineFolder {
    const char* Name;
    const char16_t* Path;
    std::function<bool()> MakeBelow;
    int Csidl;
};

void PrintTo(const MachineFolder& inFolder, std::ostream* outStream)
{
    *outStream << inFolder.Name;
}

const MachineFolder cMachineFolders[] = {
    {"Profiles", u"C:\\Users",
     [] {
         WCHAR path[MAX_PATH];
         return GetTempPathW(MAX_PATH, path) > 0;  // made on every call, as on Windows
     },
     CSIDL_PROFILE},
    {"CommonApplicationData", u"C:\\ProgramData",
     [] {
         std::error_code ignored;
         std::filesystem::remove_all(Linux(u"C:\\ProgramData\\Microsoft"), ignored);
         std::u16string path;
         return FolderPath(CSIDL_COMMON_TEMPLATES, path) == S_OK;
     },
     CSIDL_COMMON_APPDATA},
};

class MachineFolderLeftTest : public testing::TestWithParam<MachineFolder> {};

// Made by the layer, the folder is every user's to make entries in; found
// with other modes (as its owner set them, or as a process killed before
// it opened the folder left it), it keeps them: the layer opens no folder
// it did not make to other users. Its owner goes on making folders in it.
TEST_P(MachineFolderLeftTest, KeepsTheModesItIsFoundWith)
{
    ASSERT_TRUE(GetParam().MakeBelow());
    const std::string folder = Linux(GetParam().Path);
    const mode_t made = ModeOf(folder);
    EXPECT_EQ(made, static_cast<mode_t>(01777));
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const bool madeBelow = GetParam().MakeBelow();
    const mode_t found = ModeOf(folder);
    chmod(folder.c_str(), made);  // as the other tests find it
    EXPECT_TRUE(madeBelow);
    EXPECT_EQ(found, static_cast<mode_t>(0755));
}

INSTANTIATE_TEST_SUITE_P(Folders, MachineFolderLeftTest, testing::ValuesIn(cMachineFolders),
                         [](const testing::TestParamInfo<MachineFolder>& inInfo) { return inInfo.param.Name; });

class MachineFolderLinkTest : public testing::TestWithParam<MachineFolder> {};

// A link in the place of a folder every user makes entries in leads where
// whoever put it there chose: nothing is made through it, and the call that
// would is refused as a path the system does not trust.
TEST_P(MachineFolderLinkTest, IsNotGoneThroughAndIsRefused)
{
    ASSERT_TRUE(GetParam().MakeBelow());
    const std::string folder = Linux(GetParam().Path);
    const std::string saved = folder + " saved", elsewhere = folder + " elsewhere";
    ASSERT_EQ(0, rename(folder.c_str(), saved.c_str()));
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(elsewhere, 0777));
    ASSERT_EQ(0, symlink(elsewhere.c_str(), folder.c_str()));
    EXPECT_FALSE(GetParam().MakeBelow());
    std::u16string path;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT), FolderPath(GetParam().Csidl | CSIDL_FLAG_CREATE, path));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "made through the link";
    unlink(folder.c_str());
    rmdir(elsewhere.c_str());
    ASSERT_EQ(0, rename(saved.c_str(), folder.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Folders, MachineFolderLinkTest, testing::ValuesIn(cMachineFolders),
                         [](const testing::TestParamInfo<MachineFolder>& inInfo) { return inInfo.param.Name; });

// What the user is told of a refused profile names the cause.
TEST(Win32ShimShellFolders, ARefusedProfileIsToldAsOneThatCannotBeLoaded)
{
    char text[2048] = {};
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_USER_PROFILE_LOAD, 0, text, sizeof text, nullptr),
              0u);
    EXPECT_EQ(0u, std::string(text).find("User profile cannot be loaded.")) << text;
}

}  // namespace

}  // namespace ShellFoldersTests
