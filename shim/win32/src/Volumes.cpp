// Volumes and well-known folders: GetVolumeInformationW, GetDriveTypeW,
// GetLogicalDrives, GetDiskFreeSpaceExW, GetVolumePathNameW, GetTempPathW.
//
// Each mapped drive letter and each "\\server\share" is one volume: an NTFS
// volume without a label whose serial number is derived from its Linux
// folder, so that two names of one folder (a drive connected to a share and
// the share) are one volume. A drive whose folder exists is a fixed disk, a
// share or a drive connected to one a remote one; tests may give a drive
// another type.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "FileSystem.h"
#include "shim/Win32Shim.h"
#include "shim/winnls.h"
#include "shim/Win32ShimFiles.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace Win32Shim {

namespace VolumesLocal {

struct Overrides {
    std::mutex Lock;
    std::map<char, UINT> Types;
};

Overrides& TheOverrides()
{
    static Overrides* overrides = new Overrides;  // never destroyed: used during exit
    return *overrides;
}

bool FindOverride(char inLetter, UINT& outType)
{
    Overrides& overrides = TheOverrides();
    std::lock_guard<std::mutex> guard(overrides.Lock);
    auto found = overrides.Types.find(inLetter);
    if (found == overrides.Types.end())
        return false;
    outType = found->second;
    return true;
}

char UpperLetter(char16_t inUnit)
{
    if (inUnit >= u'a' && inUnit <= u'z')
        return static_cast<char>(inUnit - u'a' + 'A');
    if (inUnit >= u'A' && inUnit <= u'Z')
        return static_cast<char>(inUnit);
    return 0;
}

// The volume root a root argument names: null or empty means the current
// folder's volume. outIsRoot tells whether the argument is a root at all.
DWORD RootOf(LPCWSTR inRoot, FileSystem::PathInfo& outInfo, bool& outIsRoot)
{
    std::u16string root = inRoot ? std::u16string(inRoot) : std::u16string();
    if (root.empty()) {
        WCHAR current[] = {u'.', 0};
        outIsRoot = true;
        const DWORD error = FileSystem::ResolvePath(current, outInfo);
        if (error != ERROR_SUCCESS)
            return error;
        const std::u16string volumeRoot = outInfo.VolumeRoot;
        return FileSystem::ResolvePath(volumeRoot.c_str(), outInfo);
    }
    const DWORD error = FileSystem::ResolvePath(root.c_str(), outInfo);
    outIsRoot = outInfo.IsVolumeRoot;
    return error;
}

std::string DriveFolder(char inLetter)
{
    for (const Drive& drive : GetSettings().Drives)
        if (drive.Letter == inLetter)
            return drive.LinuxFolder;
    return std::string();
}

DWORD CopyText(const std::u16string& inText, LPWSTR outBuffer, DWORD inSize)
{
    if (!outBuffer)
        return ERROR_SUCCESS;
    if (inSize <= inText.size())
        return ERROR_BAD_LENGTH;
    std::copy(inText.begin(), inText.end(), outBuffer);
    outBuffer[inText.size()] = 0;
    return ERROR_SUCCESS;
}

}  // namespace VolumesLocal

namespace FileSystem {

DWORD VolumeSerialNumber(const std::string& inVolumeFolder)
{
    char resolved[PATH_MAX + 1] = {};
    const std::string folder = realpath(inVolumeFolder.c_str(), resolved) ? std::string(resolved) : inVolumeFolder;
    DWORD hash = 2166136261u;  // FNV-1a
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash ? hash : 1;
}

}  // namespace FileSystem

void SetDriveTypeOverride(char inLetter, UINT inType)
{
    VolumesLocal::Overrides& overrides = VolumesLocal::TheOverrides();
    std::lock_guard<std::mutex> guard(overrides.Lock);
    overrides.Types[VolumesLocal::UpperLetter(static_cast<char16_t>(inLetter))] = inType;
}

void ClearDriveTypeOverrides()
{
    VolumesLocal::Overrides& overrides = VolumesLocal::TheOverrides();
    std::lock_guard<std::mutex> guard(overrides.Lock);
    overrides.Types.clear();
}

}  // namespace Win32Shim

namespace FS = Win32Shim::FileSystem;

