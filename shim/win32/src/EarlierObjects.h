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
// So that programs of both versions of one user meet: an object there that
// a process of the caller's own user is seen holding (LockHolders.h),
// whoever made its file, is found and used, checked as that version checked
// it (a regular file of at least a header's size, of no other name; then its
// header's layout version and kind, as any object's); a process that uses
// such an object makes its new objects there too, where the earlier
// programs it talks to seek them; and where an earlier program of the
// caller's user holds an object of a name there while programs of this
// version hold another under it, the two cannot meet and the call is
// refused (ObjectBusy.h), naming the program.
//
// A user meets that layout only through her own programs. Another user's
// file there that no process of the caller's user holds is passed over,
// whoever holds it: it neither keeps her from the name, nor is used, nor
// moves her new objects there (the store lets every user open and lock the
// files of objects for every user, after their programs ended too). Each
// user's jobs go to her own programs, so two layouts side by side split
// nothing a user prints through. A file of the caller's own there that no
// process of hers holds is dead to her, whoever else holds it, and goes.
#pragma once

#include <cstddef>
#include <string>

#include "LockHolders.h"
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

// The name's object where an earlier version keeps it that a process of
// the caller's user holds.
struct EarlierFile {
    Found File;
    bool Live = false;
};

// Looks at the name's slots in the store (open as inStore, whose path is
// inStorePath) for a file that a process of the caller's user holds; its
// file opened to write with inWritable (a mapping's), else to read unless it
// is the caller's. With inAnyHolder, as a program of that version looks: the
// first slot's file that any process holds. A Windows error when a slot
// cannot be told (out of descriptors, say). Removes nothing.
DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, bool inWritable,
               bool inAnyHolder, EarlierFile& outFile);

// The leaf of the first of the name's slots that is free once the caller's
// files in them that no process of the caller's user holds are removed, as
// that version made a name's new object (with inAnyHolder, as that version
// told a file dead: held by no process at all); false when each slot holds
// another user's file.
bool FreeSlot(int inStore, const std::string& inEarlierName, bool inAnyHolder, std::string& outLeaf);

// Removes the files of the caller's user's objects of the root (whose
// names begin with inRootPrefix) in the store open as inStore that no
// process of the user's holds: those the user's processes left, as
// ClearDeadFiles removes those of the user's folder, and those only other
// users' processes hold (with inAnyHolder, as that version removed them:
// those no process holds).
void ClearDeadFiles(int inStore, const std::string& inRootPrefix, bool inAnyHolder);

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
