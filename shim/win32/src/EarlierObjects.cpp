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

// Whether the slot's file, open as inFile, holds a live object of the
// caller's user. A file with another name too is none: anyone who may write
// a file of the user's (a mapping for every user) may link it into the store
// under the name of another of the user's objects.
bool HoldsLiveObject(int inFile, struct stat& outStatus)
{
    return fstat(inFile, &outStatus) == 0 && S_ISREG(outStatus.st_mode) && outStatus.st_uid == geteuid() &&
           outStatus.st_nlink == 1 && static_cast<size_t>(outStatus.st_size) >= cHeaderSize && HeldByOthers(inFile);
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

DWORD FindLive(int inStore, const std::string& inStorePath, const std::string& inEarlierName, Found& outFound,
               bool& outLive)
{
    using namespace EarlierObjectsLocal;
    outLive = false;
    for (int slot = 0; slot < cSlots; ++slot) {
        const std::string leaf = SlotLeaf(inEarlierName, slot);
        ScopedDescriptor file(openat(inStore, leaf.c_str(), O_RDWR | cOpenFlags));
        if (!file) {
            // Missing, or what is no file of the caller's object (another
            // user's file, a link, a folder, a pipe without a peer).
            const int error = errno;
            if (error == ENOENT || error == EACCES || error == EPERM || error == ELOOP || error == EISDIR ||
                error == ENXIO || error == ENODEV || error == ETXTBSY || error == EWOULDBLOCK || error == EROFS)
                continue;
            return ErrorFromErrno(error);
        }
        struct stat status {};
        if (!HoldsLiveObject(file.Get(), status))
            continue;
        outFound.Path = inStorePath + "/" + leaf;
        outFound.Descriptor = std::move(file);
        outFound.Writable = true;
        outFound.Own = true;
        outFound.Earlier = true;
        outFound.Status = status;
        outLive = true;
        return ERROR_SUCCESS;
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
            if (!file || HoldsLiveObject(file.Get(), status))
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
    FolderListing store(inStore);
    if (!store)
        return;
    while (const dirent* entry = store.Next()) {
        if (std::strncmp(entry->d_name, inRootPrefix.c_str(), inRootPrefix.size()) != 0)
            continue;
        ScopedDescriptor file(openat(inStore, entry->d_name, O_RDONLY | cOpenFlags));
        struct stat status {};
        if (file && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            !HeldByOthers(file.Get()))
            unlinkat(inStore, entry->d_name, 0);
    }
}

}  // namespace EarlierObjects
}  // namespace KernelObjects
}  // namespace Win32Shim