BOOL WINAPI GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                  LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                  LPDWORD lpFileSystemFlags, LPWSTR lpFileSystemNameBuffer,
                                  DWORD nFileSystemNameSize)
{
    namespace Local = Win32Shim::VolumesLocal;
    const std::u16string root = lpRootPathName ? std::u16string(lpRootPathName) : std::u16string();
    if (!root.empty() && root.back() != u'\\' && root.back() != u'/')
        return FS::Fail(ERROR_INVALID_NAME);  // a root must end in a backslash
    FS::PathInfo info;
    bool isRoot = false;
    DWORD error = Local::RootOf(lpRootPathName, info, isRoot);
    if (error == ERROR_PATH_NOT_FOUND && root.size() >= 2 && root[1] == u':') {
        const char letter = Local::UpperLetter(root[0]);
        if (letter && !Local::DriveFolder(letter).empty())
            error = ERROR_NOT_READY;  // mapped, but its folder is missing
    }
    if (error == ERROR_SUCCESS && !isRoot)
        error = info.Exists ? ERROR_DIR_NOT_ROOT : ERROR_PATH_NOT_FOUND;
    if (error == ERROR_SUCCESS)
        error = Local::CopyText(u"", lpVolumeNameBuffer, nVolumeNameSize);
    if (error == ERROR_SUCCESS)
        error = Local::CopyText(u"NTFS", lpFileSystemNameBuffer, nFileSystemNameSize);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    if (lpVolumeSerialNumber)
        *lpVolumeSerialNumber = FS::VolumeSerialNumber(info.VolumeFolder);
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags)
        *lpFileSystemFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                             FILE_PERSISTENT_ACLS | FILE_NAMED_STREAMS;
    return TRUE;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                  LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                  LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                  DWORD nFileSystemNameSize)
{
    std::u16string root;
    if (lpRootPathName) {
        const int length = MultiByteToWideChar(CP_ACP, 0, lpRootPathName, -1, nullptr, 0);
        root.resize(length > 0 ? static_cast<size_t>(length) : 0);
        if (length > 0)
            MultiByteToWideChar(CP_ACP, 0, lpRootPathName, -1, &root[0], length);
    }
    std::u16string volumeName(nVolumeNameSize ? nVolumeNameSize : 1, u'\0');
    std::u16string fileSystemName(nFileSystemNameSize ? nFileSystemNameSize : 1, u'\0');
    if (!GetVolumeInformationW(lpRootPathName ? root.c_str() : nullptr, lpVolumeNameBuffer ? &volumeName[0] : nullptr,
                               nVolumeNameSize, lpVolumeSerialNumber, lpMaximumComponentLength, lpFileSystemFlags,
                               lpFileSystemNameBuffer ? &fileSystemName[0] : nullptr, nFileSystemNameSize))
        return FALSE;
    const auto narrow = [](const std::u16string& inWide, LPSTR outBuffer, DWORD inSize) {
        if (!outBuffer || inSize == 0)
            return true;
        return WideCharToMultiByte(CP_ACP, 0, inWide.c_str(), -1, outBuffer, static_cast<int>(inSize), nullptr,
                                   nullptr) > 0;
    };
    if (!narrow(volumeName, lpVolumeNameBuffer, nVolumeNameSize) ||
        !narrow(fileSystemName, lpFileSystemNameBuffer, nFileSystemNameSize))
        return FS::Fail(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
}

UINT WINAPI GetDriveTypeW(LPCWSTR lpRootPathName)
{
    namespace Local = Win32Shim::VolumesLocal;
    std::u16string root = lpRootPathName ? std::u16string(lpRootPathName) : std::u16string();
    if (root.empty()) {
        WCHAR current[] = {u'.', 0};
        FS::PathInfo info;
        if (FS::ResolvePath(current, info) != ERROR_SUCCESS)
            return DRIVE_NO_ROOT_DIR;
        root = info.VolumeRoot;
    }
    if (root.size() == 2 && root[1] == u':')
        root += u'\\';
    if (root.size() == 3 && root[1] == u':' && (root[2] == u'\\' || root[2] == u'/')) {
        const char letter = Local::UpperLetter(root[0]);
        UINT type = DRIVE_UNKNOWN;
        if (letter && Local::FindOverride(letter, type))
            return type;
    }
    FS::PathInfo info;
    if (FS::ResolvePath(root.c_str(), info) != ERROR_SUCCESS || !info.IsVolumeRoot || !info.Exists)
        return DRIVE_NO_ROOT_DIR;
    const bool remote = info.VolumeRoot.compare(0, 2, u"\\\\") == 0 || FS::IsNetworkDrive(info.VolumeRoot[0]);
    return remote ? DRIVE_REMOTE : DRIVE_FIXED;
}

DWORD WINAPI GetLogicalDrives()
{
    DWORD drives = 0;
    for (const Win32Shim::Drive& drive : Win32Shim::GetSettings().Drives)
        if (drive.Letter >= 'A' && drive.Letter <= 'Z')
            drives |= DWORD(1) << (drive.Letter - 'A');
    for (const Win32Shim::NetworkDrive& drive : Win32Shim::GetSettings().NetworkDrives)
        if (drive.Letter >= 'A' && drive.Letter <= 'Z')
            drives |= DWORD(1) << (drive.Letter - 'A');
    SetLastError(ERROR_SUCCESS);
    return drives;
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    FS::PathInfo info;
    DWORD error = ERROR_SUCCESS;
    if (!lpDirectoryName || !*lpDirectoryName) {
        WCHAR current[] = {u'.', 0};
        error = FS::ResolvePath(current, info);
    } else {
        error = FS::ResolvePath(lpDirectoryName, info);
    }
    if (error == ERROR_SUCCESS && !info.Exists)
        error = ERROR_PATH_NOT_FOUND;
    if (error == ERROR_SUCCESS && !S_ISDIR(info.Stat.st_mode))
        error = ERROR_DIRECTORY;
    struct statvfs volume;
    if (error == ERROR_SUCCESS && statvfs(info.LinuxPath.c_str(), &volume) != 0)
        error = FS::ErrorFromErrno(errno, true);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    const ULONGLONG unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = ULONGLONG(volume.f_bavail) * unit;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = ULONGLONG(volume.f_blocks) * unit;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = ULONGLONG(volume.f_bfree) * unit;
    return TRUE;
}

BOOL WINAPI GetVolumePathNameW(LPCWSTR lpszFileName, LPWSTR lpszVolumePathName, DWORD cchBufferLength)
{
    if (!lpszFileName || !lpszVolumePathName)
        return FS::Fail(ERROR_INVALID_PARAMETER);
    FS::PathInfo info;
    const DWORD error = FS::ResolvePath(lpszFileName, info);
    // The object need not exist; its volume must.
    if (error != ERROR_SUCCESS && info.VolumeRoot.empty())
        return FS::Fail(error);
    if (cchBufferLength <= info.VolumeRoot.size())
        return FS::Fail(ERROR_FILENAME_EXCED_RANGE);
    std::copy(info.VolumeRoot.begin(), info.VolumeRoot.end(), lpszVolumePathName);
    lpszVolumePathName[info.VolumeRoot.size()] = 0;
    return TRUE;
}

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    // The folder is there for the caller, as it always is on Windows. It lies
    // in the user's profile, which is the user's own folder (under the next
    // free name where another user's folder or a link has the user's name:
    // nothing of the user's goes into what another user made, as with the
    // profile's other folders, SHGetFolderPathW); without a name for the
    // profile, its temporary folder is not given either.
    // Nor does it lie in a profiles' folder that another user could empty.
    std::u16string profile = u"C:\\Users\\" + Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName);
    DWORD refused = FS::MakeUserProfile(profile);
    const std::u16string path = profile + u"\\AppData\\Local\\Temp\\";
    if (refused != ERROR_USER_PROFILE_LOAD && refused != ERROR_UNTRUSTED_MOUNT_POINT)
        refused = FS::MakeMachineFolder(path.substr(0, path.size() - 1), profile);
    if (refused == ERROR_USER_PROFILE_LOAD || refused == ERROR_UNTRUSTED_MOUNT_POINT) {
        SetLastError(refused);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    if (lpBuffer && nBufferLength > path.size()) {
        std::copy(path.begin(), path.end(), lpBuffer);
        lpBuffer[path.size()] = 0;
        return static_cast<DWORD>(path.size());
    }
    return static_cast<DWORD>(path.size() + 1);
}
