// The lists of the holders of a user's objects. Whether an object's file is
// held is asked of the file (a lock test, KernelObjects.h), but that tells
// neither who holds it nor, for a file another user made for herself alone,
// which others cannot open, anything at all. So each process of the layer
// that holds an object also marks it in its own user's list of holders, the
// file ".holders" in that user's folder of the store (mode 0644: every user
// opens it to read its marks, only its owner writes in the folder or the
// list): a write lock on one byte of the object's place there, a range
// derived from the identity of the object's file (its device and inode,
// which stay its own while a process holds it open). A write lock needs the
// list open for writing, which only its owner's processes may do, so a mark
// there is one that only a holder of that user's could make; the kernel
// drops it with the holder's descriptor, with the process. Each holder
// takes its own byte of the place (processes of one user do not share a
// write lock), and a test asks only for write locks: another user's read
// lock on a list marks nothing, and one that keeps a holder from its mark
// fails the holder's call instead of leaving it unmarked (Enter).
//
// Two things read the marks: whether an object another user made for
// herself alone still lives (a live one keeps the others from its name,
// ERROR_ACCESS_DENIED as Windows answers for an object they may not open; a
// dead one keeps nobody), and which of several held files of one name
// programs hold (ObjectChoice.h).
//
// A process keeps one descriptor of its list while it holds any object
// marked there (an opening costs much on a slow file system), and lets a
// mark go with the last object it holds at that place. It also keeps a read
// lock on the list's first byte, outside every place. The list holds no
// data; its name is no object's (those begin "w32s").
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace KernelObjects {
namespace HolderLists {

const char cListLeaf[] = ".holders";

// A holder's mark in a list: the descriptor of the list the process keeps
// (-1 for none) and the byte it locks there.
struct Place {
    int List = -1;
    off_t Offset = 0;
};

// Marks the calling process in the list of the caller's folder (open as
// inFolder, at the path inFolderPath) as a holder of the object whose file
// has the status inFile (in any user's folder): ERROR_SUCCESS with
// outPlace its mark, to be given back (Leave) when the process lets go of
// the object. Its user's processes take only write locks on the places of
// the list (and read locks on its first byte), so a read lock on a place is
// another user's, who may open the list to read it: where such a lock
// keeps the process from every byte of the place, nothing is marked and
// the call fails with ERROR_BUSY, recorded for the list (ObjectBusy.h), its
// holder sought once the lock of the objects is let go; an unmarked holder
// would leave her a file of her own, marked in her list, to go before the
// object. Where the list cannot be had for another reason (a read-only
// store, no room for it or for another lock) or every byte of the place is
// taken by the user's own holders, ERROR_SUCCESS without a mark (List -1):
// the object is still held, only its holders are not told. Allocates
// nothing.
DWORD Enter(int inFolder, const char* inFolderPath, const struct stat& inFile, Place& outPlace) noexcept;

// Gives the mark back: its lock goes unless inShared (another object the
// process holds has the same mark), and the process's descriptor of the
// list with the last mark it gave back there. Allocates nothing.
void Leave(const Place& inPlace, bool inShared) noexcept;

// Whether a process of the user inUser marks the object whose file has the
// status inFile as held, as that user's list in the folder open as inFolder
// (an O_PATH descriptor will do) tells: false where there is no list of
// that user's. Allocates nothing.
bool Marks(int inFolder, uid_t inUser, const struct stat& inFile) noexcept;

}  // namespace HolderLists
}  // namespace KernelObjects
}  // namespace Win32Shim
