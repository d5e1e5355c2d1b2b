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
// An object there lives while any process holds it (a lock test on its
// file), whoever made it, as any object does (KernelObjects.h): it is found
// and used, checked as that version checked it (a regular file of at least
// a header's size, of no other name; then its header's layout version and
// kind, as any object's), where no object of the name of this version's
// layout is held, and a process that uses such an object makes its new
// objects there too, where the earlier programs it talks to seek them.
// Where both are held, a user's programs take the one her programs hold;
// where they hold both, the two cannot meet and the call is refused
// (ObjectBusy.h), naming her earlier program (KernelObjects.cpp). Another
// user's file there never keeps her from the name, nor is the object of a
// name in the session of a user not hers (UserFolders::Whose), and a file
// of hers that no process holds goes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ObjectFiles.h"
#include "UserFolders.h"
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

// The name's object where an earlier version keeps it that a process
// holds.
struct EarlierFile {
    Found File;
    bool Live = false;
};

// Looks at the name's slots in the store (open as inStore, whose path is
// inStorePath) for the first file that a process holds, as a program of
// that version looks, of the caller or of a user inWhose names; its file
// opened to write with inWritable (a mapping's), else to read unless it is
// the caller's. A Windows error when a slot cannot be told (out of
// descriptors, say). Removes nothing.
DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, bool inWritable,
               const UserFolders::Whose& inWhose, EarlierFile& outFile);

// The leaf of the first of the name's slots that is free once the caller's
// files in them that no process holds are removed, as that version made a
// name's new object; false when each slot holds another user's file.
bool FreeSlot(int inStore, const std::string& inEarlierName, std::string& outLeaf);

// Removes those of the entries inLeaves of the store open as inStore (the
// caller's files there, as a listing of the store outside the lock of the
// objects found them) that are still files of the caller's user's objects
// of the root (their names beginning with inRootPrefix) and that no process
// holds: those the user's processes left, as ClearDeadFiles removes those
// of the user's folder. Under the lock of the objects, where each is asked
// again: the work there is bounded by the caller's own files, however many
// entries other users put in the store.
void ClearDeadFiles(int inStore, const std::vector<std::string>& inLeaves, const std::string& inRootPrefix);

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
