// Creating files and folders, removing a file or an empty folder.
#include <windows.h>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"

namespace PWin32FileSystemCreateLocal {

// How often, and how long apart, RemoveFile looks whether a deleted name
// has gone: a file that another process holds open stays visible until that
// handle closes.
const int32_t cRemovalChecks = 20;
const int32_t cRemovalCheckInterval = 50;

bool IsNotFound(DWORD inError)
{
    return inError == ERROR_FILE_NOT_FOUND || inError == ERROR_PATH_NOT_FOUND;
}

// Whether the path is a bare server root ('//srv/'): a share is never made.
bool IsServerRoot(const GPathName& inPath)
{
    return inPath.StartsWith(GPathName("//")) && inPath.GetNumberOfComponents() == 0;
}

}  // namespace PWin32FileSystemCreateLocal

// ---- Creating ------------------------------------------------------------------------------

bool PWin32FileSystemImp::CreateFile(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    GPathName parent = inPath.GetBranch();
    if (parent.IsEmpty())
        parent = PWin32FileSystemCalls::GetCurrentFolder();
    if (!FolderExists(parent))
        CreateFolder(parent);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    const HANDLE file = CreateFileW(api.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_SUCCESS)
            return false;
        PWin32FileSystemCalls::ThrowSystemError(error);
    }
    CloseHandle(file);
    return true;
}

bool PWin32FileSystemImp::CreateFile(GPathName& ioPath, const GString* inNewExtension)
{
    if (inNewExtension)
        ioPath.ReplaceExtension(*inNewExtension);
    return CreateFile(ioPath);
}

bool PWin32FileSystemImp::CreateFolder(const GPathName& inPath)
{
    namespace L = PWin32FileSystemCreateLocal;
    GExceptionLocation location(inPath);
    GPathName parent = inPath.GetBranch();
    if (parent.IsEmpty())
        parent = PWin32FileSystemCalls::GetCurrentFolder();
    else if (L::IsServerRoot(parent))
        return false;

    if (!FolderExists(parent)) {
        // A root that does not exist (a missing drive) cannot be made.
        if (inPath == parent)
            throw GSimpleException(GMessageIDs::cInvalidPath);
        CreateFolder(parent);
    }
    if (inPath == parent)
        return false;

    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    if (CreateDirectoryW(api.c_str(), nullptr))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        if (FolderExists(inPath))
            return false;
        PWin32FileSystemCalls::ThrowSystemError(error);  // a file of that name is in the way
    }
    if (error != ERROR_SUCCESS)
        PWin32FileSystemCalls::ThrowSystemError(error);
    return false;
}

// ---- Removing ------------------------------------------------------------------------------

bool PWin32FileSystemImp::RemoveFile(const GPathName& inPath)
{
    namespace L = PWin32FileSystemCreateLocal;
    GExceptionLocation location(inPath);
    if (!FileExists(inPath)) {
        // Only an alias whose target is not an existing folder is still a
        // file to remove; an alias of a folder is left to RemoveFolderOnly.
        if (!IsAlias(inPath))
            return false;
        GPathName target;
        if (AliasHasTarget(inPath, target) && FolderExists(target))
            return false;
    }

    const bool readOnly = GetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, false);
    if (readOnly)
        SetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, false, false);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    if (DeleteFileW(api.c_str())) {
        for (int32_t check = 0; check < L::cRemovalChecks; ++check) {
            if (GetFileAttributesW(api.c_str()) == INVALID_FILE_ATTRIBUTES && L::IsNotFound(GetLastError()))
                break;
            PWin32FileSystemCalls::MilliSleep(L::cRemovalCheckInterval);
        }
        return true;
    }
    const DWORD error = GetLastError();
    if (readOnly)
        RestoreReadOnly(inPath);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_SUCCESS)
        return false;
    PWin32FileSystemCalls::ThrowSystemError(error);
}

bool PWin32FileSystemImp::RemoveFolderOnly(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    if (!FolderExists(inPath)) {
        // Only an alias whose target is not an existing file is still
        // handled here; an alias of a file is left to RemoveFile.
        if (!IsAlias(inPath))
            return false;
        GPathName target;
        if (AliasHasTarget(inPath, target) && FileExists(target))
            return false;
    }

    const bool readOnly = GetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, false);
    if (readOnly)
        SetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, false, false);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    if (RemoveDirectoryW(api.c_str()))
        return true;
    DWORD error = GetLastError();
    if (error == ERROR_DIRECTORY && IsAlias(inPath)) {
        // The path is an alias file.
        if (DeleteFileW(api.c_str()))
            return true;
        error = GetLastError();
    }
    if (readOnly) {
        RestoreReadOnly(inPath);
        return false;
    }
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_SUCCESS)
        PWin32FileSystemCalls::ThrowSystemError(error);
    return false;
}
