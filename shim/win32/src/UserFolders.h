// The users' folders in the layer's object store. Every user of a root keeps
// the files of the named objects it makes in a folder of its own in the
// store, "u<uid>", mode 0711: its owner alone makes or removes entries in it,
// and the other users open the objects in it by name as the objects' own
// modes let them. So no other user can make a file where a user's objects
// live, hold one the user's name is kept from, or leave one there that
// outlives its processes.
//
// The store itself is world-writable with the sticky bit, so any user may take
// any name in it first. A "u<uid>" that is not a folder of the user's own
// (another user's folder, a file, a link) is passed over for "u<uid>.1",
// "u<uid>.2", and so on: a user's folder is the first of its names that is a
// folder the user owns, made (the first of them that is free) only when there
// is none, under the lock of the objects. Every process of the user finds the
// same one, and a name another user frees later changes nothing. Another
// user's folder is, for everyone else, the same one, used while nobody else
// may write in it. Whatever else other users put in the store (files, links,
// folders under names not their own, however many) is passed over when the
// store is listed, and the listing is kept while the store stays as it was:
// a name is looked up in one folder of each user, not in every entry, and a
// listing again looks only at the entries that are new since the last. A
// store so full that listing it takes long is listed again for a lookup,
// while another user keeps changing it, only at a rate that keeps the
// listings a small share of the lookups' time; a name is looked up in a
// listing of the store as it is once in a process (KernelObjects.cpp), so
// that a new object is made only after such a look.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "ScopedDescriptor.h"
#include "shim/wintypes.h"

namespace Win32Shim {
namespace UserFolders {

// Opens the caller's folder in the store open as inStore (reading its
// entries), made when the caller has none; outLeaf is its name in the store.
// A Windows error: ERROR_COMMITMENT_LIMIT for a store without room for it,
// ERROR_WRITE_PROTECT for a read-only one. Under the lock of the objects.
DWORD OpenOwn(int inStore, ScopedDescriptor& outFolder, std::string& outLeaf);

// Another user's folder, open to look its entries up by name (O_PATH).
struct Folder {
    uid_t User;
    std::string Leaf;  // its name in the store
    ScopedDescriptor Descriptor;
};

// How the listing of the store that a lookup takes its folders from was
// made: the one this process has, however the store changed since (for a
// name it looked up in a listing made as the store was then); a lookup's,
// listed again where the store changed, at a bounded rate while another
// user keeps changing it (UserFolders.cpp); or the store as it is now, as
// before a new object is made, listed anew where it changed since.
enum class Freshness { Kept, Lookup, Now };

// The folders of every user but the caller that has one in the store open as
// inStore (each one nobody else may write in), in the order of their users,
// as the store's listing of inFreshness tells. outAsItIsNow tells whether
// the folders are those the store holds now.
// Under the lock of the objects. A Windows error when the store
// cannot be listed or a folder found cannot be opened for a reason other
// than what it is (out of descriptors, say): a folder passed over could hold
// the live object of a name.
DWORD OpenOthers(int inStore, std::vector<Folder>& outFolders, Freshness inFreshness, bool& outAsItIsNow);

// Whether this process looked the name (a POSIX name) up in a listing of
// the store as it was then (OpenOthers, telling outAsItIsNow), as
// NoteLookedAfresh recorded it; the last 64 names are kept.
bool LookedAfresh(const std::string& inName);
void NoteLookedAfresh(const std::string& inName);

// Whether the store open as inStore holds nothing but users' folders, as
// its last listing tells while the store is as it was listed (and settled
// then): no file of an earlier version's objects (EarlierObjects.h) is
// there. False when that is not known; the store is not listed for it (a
// lookup of the earlier version's files of a name costs a few calls, a
// listing of a store another user filled far more).
bool HoldsOnlyUserFolders(int inStore);

// The name in the store of the user's folder as every process finds it,
// made or not: "u<uid>" when the user has none. Makes nothing.
std::string LeafOf(int inStore, uid_t inUser);

}  // namespace UserFolders
}  // namespace Win32Shim
