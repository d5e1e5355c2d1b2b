// Critical sections, unnamed events and semaphores, and waiting for them.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

#include <pthread.h>

#include "CallBoundary.h"
#include "CallFaults.h"
#include "HandleTable.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winsync.h"

// --- Critical sections: recursive per thread -------------------------------
//
// The owner's thread id is read by other threads (a stray Leave is checked
// against it), so it is written and read atomically; the recursion count is
// touched only by the owner.

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::LockStorage) &&
                  alignof(pthread_mutex_t) <= 8,
              "a critical section's storage holds the layer's mutex");

static pthread_mutex_t* SectionMutex(LPCRITICAL_SECTION cs)
{
    return reinterpret_cast<pthread_mutex_t*>(cs->LockStorage);
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (cs->LockStorage) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutex_destroy(SectionMutex(cs));
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutex_lock(SectionMutex(cs));
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    if (pthread_mutex_trylock(SectionMutex(cs)) != 0)
        return FALSE;
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
    return TRUE;
}

// Only the owner leaves. A Leave from a thread that does not hold the section
// changes nothing, so it cannot corrupt the owner's count.
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    if (__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId() ||
        cs->RecursionCount <= 0)
        return;
    if (--cs->RecursionCount == 0)
        __atomic_store_n(&cs->OwningThread, DWORD(0), __ATOMIC_RELAXED);
    pthread_mutex_unlock(SectionMutex(cs));
}

// --- Events and semaphores -------------------------------------------------

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace SyncObjects {

// Waits on a condition until inReady holds or the time is up.
template <class Ready>
bool WaitUntil(std::condition_variable& ioCondition, std::unique_lock<std::mutex>& ioLock,
               DWORD inMilliseconds, Ready inReady)
{
    if (inMilliseconds == INFINITE) {
        ioCondition.wait(ioLock, inReady);
        return true;
    }
    return ioCondition.wait_for(ioLock, std::chrono::milliseconds(inMilliseconds), inReady);
}

// An event satisfies its waiters at the moment it is set, as the kernel does:
// a manual-reset event releases every thread waiting then, even when it is
// reset before they run; an auto-reset event set while threads wait releases
// the longest waiting one and stays non-signalled.
class Event : public WaitableObject {
public:
    Event(bool inManualReset, bool inSignalled) : fManualReset(inManualReset), fSignalled(inSignalled) {}

    void Set()
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fManualReset) {
            for (Waiter* waiter : fWaiters)
                waiter->fReleased = true;
            fWaiters.clear();
            fSignalled = true;
        } else if (!fWaiters.empty()) {
            fWaiters.front()->fReleased = true;
            fWaiters.pop_front();
        } else {
            fSignalled = true;
        }
        fCondition.notify_all();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(fLock);
        fSignalled = false;
    }

    DWORD Wait(DWORD inMilliseconds) override
    {
        std::unique_lock<std::mutex> lock(fLock);
        if (fSignalled) {
            if (!fManualReset)
                fSignalled = false;
            return WAIT_OBJECT_0;
        }
        if (inMilliseconds == 0)
            return WAIT_TIMEOUT;
        Waiter self;
        fWaiters.push_back(&self);
        if (WaitUntil(fCondition, lock, inMilliseconds, [&] { return self.fReleased; }))
            return WAIT_OBJECT_0;
        fWaiters.erase(std::find(fWaiters.begin(), fWaiters.end(), &self));
        return WAIT_TIMEOUT;
    }

private:
    struct Waiter {
        bool fReleased = false;
    };

    std::mutex fLock;
    std::condition_variable fCondition;
    const bool fManualReset;
    bool fSignalled;
    std::deque<Waiter*> fWaiters;  // threads waiting now, the longest waiting first
};

class Semaphore : public WaitableObject {
public:
    Semaphore(LONG inCount, LONG inMaximum) : fCount(inCount), fMaximum(inMaximum) {}

    // Raises the count by inCount (more than 0); ERROR_TOO_MANY_POSTS when
    // the count would pass the maximum, which leaves it unchanged.
    DWORD Release(LONG inCount, LONG* outPrevious)
    {
        if (inCount <= 0)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> guard(fLock);
        if (inCount > fMaximum - fCount)
            return ERROR_TOO_MANY_POSTS;
        if (outPrevious)
            *outPrevious = fCount;
        fCount += inCount;
        fCondition.notify_all();
        return ERROR_SUCCESS;
    }

    DWORD Wait(DWORD inMilliseconds) override
    {
        std::unique_lock<std::mutex> lock(fLock);
        if (!WaitUntil(fCondition, lock, inMilliseconds, [this] { return fCount > 0; }))
            return WAIT_TIMEOUT;
        --fCount;
        return WAIT_OBJECT_0;
    }

private:
    std::mutex fLock;
    std::condition_variable fCondition;
    LONG fCount;
    const LONG fMaximum;
};

HANDLE MakeEvent(BOOL inManualReset, BOOL inInitialState, bool inNamed)
{
    if (inNamed) {
        // Named events are not part of this layer.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::make_shared<Event>(inManualReset != FALSE, inInitialState != FALSE));
}

HANDLE MakeSemaphore(LONG inInitialCount, LONG inMaximumCount, bool inNamed)
{
    if (inNamed) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (inMaximumCount <= 0 || inInitialCount < 0 || inInitialCount > inMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::make_shared<Semaphore>(inInitialCount, inMaximumCount));
}

// Sets or resets the event behind a handle; another handle fails.
BOOL ChangeEvent(HANDLE inEvent, void (Event::*inChange)())
{
    std::shared_ptr<Event> event = FindHandleOf<Event>(inEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ((*event).*inChange)();
    return TRUE;
}

}  // namespace SyncObjects

}  // namespace Win32Shim

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateEventA", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(
        nullptr, [&] { return Win32Shim::SyncObjects::MakeEvent(bManualReset, bInitialState, lpName && *lpName); });
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateEventW", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(
        nullptr, [&] { return Win32Shim::SyncObjects::MakeEvent(bManualReset, bInitialState, lpName && *lpName); });
}

BOOL WINAPI SetEvent(HANDLE hEvent)
{
    WIN32SHIM_FAULT_POINT("SetEvent", FALSE);
    return Win32Shim::SyncObjects::ChangeEvent(hEvent, &Win32Shim::SyncObjects::Event::Set);
}

BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    WIN32SHIM_FAULT_POINT("ResetEvent", FALSE);
    return Win32Shim::SyncObjects::ChangeEvent(hEvent, &Win32Shim::SyncObjects::Event::Reset);
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName)
{
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::SyncObjects::MakeSemaphore(lInitialCount, lMaximumCount, lpName && *lpName);
    });
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName)
{
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::SyncObjects::MakeSemaphore(lInitialCount, lMaximumCount, lpName && *lpName);
    });
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto semaphore = Win32Shim::FindHandleOf<Win32Shim::SyncObjects::Semaphore>(hSemaphore);
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD error = semaphore->Release(lReleaseCount, lpPreviousCount);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    WIN32SHIM_FAULT_POINT("WaitForSingleObject", WAIT_FAILED);
    auto object = Win32Shim::FindHandleOf<Win32Shim::WaitableObject>(hHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(dwMilliseconds);
}

// The layer queues no asynchronous procedure calls, so an alertable wait ends
// only as a plain wait does.
DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL)
{
    return WaitForSingleObject(hHandle, dwMilliseconds);
}

LONG WINAPI InterlockedIncrement(LONG volatile* Addend)
{
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedDecrement(LONG volatile* Addend)
{
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand)
{
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comparand;
}
