// Renames that must not replace (FileSystem.h): the look at the new name and
// the rename are one step of the kernel, so a name another process makes at
// the same moment is never taken from it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "FileSystem.h"
#include "shim/Win32ShimFiles.h"

namespace Win32Shim {
namespace FileSystem {

namespace ExclusiveRenameLocal {

// Set by tests: the process renames as on a file system without RENAME_NOREPLACE.
std::atomic<bool> gWithoutNoReplace{false};

// Whether renameat2's answer means that the file system (or the kernel) has
// no RENAME_NOREPLACE, rather than a refusal of this rename.
bool IsUnsupported(int inErrno)
{
    return inErrno == EINVAL || inErrno == ENOSYS || inErrno == ENOTSUP || inErrno == EOPNOTSUPP;
}

// Whether link(2)'s answer means that the file system makes no hard links.
bool MakesNoLinks(int inErrno)
{
    return inErrno == EPERM || inErrno == ENOSYS || inErrno == ENOTSUP || inErrno == EOPNOTSUPP || inErrno == EMLINK;
}

// The name is taken by an empty item of our own, made exclusively, which the
// rename then replaces: a creator that comes meanwhile finds the name taken.
int RenameOverPlaceholder(const std::string& inFrom, const std::string& inTo, bool inFolder)
{
    if (inFolder) {
        if (mkdir(inTo.c_str(), 0700) != 0)
            return errno;
    } else {
        const int made = open(inTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (made < 0)
            return errno;
        close(made);
    }
    if (rename(inFrom.c_str(), inTo.c_str()) == 0)
        return 0;
    const int failure = errno;
    if (inFolder)
        rmdir(inTo.c_str());
    else
        unlink(inTo.c_str());
    return failure;
}

// A file or link gets the new name as a second link, made only where the
// name is free, and then loses the old one.
int RenameByLink(const std::string& inFrom, const std::string& inTo)
{
    if (link(inFrom.c_str(), inTo.c_str()) != 0) {
        const int failure = errno;
        return MakesNoLinks(failure) ? RenameOverPlaceholder(inFrom, inTo, false) : failure;
    }
    if (unlink(inFrom.c_str()) == 0)
        return 0;
    const int failure = errno;
    unlink(inTo.c_str());  // never two names
    return failure;
}

}  // namespace ExclusiveRenameLocal

int RenameNoReplace(const std::string& inFrom, const std::string& inTo)
{
    namespace L = ExclusiveRenameLocal;
    if (!L::gWithoutNoReplace.load(std::memory_order_relaxed)) {
        if (renameat2(AT_FDCWD, inFrom.c_str(), AT_FDCWD, inTo.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (!L::IsUnsupported(errno))
            return errno;
    }
    struct stat item;
    if (lstat(inFrom.c_str(), &item) != 0)
        return errno;
    return S_ISDIR(item.st_mode) ? L::RenameOverPlaceholder(inFrom, inTo, true) : L::RenameByLink(inFrom, inTo);
}

}  // namespace FileSystem

void SetRenameWithoutNoReplace(bool inOn)
{
    FileSystem::ExclusiveRenameLocal::gWithoutNoReplace.store(inOn, std::memory_order_relaxed);
}

}  // namespace Win32Shim
