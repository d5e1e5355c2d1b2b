// The lock that makes creating a new name exclusive across its spellings
// (FileSystem.h).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "FileSystem.h"
#include "LockWait.h"
#include "shim/Win32Shim.h"

namespace Win32Shim {
namespace FileSystem {

namespace NewNameLockLocal {

// How long a creator waits for another process's hold, which lasts a lookup
// and a creation; past it, the holder is taken to be stopped.
constexpr std::chrono::seconds cLockDeadline{10};

}  // namespace NewNameLockLocal

NewNameLock::NewNameLock(const PathInfo& inInfo) : fFolderPath(inInfo.ParentLinuxPath)
{
    // The name as looked up: the last name of the path, which a missing
    // object's Linux path carries as given.
    const std::string& path = inInfo.LinuxPath;
    fName = ToUtf16(path.substr(path.find_last_of('/') + 1));
    fFolder = open(fFolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fFolder >= 0 && TakeLockWithin(fFolder, NewNameLockLocal::cLockDeadline) != LockWaitResult::Taken) {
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
