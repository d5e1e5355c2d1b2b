// The mutex of a mutex object (KernelObjects.h): the process's hold on it,
// which the root's object service grants for a named mutex (and hands on,
// as WAIT_ABANDONED, when the process ends or says that the owning thread
// ended holding it), or a lock on its memory for one without a name, which
// only this process reaches; and the turns of the threads of one process,
// which share the process's hold.
#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "KernelObjects.h"
#include "LockWait.h"
#include "ObjectClient.h"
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

LockWaitResult SharedObject::TakeKernelLock(DWORD inMilliseconds, bool& outAbandoned, DWORD& outError)
{
    outAbandoned = false;
    if (fConnection < 0) {
        // A mutex without a name is this process's alone: the turns of its
        // threads are all there is to it.
        outAbandoned = fAbandonedHere;
        fAbandonedHere = false;
        return LockWaitResult::Taken;
    }
    unsigned char message[ObjectService::cMaxMessage];
    ObjectService::Reply reply;
    outError = ObjectService::Exchange(fConnection, message, ObjectService::EncodeAcquire(inMilliseconds, message),
                                       inMilliseconds, reply);
    if (outError == ERROR_SUCCESS)
        outError = reply.Error;
    if (outError != ERROR_SUCCESS)
        return LockWaitResult::Failed;
    if (reply.Result == WAIT_TIMEOUT)
        return LockWaitResult::TimedOut;
    outAbandoned = reply.Result == WAIT_ABANDONED;
    return LockWaitResult::Taken;
}

void SharedObject::LetKernelLockGo(bool inAbandoned)
{
    if (fConnection < 0) {
        fAbandonedHere = inAbandoned;
        return;
    }
    // The service's answer changes nothing here: one that ended let go of
    // everything this process held.
    unsigned char message[ObjectService::cMaxMessage];
    ObjectService::Reply reply;
    ObjectService::Exchange(fConnection, message, ObjectService::EncodeRelease(inAbandoned, message), 0, reply);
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
    bool abandoned = false;
    DWORD error = ERROR_SUCCESS;
    const LockWaitResult result = TakeKernelLock(left, abandoned, error);
    turn.lock();
    fTaking = false;
    if (result != LockWaitResult::Taken) {
        fMutexFree.notify_all();
        if (result == LockWaitResult::TimedOut)
            return WAIT_TIMEOUT;
        SetLastError(error);
        return WAIT_FAILED;
    }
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
        LetKernelLockGo(false);
        fOwnerThread = 0;
        pin.swap(fPinned);
        NoteLetGo(pin);
        fMutexFree.notify_all();
    }
    return ERROR_SUCCESS;
}

void SharedObject::OwnGiven()
{
    using namespace ObjectMutexLocal;
    std::lock_guard<std::mutex> turn(fMutexLock);
    fOwnerThread = OwnThreadId();
    fRecursion = 1;
    fPinned = shared_from_this();
    NoteOwned(fPinned);
}

void SharedObject::OwnerThreadEnded(pid_t inThread)
{
    std::shared_ptr<SharedObject> pin;  // dropped last: it may end the object
    {
        std::lock_guard<std::mutex> turn(fMutexLock);
        if (fOwnerThread != inThread)
            return;
        // Abandoned: the next owner, here or in another process, is told.
        LetKernelLockGo(true);
        fOwnerThread = 0;
        fRecursion = 0;
        pin.swap(fPinned);
        fMutexFree.notify_all();
    }
}

}  // namespace KernelObjects
}  // namespace Win32Shim
