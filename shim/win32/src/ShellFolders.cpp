// Special folders: SHGetFolderPathW, SHGetSpecialFolderPathW,
// SHGetKnownFolderPath.
//
// Each folder is a base (the profile, application data, the Windows
// folder, ...) and a path below it. The folders every Windows machine has
// (the profile and its usual folders, application data, the public
// folders, the Windows and program-files folders, the start menu) are made
// when they are asked for and missing, as they would be there on Windows;
// the others exist only once made (CSIDL_FLAG_CREATE, KF_FLAG_CREATE). The
// profiles' folder and the common application data, which every user makes
// entries in, are open to every Linux user of the root when made here, and
// are used only when they are trusted as shared folders (SharedFolders.h);
// the calling user's profile is that user's alone (FindUserProfile), as the
// profile Windows makes for a user.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Accounts.h"
#include "FileSystem.h"
#include "FolderListing.h"
#include "RegistryHive.h"
#include "SecurityTokens.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winshell.h"
#include "shim/winsysinfo.h"

namespace FolderIdsLocal {

constexpr uint32_t HexDigit(char inDigit)
{
    return inDigit >= '0' && inDigit <= '9'   ? static_cast<uint32_t>(inDigit - '0')
           : inDigit >= 'A' && inDigit <= 'F' ? static_cast<uint32_t>(inDigit - 'A' + 10)
           : inDigit >= 'a' && inDigit <= 'f' ? static_cast<uint32_t>(inDigit - 'a' + 10)
                                              : throw "not a hexadecimal digit";
}

constexpr uint32_t HexValue(const char* inText, int inDigits)
{
    uint32_t value = 0;
    for (int i = 0; i < inDigits; ++i)
        value = value * 16 + HexDigit(inText[i]);
    return value;
}

// A folder id from its registry text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
// The ids below are constants: a malformed text does not compile.
constexpr KNOWNFOLDERID Parse(const char* inText)
{
    if (inText[8] != '-' || inText[13] != '-' || inText[18] != '-' || inText[23] != '-' || inText[36] != 0)
        throw "not a folder id";
    KNOWNFOLDERID id{};
    id.Data1 = HexValue(inText, 8);
    id.Data2 = static_cast<WORD>(HexValue(inText + 9, 4));
    id.Data3 = static_cast<WORD>(HexValue(inText + 14, 4));
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<BYTE>(HexValue(inText + (i < 2 ? 19 + 2 * i : 20 + 2 * i), 2));
    return id;
}

}  // namespace FolderIdsLocal

