// The holders of the objects a user made for herself alone. Whether an
// object's file is held is asked of the file (a lock test, KernelObjects.h),
// but another user cannot open such a file, and must still tell whether it
// lives: a live one keeps her from its name (ERROR_ACCESS_DENIED, as Windows
// answers for an object she may not open), a dead one keeps nobody.
//
// So each holder of such an object also keeps a read lock on a byte of its
// user's list of holders, the file ".holders" in that user's folder of the
// store (mode 0644: every user reads it to test its locks, only its owner
// writes in the folder), at a place derived from the object's file name; the
// kernel drops it with the holder's descriptor, with the process. A process
// keeps one descriptor of a list while it holds any object listed there (an
// opening costs much on a slow file system), and lets a place's lock go
// with the last object it holds there. It also keeps a read lock on the
// list's first byte, so that a program that removes the files of the folder
// that nobody holds keeps the list. The list holds no data; its name is no
// object's (those begin "w32s").
#pragma once

#include <sys/types.h>

#include <string>

namespace Win32Shim {
namespace KernelObjects {
namespace PrivateHolders {

const char cListLeaf[] = ".holders";

// A holder's place in a list: the descriptor of the list the process keeps
// (-1 for none) and the byte it locks there.
struct Place {
    int List = -1;
    off_t Offset = 0;
};

// Enters the calling process in the list of the caller's folder (open as
// inFolder) as a holder of the object whose file is inLeaf there: its
// place, to be given back (Leave) when the process lets go of the object;
// none where the list cannot be had (the object is still the caller's,
// only other users may then take it for dead). Allocates nothing.
Place Enter(int inFolder, const std::string& inLeaf) noexcept;

// Gives the place back: its lock goes unless inShared (another object the
// process holds has the same place), and the process's descriptor of the
// list with the last place it gave back there. Allocates nothing.
void Leave(const Place& inPlace, bool inShared) noexcept;

// Whether a process holds the object whose file is inLeaf in the folder of
// the user inUser (open as inFolder), as that user's list tells: false
// where there is no list of that user's. Allocates nothing.
bool IsHeld(int inFolder, uid_t inUser, const std::string& inLeaf) noexcept;

}  // namespace PrivateHolders
}  // namespace KernelObjects
}  // namespace Win32Shim
