// PWin32IPMutexImp: a named Windows mutex shared between processes, opened
// or created by name in the mutex namespace ("Global\", so one mutex serves
// every session). Windows mutexes are recursive per thread; a mutex whose
// owner ended while holding it counts as acquired by the next waiter.
//
// The names are ANSI bytes of at most 260 characters with the namespace.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "platform/win32/PWinHandle.h"

class GException;

class PWin32IPMutexImp {
public:
    // Opens the mutex of the namespace prefix followed by inName, or creates
    // it (not owned, with access for the local system account and for
    // authenticated users: the namespace has no session or user part, so
    // every user who shares the name shares the mutex). GCustomException
    // 2450 with the system's text (a PWin32KernelObjectException) when it
    // can be neither opened nor created.
    explicit PWin32IPMutexImp(const GBuffer& inName);
    // Closes the handle (a failure is recorded, not thrown).
    virtual ~PWin32IPMutexImp();

    PWin32IPMutexImp(const PWin32IPMutexImp&) = delete;
    PWin32IPMutexImp& operator=(const PWin32IPMutexImp&) = delete;

    // Waits without time-out until the calling thread owns the mutex (an
    // abandoned mutex counts as owned). GCustomException 2450 when the wait
    // fails.
    void Lock();
    // Waits at most inSeconds seconds; true when the thread now owns the
    // mutex (abandoned included), false on time-out and on a failed wait.
    bool TryToLock(int32_t inSeconds);
    // Releases one ownership. GCustomException 2450 when the calling thread
    // does not own the mutex.
    void Unlock();
    // Whether another user of the computer made the mutex (the owner of its
    // security): every user may open and hold an every-user mutex, so a
    // holder need not be the caller's user. False when the caller's user
    // made it, and when the owner cannot be read (that says nothing about
    // who made it). Never throws.
    bool IsMadeByAnotherUser() const noexcept;

    // The longest name the constructor takes: 260 less the namespace prefix.
    static int32_t GetMaxIDSize();
    // The mutex namespace prefix: "Global\", empty on OS codes 3003 to 3008.
    static const GBuffer& GetNamespacePrefix();

    // Records a failure where nothing can be thrown (the facade's destructor).
    static void RecordFailure(const GException& inFailure) noexcept;

private:
    // The system's text for the calling thread's last error.
    static GString GetError();

    PWinHandle fHandle;
};
