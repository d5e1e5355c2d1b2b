// Volumes: the volume root of a path, the kind of volume, whether two paths
// share one, and the network form of a path on a connected drive.
#include <windows.h>

#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"

namespace PWin32FileSystemVolumesLocal {

// The room GetVolumePathNameW is given, in characters.
const DWORD cVolumePathBuffer = 32766;

// The framework's kind of volume for a drive type of the system.
PWin32FileSystemImp::VolumeType VolumeTypeOf(UINT inDriveType)
{
    switch (inDriveType) {
    case DRIVE_FIXED:
        return PWin32FileSystemImp::cVolumeFixed;
    case DRIVE_REMOTE:
        return PWin32FileSystemImp::cVolumeNetwork;
    case DRIVE_CDROM:
        return PWin32FileSystemImp::cVolumeCDROM;
    case DRIVE_NO_ROOT_DIR:
        return PWin32FileSystemImp::cVolumeNoRoot;
    case DRIVE_REMOVABLE:
        return PWin32FileSystemImp::cVolumeRemovable;
    case DRIVE_RAMDISK:
        return PWin32FileSystemImp::cVolumeRAMDisk;
    default:
        return PWin32FileSystemImp::cVolumeUnknown;
    }
}

// The volume path (such as "C:\") of the path's API form.
std::u16string VolumePathOf(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    std::vector<WCHAR> buffer(cVolumePathBuffer, 0);
    if (!GetVolumePathNameW(api.c_str(), buffer.data(), cVolumePathBuffer))
        PWin32FileSystemCalls::ThrowSystemError(GetLastError());
    return std::u16string(buffer.data());
}

// The UNC form of the drive's connection ("\\srv\share"); false when the
// drive is not connected to a share.
bool ConnectionOf(const std::u16string& inDrive, std::u16string& outRemote)
{
    DWORD length = 0;
    if (WNetGetConnectionW(inDrive.c_str(), nullptr, &length) != ERROR_MORE_DATA || length == 0)
        return false;
    std::vector<WCHAR> buffer(length, 0);
    if (WNetGetConnectionW(inDrive.c_str(), buffer.data(), &length) != NO_ERROR)
        return false;
    // The text ends at its first NUL; trailing NULs go with it.
    size_t end = 0;
    while (end < buffer.size() && buffer[end] != 0)
        ++end;
    outRemote.assign(buffer.data(), end);
    return !outRemote.empty();
}

}  // namespace PWin32FileSystemVolumesLocal

bool PWin32FileSystemImp::GetVolumeRoot(const GPathName& inPath, GPathName& outRoot)
{
    const std::u16string text = PWin32PathNameText::GetUnits(inPath.GetCrossPlatformString());
    outRoot.Clear();
    if (text.compare(0, 2, u"//") == 0) {
        // Two slashes, the server, a slash and the share.
        const size_t serverEnd = text.find(u'/', 2);
        if (serverEnd == std::u16string::npos || serverEnd + 1 >= text.size())
            return false;
        const size_t shareEnd = text.find(u'/', serverEnd + 1);
        if (shareEnd == serverEnd + 1)
            return false;  // no share name between the slashes
        outRoot = GPathName(PWin32PathNameText::MakeUnicodeString(text.substr(0, shareEnd)));
    } else {
        outRoot = GPathName(inPath.GetCrossPlatformRootNameString());
    }
    return !outRoot.IsEmpty();
}

PWin32FileSystemImp::VolumeType PWin32FileSystemImp::GetVolumeType(const GPathName& inPath, bool inFollowAlias)
{
    GExceptionLocation location(inPath);
    const GPathName path = inFollowAlias ? ResolveAliasPathName(inPath) : inPath;
    GPathName root;
    if (!GetVolumeRoot(path, root))
        return cVolumeUnknown;
    std::u16string native = PWin32FileSystemCalls::GetNativeText(root);
    if (native.empty() || native.back() != u'\\')
        native.push_back(u'\\');
    return PWin32FileSystemVolumesLocal::VolumeTypeOf(GetDriveTypeW(native.c_str()));
}

bool PWin32FileSystemImp::IsOnSameVolume(const GPathName& inFirst, const GPathName& inSecond)
{
    namespace L = PWin32FileSystemVolumesLocal;
    const std::u16string first = L::VolumePathOf(ResolveAliasPathName(inFirst));
    const std::u16string second = L::VolumePathOf(ResolveAliasPathName(inSecond));
    return _wcsicmp(first.c_str(), second.c_str()) == 0;
}

bool PWin32FileSystemImp::GetUNCPath(const GPathName& inPath, GPathName& outUNC)
{
    namespace L = PWin32FileSystemVolumesLocal;
    outUNC = inPath;
    if (PWin32PathNameText::GetUnits(inPath.GetCrossPlatformString()).compare(0, 2, u"//") == 0)
        return true;
    try {
        const std::u16string drive = PWin32FileSystemCalls::GetNativeText(inPath.GetRootName());
        if (drive.empty())
            return false;
        std::u16string remote;
        if (!L::ConnectionOf(drive, remote))
            return false;
        GPathName share;
        share.SetNativePathString(PWin32PathNameText::MakeUnicodeString(remote));
        GPathName unc(inPath);
        unc.SetCrossPlatformRootNameString(share.GetCrossPlatformString());
        outUNC = unc;
        return true;
    } catch (const GException&) {
        outUNC = inPath;
        return false;
    }
}

bool PWin32FileSystemImp::VolumeNameExists(const GString&)
{
    return false;
}

void PWin32FileSystemImp::FindRealExecutable(const GPathName& inPath, GPathName& outPath)
{
    outPath = inPath;
}
