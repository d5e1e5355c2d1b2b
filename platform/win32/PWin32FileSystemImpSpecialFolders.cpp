// The well-known folders: shell folders, the current and temporary folders,
// the debug folder and the module paths.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

namespace PWin32FileSystemSpecialFoldersLocal {

// The room GetTempPathW is given, in characters; a longer path is no path.
const DWORD cTempPathBuffer = 32766;
// The leaf of the debug folder, in the temporary folder.
const char* const cDebugFolderLeaf = "OrlavexDebug";
// The leaf of the resource folder, beside the module.
const char* const cResourceFolderLeaf = "Resources";

// A path of the native text in the UTF-16 units.
void SetNativeUnits(const std::u16string& inUnits, GPathName& outPath)
{
    outPath.SetNativePathString(PWin32PathNameText::MakeUnicodeString(inUnits));
}

// A path of the native text in a buffer of UTF-16 units without terminator,
// as the module-path functions of PSystem give it.
void SetNativeBuffer(const GBuffer& inUnits, GPathName& outPath)
{
    const auto* units = reinterpret_cast<const char16_t*>(inUnits.GetPtr());
    const size_t count = units ? static_cast<size_t>(inUnits.GetLength()) / 2 : 0;
    SetNativeUnits(std::u16string(units ? units : u"", count), outPath);
}

// The shell folder of the id in the buffer (flags added to the id); the
// shell's result.
HRESULT ShellFolder(int32_t inFolderID, int inFlags, GPathName& outPath)
{
    WCHAR buffer[MAX_PATH] = {};
    const HRESULT result =
        SHGetFolderPathW(nullptr, static_cast<int>(inFolderID | inFlags), nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (result == S_OK) {
        size_t length = 0;
        while (length < MAX_PATH && buffer[length] != 0)
            ++length;
        SetNativeUnits(std::u16string(buffer, length), outPath);
    }
    return result;
}

// A shell folder that could not be had. A Windows error (the folder, or one
// on the way to it from the drive, could not be made: a read-only medium,
// no room, something else in its place; a user profile the system does not
// load as the user's, or a path it does not trust) is the system's error
// under the folder's path, as far as the system names it: the user learns
// which folder and why, where a shell error would say nothing. Memory that
// ran out is the framework's error; anything else (an id the shell does not
// know: E_INVALIDARG) the shell's.
[[noreturn]] void ThrowFolderFailure(int32_t inFolderID, HRESULT inResult)
{
    if (HRESULT_FACILITY(inResult) != FACILITY_WIN32 || inResult == E_INVALIDARG)
        throw GSimpleException(GMessageIDs::cWin32ShellError);
    const int32_t error = HRESULT_CODE(inResult);
    PWin32SystemException::ThrowIfOutOfMemory(static_cast<uint32_t>(error));
    GPathName folder;
    if (ShellFolder(inFolderID, CSIDL_FLAG_DONT_VERIFY, folder) != S_OK)
        throw PWin32SystemException(error);
    GExceptionLocation location(folder);
    throw PWin32SystemException(error);
}

}  // namespace PWin32FileSystemSpecialFoldersLocal

void PWin32FileSystemImp::GetSHFolder(int32_t inFolderID, GPathName& outPath)
{
    namespace L = PWin32FileSystemSpecialFoldersLocal;
    // S_FALSE (a folder that does not exist) is a failure too: the folder
    // was asked to be made.
    GPathName folder;
    const HRESULT result = L::ShellFolder(inFolderID, CSIDL_FLAG_CREATE, folder);
    if (result != S_OK)
        L::ThrowFolderFailure(inFolderID, result);
    outPath = folder;
}

void PWin32FileSystemImp::GetCurrentFolder(GPathName& outPath)
{
    outPath = PWin32FileSystemCalls::GetCurrentFolder();
}

void PWin32FileSystemImp::GetGlobalTempFolder(GPathName& outPath)
{
    namespace L = PWin32FileSystemSpecialFoldersLocal;
    std::vector<WCHAR> buffer(L::cTempPathBuffer, 0);
    const DWORD length = GetTempPathW(L::cTempPathBuffer, buffer.data());
    // 0 is a failure, a length of the buffer or more the room a longer path
    // would need: neither gives a path. Normalising drops the trailing
    // backslash.
    if (length == 0 || length >= L::cTempPathBuffer) {
        outPath.Clear();
        return;
    }
    L::SetNativeUnits(std::u16string(buffer.data(), length), outPath);
}

void PWin32FileSystemImp::GetDebugFolder(GPathName& outPath)
{
    namespace L = PWin32FileSystemSpecialFoldersLocal;
    GPathName folder;
    GetGlobalTempFolder(folder);
    if (FileExists(folder))
        folder.ReplaceLeaf(GString(L::cDebugFolderLeaf));
    else
        folder /= GPathName(L::cDebugFolderLeaf);
    outPath = folder;
}

void PWin32FileSystemImp::GetApplicationPath(GPathName& outPath)
{
    PWin32FileSystemSpecialFoldersLocal::SetNativeBuffer(PSystem::CreateModulePathUnicode(), outPath);
}

void PWin32FileSystemImp::GetDllPath(GPathName& outPath)
{
    PWin32FileSystemSpecialFoldersLocal::SetNativeBuffer(PSystem::CreateDLLPathUnicode(), outPath);
}

void PWin32FileSystemImp::GetResourceFolder(GPathName& outPath)
{
    namespace L = PWin32FileSystemSpecialFoldersLocal;
    GPathName module;
    GetDllPath(module);
    GPathName folder = module.GetBranch();
    folder /= GPathName(L::cResourceFolderLeaf);
    outPath = folder;
}

// The shell-folder getters: each is the shell folder of one folder id.
#define PWIN32_SPECIAL_FOLDER_GETTER(inName, inFolderID) \
    void PWin32FileSystemImp::inName(GPathName& outPath) { GetSHFolder(inFolderID, outPath); }

PWIN32_SPECIAL_FOLDER_GETTER(GetUserHomeFolder, CSIDL_PROFILE)
PWIN32_SPECIAL_FOLDER_GETTER(GetUserDocumentsFolder, CSIDL_PERSONAL)
PWIN32_SPECIAL_FOLDER_GETTER(GetApplicationsFolder, CSIDL_PROGRAM_FILES)
PWIN32_SPECIAL_FOLDER_GETTER(GetApplicationsFolder32, CSIDL_PROGRAM_FILESX86)
PWIN32_SPECIAL_FOLDER_GETTER(GetDesktopFolder, CSIDL_DESKTOPDIRECTORY)
PWIN32_SPECIAL_FOLDER_GETTER(GetCommonAppDataFolder, CSIDL_COMMON_APPDATA)
PWIN32_SPECIAL_FOLDER_GETTER(GetGlobalPreferenceFolder, CSIDL_COMMON_APPDATA)
PWIN32_SPECIAL_FOLDER_GETTER(GetUserPreferenceFolder, CSIDL_APPDATA)
PWIN32_SPECIAL_FOLDER_GETTER(GetUserApplicationDataFolder, CSIDL_APPDATA)
PWIN32_SPECIAL_FOLDER_GETTER(GetSystemFolder, CSIDL_SYSTEM)
PWIN32_SPECIAL_FOLDER_GETTER(GetGlobalSystemFolder, CSIDL_WINDOWS)

#undef PWIN32_SPECIAL_FOLDER_GETTER
