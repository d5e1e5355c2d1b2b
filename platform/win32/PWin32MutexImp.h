// The Windows in-process lock: one critical section, recursive per thread.
#pragma once

#include <windows.h>

class PWin32MutexImp {
public:
    PWin32MutexImp() { InitializeCriticalSection(&fSection); }
    ~PWin32MutexImp() { DeleteCriticalSection(&fSection); }

    PWin32MutexImp(const PWin32MutexImp&) = delete;
    PWin32MutexImp& operator=(const PWin32MutexImp&) = delete;

    void Lock() { EnterCriticalSection(&fSection); }
    void Unlock() { LeaveCriticalSection(&fSection); }
    bool TryToLock() { return TryEnterCriticalSection(&fSection) != FALSE; }

private:
    CRITICAL_SECTION fSection;
};
