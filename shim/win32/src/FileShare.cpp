// Share modes and byte-range locks between all handles of all processes.
//
// How the state is shared: every file handle owns a Linux descriptor of its
// own (its own open file description), and Linux open-file-description locks
// (F_OFD_SETLK) belong to that description: they hold between any two
// handles, in one process or in two, and they vanish when the handle is
// closed or its process dies, so no table has to be kept or cleaned up.
//
// Share modes are shared read locks on marker bytes far beyond any data, at
// cShareBase and up, on the file itself:
//   +0 the handle has read access      +3 the handle refuses other readers
//   +1 the handle has write access     +4 the handle refuses other writers
//   +2 the handle has delete access    +5 the handle refuses other deleters
// An open conflicts when another description holds the "refuses" byte of a
// right it asks for, or the "has" byte of a right it does not share; Linux
// reports this with F_OFD_GETLK (which ignores the asking description's own
// locks). Checking and registering happen under flock(LOCK_EX) on the file,
// which serialises concurrent opens of one file across processes (flock and
// fcntl locks are independent on Linux). The layer holds it for the few calls
// of one check; other Linux programs (Qt's lock files among them) may hold it
// for as long as they like, so an open waits for it a bounded time and then
// goes on without it rather than hang. Only opens that ask for reading,
// writing, executing or deleting take part, as on Windows.
//
// LockFile ranges are fcntl locks of the same descriptor below cShareBase:
// exclusive locks are write locks, shared ones read locks. Windows rules
// that Linux does not have are kept with the handle's own list of its
// locks: an exclusive lock may not overlap any lock of the same handle,
// unlocking must name a locked range exactly, and a handle's shared lock
// also bars its own writes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "FileSystem.h"
#include "LockWait.h"
#include "NoLocks.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FileShareLocal {

const off_t cShareBase = 0x7FFFFFFFFFFF0000LL;
enum ShareByte : off_t {
    cHasRead = 0,
    cHasWrite = 1,
    cHasDelete = 2,
    cRefusesRead = 3,
    cRefusesWrite = 4,
    cRefusesDelete = 5
};

const DWORD cReadRights = FILE_READ_DATA | FILE_EXECUTE;
const DWORD cWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;

int LockCommand(int inFd, int inCommand, short inType, off_t inStart, off_t inLength, short& outFoundType)
{
    struct flock lock = {};
    lock.l_type = inType;
    lock.l_whence = SEEK_SET;
    lock.l_start = inStart;
    lock.l_len = inLength;
    int result;
    do
        result = NoLocks::RecordLock(inFd, inCommand, lock);
    while (result != 0 && errno == EINTR);
    outFoundType = lock.l_type;
    return result == 0 ? 0 : errno;
}

// Whether another description holds a lock that overlaps the range.
bool OtherHolds(int inFd, short inType, off_t inStart, off_t inLength)
{
    short found = F_UNLCK;
    if (LockCommand(inFd, F_OFD_GETLK, inType, inStart, inLength, found) != 0)
        return false;
    return found != F_UNLCK;
}

bool MarkerTaken(int inFd, ShareByte inByte)
{
    return OtherHolds(inFd, F_WRLCK, cShareBase + inByte, 1);
}

// The part of a Windows range that fcntl locks cover: below cShareBase.
bool LinuxRange(ULONGLONG inOffset, ULONGLONG inLength, off_t& outStart, off_t& outLength)
{
    const ULONGLONG limit = static_cast<ULONGLONG>(cShareBase);
    if (inLength == 0 || inOffset >= limit)
        return false;
    const ULONGLONG end = (inLength > limit - inOffset) ? limit : inOffset + inLength;
    outStart = static_cast<off_t>(inOffset);
    outLength = static_cast<off_t>(end - inOffset);
    return true;
}

