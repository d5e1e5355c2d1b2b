// Case-insensitive lookup of a missing name without a scan of its folder.
//
// A name that does not exist as spelt must be looked for in every entry of
// its folder, in every spelling; extracting n files into one folder would
// scan it n times. A folder found large by such a scan gets an index: it
// keeps every Linux name under its upcased Windows form, and an inotify
// watch on the folder reports every entry made, removed or renamed there by
// any process. The watch is placed
// before the folder is read, and every reported change is applied before a
// lookup, so the index answers as a scan started at that moment would.
// Folders on file systems whose changes inotify may miss (network and user
// space file systems) are not indexed.
#pragma once

#include <string>
#include <vector>

namespace Win32Shim {
namespace FileSystem {

// The Linux names of inFolder whose upcased Windows form is inWanted, in
// byte order, through the folder's index. False when the folder has none:
// the caller scans it itself.
bool FindInFolderIndex(const std::string& inFolder, const std::u16string& inWanted,
                       std::vector<std::string>& outCandidates);

// Makes an index of inFolder, when its file system reports changes and a
// watch can be had. Only large folders are worth one: a process takes an
// inotify instance (of a small number per user) for its first.
void IndexFolder(const std::string& inFolder);

}  // namespace FileSystem
}  // namespace Win32Shim
