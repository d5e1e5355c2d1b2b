// Version resources of program files: finding the text a file carries (an
// ELF section or a trailer, see shim/winver.h) and compiling it into the
// Windows binary layout that VerQueryValueW reads.
#pragma once

#include <string>
#include <vector>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace VersionResource {

// The version text of a Linux file: ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND,
// ERROR_BAD_EXE_FORMAT (not a program and no trailer),
// ERROR_RESOURCE_DATA_NOT_FOUND (a program without version resource).
DWORD ReadText(const std::string& inLinuxPath, std::string& outText);

// VS_VERSIONINFO of a version text; false when the text names nothing.
bool Compile(const std::string& inText, std::vector<BYTE>& outBlock);

}  // namespace VersionResource
}  // namespace Win32Shim
