// The object store of earlier versions (EarlierStore.h): at most two levels,
// the users' folders ("u<uid>") and the files of the objects in them and in
// the store itself.
#include "EarlierStore.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "FolderListing.h"

namespace Win32Shim {
namespace ObjectService {

namespace {

const char cStoreLeaf[] = "objects";
const int cFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the folder open as inFolder (its descriptor stays open);
// false when it cannot be listed.
bool ListFolder(int inFolder, std::vector<std::string>& outNames)
{
    FolderListing listing(inFolder);
    if (!listing)
        return false;
    while (const dirent* entry = listing.Next())
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            outNames.push_back(entry->d_name);
    return true;
}

// Whether a process holds the regular file inName of the folder: a lock
// of any kind on its first byte (every holder kept one there), or on
// another byte (a list of holders' marks).
EarlierStore LookAtFile(int inFolder, const char* inName)
{
    const int file = openat(inFolder, inName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return errno == EACCES ? EarlierStore::Unlooked : EarlierStore::Free;
    struct stat status {};
    EarlierStore state = EarlierStore::Free;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 0;  // the whole file
        if (fcntl(file, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK)
            state = EarlierStore::Held;
        else if (flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            state = EarlierStore::Held;  // a mutex's owner
    }
    close(file);
    return state;
}

EarlierStore LookAtFolder(int inFolder, const std::string& inPath, int inDepth, std::string& outWhat)
{
    std::vector<std::string> names;
    if (!ListFolder(inFolder, names)) {
        outWhat = inPath;
        return EarlierStore::Unlooked;
    }
    for (const std::string& name : names) {
        struct stat status {};
        if (fstatat(inFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        EarlierStore state = EarlierStore::Free;
        if (S_ISREG(status.st_mode)) {
            state = LookAtFile(inFolder, name.c_str());
        } else if (S_ISDIR(status.st_mode) && inDepth > 0) {
            const int inner = openat(inFolder, name.c_str(), cFolderFlags);
            if (inner < 0) {
                state = EarlierStore::Unlooked;
            } else {
                state = LookAtFolder(inner, inPath + "/" + name, inDepth - 1, outWhat);
                close(inner);
                if (state != EarlierStore::Free)
                    return state;
            }
        }
        if (state != EarlierStore::Free) {
            outWhat = inPath + "/" + name;
            return state;
        }
    }
    return EarlierStore::Free;
}

void RemoveFolderContent(int inFolder, int inDepth)
{
    std::vector<std::string> names;
    if (!ListFolder(inFolder, names))
        return;
    for (const std::string& name : names) {
        struct stat status {};
        if (fstatat(inFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            if (inDepth > 0) {
                const int inner = openat(inFolder, name.c_str(), cFolderFlags);
                if (inner >= 0) {
                    RemoveFolderContent(inner, inDepth - 1);
                    close(inner);
                }
            }
            unlinkat(inFolder, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(inFolder, name.c_str(), 0);
        }
    }
}

}  // namespace

EarlierStore LookAtEarlierStore(int inKernel, std::string& outWhat)
{
    const int store = openat(inKernel, cStoreLeaf, cFolderFlags);
    if (store < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return EarlierStore::None;
        outWhat = cStoreLeaf;
        return EarlierStore::Unlooked;
    }
    const EarlierStore state = LookAtFolder(store, cStoreLeaf, 1, outWhat);
    close(store);
    return state;
}

void RemoveEarlierStore(int inKernel)
{
    const int store = openat(inKernel, cStoreLeaf, cFolderFlags);
    if (store < 0)
        return;
    RemoveFolderContent(store, 1);
    close(store);
    unlinkat(inKernel, cStoreLeaf, AT_REMOVEDIR);
}

}  // namespace ObjectService
}  // namespace Win32Shim
