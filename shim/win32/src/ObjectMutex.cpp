// The mutex of a mutex object (KernelObjects.h): a lock the kernel keeps,
// an exclusive flock on the object's file that the process of the owning
// thread takes and the kernel drops when that process ends; the turns of
// the threads of one process, which share the process's descriptor; and the
// note in the object's header that tells the next owner whether the last one
// ended holding the mutex (WAIT_ABANDONED, as Windows tells it). No byte of
// the file decides who owns the mutex, so no process that writes the file can
// keep the others from it. The note is written by the processes that may
// write the file (the creator's user): an owner of another user leaves none,
// so its end while holding the mutex is not told, and a note it finds is
// told once in its process, since it cannot clear it.
#include <errno.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "KernelObjects.h"
#include "LockWait.h"
#include "NoLocks.h"
#include "ObjectBusy.h"
#include "ObjectHeader.h"
#include "ProcFs.h"
#include "ThreadEnd.h"
#include "shim/winerror.h"
#include "shim/winsync.h"

namespace Win32Shim {
namespace KernelObjects {

// File-local: the layer's sources are compiled together.
namespace ObjectMutexLocal {

pid_t OwnThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

const unsigned long cExitingFlag = 0x4;  // PF_EXITING: the process is ending and its locks go

// Whether the process of a note has ended. One that is ending counts as
// ended: the kernel drops its locks before it is gone.
bool HasEnded(int32_t inPid, uint64_t inStartTime)
{
    ProcFs::ProcessStat stat;
    if (!ProcFs::ReadStat(static_cast<pid_t>(inPid), stat))
        return !ProcFs::IsRunning(static_cast<pid_t>(inPid), inStartTime);
    return ProcFs::IsEnded(stat) || (stat.Flags & cExitingFlag) != 0 || stat.StartTime != inStartTime;
}

// --- The mutexes a thread owns, told when it ends ----------------------

struct OwnedMutexes {
    std::vector<std::weak_ptr<SharedObject>> Objects;
};

void TellThreadEnded(void* inOwned);

// The calling thread's list; made when inMake is set and it has none. The
// key is dropped with the layer (a plug-in library unloaded leaves no
// destructor behind).
OwnedMutexes* ThreadOwned(bool inMake)
{
    static ThreadEndKey key(&TellThreadEnded);
    OwnedMutexes* owned = static_cast<OwnedMutexes*>(key.Get());
    if (!owned && inMake) {
        owned = new (std::nothrow) OwnedMutexes;
        if (owned && !key.Set(owned)) {
            delete owned;
            owned = nullptr;
        }
    }
    return owned;
}

bool SameObject(const std::weak_ptr<SharedObject>& inFirst, const std::weak_ptr<SharedObject>& inSecond)
{
    return !inFirst.owner_before(inSecond) && !inSecond.owner_before(inFirst);
}

void NoteOwned(const std::shared_ptr<SharedObject>& inObject)
{
    try {
        if (OwnedMutexes* owned = ThreadOwned(true))
            owned->Objects.push_back(inObject);
    } catch (const std::bad_alloc&) {
        // Its end is not told: the mutex stays the process's until it ends.
    }
}

void NoteLetGo(const std::shared_ptr<SharedObject>& inObject)
{
    OwnedMutexes* owned = ThreadOwned(false);
    if (!owned)
        return;
    const std::weak_ptr<SharedObject> object(inObject);
    auto& objects = owned->Objects;
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [&](const std::weak_ptr<SharedObject>& inEntry) {
                                     return inEntry.expired() || SameObject(inEntry, object);
                                 }),
                  objects.end());
}

}  // namespace ObjectMutexLocal

// Reaches the private part of SharedObject for the thread-end destructor.
struct MutexTurns {
    static void ThreadEnded(SharedObject& ioObject, pid_t inThread) { ioObject.OwnerThreadEnded(inThread); }
};

namespace ObjectMutexLocal {

void TellThreadEnded(void* inOwned)
{
    OwnedMutexes* owned = static_cast<OwnedMutexes*>(inOwned);
    const pid_t self = OwnThreadId();
    for (const std::weak_ptr<SharedObject>& entry : owned->Objects)
        if (std::shared_ptr<SharedObject> object = entry.lock())
            MutexTurns::ThreadEnded(*object, self);
    delete owned;
}

}  // namespace ObjectMutexLocal

// --- The mutex ----------------------------------------------------------

LockWaitResult SharedObject::TakeKernelLock(DWORD inMilliseconds)
{
    if (inMilliseconds != INFINITE)
        return TakeLockWithin(fDescriptor, std::chrono::milliseconds(inMilliseconds));
    while (NoLocks::Flock(fDescriptor, LOCK_EX) != 0)
        if (errno != EINTR)
            return LockWaitResult::Failed;
    return LockWaitResult::Taken;
}

