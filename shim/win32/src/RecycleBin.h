// The recycle bin (its layout is described in shim/winshell.h), and removing
// whole trees: shared by the shell's file operation and the recycle-bin
// functions.
#pragma once

#include <string>
#include <vector>

#include "FileSystem.h"

namespace Win32Shim {
namespace RecycleBin {

// The user's bin folder on the volume of a looked-up path; false when the
// volume has none.
bool BinFolderOf(const FileSystem::PathInfo& inInfo, std::u16string& outFolder);
// Whether the path lies inside a recycle bin ("<volume>\$Recycle.Bin\...").
bool IsInsideBin(const FileSystem::PathInfo& inInfo);

// Moves an existing object into its volume's bin (which must have one) with
// its record. Returns a Windows error.
DWORD Recycle(const FileSystem::PathInfo& inInfo, const std::u16string& inBinFolder);

// Deletes a file, or a folder with everything below it (read-only objects
// too); a symbolic link goes itself and is never entered. Returns a Windows
// error.
DWORD RemoveTree(const std::u16string& inPath);

// The names of a bin folder's entries ("$R..." and "$I..."); empty when it
// does not exist.
std::vector<std::u16string> BinEntries(const std::u16string& inBinFolder);
// The size in bytes of an object with everything below it (0 for a link).
ULONGLONG TreeSize(const std::u16string& inPath);

}  // namespace RecycleBin
}  // namespace Win32Shim
