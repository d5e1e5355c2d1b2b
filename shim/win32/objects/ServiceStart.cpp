// The start of a root's object service (ServiceStart.h).
#include "ServiceStart.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "EarlierStore.h"
#include "ObjectProtocol.h"

namespace Win32Shim {
namespace ObjectService {

namespace {

// How long a start waits for the lock: a service that is ending lets it go
// at once, a program of an earlier version within its own wait of three
// seconds.
const auto cLockWait = std::chrono::seconds(5);

std::string Reason(const char* inStep)
{
    return std::string(inStep) + ": " + std::strerror(errno);
}

// The service's lock, a regular file of the caller's alone (an earlier
// version made it for every user to take: its modes become the caller's
// alone; another's, which only an earlier administrator could have left in
// the caller's folder, goes).
int OpenLock(int inKernel, std::string& outText)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int lock = openat(inKernel, cLockLeaf, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat status {};
        if (lock >= 0 && fstat(lock, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
            if ((status.st_mode & 07777) != 0600)
                fchmod(lock, 0600);
            return lock;
        }
        if (lock >= 0)
            close(lock);
        else if (errno != EACCES && errno != ELOOP && errno != ENXIO && errno != EISDIR)
            break;
        if (unlinkat(inKernel, cLockLeaf, 0) != 0 && unlinkat(inKernel, cLockLeaf, AT_REMOVEDIR) != 0)
            break;
    }
    outText = Reason(cLockLeaf);
    return -1;
}

bool TakeLock(int inLock)
{
    const auto end = std::chrono::steady_clock::now() + cLockWait;
    for (;;) {
        if (flock(inLock, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Binds the socket anew in the kernel folder, open to every user who may
// reach the folder.
int Bind(int inKernel, struct stat& outSocket, std::string& outText)
{
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        outText = Reason("socket");
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", inKernel, cSocketLeaf);
    struct stat old {};
    if (fstatat(inKernel, cSocketLeaf, &old, AT_SYMLINK_NOFOLLOW) == 0)
        unlinkat(inKernel, cSocketLeaf, S_ISDIR(old.st_mode) ? AT_REMOVEDIR : 0);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        fchmodat(inKernel, cSocketLeaf, 0666, 0) != 0 ||
        fstatat(inKernel, cSocketLeaf, &outSocket, AT_SYMLINK_NOFOLLOW) != 0 || listen(listener, SOMAXCONN) != 0) {
        outText = Reason(cSocketLeaf);
        close(listener);
        return -1;
    }
    return listener;
}

}  // namespace

StartOutcome StartService(int inKernel, Started& outStarted, std::string& outText)
{
    outStarted.Lock = OpenLock(inKernel, outText);
    if (outStarted.Lock < 0)
        return StartOutcome::Failed;
    const auto fail = [&outStarted](StartOutcome inOutcome) {
        close(outStarted.Lock);
        outStarted.Lock = -1;
        return inOutcome;
    };
    if (!TakeLock(outStarted.Lock)) {
        // A file system that keeps no locks (an NFS mount whose lock service
        // does not answer) cannot keep a second service from the root: the
        // caller tells the folder and what to do.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) {
            outText = std::to_string(errno);
            return fail(StartOutcome::NoLocks);
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            outText = Reason(cLockLeaf);
            return fail(StartOutcome::Failed);
        }
        return fail(StartOutcome::Running);
    }
    switch (LookAtEarlierStore(inKernel, outText)) {
    case EarlierStore::Held:
        return fail(StartOutcome::EarlierHeld);
    case EarlierStore::Unlooked:
        return fail(StartOutcome::EarlierUnlooked);
    case EarlierStore::Free:
        RemoveEarlierStore(inKernel);
        break;
    case EarlierStore::None:
        break;
    }
    outStarted.Listener = Bind(inKernel, outStarted.Socket, outText);
    if (outStarted.Listener < 0)
        return fail(StartOutcome::Failed);
    return StartOutcome::Ready;
}

}  // namespace ObjectService
}  // namespace Win32Shim
