// The layer's registry trees and their files, shared by the registry
// functions.
//
// Two hives hold the keys, as on Windows, where the machine's keys and each
// user's own keys live in files of their own:
// - The machine's hive (HKEY_LOCAL_MACHINE, the machine's classes that
//   HKEY_CLASSES_ROOT shows, HKEY_CURRENT_CONFIG, HKEY_USERS\.DEFAULT): the
//   file "hive.txt" in the folder "registry" below the layer's root. Every
//   user of the root reads it; only the folder's owner writes it, who is
//   the root's administrator (root, with win32shim-share-root, or the
//   root's owner, who makes the folder at the first call). It is trusted
//   only as a real folder (reached without following a link) of root or of
//   the root's owner that no one else may write in, holding a regular file
//   of the folder's owner; anything else is passed over (a fresh system's
//   keys are used, and the process says so once on its standard error),
//   and a caller who may not write it gets ERROR_ACCESS_DENIED for a change
//   and for a handle asking for a right to change, as an ordinary user of
//   Windows does.
// - Each user's hive (HKEY_CURRENT_USER, and HKEY_USERS\<user>): the file
//   "NTUSER.DAT" in the user's profile (C:\Users\<user>, found and checked
//   as the profile's folders are: a folder of the calling Linux user's
//   alone), which no other user reaches. It takes the user's keys that an
//   earlier layer, which kept every key in the machine's file, keeps there:
//   whenever that file holds them (an earlier layer's program may go on
//   writing them), where that file is read as the machine's keys, and only
//   those kept under the name of the caller's Linux account, never under a
//   name the settings alone give (any user may set any name). They are
//   merged into the user's hive with a record of what was taken, in one
//   write, and then leave the machine's file where the caller keeps it; a
//   process ended between the two writes, or kept from the machine's lock,
//   leaves them in both, and a later call removes them without taking them
//   again. Where they stay there (another user keeps that file), the record
//   is kept beside the hive too ("NTUSER.DAT.taken"), so that a hive made
//   afresh in place of one moved aside takes none of them again: a key the
//   user deleted stays deleted. Whatever else of users that file holds is
//   out of reach: HKEY_USERS shows .DEFAULT and the caller's own keys.
// Within a hive:
// - Readers take no lock: a change replaces the file by rename, so a
//   reader sees the old or the new tree. A process keeps the tree it read
//   with the file open (so its inode is never another file's) and reads the
//   file again only when the name leads to another file, or the file's
//   size or times changed.
// - A change runs under an exclusive lock (flock) of the hive's lock file,
//   beside it ("hive.lock", "NTUSER.DAT.lock", mode 0600), so that the
//   writer's processes never interleave; the machine's lock, which an old
//   layer made for every user, is waited for at most 3 seconds and then
//   told as held by another user (ERROR_BUSY, ObjectBusy.h).
// - A change is written to a temporary file that then replaces the file by
//   rename; the file is flushed to the disk before the rename and its folder
//   after, so a power cut leaves one of them whole too. The temporary file
//   of a writer killed before its rename is removed by the writer's next
//   process, at its first call, under the lock.
// - A change that finds no memory part way (the call fails with
//   ERROR_NOT_ENOUGH_MEMORY) is dropped with the tree it was made in, which
//   is read from the file again: the process never keeps what the file
//   lacks. The writer allocates what it needs before it makes the
//   temporary file, so none is left.
// - A missing file is made by its writer with a fresh system's keys
//   (RegistrySeed.cpp); a caller who may not write it has those keys in
//   memory.
// - No keys are thrown away. A file of the hive's keeper that the caller
//   cannot open or read (its modes, a security module's refusal) is kept as
//   it is: the calls that need it fail with ERROR_REGISTRY_IO_FAILED, the
//   file is named once on standard error, and its keys are there again once
//   it can be read. So is a damaged file (one that is not as the layer
//   writes it, Tree::Parse), with ERROR_REGISTRY_CORRUPT and the line found
//   damaged. A file the keeper finds not to be trusted (a link, not a file,
//   another user's, one that other users may write and reach, longer than a
//   hive) is moved aside as it is, under its name and ".untrusted-<why>"
//   (then ".1", ".2", ... where that is taken), never written over; that is
//   told on standard error, and a fresh hive is made in its place. Trust
//   follows who can reach the file: the keeper's own file that every user
//   may write, behind a folder of the keeper's that no other user may enter
//   (a restore, a copy from a stick that keeps no modes), is the keeper's,
//   its modes mended; a user's profile found open to others is made the
//   user's alone, and a hive in it that they may write goes aside first
//   (MoveAsideReachedHive).
// Keys carry ids that never repeat within a hive, so a handle to a key that
// another process deleted (and perhaps made again) knows its key is gone;
// a handle of a hive that is no longer the settings' (another root, another
// user) finds its key gone as well, as a handle of an unloaded hive does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shim/wintypes.h"

struct stat;

namespace Win32Shim {
namespace Registry {

struct Value {
    std::u16string Name;
    DWORD Type = 0;
    std::vector<BYTE> Data;
};

struct Key {
    uint64_t Id = 0;
    std::u16string Name;
    std::u16string Class;
    uint64_t LastWrite = 0;  // FILETIME
    Key* Parent = nullptr;
    std::vector<Value> Values;                               // in the order they were first set
    std::map<std::u16string, std::unique_ptr<Key>> SubKeys;  // by upper-cased name

