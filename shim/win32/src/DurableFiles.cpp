// Files put in place as the only copy of their data (FileSystem.h): their
// bytes reach the disk before their new name does, and the folder's entry
// after it, so a power cut leaves the old file or the new one whole.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "FileSystem.h"

namespace Win32Shim {
namespace FileSystem {

int SyncDescriptor(int inFd)
{
    while (fsync(inFd) != 0) {
        if (errno == EINVAL || errno == EROFS)
            return 0;  // a descriptor of a kind that keeps nothing to flush
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int SyncFolderOf(const std::string& inLinuxPath)
{
    // The folder's path is made on the stack: a step that has already put a
    // file in place flushes its folder without memory to allocate.
    const size_t length = inLinuxPath.find_last_of('/') + 1;
    char folder[PATH_MAX];
    if (length >= sizeof folder)
        return ENAMETOOLONG;
    inLinuxPath.copy(folder, length);
    folder[length] = '\0';
    const int fd = open(length == 0 ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int failure = SyncDescriptor(fd);
    close(fd);
    return failure;
}

int ReplaceWithWritten(int inFd, const std::string& inWritten, const std::string& inTarget)
{
    int failure = SyncDescriptor(inFd);
    if (close(inFd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(inWritten.c_str(), inTarget.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        unlink(inWritten.c_str());
        return failure;
    }
    return SyncFolderOf(inTarget);
}

}  // namespace FileSystem
}  // namespace Win32Shim
