// Queries: existence of files and folders, files in use, identity of two
// paths, programs and their versions.
#include <windows.h>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"
#include "platform/win32/CDLLVersion.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWinHandle.h"

namespace PWin32FileSystemQueriesLocal {

// How many aliases in a row a folder test follows (an alias of an alias ...,
// or an alias of itself, would otherwise never end).
const int32_t cMaxAliasChain = 16;

// Windows reports a missing last component and a missing folder on the way to it with two
// different codes. Both mean absence here, so ReadAttributes returns normally for them instead of
// throwing.
bool IsNotFound(DWORD inError)
{
    return inError == ERROR_FILE_NOT_FOUND || inError == ERROR_PATH_NOT_FOUND;
}

// The object's attributes; INVALID_FILE_ATTRIBUTES when it or its folder
// does not exist. Any other failure raises the system error.
DWORD ReadAttributes(const GPathName& inPath)
{
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    const DWORD attributes = GetFileAttributesW(api.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // The error is fetched before any other call can overwrite it. ERROR_SUCCESS is let
        // through as well, and the caller then sees the object as absent.
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS && !IsNotFound(error))
            PWin32FileSystemCalls::ThrowSystemError(error);
    }
    return attributes;
}

// Opens an object for the identity test: no access, every kind of sharing,
// folders too. INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenForIdentity(const GPathName& inPath)
{
    const std::u16string native = PWin32FileSystemCalls::GetNativeText(inPath);
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened. Zero access is enough to
    // query file information and does not clash with the sharing mode of other openers.
    return CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace PWin32FileSystemQueriesLocal

bool PWin32FileSystemImp::FolderExists(const GPathName& inPath)
{
    return FolderExistsFollowing(inPath, 0);
}

// Follows aliases by calling itself with a raised count. From a start of 0, sixteen aliases in a
// row are followed; a seventeenth gives false. An exception from GetAliasTarget leaves this
// method, while FileExists catches its own.
bool PWin32FileSystemImp::FolderExistsFollowing(const GPathName& inPath, int32_t inAliasesFollowed)
{
    namespace L = PWin32FileSystemQueriesLocal;
    // An empty path counts as an existing folder, also when it is the target read from an alias.
    if (inPath.IsEmpty())
        return true;
    GExceptionLocation location(inPath);
    const DWORD attributes = L::ReadAttributes(inPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return true;
    if (!IsAliasWithAttributes(inPath, static_cast<int32_t>(attributes)))
        return false;
    // Tested after the directory check, so a real folder at the end of a full-length chain is
    // still found.
    if (inAliasesFollowed >= L::cMaxAliasChain)
        return false;
    GPathName target;
    GetAliasTarget(inPath, target);
    return FolderExistsFollowing(target, inAliasesFollowed + 1);
}

bool PWin32FileSystemImp::FileExists(const GPathName& inPath)
{
    namespace L = PWin32FileSystemQueriesLocal;
    GExceptionLocation location(inPath);
    const DWORD attributes = L::ReadAttributes(inPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    if (!IsAliasWithAttributes(inPath, static_cast<int32_t>(attributes)))
        return true;
    // An alias is a file unless it points to a folder; one whose target
    // cannot be read is a file.
    GPathName target;
    // Only reading the target is guarded. A system error raised while the target itself is
    // examined below still reaches the caller.
    try {
        GetAliasTarget(inPath, target);
    } catch (const GException&) {
        return true;
    }
    // The count starts at 1 because one alias has already been followed here. A missing target, or
    // an alias chain that never ends, is no folder, so the alias counts as a file.
    return !FolderExistsFollowing(target, 1);
}

// Tries to open the file with no sharing, which fails while another handle holds it open for
// reading or writing. Every other failure to open, such as a missing file, also gives true.
bool PWin32FileSystemImp::FileInUse(const GPathName& inPath)
{
    const GPathName resolved = ResolveAliasPathName(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(resolved);
    const HANDLE file = CreateFileW(api.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(file);
    return false;
}

bool PWin32FileSystemImp::IsSameFileOrFolder(const GPathName& inFirst, const GPathName& inSecond, bool)
{
    // Equal paths are the same without touching the disk, even if nothing exists there.
    if (inFirst == inSecond)
        return true;
    return IsSameObject(ResolveAliasPathName(inFirst), ResolveAliasPathName(inSecond));
}

bool PWin32FileSystemImp::IsSameObject(const GPathName& inFirst, const GPathName& inSecond)
{
    namespace L = PWin32FileSystemQueriesLocal;
    if (inFirst == inSecond)
        return true;
    const HANDLE firstHandle = L::OpenForIdentity(inFirst);
    if (firstHandle == INVALID_HANDLE_VALUE)
        return false;
    // Both handles stay open until the comparison is done, since a file index is only dependable
    // while its file is open.
    const PWinHandle firstCloser(firstHandle);
    const HANDLE secondHandle = L::OpenForIdentity(inSecond);
    if (secondHandle == INVALID_HANDLE_VALUE)
        return false;
    const PWinHandle secondCloser(secondHandle);

    BY_HANDLE_FILE_INFORMATION a = {};
    BY_HANDLE_FILE_INFORMATION b = {};
    if (!GetFileInformationByHandle(firstHandle, &a) || !GetFileInformationByHandle(secondHandle, &b))
        return false;
    // Volume serial number and file index identify the object, so two hard links to one file
    // compare as equal. Size and last write time must agree too.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow && a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

bool PWin32FileSystemImp::IsApplication(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    const GPathName resolved = ResolveAliasPathName(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(resolved);
    DWORD type = 0;
    // Fails for anything that is not an executable, a DLL included, and the answer is then false.
    if (!GetBinaryTypeW(api.c_str(), &type))
        return false;
    switch (type) {
    case SCS_32BIT_BINARY:
    case SCS_DOS_BINARY:
    case SCS_WOW_BINARY:
    case SCS_PIF_BINARY:
    case SCS_64BIT_BINARY:
        return true;
    default:
        return false;
    }
}

void PWin32FileSystemImp::GetApplicationVersion(const GPathName& inPath, int32_t& outMajor, int32_t& outMinor)
{
    namespace L = PWin32FileSystemQueriesLocal;
    // Cleared first, so the outputs are 0 if resolving or reading the version throws. The build
    // number is read but not passed on.
    outMajor = 0;
    outMinor = 0;
    GExceptionLocation location(inPath);
    const GPathName resolved = ResolveAliasPathName(inPath);
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    if (!CDLLVersion::GetFileVersion(resolved, major, minor, build))
        throw GSimpleException(GMessageIDs::cWin32HResultError);
    outMajor = major;
    outMinor = minor;
}

bool PWin32FileSystemImp::IsBeingCopied(const GPathName&)
{
    return false;
}
