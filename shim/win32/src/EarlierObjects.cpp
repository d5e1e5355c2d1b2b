// Named objects where an earlier version of the layer keeps them
// (EarlierObjects.h).
#include "EarlierObjects.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "FolderListing.h"
#include "KernelObjects.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace KernelObjects {
namespace EarlierObjects {

// File-local: the layer's sources are compiled together.
namespace EarlierObjectsLocal {

// Whether a file of that status may hold an object: a regular file of at
// least a header's size, of no other name (anyone who may write a file of a
// user's, a mapping for every user, may link it into the store under the
// name of another object).
bool IsObjectFile(const struct stat& inStatus)
{
    return S_ISREG(inStatus.st_mode) && inStatus.st_nlink == 1 && static_cast<size_t>(inStatus.st_size) >= cHeaderSize;
}

enum class Standing { Dead, Live, Unseen };

// How the file of that status stands, held by some process (inHeld) or not:
// live while a process of its owner's is seen holding it (outHolder); unseen
// where a process of its owner's may hold it out of the caller's sight
// (another user's processes, to all but the administrator); dead else:
// nobody holds it, or only other users' processes do.
Standing StandingOf(const struct stat& inStatus, bool inHeld, LockHolders::Holder& outHolder)
{
    outHolder = LockHolders::Holder();
    if (!inHeld)
        return Standing::Dead;
    bool unseen = false;
    outHolder = LockHolders::FindOfUser(inStatus, inStatus.st_uid, unseen);
    return outHolder.Known() ? Standing::Live : unseen ? Standing::Unseen : Standing::Dead;
}

// Whether the caller's file open as inFile, of that status, is dead.
bool IsDead(int inFile, const struct stat& inStatus)
{
    LockHolders::Holder holder;
    return StandingOf(inStatus, HeldByOthers(inFile), holder) == Standing::Dead;
}

// Whether an open of a slot that failed with inError leaves nothing to
// look at there: missing, or what is no file of an object the caller may
// use (a link, a folder, a pipe without a peer, a file of a read-only
// store).
bool Passable(int inError)
{
    return inError == ENOENT || inError == EACCES || inError == EPERM || inError == ELOOP || inError == EISDIR ||
           inError == ENXIO || inError == ENODEV || inError == ETXTBSY || inError == EWOULDBLOCK || inError == EROFS;
}

}  // namespace EarlierObjectsLocal

std::string SlotLeaf(const std::string& inEarlierName, int inSlot)
{
    std::string leaf = inEarlierName.substr(1);
    if (inSlot == 0)
        return leaf;
    // "w32s<root>.<namespace>.<leaf>": the mark goes after the namespace.
    const size_t space = leaf.find('.');
    const size_t end = space == std::string::npos ? space : leaf.find('.', space + 1);
    leaf.insert(end == std::string::npos ? leaf.size() : end, "~" + std::to_string(inSlot));
    return leaf;
}

DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, bool inOthers,
               bool inWritable, EarlierFiles& outFiles)
{
    using namespace EarlierObjectsLocal;
    const uid_t user = geteuid();
    for (int slot = 0; slot < cSlots; ++slot) {
        const std::string leaf = SlotLeaf(inEarlierName, slot);
        struct stat status {};
        if (fstatat(inStore, leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (Passable(errno))
                continue;
            return ErrorFromErrno(errno);
        }
        const bool own = status.st_uid == user;
        if (!IsObjectFile(status) || (own ? outFiles.OwnLive : !inOthers))
            continue;
        // Another user's file this process may not open (an object for that
        // user alone) is told held by the kernel's table of locks, and then
        // found without a descriptor.
        const bool writable = own || inWritable;
        ScopedDescriptor file(openat(inStore, leaf.c_str(), (writable ? O_RDWR : O_RDONLY) | cOpenFlags));
        const int openError = file ? 0 : errno;
        if (!file && !Passable(openError))
            return ErrorFromErrno(openError);
        if (file ? fstat(file.Get(), &status) != 0 : own || openError != EACCES)
            continue;
        if ((status.st_uid == user) != own || !IsObjectFile(status))
            continue;  // replaced meanwhile
        LockHolders::Holder holder;
        const Standing standing =
            StandingOf(status, file ? HeldByOthers(file.Get()) : LockHolders::IsHeld(status), holder);
        if (standing == Standing::Unseen && !own && outFiles.Unseen.empty())
            outFiles.Unseen = inStorePath + "/" + leaf;
        if (standing != Standing::Live)
            continue;
        Found found;
        found.Path = inStorePath + "/" + leaf;
        found.Descriptor = std::move(file);
        found.Writable = writable;
        found.Own = own;
        found.Earlier = own;
        found.Status = status;
        if (!own) {
            outFiles.Others.push_back(std::move(found));
            continue;
        }
        outFiles.Own = std::move(found);
        outFiles.OwnLive = true;
        outFiles.OwnHolder = holder;
        if (!inOthers)
            break;
    }
    return ERROR_SUCCESS;
}

bool FreeSlot(int inStore, const std::string& inEarlierName, std::string& outLeaf)
{
    using namespace EarlierObjectsLocal;
    for (int slot = 0; slot < cSlots; ++slot) {
        const std::string leaf = SlotLeaf(inEarlierName, slot);
        struct stat status {};
        if (fstatat(inStore, leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                continue;
            outLeaf = leaf;
            return true;
        }
        if (status.st_uid != geteuid())
            continue;  // another user's: only its owner removes it from the sticky store
        if (S_ISREG(status.st_mode)) {
            ScopedDescriptor file(openat(inStore, leaf.c_str(), O_RDONLY | cOpenFlags));
            if (!file || fstat(file.Get(), &status) != 0 || (IsObjectFile(status) && !IsDead(file.Get(), status)))
                continue;
        }
        if (unlinkat(inStore, leaf.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            continue;  // one of a read-only store, say
        outLeaf = leaf;
        return true;
    }
    return false;
}

void ClearDeadFiles(int inStore, const std::string& inRootPrefix)
{
    using namespace EarlierObjectsLocal;
    FolderListing store(inStore);
    if (!store)
        return;
    while (const dirent* entry = store.Next()) {
        if (std::strncmp(entry->d_name, inRootPrefix.c_str(), inRootPrefix.size()) != 0)
            continue;
        ScopedDescriptor file(openat(inStore, entry->d_name, O_RDONLY | cOpenFlags));
        struct stat status {};
        if (file && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            IsDead(file.Get(), status))
            unlinkat(inStore, entry->d_name, 0);
    }
}

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
