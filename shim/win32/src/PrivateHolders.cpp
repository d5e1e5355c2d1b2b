// The holders of the objects a user made for herself alone
// (PrivateHolders.h).
#include "PrivateHolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace PrivateHoldersLocal

int Enter(int inFolder, const std::string& inLeaf) noexcept
{
    using namespace PrivateHoldersLocal;
    const int list = openat(inFolder, cListLeaf, O_RDWR | O_CREAT | cOpenFlags, 0644);
    struct stat status {};
    if (list < 0)
        return -1;
    struct flock first = ByteOf(nullptr, F_RDLCK), place = ByteOf(&inLeaf, F_RDLCK);
    if (fstat(list, &status) != 0 || !IsList(status, geteuid()) || fcntl(list, F_OFD_SETLK, &first) != 0 ||
        fcntl(list, F_OFD_SETLK, &place) != 0) {
        close(list);
        return -1;
    }
    if ((status.st_mode & 07777) != 0644)
        fchmod(list, 0644);  // every user reads it, whatever the umask
    return list;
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