bool Overlap(ULONGLONG inOffset1, ULONGLONG inLength1, ULONGLONG inOffset2, ULONGLONG inLength2)
{
    if (inLength1 == 0 || inLength2 == 0)
        return false;
    const ULONGLONG end1 = inOffset1 + inLength1 < inOffset1 ? ~ULONGLONG(0) : inOffset1 + inLength1;
    const ULONGLONG end2 = inOffset2 + inLength2 < inOffset2 ? ~ULONGLONG(0) : inOffset2 + inLength2;
    return inOffset1 < end2 && inOffset2 < end1;
}

}  // namespace FileShareLocal

bool TakesPartInSharing(DWORD inAccess)
{
    return (inAccess & (FileShareLocal::cReadRights | FileShareLocal::cWriteRights | DELETE)) != 0;
}

bool TakeCheckLock(int inFd)
{
    // Two seconds: far beyond any check of the layer.
    return TakeLockWithin(inFd, std::chrono::seconds(2)) == LockWaitResult::Taken;
}

ShareCheckLock::ShareCheckLock(int inFd) : fFd(inFd), fHeld(TakeCheckLock(inFd)) {}

ShareCheckLock::~ShareCheckLock()
{
    if (fHeld)
        flock(fFd, LOCK_UN);
}

DWORD CheckOpen(int inFd, DWORD inAccess, DWORD inShare)
{
    using namespace FileShareLocal;
    if (!TakesPartInSharing(inAccess))
        return ERROR_SUCCESS;
    const bool conflict = ((inAccess & cReadRights) && MarkerTaken(inFd, cRefusesRead)) ||
                          ((inAccess & cWriteRights) && MarkerTaken(inFd, cRefusesWrite)) ||
                          ((inAccess & DELETE) && MarkerTaken(inFd, cRefusesDelete)) ||
                          (!(inShare & FILE_SHARE_READ) && MarkerTaken(inFd, cHasRead)) ||
                          (!(inShare & FILE_SHARE_WRITE) && MarkerTaken(inFd, cHasWrite)) ||
                          (!(inShare & FILE_SHARE_DELETE) && MarkerTaken(inFd, cHasDelete));
    return conflict ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

DWORD RegisterOpen(int inFd, DWORD inAccess, DWORD inShare)
{
    using namespace FileShareLocal;
    const DWORD error = CheckOpen(inFd, inAccess, inShare);
    if (error != ERROR_SUCCESS || !TakesPartInSharing(inAccess))
        return error;
    const bool marks[6] = {(inAccess & cReadRights) != 0,   (inAccess & cWriteRights) != 0,
                           (inAccess & DELETE) != 0,         !(inShare & FILE_SHARE_READ),
                           !(inShare & FILE_SHARE_WRITE),    !(inShare & FILE_SHARE_DELETE)};
    for (off_t byte = 0; byte < 6; ++byte) {
        short found = F_UNLCK;
        if (!marks[byte])
            continue;
        const int failure = LockCommand(inFd, F_OFD_SETLK, F_RDLCK, cShareBase + byte, 1, found);
        if (failure != 0)
            return NoLocks::ErrorOf(inFd, failure, ErrorFromErrno(failure));
    }
    return ERROR_SUCCESS;
}

DeleteAccessCheck::DeleteAccessCheck(const std::string& inLinuxPath)
{
    fFd = open(inLinuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fFd < 0)
        return;  // nothing can be checked on a file this user cannot open
    TakeCheckLock(fFd);
    fError = CheckOpen(fFd, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

DeleteAccessCheck::~DeleteAccessCheck()
{
    if (fFd >= 0)
        close(fFd);  // also drops the check lock
}

bool ConflictsWithOwnLocks(const std::vector<RangeLock>& inOwn, ULONGLONG inOffset, ULONGLONG inLength,
                           bool inExclusive)
{
    for (const RangeLock& own : inOwn)
        if (FileShareLocal::Overlap(own.Offset, own.Length, inOffset, inLength) && (inExclusive || own.Exclusive))
            return true;
    return false;
}

DWORD LockRange(int inFd, std::vector<RangeLock>& ioOwn, ULONGLONG inOffset, ULONGLONG inLength, bool inExclusive,
                bool inWait)
{
    using namespace FileShareLocal;
    if (ConflictsWithOwnLocks(ioOwn, inOffset, inLength, inExclusive))
        return ERROR_LOCK_VIOLATION;
    off_t start = 0;
    off_t length = 0;
    if (LinuxRange(inOffset, inLength, start, length)) {
        short found = F_UNLCK;
        const int failure = LockCommand(inFd, inWait ? F_OFD_SETLKW : F_OFD_SETLK,
                                        inExclusive ? F_WRLCK : F_RDLCK, start, length, found);
        if (failure == EAGAIN || failure == EACCES)
            return ERROR_LOCK_VIOLATION;
        if (failure == EBADF)
            return ERROR_ACCESS_DENIED;  // the descriptor cannot carry this kind of lock
        if (failure != 0)
            return NoLocks::ErrorOf(inFd, failure, ErrorFromErrno(failure));
    }
    ioOwn.push_back(RangeLock{inOffset, inLength, inExclusive});
    return ERROR_SUCCESS;
}

DWORD UnlockRange(int inFd, std::vector<RangeLock>& ioOwn, ULONGLONG inOffset, ULONGLONG inLength)
{
    using namespace FileShareLocal;
    auto found = std::find_if(ioOwn.begin(), ioOwn.end(), [&](const RangeLock& inLock) {
        return inLock.Offset == inOffset && inLock.Length == inLength;
    });
    if (found == ioOwn.end())
        return ERROR_NOT_LOCKED;
    ioOwn.erase(found);
    off_t start = 0;
    off_t length = 0;
    if (!LinuxRange(inOffset, inLength, start, length))
        return ERROR_SUCCESS;
    // Only the parts that no remaining lock of this handle covers are
    // released; the remaining ones overlapping it are shared like it was.
    std::vector<std::pair<off_t, off_t>> free{{start, start + length}};
    for (const RangeLock& own : ioOwn) {
        off_t ownStart = 0;
        off_t ownLength = 0;
        if (!LinuxRange(own.Offset, own.Length, ownStart, ownLength))
            continue;
        const off_t ownEnd = ownStart + ownLength;
        std::vector<std::pair<off_t, off_t>> rest;
        for (const auto& part : free) {
            if (ownEnd <= part.first || ownStart >= part.second) {
                rest.push_back(part);
                continue;
            }
            if (part.first < ownStart)
                rest.emplace_back(part.first, ownStart);
            if (ownEnd < part.second)
                rest.emplace_back(ownEnd, part.second);
        }
        free.swap(rest);
    }
    for (const auto& part : free) {
        short ignored = F_UNLCK;
        LockCommand(inFd, F_OFD_SETLK, F_UNLCK, part.first, part.second - part.first, ignored);
    }
    return ERROR_SUCCESS;
}

DWORD CheckRangeAccess(int inFd, const std::vector<RangeLock>& inOwn, ULONGLONG inOffset, ULONGLONG inLength,
                       bool inWrite)
{
    using namespace FileShareLocal;
    off_t start = 0;
    off_t length = 0;
    if (!LinuxRange(inOffset, inLength, start, length))
        return ERROR_SUCCESS;
    if (OtherHolds(inFd, inWrite ? F_WRLCK : F_RDLCK, start, length))
        return ERROR_LOCK_VIOLATION;
    if (inWrite)
        for (const RangeLock& own : inOwn)
            if (!own.Exclusive && Overlap(own.Offset, own.Length, inOffset, inLength))
                return ERROR_LOCK_VIOLATION;
    return ERROR_SUCCESS;
}

}  // namespace FileSystem
}  // namespace Win32Shim
