// Shell test interface of our Windows API subset.
#pragma once

#include <string>
#include <vector>

#include "shim/wintypes.h"

namespace Win32Shim {

// A document or URL ShellExecuteW was asked to open. The layer has no
// desktop programs: it records the request instead of starting one.
struct ShellExecuteRequest {
    HWND Window = nullptr;
    std::u16string Verb;        // empty for the default verb
    std::u16string File;        // as given
    std::u16string FullPath;    // the file's full path; empty for a URL
    std::u16string Parameters;
    std::u16string Directory;
    INT ShowCommand = 0;
};

// The requests this process made since the last clearing, oldest first.
std::vector<ShellExecuteRequest> ShellExecuteRequests();
void ClearShellExecuteRequests();

// The user's recycle-bin folder on a drive ("C:\$Recycle.Bin\S-1-5-21-..."),
// whether or not it exists yet; empty when the drive has no recycle bin.
std::u16string RecycleBinFolder(char inDriveLetter);

}  // namespace Win32Shim
