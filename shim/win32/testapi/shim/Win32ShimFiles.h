// File-system settings and test interface of our Windows API subset.
#pragma once

#include <string>

#include "shim/wintypes.h"

namespace Win32Shim {

// A Windows path as the layer's file functions resolve it, for the other
// platform layers that serve Windows paths from the layer's folders.
struct WindowsPathMapping {
    std::u16string FullPath;    // normalised absolute Windows path: "C:\dir\file", "\\server\share\file"
    std::u16string VolumeRoot;  // "C:\" or "\\server\share\"
    std::string VolumeFolder;   // the Linux folder of that volume
    std::string LinuxPath;      // existing names in their stored case, missing ones as given
    bool Exists = false;
    bool IsVolumeRoot = false;
};

// Maps inPath (a drive letter or UNC path, '/' or '\', "\\?\" prefixes
// accepted; relative paths against the current folder) to the layer's Linux
// folders, looking each existing name up ignoring case. Folders missing along
// the path keep the names as given, so they can be created. Returns
// ERROR_SUCCESS or the Windows error (unknown drive or share, invalid name,
// named stream).
DWORD MapWindowsPath(const std::u16string& inPath, WindowsPathMapping& outMapping);

// The Linux folder that is the network share "\\inServer\inShare": a folder
// below the layer's root. A share exists when its folder does; server and
// share names are looked up ignoring case.
std::string UncShareFolder(const std::string& inServer, const std::string& inShare);

// Test interface: GetDriveTypeW answers inType (DRIVE_REMOVABLE, DRIVE_CDROM,
// ...) for the drive inLetter in this process, mapped or not. Without an
// override a mapped drive whose folder exists is DRIVE_FIXED.
void SetDriveTypeOverride(char inLetter, UINT inType);
void ClearDriveTypeOverrides();

// Test interface: while inOn, the moves of this process that must not
// replace go the way they go on a file system without renameat2's
// RENAME_NOREPLACE (a hard link for a file, an empty folder of its own
// replaced by the moved one for a folder).
void SetRenameWithoutNoReplace(bool inOn);

}  // namespace Win32Shim
