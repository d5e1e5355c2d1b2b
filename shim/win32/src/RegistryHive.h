// The layer's registry tree and its file, shared by the registry functions.
//
// The whole tree lives in one text file, "registry/hive.txt" below the
// layer's root folder, and every process of that root works on it:
// - Each registry call runs under an exclusive lock (flock) of
//   "registry/hive.lock", so calls of several processes never interleave.
// - The lock file also holds a 64-bit generation number that every change
//   increments. A process keeps the tree in memory and reads the file again
//   only when the generation (or the file itself) has changed.
// - A change is written to a temporary file that then replaces hive.txt by
//   rename, so the file is always either the old or the new tree; the file
//   is flushed to the disk before the rename and its folder after, so a
//   power cut leaves one of them whole too. The temporary file of a writer
//   killed before its rename is removed by a process's first call, under
//   the lock.
// - A missing file is created with the default contents (RegistrySeed.cpp).
// Keys carry ids that never repeat, so a handle to a key that another process
// deleted (and perhaps made again) knows its key is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shim/wintypes.h"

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

// The tree below the top key, whose children are MACHINE and USER.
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

    std::string Serialize() const;
    // False when the text is not a registry file of this layer.
    bool Parse(const std::string& inText);

private:
    void Index(Key& inKey);
    void Unindex(Key& inKey);

    std::unique_ptr<Key> fTop;
    std::unordered_map<uint64_t, Key*> fById;
    uint64_t fNextId = 1;
};

// Fills a new tree with the keys and values a fresh system has.
void Seed(Tree& ioTree);

// Runs inAction on the current tree under the registry's locks. The action
// sets outChanged when it changed the tree, which is then written. Returns
// the action's result, or the registry's own error (ERROR_REGISTRY_IO_FAILED,
// ERROR_REGISTRY_CORRUPT) when the tree cannot be read or written.
LONG Run(const std::function<LONG(Tree& ioTree, bool& outChanged)>& inAction);

}  // namespace Registry
}  // namespace Win32Shim