constexpr KNOWNFOLDERID FOLDERID_Profile = FolderIdsLocal::Parse("5E6C858F-0E22-4760-9AFE-EA3317B67173");
constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = FolderIdsLocal::Parse("3EB685DB-65F9-4CF6-A03A-E3EF65729F3D");
constexpr KNOWNFOLDERID FOLDERID_LocalAppData = FolderIdsLocal::Parse("F1B32785-6FBA-4FCF-9D55-7B8E7F157091");
constexpr KNOWNFOLDERID FOLDERID_ProgramData = FolderIdsLocal::Parse("62AB5D82-FDC1-4DC3-A9DD-070D1D495D97");
constexpr KNOWNFOLDERID FOLDERID_Public = FolderIdsLocal::Parse("DFDF76A2-C82A-4D63-906A-5644AC457385");
constexpr KNOWNFOLDERID FOLDERID_PublicDocuments = FolderIdsLocal::Parse("ED4824AF-DCE4-45A8-81E2-FC7965083634");
constexpr KNOWNFOLDERID FOLDERID_PublicDesktop = FolderIdsLocal::Parse("C4AA340D-F20F-4863-AFEF-F87EF2E6BA25");
constexpr KNOWNFOLDERID FOLDERID_Windows = FolderIdsLocal::Parse("F38BF404-1D43-42F2-9305-67DE0B28FC23");
constexpr KNOWNFOLDERID FOLDERID_System = FolderIdsLocal::Parse("1AC14E77-02E7-4E5D-B744-2EB1AE5198B7");
constexpr KNOWNFOLDERID FOLDERID_SystemX86 = FolderIdsLocal::Parse("D65231B0-B2F1-4857-A4CE-A8E7C6EA7D27");
constexpr KNOWNFOLDERID FOLDERID_Fonts = FolderIdsLocal::Parse("FD228CB7-AE11-4AE3-864C-16F3910AB8FE");
constexpr KNOWNFOLDERID FOLDERID_ProgramFiles = FolderIdsLocal::Parse("905E63B6-C1BF-494E-B29C-65B732D3D21A");
constexpr KNOWNFOLDERID FOLDERID_ProgramFilesX86 = FolderIdsLocal::Parse("7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E");
constexpr KNOWNFOLDERID FOLDERID_ProgramFilesCommon = FolderIdsLocal::Parse("F7F1ED05-9F6D-47A2-AAAE-29D317C6F066");
constexpr KNOWNFOLDERID FOLDERID_ProgramFilesCommonX86 = FolderIdsLocal::Parse("DE974D24-D9C6-4D3E-BF91-F4455120B917");
constexpr KNOWNFOLDERID FOLDERID_Desktop = FolderIdsLocal::Parse("B4BFCC3A-DB2C-424C-B029-7FE99A87C641");
constexpr KNOWNFOLDERID FOLDERID_Documents = FolderIdsLocal::Parse("FDD39AD0-238F-46AF-ADB4-6C85480369C7");
constexpr KNOWNFOLDERID FOLDERID_Downloads = FolderIdsLocal::Parse("374DE290-123F-4565-9164-39C4925E467B");
constexpr KNOWNFOLDERID FOLDERID_Music = FolderIdsLocal::Parse("4BD8D571-6D19-48D3-BE97-422220080E43");
constexpr KNOWNFOLDERID FOLDERID_Pictures = FolderIdsLocal::Parse("33E28130-4E1E-4676-835A-98395C3BC3BB");
constexpr KNOWNFOLDERID FOLDERID_Videos = FolderIdsLocal::Parse("18989B1D-99B5-455B-841C-AB7C74E4DDFC");
constexpr KNOWNFOLDERID FOLDERID_Templates = FolderIdsLocal::Parse("A63293E8-664E-48DB-A079-DF759E0509F7");
constexpr KNOWNFOLDERID FOLDERID_StartMenu = FolderIdsLocal::Parse("625B53C3-AB48-4EC1-BA1F-A1EF4146FC19");
constexpr KNOWNFOLDERID FOLDERID_Programs = FolderIdsLocal::Parse("A77F5D77-2E2B-44C3-A6A2-ABA601054A51");
constexpr KNOWNFOLDERID FOLDERID_Startup = FolderIdsLocal::Parse("B97D20BB-F46A-4C97-BA10-5E3608430854");
constexpr KNOWNFOLDERID FOLDERID_CommonStartup = FolderIdsLocal::Parse("82A5EA35-D9CD-47C5-9629-E15D2F714E6E");
constexpr KNOWNFOLDERID FOLDERID_CDBurning = FolderIdsLocal::Parse("9E52AB10-F80D-49DF-ACB8-4330F5687855");
constexpr KNOWNFOLDERID FOLDERID_RecycleBinFolder = FolderIdsLocal::Parse("B7534046-3ECB-4C18-BE4E-64CD4CB7D6AC");

