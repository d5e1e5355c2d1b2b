// Which of several held files of one name is the name's object. A file is
// made only where no file of its name is held (KernelObjects.cpp), so that
// two held files of one name meet only where another process took hold of a
// dead one after the name was made anew (a lock another user took on the
// file that a crashed program left), or where another user put a file of
// her own under the name and holds it. The object that programs meet under
// the name is then the one made first among those that programs hold: a
// file another user writes there is made after it, and a dead file of
// another user's that she locks again bears no holder's mark. So the choice
// rests on what the kernel keeps and no user sets, and on marks only a
// holder makes, never on a header, stamp or name another user writes:
//   1. a file the caller's own programs hold (their marks in the caller's
//      list of holders, HolderLists.h), as where both are held her own
//      programs decide;
//   2. else a file some user's programs hold (their marks in that user's
//      list, which only that user's processes can make);
//   3. else any held file;
// and among the files of the first of these that has any, the one whose
// inode the kernel made first (its birth time). Where the file system keeps
// no birth time, the caller's own file goes first, then the others in the
// order of their users' folders. What this cannot tell apart: a file of a
// user's own made before the name's object (kept from an earlier life of
// the name, or an object of hers renamed onto its name), which she holds
// and marks in her own list, is older than the object, and programs of a
// user who holds neither take it; her programs' marks are as good as the
// object's holders', and the kernel keeps no time at which a hold began.
// The caller's own holders keep the object they hold.
#pragma once

#include <sys/types.h>

#include <vector>

#include "ObjectFiles.h"

namespace Win32Shim {
namespace KernelObjects {
namespace ObjectChoice {

// A user's list of holders to read marks from: the user's folder in the
// store (an O_PATH descriptor will do) and the user.
struct List {
    int Folder;
    uid_t User;
};

// Of the held files of a name (the caller's own first, if held, then the
// others in the order of their users' folders), the name's object, with the
// marks read from the lists inLists (the caller's first); a file the caller
// may not open (no descriptor) counts only where no other is held. Null
// when there is none. Allocates nothing.
Found* Choose(const std::vector<Found*>& inFiles, const std::vector<List>& inLists) noexcept;

}  // namespace ObjectChoice
}  // namespace KernelObjects
}  // namespace Win32Shim
