// Scope holder of the in-process lock.
#pragma once

#include "platform/GMutexBase.h"
#include "platform/win32/PWin32MutexImp.h"

typedef GMutexBase<PWin32MutexImp> GMutex;

class GMutexLocker {
public:
    explicit GMutexLocker(GMutexBase<PWin32MutexImp>& inMutex) : fMutex(inMutex), fLocked(true)
    {
        fMutex.Lock();
    }
    ~GMutexLocker() { ReleaseLock(); }

    GMutexLocker(const GMutexLocker&) = delete;
    GMutexLocker& operator=(const GMutexLocker&) = delete;

    // Gives the lock up before the scope ends; the destructor then does nothing.
    void ReleaseLock()
    {
        if (fLocked) {
            fLocked = false;
            fMutex.Unlock();
        }
    }

private:
    GMutexBase<PWin32MutexImp>& fMutex;
    bool fLocked;
};
