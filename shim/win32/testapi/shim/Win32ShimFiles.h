// File-system settings and test interface of our Windows API subset.
#pragma once

#include <string>

#include "shim/wintypes.h"

namespace Win32Shim {

// The Linux folder that is the network share "\\inServer\inShare": a folder
// below the layer's root. A share exists when its folder does; server and
// share names are looked up ignoring case.
std::string UncShareFolder(const std::string& inServer, const std::string& inShare);

// Test interface: GetDriveTypeW answers inType (DRIVE_REMOVABLE, DRIVE_CDROM,
// ...) for the drive inLetter in this process, mapped or not. Without an
// override a mapped drive whose folder exists is DRIVE_FIXED.
void SetDriveTypeOverride(char inLetter, UINT inType);
void ClearDriveTypeOverrides();

}  // namespace Win32Shim
