// The holders of the objects a user made for herself alone
// (PrivateHolders.h).
#include "PrivateHolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>

#include "NameHash.h"
#include "ObjectFiles.h"

namespace Win32Shim {
namespace KernelObjects {
namespace PrivateHolders {

namespace PrivateHoldersLocal {

// A read lock on one byte of the list: its first, or the place of the file
// named inLeaf (past the first, below the largest offset a lock may have).
struct flock ByteOf(const std::string* inLeaf, short inType)
{
    struct flock range = FirstByte(inType);
    if (inLeaf)
        range.l_start = static_cast<off_t>(1 + (Fnv1a(*inLeaf) >> 2));
    return range;
}

// Whether the list open as inList, of that status, is one its user inUser
// keeps: a regular file of that user's, of no other name.
bool IsList(const struct stat& inStatus, uid_t inUser)
{
    return S_ISREG(inStatus.st_mode) && inStatus.st_uid == inUser && inStatus.st_nlink == 1;
}

// The lists this process keeps open: of which folder, by which process (a
// forked child has its own, and never lets go of its parent's locks), and
// how many places of the process's objects each holds. Fixed storage: an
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
// byte locked) where it keeps none; null where it cannot be had. Under the
// lists' lock.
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
    struct flock first = ByteOf(nullptr, F_RDLCK);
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

}  // namespace PrivateHoldersLocal

Place Enter(int inFolder, const std::string& inLeaf) noexcept
{
    using namespace PrivateHoldersLocal;
    std::lock_guard<std::mutex> guard(TheLists().Lock);
    KeptList* list = ListOf(inFolder);
    if (!list)
        return Place();
    struct flock place = ByteOf(&inLeaf, F_RDLCK);
    if (fcntl(list->Descriptor, F_OFD_SETLK, &place) != 0) {
        if (list->Places == 0) {
            close(list->Descriptor);
            list->Descriptor = -1;
        }
        return Place();
    }
    ++list->Places;
    return Place{list->Descriptor, place.l_start};
}

void Leave(const Place& inPlace, bool inShared) noexcept
{
    using namespace PrivateHoldersLocal;
    if (inPlace.List < 0)
        return;
    std::lock_guard<std::mutex> guard(TheLists().Lock);
    for (KeptList& kept : TheLists().Kept) {
        if (kept.Descriptor != inPlace.List || kept.By != getpid())
            continue;
        if (!inShared) {
            struct flock place = FirstByte(F_UNLCK);
            place.l_start = inPlace.Offset;
            fcntl(kept.Descriptor, F_OFD_SETLK, &place);
        }
        if (--kept.Places == 0) {
            close(kept.Descriptor);
            kept.Descriptor = -1;
        }
        return;
    }
}

bool IsHeld(int inFolder, uid_t inUser, const std::string& inLeaf) noexcept
{
    using namespace PrivateHoldersLocal;
    const int list = openat(inFolder, cListLeaf, O_RDONLY | cOpenFlags);
    if (list < 0)
        return false;
    struct stat status {};
    struct flock place = ByteOf(&inLeaf, F_WRLCK);
    const bool held = fstat(list, &status) == 0 && IsList(status, inUser) &&
                      fcntl(list, F_OFD_GETLK, &place) == 0 && place.l_type != F_UNLCK;
    close(list);
    return held;
}

}  // namespace PrivateHolders
}  // namespace KernelObjects
}  // namespace Win32Shim