bool SharedObject::NoteTaken()
{
    using namespace ObjectMutexLocal;
    MutexNote* shared = &HeaderOf(fHeader)->Note;
    const MutexNote note = *shared;
    const bool own = note.Pid == static_cast<int32_t>(getpid()) && note.StartTime == ProcFs::OwnStartTime();
    bool abandoned = note.State == MutexNote::cAbandoned ||
                     (note.State == MutexNote::cHeld && (own || HasEnded(note.Pid, note.StartTime)));
    if (fWritable) {
        *shared = MutexNote{static_cast<int32_t>(getpid()), MutexNote::cHeld, ProcFs::OwnStartTime(),
                            note.Generation + 1};
        return abandoned;
    }
    // A file this process may not write keeps its note: it is told once here.
    if (abandoned && note.Generation == fToldGeneration)
        return false;
    if (abandoned)
        fToldGeneration = note.Generation;
    return abandoned;
}

void SharedObject::NoteReleased(bool inAbandoned)
{
    if (fWritable)
        HeaderOf(fHeader)->Note.State = inAbandoned ? MutexNote::cAbandoned : MutexNote::cFree;
}

DWORD SharedObject::WaitMutex(DWORD inMilliseconds)
{
    using namespace ObjectMutexLocal;
    using Clock = std::chrono::steady_clock;
    const pid_t self = OwnThreadId();
    const bool forever = inMilliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : inMilliseconds);
    std::unique_lock<std::mutex> turn(fMutexLock);
    if (fOwnerThread == self) {
        if (fRecursion == UINT32_MAX) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return WAIT_FAILED;
        }
        ++fRecursion;
        return WAIT_OBJECT_0;
    }
    // The turn of this process's threads: none owns the mutex or is taking
    // the kernel's lock.
    while (fOwnerThread != 0 || fTaking) {
        if (forever)
            fMutexFree.wait(turn);
        else if (fMutexFree.wait_until(turn, deadline) == std::cv_status::timeout && (fOwnerThread != 0 || fTaking))
            return WAIT_TIMEOUT;
    }
    fTaking = true;
    turn.unlock();
    DWORD left = INFINITE;
    if (!forever) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        left = remaining.count() > 0 ? static_cast<DWORD>(remaining.count()) : 0;
    }
    const LockWaitResult result = TakeKernelLock(left);
    const int failure = errno;
    turn.lock();
    fTaking = false;
    if (result != LockWaitResult::Taken) {
        fMutexFree.notify_all();
        if (result == LockWaitResult::TimedOut)
            return WAIT_TIMEOUT;
        SetLastError(NoLocks::ErrorOf(fPath.c_str(), failure, ERROR_INVALID_HANDLE));
        return WAIT_FAILED;
    }
    const bool abandoned = NoteTaken() || fAbandonedHere;
    fAbandonedHere = false;
    fOwnerThread = self;
    fRecursion = 1;
    fPinned = shared_from_this();
    NoteOwned(fPinned);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD SharedObject::ReleaseMutex()
{
    using namespace ObjectMutexLocal;
    std::shared_ptr<SharedObject> pin;  // dropped last: it may end the object
    {
        std::lock_guard<std::mutex> turn(fMutexLock);
        if (fOwnerThread != OwnThreadId() || fRecursion == 0)
            return ERROR_NOT_OWNER;
        if (--fRecursion > 0)
            return ERROR_SUCCESS;
        NoteReleased(false);
        flock(fDescriptor, LOCK_UN);
        fOwnerThread = 0;
        pin.swap(fPinned);
        NoteLetGo(pin);
        fMutexFree.notify_all();
    }
    return ERROR_SUCCESS;
}

DWORD SharedObject::TakeNewMutex()
{
    using namespace ObjectMutexLocal;
    // Nobody else can find the object by its name yet, so the lock is free,
    // unless another user's process opened the new file by its name alone
    // and took it first: that is not waited for.
    for (;;) {
        if (NoLocks::Flock(fDescriptor, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EWOULDBLOCK)
            return ObjectBusy::Refuse(fPath.c_str(), ObjectBusy::Cause::LockedFile);
        if (errno != EINTR)  // a file system without locks, or no room for another lock
            return NoLocks::ErrorOf(fPath.c_str(), errno, ERROR_NOT_ENOUGH_MEMORY);
    }
    std::lock_guard<std::mutex> turn(fMutexLock);
    NoteTaken();
    fOwnerThread = OwnThreadId();
    fRecursion = 1;
    fPinned = shared_from_this();
    NoteOwned(fPinned);
    return ERROR_SUCCESS;
}

void SharedObject::OwnerThreadEnded(pid_t inThread)
{
    std::shared_ptr<SharedObject> pin;  // dropped last: it may end the object
    {
        std::lock_guard<std::mutex> turn(fMutexLock);
        if (fOwnerThread != inThread)
            return;
        // Abandoned: the next owner, here or in another process, is told.
        NoteReleased(true);
        fAbandonedHere = true;
        flock(fDescriptor, LOCK_UN);
        fOwnerThread = 0;
        fRecursion = 0;
        pin.swap(fPinned);
        fMutexFree.notify_all();
    }
}

}  // namespace KernelObjects
}  // namespace Win32Shim
