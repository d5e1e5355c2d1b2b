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
// that version checked it (a regular file of at least a header's size, of no
// other name; then its header's layout version and kind, as any object's);
// a process that uses such an object makes its new objects there too, where
// the earlier programs it talks to seek them; and where an earlier program
// holds an object of a name there while programs of this version hold another
// under it, the two cannot meet and the call is refused (ObjectBusy.h),
// naming the program.
//
// An object there is live only while a process of its file's owner is seen
// holding it (LockHolders.h): the store lets every user open the files of
// objects for every user, and lock them, so another user's lock or open file
// never makes a user's file live, never moves a process's new objects there
// and is never told as the user's program; to its owner, such a file is dead
// and goes. An every-user name is one object whoever made it: another user's
// live object there is the name's object for the caller too, as one in that
// user's folder is. Only the administrator sees which processes of another
// user hold a file; where a process the caller cannot see holds another
// user's file there, the caller cannot tell whether it is live, and neither
// uses it nor makes a second object beside it (unless programs of this
// version hold one in a user's folder: that one is the name's object).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// The name's object files where an earlier version keeps them, as the
// caller finds them.
struct EarlierFiles {
    Found Own;  // the caller's user's live object, when OwnLive
    bool OwnLive = false;
    LockHolders::Holder OwnHolder;  // the process of the user's seen holding it
    std::vector<Found> Others;      // other users' live objects
    std::string Unseen;             // another user's file held out of the caller's sight
};

// Looks at the name's slots in the store (open as inStore, whose path is
// inStorePath) for the live object of the caller's user, and with inOthers
// for other users' too (opened to write with inWritable, a mapping's file,
// else to read). A Windows error when a slot cannot be told (out of
// descriptors, say). Removes nothing.
DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, bool inOthers,
               bool inWritable, EarlierFiles& outFiles);

// The leaf of the first of the name's slots that is free once the caller's
// files in them that hold no live object (dead ones included) are removed, as
// that version made a name's new object; false when each slot holds another
// user's file.
bool FreeSlot(int inStore, const std::string& inEarlierName, std::string& outLeaf);

// Removes the files of the caller's user's objects of the root (whose
// names begin with inRootPrefix) in the store open as inStore that are dead:
// those of this layout that the user's processes left, as ClearDeadFiles
// removes those of the user's folder, and those only other users' processes
// hold.
void ClearDeadFiles(int inStore, const std::string& inRootPrefix);

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
