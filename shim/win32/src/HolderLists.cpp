// The lists of the holders of a user's objects (HolderLists.h).
#include "HolderLists.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "NameHash.h"
#include "ObjectBusy.h"
#include "ObjectFiles.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace KernelObjects {
namespace HolderLists {

namespace HolderListsLocal {

// The bytes of an object's place: one for each holder of one user's.
const off_t cPlaceBytes = 1024;

// The first byte of the place of the object whose file has that status:
// past the list's first byte, each place apart from the others, all below
// the largest offset a lock may have.
off_t PlaceOf(const struct stat& inFile)
{
    unsigned char identity[sizeof inFile.st_dev + sizeof inFile.st_ino];
    std::memcpy(identity, &inFile.st_dev, sizeof inFile.st_dev);
    std::memcpy(identity + sizeof inFile.st_dev, &inFile.st_ino, sizeof inFile.st_ino);
    return static_cast<off_t>(1 + (Fnv1a(identity, sizeof identity) >> 12) * cPlaceBytes);
}

// Whether the list open as inList, of that status, is one its user inUser
// keeps: a regular file of that user's, of no other name.
bool IsList(const struct stat& inStatus, uid_t inUser)
{
    return S_ISREG(inStatus.st_mode) && inStatus.st_uid == inUser && inStatus.st_nlink == 1;
}

// The lists this process keeps open: of which folder, by which process (a
// forked child has its own, and never lets go of its parent's locks), and
// how many marks of the process's objects each holds. Fixed storage: an
// object is entered where nothing may be allocated.
struct KeptList {
    int Descriptor = -1;
    pid_t By = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    int Places = 0;
};

struct Lists {
    std::mutex Lock;
    KeptList Kept[8];
};

Lists& TheLists()
{
    alignas(Lists) static unsigned char storage[sizeof(Lists)];
    static Lists* lists = new (storage) Lists;
    return *lists;
}

// The process's list of the folder open as inFolder, opened (and its first
// byte read-locked) where it keeps none; null where it cannot be had. Under
// the lists' lock.
KeptList* ListOf(int inFolder)
{
    struct stat folder {};
    if (fstat(inFolder, &folder) != 0)
        return nullptr;
    KeptList* free = nullptr;
    for (KeptList& kept : TheLists().Kept) {
        if (kept.By == getpid() && kept.Descriptor >= 0 && kept.Device == folder.st_dev && kept.Inode == folder.st_ino)
            return &kept;
        if (!free && (kept.Descriptor < 0 || kept.By != getpid()))
            free = &kept;
    }
    if (!free)
        return nullptr;
    const int list = openat(inFolder, cListLeaf, O_RDWR | O_CREAT | cOpenFlags, 0644);
    struct stat status {};
    struct flock first = FirstByte(F_RDLCK);
    if (list < 0)
        return nullptr;
    if (fstat(list, &status) != 0 || !IsList(status, geteuid()) || fcntl(list, F_OFD_SETLK, &first) != 0) {
        close(list);
        return nullptr;
    }
    if ((status.st_mode & 07777) != 0644)
        fchmod(list, 0644);  // every user reads it, whatever the umask
    if (free->Descriptor >= 0)
        close(free->Descriptor);  // a forked child's copy of its parent's: closing it lets go of nothing
    *free = KeptList{list, getpid(), folder.st_dev, folder.st_ino, 0};
    return free;
}

// Whether a read lock is on a byte of the place at inPlace in the list open
// as inList: another user's (the list's user's processes take none there).
bool ReadLocked(int inList, off_t inPlace)
{
    for (off_t offset = inPlace; offset < inPlace + cPlaceBytes; ++offset) {
        struct flock probe = FirstByte(F_WRLCK);
        probe.l_start = offset;
        if (fcntl(inList, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_RDLCK)
            return true;
    }
    return false;
}

}  // namespace HolderListsLocal

DWORD Enter(int inFolder, const char* inFolderPath, const struct stat& inFile, Place& outPlace) noexcept
{
    using namespace HolderListsLocal;
    outPlace = Place();
    std::lock_guard<std::mutex> guard(TheLists().Lock);
    KeptList* list = ListOf(inFolder);
    if (!list)
        return ERROR_SUCCESS;
    // Each holder of the user's takes a byte of the place that no other
    // holds, starting where its process id points, so that the first is
    // mostly free.
    const off_t place = PlaceOf(inFile);
    const off_t start = static_cast<off_t>(getpid()) % cPlaceBytes;
    bool taken = true;  // every byte by another lock
    for (off_t tried = 0; tried < cPlaceBytes; ++tried) {
        struct flock mark = FirstByte(F_WRLCK);
        mark.l_start = place + (start + tried) % cPlaceBytes;
        if (fcntl(list->Descriptor, F_OFD_SETLK, &mark) == 0) {
            ++list->Places;
            outPlace = Place{list->Descriptor, mark.l_start};
            return ERROR_SUCCESS;
        }
        if (errno != EAGAIN && errno != EACCES) {
            taken = false;
            break;
        }
    }
    DWORD error = ERROR_SUCCESS;
    if (taken && ReadLocked(list->Descriptor, place)) {
        char path[PATH_MAX];
        std::snprintf(path, sizeof path, "%s/%s", inFolderPath, cListLeaf);
        error = ObjectBusy::RefuseHeld(path, ObjectBusy::Cause::HolderList, list->Descriptor);
    }
    if (list->Places == 0) {
        close(list->Descriptor);
        list->Descriptor = -1;
    }
    return error;
}

void Leave(const Place& inPlace, bool inShared) noexcept
{
    using namespace HolderListsLocal;
    if (inPlace.List < 0)
        return;
    std::lock_guard<std::mutex> guard(TheLists().Lock);
    for (KeptList& kept : TheLists().Kept) {
        if (kept.Descriptor != inPlace.List || kept.By != getpid())
            continue;
        if (!inShared) {
            struct flock mark = FirstByte(F_UNLCK);
            mark.l_start = inPlace.Offset;
            fcntl(kept.Descriptor, F_OFD_SETLK, &mark);
        }
        if (--kept.Places == 0) {
            close(kept.Descriptor);
            kept.Descriptor = -1;
        }
        return;
    }
}

bool Marks(int inFolder, uid_t inUser, const struct stat& inFile) noexcept
{
    using namespace HolderListsLocal;
    const int list = openat(inFolder, cListLeaf, O_RDONLY | cOpenFlags);
    if (list < 0)
        return false;
    // A read lock over the place meets only write locks: the marks.
    struct stat status {};
    struct flock place = FirstByte(F_RDLCK);
    place.l_start = PlaceOf(inFile);
    place.l_len = cPlaceBytes;
    const bool marked = fstat(list, &status) == 0 && IsList(status, inUser) &&
                        fcntl(list, F_OFD_GETLK, &place) == 0 && place.l_type != F_UNLCK;
    close(list);
    return marked;
}

}  // namespace HolderLists
}  // namespace KernelObjects
}  // namespace Win32Shim
