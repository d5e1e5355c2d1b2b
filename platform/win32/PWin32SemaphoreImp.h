// An unnamed counting semaphore for waits across the threads of one process.
#pragma once

#include <cstdint>

#include <windows.h>

#include "platform/win32/PWinHandle.h"

class PWin32SemaphoreImp {
public:
    // Creates the semaphore with inInitialCount and the maximum count
    // inInitialCount + 1; throws GSimpleException 40204 when the system
    // refuses (a negative count, or one with no room for the maximum).
    explicit PWin32SemaphoreImp(int32_t inInitialCount);
    ~PWin32SemaphoreImp();

    // Not copied: a copy would share the handle and close it under the other.
    PWin32SemaphoreImp(const PWin32SemaphoreImp&) = delete;
    PWin32SemaphoreImp& operator=(const PWin32SemaphoreImp&) = delete;

    // Takes one count, waiting without limit in the alertable state; returns
    // the system's wait result (WAIT_IO_COMPLETION when an asynchronous call
    // ended the wait). Throws GCustomException 2450 with the system error code
    // as its text when the wait fails.
    DWORD Wait();

    // Takes one count when one is there at once: true only then.
    bool TryToWait();

    // Gives one count back; throws GCustomException 2450 with the system
    // error code as its text when the system refuses (the count would pass
    // the maximum).
    void Signal();

private:
    PWinHandle fSemaphore;
};