    Value* FindValue(const std::u16string& inName);
    Key* FindSubKey(const std::u16string& inName) const;
};

// Upper-cased form of a name, the key of SubKeys and of every name comparison.
std::u16string FoldName(const std::u16string& inName);

// A hive's tree below its top key: MACHINE and USER\.DEFAULT in the
// machine's hive, USER\<user> in a user's.
class Tree {
public:
    Tree();

    Key& Top() { return *fTop; }
    Key* FindById(uint64_t inId) const;
    // The key at a path of names below inFrom; null when a key is missing.
    Key* Find(Key& inFrom, const std::vector<std::u16string>& inPath) const;
    // Adds a sub-key (which must not exist) stamped with inTime.
    Key& AddSubKey(Key& inParent, const std::u16string& inName, uint64_t inTime);
    // Removes a key and everything below it.
    void Remove(Key& inKey);
    // Copies inSource and everything below it as a new sub-key of inParent
    // (which must not have one of its name), with ids of this tree.
    Key& Graft(Key& inParent, const Key& inSource);
    // Takes the sub-keys of inKey other than inKept out of reach: no path or
    // id finds them, and they are written with the tree as they were.
    void Hide(Key& inKey, const std::u16string& inKept);
    // The key hidden at that path of names below the top key, taken out of
    // the tree; null when none is.
    std::unique_ptr<Key> TakeHidden(const std::vector<std::u16string>& inPath);
    // The key hidden at that path, left where it is; null when none is.
    const Key* FindHidden(const std::vector<std::u16string>& inPath) const;
    // Merges inSource (a key of another tree) into ioInto: the values and
    // sub-keys that ioInto lacks are added (sub-keys with ids of this tree),
    // and where both have a value, the source's is taken when the source key
    // was written as late as ioInto or later. True when ioInto changed.
    bool Merge(Key& ioInto, const Key& inSource);

    std::string Serialize() const;
    // Reads a registry file of this layer: only a text as the layer writes
    // it, which writes back as itself (every name kept, ids unique, the next
    // id above them, each key after its parent's line). False for any other
    // text, with outLine (when given) the number of the line found damaged
    // (from 1); the tree then holds part of it, to be dropped.
    bool Parse(const std::string& inText, size_t* outLine = nullptr);

    // A number that stands for the key and everything below it as a file
    // writes them (names, ids, times, values): two keys of one number are,
    // but for a chance of 2^-64, written alike.
    static uint64_t Digest(const Key& inKey);

private:
    std::vector<std::unique_ptr<Key>>::const_iterator HiddenAt(const std::vector<std::u16string>& inPath) const;
    void Index(Key& inKey);
    void Unindex(Key& inKey);

    std::unique_ptr<Key> fTop;
    std::vector<std::unique_ptr<Key>> fHidden;  // each keeps its parent in the tree
    std::unordered_map<uint64_t, Key*> fById;
    uint64_t fNextId = 1;
};

enum class HiveKind { Machine, User };

// Fills a new tree with the keys and values a fresh system has: the
// machine's, or those of the settings' user.
void SeedMachine(Tree& ioTree);
void SeedUser(Tree& ioTree);
// Adds to a tree of a hive of that kind the keys that the predefined handles
// stand for there (Registry.cpp) where it lacks them, the same in every
// process that reads the same file, so that a read finds them without a
// change.
void EnsurePaths(HiveKind inKind, Tree& ioTree);

// A call's work on a hive's tree.
struct Edit {
    // Set by Run: whether the caller may change the hive, and which hive of
    // its kind it is (the settings it was found for), for new handles.
    bool Writable = false;
    std::string Where;
    // Set by the action when it changed the tree, which is then written.
    bool Changed = false;
};

// Which hive of the kind the current settings have (the root, drive C:, the
// user's name): a handle's hive is the current one while this is the same.
std::string WhereOf(HiveKind inKind);

// Runs inAction on the tree of the hive of that kind of the current
// settings; with inWhere not empty, only while it is still that one
// (ERROR_KEY_DELETED otherwise). With inWrites (a call that may change the
// tree), a caller who may write the hive takes its lock first. Returns the
// action's result, or the registry's own error: ERROR_REGISTRY_IO_FAILED or
// ERROR_REGISTRY_CORRUPT when the tree cannot be read or written (the
// hive's file cannot be read, or one not to be trusted cannot be moved
// aside), ERROR_BUSY
// when another user holds the machine's lock past the wait, the error of
// the user's profile (ERROR_USER_PROFILE_LOAD, ERROR_UNTRUSTED_MOUNT_POINT,
// ...) for the user's hive.
LONG Run(HiveKind inKind, const std::string& inWhere, bool inWrites,
         const std::function<LONG(Tree& ioTree, Edit& ioEdit)>& inAction);

// The Linux file of the hive of that kind of the current settings (the
// user's profile made when it is missing); empty when it cannot be had.
std::string HiveFilePath(HiveKind inKind);

// Called as the calling user's profile (inProfile), found open to other
// users (inFound: its status then), is made the user's alone: the user's
// hive in it that other users may write, and that they could reach until
// then, may hold what any of them put in it, and is moved aside as a file
// not to be trusted is (told on standard error); the next call starts the
// hive afresh. Once the profile is the user's alone, such a hive is the
// user's, its modes mended. False while such a hive stays in the profile
// (it cannot be moved aside, as in a profile its owner made read-only):
// the profile is then left open to others as it was, so that the hive is
// not passed for the user's own, and the registry's calls that need it
// fail, as told.
bool MoveAsideReachedHive(const std::string& inProfile, const struct stat& inFound);

}  // namespace Registry
}  // namespace Win32Shim
