// Named objects where an earlier version of the layer keeps them. That
// version kept the object files of every user in the store itself
// ("<store>/<POSIX name without its '/'>"), with the header of this layout
// version and the same locks (KernelObjects.h); where that file was another
// user's, the name's object went into the first free one of seven files
// beside it, marked "~1" to "~7" after the name's namespace
// ("w32s<root>.G~1.<leaf>"), and an opener took the live object of whichever
// of the eight a process held. A program built on that version (a printer
// processor not yet updated, say) keeps making and seeking its objects there
// and nowhere else.
//
// So that programs of both versions of one user meet: a live object of the
// caller's user under the name in that layout is found and used, checked as
// that version checked it (a regular file of at least a header's size that a
// process holds, of no other name; then its header's layout version and
// kind, as any object's);
// a process that uses such an object makes its new objects there too, where
// the earlier programs it talks to seek them; and where an earlier program
// holds an object of a name there while programs of this version hold another
// in the user's folder, the two cannot meet and the call is refused
// (ObjectBusy.h), naming the program. What another user put there is passed
// over: it holds no object of the caller's user.
#pragma once

#include <cstddef>
#include <string>

#include "ObjectFiles.h"
#include "shim/wintypes.h"

namespace Win32Shim {
namespace KernelObjects {
namespace EarlierObjects {

const int cSlots = 8;            // the files a name may use, its own and the seven beside it
const size_t cSlotMarkSize = 2;  // "~1" to "~7"

// The leaf in the store of the slot inSlot (0: the name's own file) of the
// object named inEarlierName (a POSIX name as that version gave it:
// PosixName).
std::string SlotLeaf(const std::string& inEarlierName, int inSlot);

// Looks at the name's slots in the store (open as inStore, whose path is
// inStorePath): outLive once one holds a live object of the caller's user,
// outFound then its file, open to read and write. A Windows error when a
// slot cannot be told (out of descriptors, say). Removes nothing.
DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, Found& outFound,
               bool& outLive);

// The leaf of the first of the name's slots that is free once the caller's
// files in them that hold no live object are removed, as that version made a
// name's new object; false when each slot holds another user's file.
bool FreeSlot(int inStore, const std::string& inEarlierName, std::string& outLeaf);

// Removes the files of the caller's user's objects of the root (whose
// names begin with inRootPrefix) in the store open as inStore that nobody
// holds: the dead files of this layout that the user's processes left, as
// ClearDeadFiles removes those of the user's folder.
void ClearDeadFiles(int inStore, const std::string& inRootPrefix);

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
