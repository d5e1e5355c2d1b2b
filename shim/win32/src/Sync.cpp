// Critical sections, unnamed events and semaphores, and waiting for them.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "HandleTable.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winsync.h"

// --- Critical sections: recursive per thread -------------------------------

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutex_destroy(&cs->Mutex);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutex_lock(&cs->Mutex);
    cs->OwningThread = GetCurrentThreadId();
    ++cs->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    if (pthread_mutex_trylock(&cs->Mutex) != 0)
        return FALSE;
    cs->OwningThread = GetCurrentThreadId();
    ++cs->RecursionCount;
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    if (--cs->RecursionCount == 0)
        cs->OwningThread = 0;
    pthread_mutex_unlock(&cs->Mutex);
}

// --- Events and semaphores -------------------------------------------------

namespace Win32Shim {

namespace {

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

class Event : public WaitableObject {
public:
    Event(bool inManualReset, bool inSignalled) : fManualReset(inManualReset), fSignalled(inSignalled) {}

    void Set()
    {
        std::lock_guard<std::mutex> guard(fLock);
        fSignalled = true;
        if (fManualReset)
            fCondition.notify_all();
        else
            fCondition.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(fLock);
        fSignalled = false;
    }

    DWORD Wait(DWORD inMilliseconds) override
    {
        std::unique_lock<std::mutex> lock(fLock);
        if (!WaitUntil(fCondition, lock, inMilliseconds, [this] { return fSignalled; }))
            return WAIT_TIMEOUT;
        if (!fManualReset)
            fSignalled = false;
        return WAIT_OBJECT_0;
    }

private:
    std::mutex fLock;
    std::condition_variable fCondition;
    const bool fManualReset;
    bool fSignalled;
};

class Semaphore : public WaitableObject {
public:
    Semaphore(LONG inCount, LONG inMaximum) : fCount(inCount), fMaximum(inMaximum) {}

    bool Release(LONG inCount, LONG* outPrevious)
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (inCount <= 0 || inCount > fMaximum - fCount)
            return false;
        if (outPrevious)
            *outPrevious = fCount;
        fCount += inCount;
        fCondition.notify_all();
        return true;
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

}  // namespace

}  // namespace Win32Shim

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    return Win32Shim::MakeEvent(bManualReset, bInitialState, lpName && *lpName);
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    return Win32Shim::MakeEvent(bManualReset, bInitialState, lpName && *lpName);
}

BOOL WINAPI SetEvent(HANDLE hEvent)
{
    auto event = Win32Shim::FindHandleOf<Win32Shim::Event>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Set();
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    auto event = Win32Shim::FindHandleOf<Win32Shim::Event>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Reset();
    return TRUE;
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName)
{
    return Win32Shim::MakeSemaphore(lInitialCount, lMaximumCount, lpName && *lpName);
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName)
{
    return Win32Shim::MakeSemaphore(lInitialCount, lMaximumCount, lpName && *lpName);
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto semaphore = Win32Shim::FindHandleOf<Win32Shim::Semaphore>(hSemaphore);
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!semaphore->Release(lReleaseCount, lpPreviousCount)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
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
