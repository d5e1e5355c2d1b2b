// The Windows in-process lock: one critical section, recursive per thread.
// The facade names this class (GMutexBase<PWin32MutexImp>) in headers that
// much of the framework includes, so the section is kept in opaque storage and
// Windows is included only by PWin32MutexImp.cpp.
#pragma once

class PWin32MutexImp {
public:
    PWin32MutexImp();
    ~PWin32MutexImp();

    PWin32MutexImp(const PWin32MutexImp&) = delete;
    PWin32MutexImp& operator=(const PWin32MutexImp&) = delete;

    void Lock();
    void Unlock();
    bool TryToLock();

    // Bytes of a CRITICAL_SECTION (checked in PWin32MutexImp.cpp).
    enum { cSectionSize = 48 };

private:
    alignas(8) unsigned char fSection[cSectionSize];
};
