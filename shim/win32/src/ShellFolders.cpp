// Special folders: SHGetFolderPathW, SHGetSpecialFolderPathW,
// SHGetKnownFolderPath.
//
// Each folder is a base (the profile, application data, the Windows
// folder, ...) and a path below it. The folders every Windows machine has
// (the profile and its usual folders, application data, the public
// folders, the Windows and program-files folders, the start menu) are made
// when they are asked for and missing, as they would be there on Windows;
// the others exist only once made (CSIDL_FLAG_CREATE, KF_FLAG_CREATE).
#include <cstring>
#include <string>
#include <vector>

#include "Accounts.h"
#include "SecurityTokens.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winshell.h"
#include "shim/winsysinfo.h"

const KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
const KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
const KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
const KNOWNFOLDERID FOLDERID_Public = {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}};
const KNOWNFOLDERID FOLDERID_PublicDocuments = {
    0xED4824AF, 0xDCE4, 0x45A8, {0x81, 0xE2, 0xFC, 0x79, 0x65, 0x08, 0x36, 0x34}};
const KNOWNFOLDERID FOLDERID_PublicDesktop = {
    0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}};
const KNOWNFOLDERID FOLDERID_Windows = {0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}};
const KNOWNFOLDERID FOLDERID_System = {0x1AC14E77, 0x02E7, 0x4E5D, {0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7}};
const KNOWNFOLDERID FOLDERID_SystemX86 = {0xD65231B0, 0xB2F1, 0x4857, {0xA4, 0xCE, 0xA8, 0xE7, 0xC6, 0xEA, 0x7D, 0x27}};
const KNOWNFOLDERID FOLDERID_Fonts = {0xFD228CB7, 0xAE11, 0x4AE3, {0x86, 0x4C, 0x16, 0xF3, 0x91, 0x0A, 0xB8, 0xFE}};
const KNOWNFOLDERID FOLDERID_ProgramFiles = {
    0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
const KNOWNFOLDERID FOLDERID_ProgramFilesX86 = {
    0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};
const KNOWNFOLDERID FOLDERID_ProgramFilesCommon = {
    0xF7F1ED05, 0x9F6D, 0x47A2, {0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66}};
const KNOWNFOLDERID FOLDERID_ProgramFilesCommonX86 = {
    0xDE974D24, 0xD9C6, 0x4D3E, {0xBF, 0x91, 0xF4, 0x45, 0x51, 0x20, 0xB9, 0x17}};
const KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const KNOWNFOLDERID FOLDERID_Downloads = {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};
const KNOWNFOLDERID FOLDERID_Music = {0x4BD8D571, 0x6D19, 0x48D3, {0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43}};
const KNOWNFOLDERID FOLDERID_Pictures = {0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};
const KNOWNFOLDERID FOLDERID_Videos = {0x18989B1D, 0x99B5, 0x455B, {0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC}};
const KNOWNFOLDERID FOLDERID_Templates = {0xA63293E8, 0x664E, 0x48DB, {0xA0, 0x79, 0xDF, 0x75, 0x9E, 0x05, 0x09, 0xF7}};
const KNOWNFOLDERID FOLDERID_StartMenu = {0x625B53C3, 0xAB48, 0x4EC1, {0xBA, 0x1F, 0xA1, 0xEF, 0x41, 0x46, 0xFC, 0x19}};
const KNOWNFOLDERID FOLDERID_Programs = {0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}};
const KNOWNFOLDERID FOLDERID_Startup = {0xB97D20BB, 0xF46A, 0x4C97, {0xBA, 0x10, 0x5E, 0x36, 0x08, 0x43, 0x08, 0x54}};
const KNOWNFOLDERID FOLDERID_CommonStartup = {
    0x82A5EA35, 0xD9CD, 0x47C5, {0x96, 0x29, 0xE1, 0x5D, 0x2F, 0x71, 0x4E, 0x6E}};
const KNOWNFOLDERID FOLDERID_CDBurning = {
    0x9E52AB10, 0xF80D, 0x49DF, {0xAC, 0xB8, 0x43, 0x30, 0xF5, 0x68, 0x78, 0x55}};
const KNOWNFOLDERID FOLDERID_RecycleBinFolder = {
    0xB7534046, 0x3ECB, 0x4C18, {0xBE, 0x4E, 0x64, 0xCD, 0x4C, 0xB7, 0xD6, 0xAC}};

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
// default profile.
HRESULT ProfileUser(HANDLE inToken, std::u16string& outUser)
{
    if (!inToken) {
        outUser = ToUtf16(GetSettings().UserName);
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
    return S_OK;
}

std::u16string WindowsFolder(UINT (*inGetter)(LPWSTR, UINT))
{
    WCHAR buffer[MAX_PATH] = {};
    const UINT length = inGetter(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::u16string(buffer, length) : std::u16string(u"C:\\Windows");
}

std::u16string BasePath(Base inBase, const std::u16string& inUser)
{
    const std::u16string profile = u"C:\\Users\\" + inUser;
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

// Makes the folder and the folders above it.
HRESULT MakeFolder(const std::u16string& inPath)
{
    for (size_t separator = inPath.find(u'\\', 3);; separator = inPath.find(u'\\', separator + 1)) {
        const std::u16string folder = inPath.substr(0, separator);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS || !IsFolder(folder))
                return HRESULT_FROM_WIN32(error);
        }
        if (separator == std::u16string::npos)
            return S_OK;
    }
}

// The folder's path; outMissing tells that it is not there (and was not to
// be made).
HRESULT FolderPath(const Folder& inFolder, HANDLE inToken, bool inCreate, bool inDontVerify, std::u16string& outPath,
                   bool& outMissing)
{
    outMissing = false;
    std::u16string user;
    HRESULT result = ProfileUser(inToken, user);
    if (FAILED(result))
        return result;
    outPath = BasePath(inFolder.From, user);
    if (*inFolder.Rest)
        outPath += u"\\" + std::u16string(inFolder.Rest);
    if (outPath.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (inDontVerify || IsFolder(outPath))
        return S_OK;
    if (inCreate || inFolder.Standard)
        return MakeFolder(outPath);
    outMissing = true;
    return S_OK;
}

}  // namespace ShellFoldersLocal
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
