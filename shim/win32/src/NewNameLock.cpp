// The lock that makes creating a new name exclusive across its spellings
// (FileSystem.h).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "FileSystem.h"
#include "shim/Win32Shim.h"

namespace Win32Shim {
namespace FileSystem {

namespace NewNameLockLocal {

// How long a creator waits for another process's hold, which lasts a lookup
// and a creation; past it, the holder is taken to be stopped.
constexpr std::chrono::seconds cLockDeadline{10};

// Takes the lock of an open folder, waiting until the deadline; false when
// it cannot be had.
bool LockFolder(int inFolder)
{
    const auto deadline = std::chrono::steady_clock::now() + cLockDeadline;
    std::chrono::microseconds pause{10};
    for (;;) {
        if (flock(inFolder, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds{1000});
    }
}

}  // namespace NewNameLockLocal

NewNameLock::NewNameLock(const PathInfo& inInfo) : fFolderPath(inInfo.ParentLinuxPath)
{
    // The name as looked up: the last name of the path, which a missing
    // object's Linux path carries as given.
    const std::string& path = inInfo.LinuxPath;
    fName = ToUtf16(path.substr(path.find_last_of('/') + 1));
    fFolder = open(fFolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fFolder >= 0 && !NewNameLockLocal::LockFolder(fFolder)) {
        close(fFolder);
        fFolder = -1;
    }
}

NewNameLock::~NewNameLock()
{
    if (fFolder >= 0)
        close(fFolder);  // the lock goes with the folder's only descriptor that holds it
}

bool NewNameLock::NameIsFree() const
{
    std::string found;
    struct stat foundStat;
    return FindEntry(fFolderPath, fName, found, foundStat) != 0;
}

}  // namespace FileSystem
}  // namespace Win32Shim
