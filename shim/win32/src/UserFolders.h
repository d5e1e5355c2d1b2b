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
// may write in it.
//
// Whatever else other users put in the store (files, links, folders under
// names not their own, however many) costs nobody a wait: the store is
// listed outside the lock of the objects, and a lookup under that lock takes
// the users' folders from the process's last listing, a name in one folder
// of each user, never from the store's entries. That listing holds every
// user's folder as long as no process made one since: each process that
// makes its user's folder first raises a count kept in the lock's file
// (FoldersMade), under the lock, and a lookup whose listing was made before
// the count it reads now lists the store again first, outside the lock. So
// a program that looked a name up before a user new to the store made her
// folder meets her objects there, never makes a second object beside one.
// The listing is also made again when the store changed (a folder of a
// build that raises no count among what changed), where listing takes long
// at a rate that keeps the listings a small share of the lookups' time
// however often another user changes the store; and a listing looks at no
// entry it looked at before. A program that starts takes its user's record
// of the last listing (ListingRecord.h) while the store is as it was listed
// then, so that a store another user filled costs a start nothing either.
//
// The lock's file is every user's to write, though (each takes the lock),
// and another user who writes it without pause, or gives it another name
// (so that it keeps no count), makes every count differ from the listing's.
// The store is never listed under the lock all the same: a lookup lists it
// outside a bounded number of times (KernelObjects.cpp), then takes the
// last of those listings, made just before it took the lock, as it is (a
// call made under the lock takes the listing at hand at once). What it may
// then miss is a folder that a user new to the store made during that last
// listing while another user kept the lock's file changing: a folder made
// before that listing began is in it, and one made after the lock was taken
// waits for the lock. That is the bound: the lock is held for the name's own
// files alone, and only a listing under it could see more.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScopedDescriptor.h"
#include "shim/wintypes.h"

namespace Win32Shim {
namespace UserFolders {

// How many users' folders processes of the layer made in the store, as the
// lock of the objects tells it: the size of the lock's file, which holds no
// data and which each process that makes its user's folder makes a byte
// longer under the lock, with the file's identity and time of change (so
// that a size another user set back after it grew is told apart all the
// same). Not Usable where the lock's file may not keep it (it has another
// name: its size would be another file's).
struct FoldersMade {
    bool Usable = false;
    uint64_t Count = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    struct timespec Changed {};

    bool operator==(const FoldersMade& inOther) const;
};

// The count in the lock's file open as inLock.
FoldersMade ReadFoldersMade(int inLock);

// Lists the store open as inStore: for each user, the first of its names
// that is a folder of that user's, which a lookup then takes (OpenOthers);
// inMade is the count as the caller read it before. Outside the lock of the
// objects: the store may hold any number of entries that another user put
// there. A listing as fresh as the count and the store is kept, and so is
// the record of the user's last listing while the store is as it was listed
// then (ListingRecord.h), which a listing of a settled store that took long
// writes: a program that starts beside a full store that does not change
// lists it not at all.
// With outEarlierOwn, the names of the caller's files whose names begin
// with inEarlierPrefix (its objects where an earlier version keeps them) as
// the listing found them. False (errno set) when the store cannot be
// listed.
bool List(int inStore, const FoldersMade& inMade, const std::string& inEarlierPrefix,
          std::vector<std::string>* outEarlierOwn = nullptr);

// Whether the process's listing of the store open as inStore is fresh for
// a lookup now, the count being inMade, as OpenOthers takes it. Under the
// lock of the objects; it waits for no listing another thread makes.
bool Listed(int inStore, const FoldersMade& inMade);

// Opens the caller's folder in the store open as inStore (reading its
// entries), made when the caller has none, the count in the lock's file
// open as inLock raised first; outLeaf is its name in the store. Where
// "u<uid>" is not the caller's folder, its further names are taken from the
// process's listing of the store, as fresh as OpenOthers takes it, or with
// inAtHand the listing at hand as it is (a further name that was found
// taken since is passed over for the next, unless it is the caller's
// folder by then); without one, outListFirst is set and nothing is done.
// The store is never listed here. A Windows error: ERROR_COMMITMENT_LIMIT
// for a store without room for it, ERROR_WRITE_PROTECT for a read-only one.
// Under the lock of the objects.
DWORD OpenOwn(int inStore, int inLock, bool inAtHand, ScopedDescriptor& outFolder, std::string& outLeaf,
              bool& outListFirst);

// Another user's folder, open to look its entries up by name (O_PATH).
struct Folder {
    uid_t User;
    std::string Leaf;  // its name in the store
    ScopedDescriptor Descriptor;
};

// Whose folders a name is looked up in besides the caller's: every user's
// for a name of every user; for a name of a session's namespace, only those
// of the users whose session it is (UserSession), as on Windows, where no
// user makes objects in another user's session.
struct Whose {
    bool InSession = false;
    DWORD Session = 0;

    bool Has(uid_t inUser) const;
};

// The folders of the users inWhose names but the caller that have one in
// the store open as inStore (each one nobody else may write in), in the
// order of their users, as the process's listing tells where it is fresh
// for a lookup now, the count being inMade: listed since the last folder a
// process of the layer made, and since the store last changed, or, where
// listing it takes long and another user keeps changing it, lately enough
// (UserFolders.cpp); with inAtHand (the caller found it fresh under the
// lock just now, or listed as often as it lists before it takes the
// listing at hand), as it is. outListed is false where it is not, or with
// inAtHand where the process has no listing of the store at all, and then
// nothing is opened. Under the lock of the objects: it waits for no listing
// another thread makes. A Windows error when a folder listed cannot be
// opened for a reason other than what it is (out of descriptors, say): a
// folder passed over could hold the live object of a name.
DWORD OpenOthers(int inStore, const FoldersMade& inMade, const Whose& inWhose, bool inAtHand,
                 std::vector<Folder>& outFolders, bool& outListed);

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
