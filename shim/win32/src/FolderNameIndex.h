// Case-insensitive lookup of a missing name without a scan of its folder.
//
// A name that does not exist as spelt must be looked for in every entry of
// its folder, in every spelling; extracting n files into one folder would
// scan it n times. The index keeps, per folder, every Linux name under its
// upcased Windows form, and an inotify watch on the folder reports every
// entry made, removed or renamed there by any process. The watch is placed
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
// byte order, through the folder's index (made on first use). False when the
// folder cannot be indexed: the caller scans it itself.
bool FindInFolderIndex(const std::string& inFolder, const std::u16string& inWanted,
                       std::vector<std::string>& outCandidates);

}  // namespace FileSystem
}  // namespace Win32Shim
