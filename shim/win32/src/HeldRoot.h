// The user's default root as this process holds it. Once the root at the
// user's default place is judged hers (SharedFolders::OpenTop), its folder
// is kept open for the life of the process, and the layer reaches the root
// and all it holds through that descriptor, by the kernel's name of it
// ("/proc/self/fd/<n>"), never by its path again: a change of the way to it
// afterwards (a folder on the way renamed, another put in its place) sends
// nothing of hers elsewhere. That name is the layer's own: the texts and the
// paths the user is shown give the root as the settings spell it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace Win32Shim {
namespace HeldRoot {

// Room for the held folder's name.
constexpr size_t cNameSize = 32;

// Keeps a copy of the descriptor inFolder as the folder of the root the
// settings spell inRoot (without a separator at its end), whose group
// counts as its user's where inGroupMayBeHers. A folder held before for
// another spelling stays open (paths made through it may still be in use)
// but is no longer given. Where the kernel's name does not reach the folder
// (a system without /proc), nothing is kept, and the root is reached by its
// path. Allocates nothing.
void Keep(const char* inRoot, int inFolder, bool inGroupMayBeHers);

// The folder held for the root spelled inRoot: a new descriptor of it (for
// reading its entries), its status, and whether its group counts as its
// user's; -1 where none is held, or where the folder held was removed since
// (it is then held no more: the root is judged afresh). Allocates nothing.
int Open(const char* inRoot, struct stat& outStatus, bool& outGroupMayBeHers);

// The held folder's name for the root spelled inRoot, in outName; false
// where none is held. Allocates nothing.
bool Name(const char* inRoot, char (&outName)[cNameSize]);

// The length of the held folder's name at the beginning of the path (then
// followed by a separator or its end); 0 where it does not begin so.
// Allocates nothing.
size_t NameLength(const char* inPath);

// The text with the held folder's name given back as the settings spell the
// root, wherever it occurs.
std::string Shown(const std::string& inText);

// The path with the held folder's name at its beginning given back as the
// settings spell the root.
std::string ShownPath(const std::string& inPath);

// The path with the held folder's name at its beginning replaced by where
// the kernel has that folder now, for a program started there, which is
// told its own path.
std::string KernelPath(const std::string& inPath);

}  // namespace HeldRoot
}  // namespace Win32Shim