namespace Win32Shim {
namespace ShellFoldersLocal {

enum class Base {
    None,  // a folder without a path (the recycle bin, the printers, ...)
    Profile,
    Roaming,
    Local,
    ProgramData,
    Public,
    Windows,
    System,
    SystemX86,
    ProgramFiles
};

struct Folder {
    int Csidl;                   // -1: a known folder only
    const KNOWNFOLDERID* Known;  // null: a CSIDL only
    Base From;
    const char16_t* Rest;        // below the base
    bool Standard;               // every Windows machine has it
};

const Folder cFolders[] = {
    {CSIDL_DESKTOP, &FOLDERID_Desktop, Base::Profile, u"Desktop", true},
    {CSIDL_DESKTOPDIRECTORY, nullptr, Base::Profile, u"Desktop", true},
    {CSIDL_PERSONAL, &FOLDERID_Documents, Base::Profile, u"Documents", true},
    {-1, &FOLDERID_Downloads, Base::Profile, u"Downloads", true},
    {CSIDL_MYMUSIC, &FOLDERID_Music, Base::Profile, u"Music", true},
    {CSIDL_MYPICTURES, &FOLDERID_Pictures, Base::Profile, u"Pictures", true},
    {CSIDL_MYVIDEO, &FOLDERID_Videos, Base::Profile, u"Videos", true},
    {CSIDL_FAVORITES, nullptr, Base::Profile, u"Favorites", true},
    {CSIDL_PROFILE, &FOLDERID_Profile, Base::Profile, u"", true},
    {CSIDL_APPDATA, &FOLDERID_RoamingAppData, Base::Roaming, u"", true},
    {CSIDL_LOCAL_APPDATA, &FOLDERID_LocalAppData, Base::Local, u"", true},
    {CSIDL_STARTMENU, &FOLDERID_StartMenu, Base::Roaming, u"Microsoft\\Windows\\Start Menu", true},
    {CSIDL_PROGRAMS, &FOLDERID_Programs, Base::Roaming, u"Microsoft\\Windows\\Start Menu\\Programs", true},
    {CSIDL_STARTUP, &FOLDERID_Startup, Base::Roaming, u"Microsoft\\Windows\\Start Menu\\Programs\\Startup", true},
    {CSIDL_ADMINTOOLS, nullptr, Base::Roaming,
     u"Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools", false},
    {CSIDL_RECENT, nullptr, Base::Roaming, u"Microsoft\\Windows\\Recent", true},
    {CSIDL_SENDTO, nullptr, Base::Roaming, u"Microsoft\\Windows\\SendTo", true},
    {CSIDL_TEMPLATES, &FOLDERID_Templates, Base::Roaming, u"Microsoft\\Windows\\Templates", true},
    {CSIDL_NETHOOD, nullptr, Base::Roaming, u"Microsoft\\Windows\\Network Shortcuts", false},
    {CSIDL_PRINTHOOD, nullptr, Base::Roaming, u"Microsoft\\Windows\\Printer Shortcuts", false},
    {CSIDL_INTERNET_CACHE, nullptr, Base::Local, u"Microsoft\\Windows\\INetCache", false},
    {CSIDL_COOKIES, nullptr, Base::Local, u"Microsoft\\Windows\\INetCookies", false},
    {CSIDL_HISTORY, nullptr, Base::Local, u"Microsoft\\Windows\\History", false},
    {CSIDL_CDBURN_AREA, &FOLDERID_CDBurning, Base::Local, u"Microsoft\\Windows\\Burn\\Burn", false},
    {CSIDL_COMMON_APPDATA, &FOLDERID_ProgramData, Base::ProgramData, u"", true},
    {CSIDL_COMMON_STARTMENU, nullptr, Base::ProgramData, u"Microsoft\\Windows\\Start Menu", true},
    {CSIDL_COMMON_PROGRAMS, nullptr, Base::ProgramData, u"Microsoft\\Windows\\Start Menu\\Programs", true},
    {CSIDL_COMMON_STARTUP, &FOLDERID_CommonStartup, Base::ProgramData,
     u"Microsoft\\Windows\\Start Menu\\Programs\\Startup", true},
    {CSIDL_COMMON_ADMINTOOLS, nullptr, Base::ProgramData,
     u"Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools", false},
    {CSIDL_COMMON_TEMPLATES, nullptr, Base::ProgramData, u"Microsoft\\Windows\\Templates", true},
    {-1, &FOLDERID_Public, Base::Public, u"", true},
    {CSIDL_COMMON_DESKTOPDIRECTORY, &FOLDERID_PublicDesktop, Base::Public, u"Desktop", true},
    {CSIDL_COMMON_DOCUMENTS, &FOLDERID_PublicDocuments, Base::Public, u"Documents", true},
    {CSIDL_COMMON_MUSIC, nullptr, Base::Public, u"Music", true},
    {CSIDL_COMMON_PICTURES, nullptr, Base::Public, u"Pictures", true},
    {CSIDL_COMMON_VIDEO, nullptr, Base::Public, u"Videos", true},
    {CSIDL_WINDOWS, &FOLDERID_Windows, Base::Windows, u"", true},
    {CSIDL_FONTS, &FOLDERID_Fonts, Base::Windows, u"Fonts", true},
    {CSIDL_RESOURCES, nullptr, Base::Windows, u"resources", false},
    {CSIDL_SYSTEM, &FOLDERID_System, Base::System, u"", true},
    {CSIDL_SYSTEMX86, &FOLDERID_SystemX86, Base::SystemX86, u"", true},
    // The process is a 32-bit program: both program-files folders are the
    // same for it.
    {CSIDL_PROGRAM_FILES, &FOLDERID_ProgramFiles, Base::ProgramFiles, u"", true},
    {CSIDL_PROGRAM_FILESX86, &FOLDERID_ProgramFilesX86, Base::ProgramFiles, u"", true},
    {CSIDL_PROGRAM_FILES_COMMON, &FOLDERID_ProgramFilesCommon, Base::ProgramFiles, u"Common Files", true},
    {CSIDL_PROGRAM_FILES_COMMONX86, &FOLDERID_ProgramFilesCommonX86, Base::ProgramFiles, u"Common Files", true},
    {CSIDL_BITBUCKET, &FOLDERID_RecycleBinFolder, Base::None, nullptr, false},
    {CSIDL_INTERNET, nullptr, Base::None, nullptr, false},
    {CSIDL_CONTROLS, nullptr, Base::None, nullptr, false},
    {CSIDL_PRINTERS, nullptr, Base::None, nullptr, false},
    {CSIDL_DRIVES, nullptr, Base::None, nullptr, false},
    {CSIDL_NETWORK, nullptr, Base::None, nullptr, false},
};

const Folder* FindCsidl(int inCsidl)
{
    for (const Folder& folder : cFolders)
        if (folder.Csidl == inCsidl)
            return &folder;
    return nullptr;
}

const Folder* FindKnown(REFKNOWNFOLDERID inId)
{
    for (const Folder& folder : cFolders)
        if (folder.Known && *folder.Known == inId)
            return &folder;
    return nullptr;
}

// The user whose profile a token names: null is the layer's user, -1 the
// default profile. outOwn: the profile is the calling user's own (null, or a
// token of the process's user).
HRESULT ProfileUser(HANDLE inToken, std::u16string& outUser, bool& outOwn)
{
    outOwn = false;
    if (!inToken) {
        outUser = ToUtf16(GetSettings().UserName);
        outOwn = true;
        return S_OK;
    }
    if (reinterpret_cast<LONG_PTR>(inToken) == -1) {
        outUser = u"Default";
        return S_OK;
    }
    std::shared_ptr<Tokens::TokenObject> token = Tokens::FindToken(inToken);
    if (!token)
        return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    std::string name, domain;
    SID_NAME_USE use;
    if (!Accounts::LookupSid(token->Data->Who.User.data(), name, domain, use))
        return HRESULT_FROM_WIN32(ERROR_NONE_MAPPED);
    outUser = ToUtf16(name);
    outOwn = token->Data->Who.User == Accounts::UserSid(geteuid());
    return S_OK;
}

std::u16string ProfilePath(const std::u16string& inUser)
{
    return u"C:\\Users\\" + inUser;
}

std::u16string WindowsFolder(UINT (*inGetter)(LPWSTR, UINT))
{
    WCHAR buffer[MAX_PATH] = {};
    const UINT length = inGetter(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::u16string(buffer, length) : std::u16string(u"C:\\Windows");
}

bool IsInProfile(Base inBase)
{
    return inBase == Base::Profile || inBase == Base::Roaming || inBase == Base::Local;
}

// The base folder's path, where the profile is inProfile.
std::u16string BasePath(Base inBase, const std::u16string& inProfile)
{
    const std::u16string& profile = inProfile;
    const bool wow64 = GetSettings().Wow64;
    switch (inBase) {
    case Base::Profile:
        return profile;
    case Base::Roaming:
        return profile + u"\\AppData\\Roaming";
    case Base::Local:
        return profile + u"\\AppData\\Local";
    case Base::ProgramData:
        return u"C:\\ProgramData";
    case Base::Public:
        return u"C:\\Users\\Public";
    case Base::Windows:
        return WindowsFolder(GetWindowsDirectoryW);
    case Base::System:
        return WindowsFolder(GetSystemDirectoryW);
    case Base::SystemX86:
        return wow64 ? WindowsFolder(GetWindowsDirectoryW) + u"\\SysWOW64" : WindowsFolder(GetSystemDirectoryW);
    case Base::ProgramFiles:
        return wow64 ? u"C:\\Program Files (x86)" : u"C:\\Program Files";
    case Base::None:
        break;
    }
    return std::u16string();
}

bool IsFolder(const std::u16string& inPath)
{
    const DWORD attributes = GetFileAttributesW(inPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folders in which every user of the machine makes entries of their
// own: the profiles' folder (a user's process makes the user's profile) and
// the common application data.
const char16_t* const cMachineFolders[] = {u"C:\\Users", u"C:\\ProgramData"};

// The machine folder that inPath is or lies in; empty for none.
std::u16string MachineFolderOf(const std::u16string& inPath)
{
    for (const char16_t* shared : cMachineFolders) {
        const std::u16string folder = shared;
        if (inPath.size() >= folder.size() &&
            FileSystem::SameNameIgnoringCase(inPath.substr(0, folder.size()), folder) &&
            (inPath.size() == folder.size() || inPath[folder.size()] == u'\\'))
            return folder;
    }
    return std::u16string();
}

// Opens the machine folder inFolder, when it is there, as a shared folder
// of drive C:'s folder: used only when it is trusted
// (ERROR_UNTRUSTED_MOUNT_POINT otherwise). With inMadeHere (the caller made
// it in this call) it gets its modes; one found keeps its own.
DWORD CheckMachineFolder(const std::u16string& inFolder, bool inMadeHere)
{
    FileSystem::PathInfo info;
    if (FileSystem::ResolvePath(inFolder.c_str(), info) != ERROR_SUCCESS || (!info.Exists && !info.IsLink))
        return ERROR_SUCCESS;
    std::string top = info.ParentLinuxPath;
    struct stat topStatus, status;
    DWORD error = ERROR_SUCCESS;
    const int parent = SharedFolders::OpenTop(&top[0], false, SharedFolders::cTopFolderMode, topStatus, error);
    if (parent < 0)
        return error;
    const std::string leaf = info.LinuxPath.substr(info.LinuxPath.rfind('/') + 1);
    const int folder = SharedFolders::OpenShared(parent, topStatus.st_uid, leaf.c_str(), info.LinuxPath.c_str(), 01777,
                                                 false, status, error, inMadeHere);
    close(parent);
    if (folder < 0)
        return error;
    close(folder);
    return ERROR_SUCCESS;
}

// Makes the folder and the folders above it, the calling user's profile
// (inProfile, when on the way) private to that user.
HRESULT MakeFolder(const std::u16string& inPath, const std::u16string& inProfile)
{
    const DWORD error = FileSystem::MakeMachineFolder(inPath, inProfile);
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

// The folder's path; outMissing tells that it is not there (and was not to
// be made).
HRESULT FolderPath(const Folder& inFolder, HANDLE inToken, bool inCreate, bool inDontVerify, std::u16string& outPath,
                   bool& outMissing)
{
    outMissing = false;
    std::u16string user;
    bool own = false;
    HRESULT result = ProfileUser(inToken, user, own);
    if (FAILED(result))
        return result;
    // Nothing is taken from, or made in, a machine folder another user could
    // empty or replace.
    const std::u16string machineFolder = MachineFolderOf(BasePath(inFolder.From, ProfilePath(user)));
    if (!machineFolder.empty()) {
        const DWORD error = CheckMachineFolder(machineFolder, false);
        if (error != ERROR_SUCCESS) {
            outPath.clear();
            return HRESULT_FROM_WIN32(error);
        }
    }
    // No folder of the user's profile comes from a profile that is not the
    // user's, not even unverified: the user's own is found (or made, where
    // its folders are to be made) under the name it has.
    std::u16string profile = ProfilePath(user);
    const bool ownProfile = own && IsInProfile(inFolder.From);
    if (ownProfile) {
        bool profileMissing = false;
        const DWORD error = !inDontVerify && (inCreate || inFolder.Standard)
                                ? FileSystem::MakeUserProfile(profile)
                                : FileSystem::FindUserProfile(profile, profileMissing);
        if (error != ERROR_SUCCESS) {
            outPath.clear();
            return HRESULT_FROM_WIN32(error);
        }
    }
    outPath = BasePath(inFolder.From, profile);
    if (*inFolder.Rest)
        outPath += u"\\" + std::u16string(inFolder.Rest);
    if (outPath.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (inDontVerify || IsFolder(outPath))
        return S_OK;
    if (inCreate || inFolder.Standard)
        return MakeFolder(outPath, ownProfile ? profile : std::u16string());
    outMissing = true;
    return S_OK;
}

}  // namespace ShellFoldersLocal

namespace ShellFoldersLocal {

// Whether the profile found is the calling user's: a folder, not a link,
// that the calling Linux user owns. A missing one is to be made. The user's
// own profile that others may enter (made by an earlier layer under the
// umask, or left so by a restore) is made the user's alone again: the
// group's and others' modes go, the owner's stay as she set them (a
// profile she made read-only stays so). A hive of the registry's in it that
// they could write goes aside first; where it cannot, the profile stays as
// it is (Registry::MoveAsideReachedHive).
DWORD CheckFoundProfile(const FileSystem::PathInfo& inInfo)
{
    if (!inInfo.Exists)
        return ERROR_SUCCESS;
    if (inInfo.IsLink || inInfo.Stat.st_uid != geteuid())
        return ERROR_USER_PROFILE_LOAD;
    if (S_ISDIR(inInfo.Stat.st_mode) && (inInfo.Stat.st_mode & 077) != 0 &&
        Registry::MoveAsideReachedHive(inInfo.LinuxPath, inInfo.Stat))
        chmod(inInfo.LinuxPath.c_str(), inInfo.Stat.st_mode & 07700);
    return ERROR_SUCCESS;
}

// Makes the calling user's profile, or takes the one there when it is that
// user's. Made here, it is the user's alone from the start (made mode 0700,
// and kept so whatever the umask): what the user keeps in it reaches no
// other user, whatever modes its files get. A profile made by another user
// (in any spelling) at the same moment is checked as one found.
DWORD MakeProfile(const std::u16string& inProfile)
{
    FileSystem::PathInfo info;
    DWORD error = FileSystem::CreateFolder(inProfile.c_str(), 0700);
    if (error == ERROR_SUCCESS) {
        error = FileSystem::ResolvePath(inProfile.c_str(), info);
        if (error == ERROR_SUCCESS && chmod(info.LinuxPath.c_str(), 0700) != 0)
            error = FileSystem::ErrorFromErrno(errno);
        return error;
    }
    if (error != ERROR_ALREADY_EXISTS)
        return error;
    error = FileSystem::ResolvePath(inProfile.c_str(), info);
    if (error == ERROR_SUCCESS)
        error = CheckFoundProfile(info);
    if (error == ERROR_SUCCESS && !S_ISDIR(info.Stat.st_mode))
        error = ERROR_ALREADY_EXISTS;
    return error;
}

bool IsOwnProfile(const FileSystem::PathInfo& inInfo)
{
    return inInfo.Exists && !inInfo.IsLink && S_ISDIR(inInfo.Stat.st_mode) && CheckFoundProfile(inInfo) == ERROR_SUCCESS;
}

// The names the calling user's profile may have in C:\Users, in the order
// the system gives them: the user's name, "<user>.<computer>" when a
// folder that is not the user's profile has that name, then
// "<user>.<computer>.000" to ".999".
const int cProfileNames = 2 + 1000;

std::u16string ProfileName(int inIndex)
{
    const Settings& settings = GetSettings();
    std::u16string name = ToUtf16(settings.UserName);
    if (inIndex == 0)
        return name;
    name += u"." + ToUtf16(settings.ComputerName);
    if (inIndex == 1)
        return name;
    const int number = inIndex - 2;
    const char16_t digits[] = {u'.', static_cast<char16_t>(u'0' + number / 100),
                               static_cast<char16_t>(u'0' + number / 10 % 10),
                               static_cast<char16_t>(u'0' + number % 10), 0};
    return name + digits;
}

// The last time this process found no name for its user's profile, for the
// text of ERROR_USER_PROFILE_LOAD.
struct ProfileRefusalRecord {
    std::mutex Lock;
    std::string Text;
};

ProfileRefusalRecord& TheProfileRefusal()
{
    static ProfileRefusalRecord* record = new ProfileRefusalRecord;
    return *record;
}

// Records why no name of the user's profile could be taken: the folder
// under the user's own name (inFirst), who made it, and what an
// administrator does.
DWORD RefuseProfile(const FileSystem::PathInfo& inFirst)
{
    struct stat status {};
    const bool found = lstat(inFirst.LinuxPath.c_str(), &status) == 0;
    const std::string maker = SharedFolders::UserText(status.st_uid);
    std::string what = "belongs to " + maker + ",";
    if (!found)
        what = "is taken,";
    else if (S_ISLNK(status.st_mode))
        what = "is a link, made by " + maker + ",";
    else if (!S_ISDIR(status.st_mode))
        what = "is no folder, made by " + maker + ",";
    const std::string text = " The folder " + ToUtf8(inFirst.FullPath) + " (" + inFirst.LinuxPath + ") " + what +
                             " and every other name this user's profile may have (C:\\Users\\" +
                             ToUtf8(ProfileName(1)) + ", and C:\\Users\\" + ToUtf8(ProfileName(2)) + " to " +
                             ToUtf8(ProfileName(cProfileNames - 1)) +
                             ") is taken too. An administrator moves that folder out of C:\\Users, or gives it to " +
                             "this user (" + SharedFolders::UserText(geteuid()) + ") if it is this user's profile.";
    ProfileRefusalRecord& record = TheProfileRefusal();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Text = text;
    return ERROR_USER_PROFILE_LOAD;
}

// The upper-case names of the Linux folder inFolder that begin with
// inPrefix (in upper case, as FileSystem::UpcaseName gives it).
std::set<std::u16string> NamesBeginningWith(const std::string& inFolder, const std::u16string& inPrefix)
{
    std::set<std::u16string> names;
    const std::string ascii = ToUtf8(inPrefix);
    const bool asciiPrefix = std::all_of(ascii.begin(), ascii.end(), [](char c) { return (c & 0x80) == 0; });
    FolderListing listing(inFolder.c_str());
    while (dirent* entry = listing ? listing.Next() : nullptr) {
        const char* name = entry->d_name;
        // Most names are ASCII: those are compared in place.
        if (asciiPrefix && std::all_of(name, name + std::strlen(name), [](char c) { return (c & 0x80) == 0; }) &&
            strncasecmp(name, ascii.c_str(), ascii.size()) != 0)
            continue;
        const std::u16string upper = FileSystem::UpcaseName(FileSystem::WindowsName(name));
        if (upper.compare(0, inPrefix.size(), inPrefix) == 0)
            names.insert(upper);
    }
    return names;
}

// The first numbered name (an index from 2) under which the Linux folder
// inUsers (C:\Users) holds a folder of the calling user's, spelt exactly as
// the name, that is the user's profile; -1 when there is none. One look at
// each name, without a listing of the folder.
int FindOwnNumberedProfile(const std::string& inUsers)
{
    for (int index = 2; index < cProfileNames; ++index) {
        const std::u16string name = ProfileName(index);
        struct stat status {};
        if (lstat((inUsers + "/" + ToUtf8(name)).c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != geteuid())
            continue;
        FileSystem::PathInfo info;
        if (FileSystem::ResolvePath((u"C:\\Users\\" + name).c_str(), info) == ERROR_SUCCESS && IsOwnProfile(info))
            return index;
    }
    return -1;
}

}  // namespace ShellFoldersLocal

// The first name that is the user's own folder is the profile, whichever
// names are free before it: a profile made under a later name (while
// another user's folder had the earlier ones) is found there again, by
// every process of the user, once the earlier ones are gone. The user's
// name and the next are looked up; when neither is the profile, the numbered
// names by their exact spelling (the one the profile is made under), and
// only when none of them is the profile, from one listing of C:\Users: a
// user whose profile has a numbered name does not list C:\Users, however
// many entries other users put there, at each call.
DWORD FileSystem::FindUserProfile(std::u16string& outProfile, bool& outMissing)
{
    using namespace ShellFoldersLocal;
    outMissing = false;
    const std::u16string folder = u"C:\\Users\\";
    PathInfo first;
    std::set<std::u16string> numbered;
    int free = -1;
    for (int index = 0; index < cProfileNames; ++index) {
        const std::u16string path = folder + ProfileName(index);
        if (index == 2) {
            const int own = FindOwnNumberedProfile(first.ParentLinuxPath);
            if (own >= 0) {
                outProfile = folder + ProfileName(own);
                return ERROR_SUCCESS;
            }
            numbered = NamesBeginningWith(first.ParentLinuxPath, UpcaseName(ProfileName(1) + u"."));
        }
        if (index >= 2 && numbered.count(UpcaseName(ProfileName(index))) == 0) {
            if (free < 0)
                free = index;
            continue;
        }
        PathInfo info;
        if (ResolvePath(path.c_str(), info) != ERROR_SUCCESS) {
            // Without C:\Users there is no profile yet.
            if (index == 0) {
                outProfile = path;
                outMissing = true;
                return ERROR_SUCCESS;
            }
            continue;
        }
        if (IsOwnProfile(info)) {
            outProfile = path;
            return ERROR_SUCCESS;
        }
        if (free < 0 && !info.Exists && !info.IsLink)
            free = index;
        if (index == 0)
            first = info;
    }
    outProfile = folder + ProfileName(free < 0 ? 0 : free);
    if (free < 0)
        return RefuseProfile(first);
    outMissing = true;
    return ERROR_SUCCESS;
}

// A name that another user takes between the search and the making is
// passed over by the next search; two processes of the user that make the
// profile at once make one folder, which both take.
DWORD FileSystem::MakeUserProfile(std::u16string& outProfile)
{
    using namespace ShellFoldersLocal;
    DWORD error = MakeMachineFolder(u"C:\\Users");
    for (int attempt = 0; error == ERROR_SUCCESS && attempt < cProfileNames; ++attempt) {
        bool missing = false;
        error = FindUserProfile(outProfile, missing);
        if (error != ERROR_SUCCESS || !missing)
            return error;
        error = MakeProfile(outProfile);
        if (error == ERROR_SUCCESS)
            return error;
        // Taken meanwhile, by another user or as a file.
        if (error == ERROR_USER_PROFILE_LOAD || error == ERROR_ALREADY_EXISTS)
            error = ERROR_SUCCESS;
    }
    return error == ERROR_SUCCESS ? ERROR_USER_PROFILE_LOAD : error;
}

std::string FileSystem::ProfileRefusalText()
{
    ShellFoldersLocal::ProfileRefusalRecord& record = ShellFoldersLocal::TheProfileRefusal();
    std::lock_guard<std::mutex> guard(record.Lock);
    return record.Text;
}

// Drive C:'s folder, and the layer's root when the folder lies below it,
// made where a fresh machine lacks them (SharedFolders::OpenTop): the root
// the calling user's alone, drive C:'s folder open to every user of the
// root, as the layer's tool makes it. Something else than a folder in the
// place of either is refused (ERROR_UNTRUSTED_MOUNT_POINT, whose text names
// it); else the error of the failed call (a read-only medium, no room).
DWORD FileSystem::MakeSystemDrive()
{
    const Settings& settings = GetSettings();
    std::string drive;
    for (const Drive& mapping : settings.Drives)
        if (mapping.Letter == 'C')
            drive = mapping.LinuxFolder;
    if (drive.empty())
        return ERROR_PATH_NOT_FOUND;
    std::string root = settings.RootFolder;
    struct stat status {};
    DWORD error = ERROR_SUCCESS;
    if (FileSystem::LiesBelowRoot(drive)) {
        const int top = SharedFolders::OpenTop(&root[0], true, SharedFolders::cPrivateRootMode, status, error);
        if (top < 0)
            return error;
        close(top);
    }
    const int folder = SharedFolders::OpenTop(&drive[0], true, SharedFolders::cTopFolderMode, status, error);
    if (folder < 0)
        return error;
    close(folder);
    return ERROR_SUCCESS;
}

// The folders in which every user of the machine makes entries of their
// own (C:\Users, C:\ProgramData). Made here, they are world-writable with
// the sticky bit, whatever the umask, so that the first user who asks for
// one does not lock the others out, and no user removes another's entries
// (as the creator-owner entries Windows gives them); found with other
// modes, they keep them (the layer opens no folder it did not make to other
// users); any of them is gone through only when it is trusted (ERROR_UNTRUSTED_MOUNT_POINT otherwise). The calling
// user's profile is that user's alone. A fresh machine's root and drive C:'s
// folder are made first (MakeSystemDrive).
DWORD FileSystem::MakeMachineFolder(const std::u16string& inPath, const std::u16string& inProfile)
{
    const DWORD drive = FileSystem::MakeSystemDrive();
    if (drive != ERROR_SUCCESS)
        return drive;
    for (size_t separator = inPath.find(u'\\', 3);; separator = inPath.find(u'\\', separator + 1)) {
        const std::u16string folder = inPath.substr(0, separator);
        if (!inProfile.empty() && SameNameIgnoringCase(folder, inProfile)) {
            const DWORD error = ShellFoldersLocal::MakeProfile(folder);
            if (error != ERROR_SUCCESS)
                return error;
        } else {
            const bool made = CreateDirectoryW(folder.c_str(), nullptr);
            const DWORD error = made ? ERROR_SUCCESS : GetLastError();
            const bool machineFolder = ShellFoldersLocal::MachineFolderOf(folder).size() == folder.size();
            if (!made && (error != ERROR_ALREADY_EXISTS || (!machineFolder && !ShellFoldersLocal::IsFolder(folder))))
                return error;
            // Made here, it gets its modes; one found keeps its own.
            if (machineFolder) {
                const DWORD refused = ShellFoldersLocal::CheckMachineFolder(folder, made);
                if (refused != ERROR_SUCCESS)
                    return refused;
            }
        }
        if (separator == std::u16string::npos)
            return ERROR_SUCCESS;
    }
}

}  // namespace Win32Shim

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath)
{
    namespace Local = Win32Shim::ShellFoldersLocal;
    if (!pszPath)
        return E_INVALIDARG;
    pszPath[0] = 0;
    if (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT)
        return E_INVALIDARG;
    const Local::Folder* folder = Local::FindCsidl(csidl & ~CSIDL_FLAG_MASK);
    if (!folder || folder->From == Local::Base::None)
        return E_INVALIDARG;
    std::u16string path;
    bool missing = false;
    const HRESULT result = Local::FolderPath(*folder, hToken, (csidl & CSIDL_FLAG_CREATE) != 0,
                                            (csidl & CSIDL_FLAG_DONT_VERIFY) != 0, path, missing);
    if (FAILED(result))
        return result;
    if (missing)
        return E_FAIL;
    std::memcpy(pszPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return S_OK;
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate)
{
    return SUCCEEDED(SHGetFolderPathW(hwndOwner, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr,
                                      SHGFP_TYPE_CURRENT, lpszPath))
               ? TRUE
               : FALSE;
}

HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath)
{
    namespace Local = Win32Shim::ShellFoldersLocal;
    if (!ppszPath)
        return E_INVALIDARG;
    *ppszPath = nullptr;
    const Local::Folder* folder = Local::FindKnown(rfid);
    if (!folder)
        return E_INVALIDARG;
    if (folder->From == Local::Base::None)
        return E_FAIL;
    std::u16string path;
    bool missing = false;
    const HRESULT result = Local::FolderPath(*folder, hToken, (dwFlags & KF_FLAG_CREATE) != 0,
                                            (dwFlags & KF_FLAG_DONT_VERIFY) != 0, path, missing);
    if (FAILED(result))
        return result;
    if (missing)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    WCHAR* copy = static_cast<WCHAR*>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    *ppszPath = copy;
    return S_OK;
}
