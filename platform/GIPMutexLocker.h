// GIPMutexLocker: holds a named inter-process mutex for a scope.
//
//   GIPMutexLocker lock(mutex);   // a mutex object of the caller's
//   GIPMutexLocker lock("Job1");  // the system-wide lock "Global\OrvMtxJob1"
#pragma once

#include "core/GBuffer.h"
#include "platform/GIPMutexBase.h"
#include "platform/win32/PWin32IPMutexImp.h"

typedef GIPMutexBase<PWin32IPMutexImp> GIPMutex;

class GIPMutexLocker {
public:
    // Locks the caller's mutex and sets its held flag.
    explicit GIPMutexLocker(GIPMutexBase<PWin32IPMutexImp>& inMutex);
    // Opens or creates the mutex of prefix "OrvMtx" and the name, owned by
    // the locker, and locks it: a system-wide named lock in one statement.
    explicit GIPMutexLocker(const GBuffer& inName);
    // Unlocks, clears the held flag and deletes the mutex the locker made. A
    // failing release is recorded, never thrown.
    ~GIPMutexLocker();

    GIPMutexLocker(const GIPMutexLocker&) = delete;
    GIPMutexLocker& operator=(const GIPMutexLocker&) = delete;

private:
    bool fOwnsMutex;  // true when the locker made the mutex
    GIPMutexBase<PWin32IPMutexImp>* fMutex;
};
