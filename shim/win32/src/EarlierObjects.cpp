// Named objects where an earlier version of the layer keeps them
// (EarlierObjects.h).
#include "EarlierObjects.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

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

// Whether an open of a slot that failed with inError leaves nothing to
// look at there: missing, or what is no file of an object the caller may
// use (a link, a folder, a pipe without a peer, a file of a read-only
// store).
bool Passable(int inError)
{
    return inError == ENOENT || inError == EACCES || inError == EPERM || inError == ELOOP || inError == EISDIR ||
           inError == ENXIO || inError == ENODEV || inError == ETXTBSY || inError == EWOULDBLOCK || inError == EROFS;
}

// Whether the entry inLeaf of the store open as inStore is a file of the
// caller's user's objects of the root (its name beginning with
// inRootPrefix) that no process holds.
bool IsDeadFile(int inStore, const char* inLeaf, const std::string& inRootPrefix)
{
    if (std::strncmp(inLeaf, inRootPrefix.c_str(), inRootPrefix.size()) != 0)
        return false;
    ScopedDescriptor file(openat(inStore, inLeaf, O_RDONLY | cOpenFlags));
    struct stat status {};
    return file && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
           !HeldByOthers(file.Get());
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

DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, bool inWritable,
               const UserFolders::Whose& inWhose, EarlierFile& outFile)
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
        if (!IsObjectFile(status) || (status.st_uid != user && !inWhose.Has(status.st_uid)))
            continue;
        const bool own = status.st_uid == user;
        const bool writable = own || inWritable;
        ScopedDescriptor file(openat(inStore, leaf.c_str(), (writable ? O_RDWR : O_RDONLY) | cOpenFlags));
        if (!file) {
            if (Passable(errno))
                continue;  // one the caller may not open is no object of hers
            return ErrorFromErrno(errno);
        }
        if (fstat(file.Get(), &status) != 0 || (status.st_uid == user) != own || !IsObjectFile(status) ||
            !HeldByOthers(file.Get()))
            continue;  // replaced meanwhile, or nobody holds it
        outFile.File.Path = inStorePath + "/" + leaf;
        outFile.File.Descriptor = std::move(file);
        outFile.File.Writable = writable;
        outFile.File.Own = own;
        outFile.File.Earlier = true;
        outFile.File.Status = status;
        outFile.Live = true;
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
            if (!file || fstat(file.Get(), &status) != 0 || (IsObjectFile(status) && HeldByOthers(file.Get())))
                continue;
        }
        if (unlinkat(inStore, leaf.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            continue;  // one of a read-only store, say
        outLeaf = leaf;
        return true;
    }
    return false;
}

void ClearDeadFiles(int inStore, const std::vector<std::string>& inLeaves, const std::string& inRootPrefix)
{
    using namespace EarlierObjectsLocal;
    for (const std::string& leaf : inLeaves)
        if (IsDeadFile(inStore, leaf.c_str(), inRootPrefix))
            unlinkat(inStore, leaf.c_str(), 0);
}

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
