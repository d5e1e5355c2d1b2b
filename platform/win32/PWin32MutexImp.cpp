// The Windows in-process lock over a critical section kept in opaque storage.
#include "platform/win32/PWin32MutexImp.h"

#include <new>

#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) <= PWin32MutexImp::cSectionSize &&
                  alignof(CRITICAL_SECTION) <= 8,
              "the lock's storage holds a critical section");

namespace {

CRITICAL_SECTION* Section(unsigned char* inStorage)
{
    return reinterpret_cast<CRITICAL_SECTION*>(inStorage);
}

}  // namespace

PWin32MutexImp::PWin32MutexImp()
{
    InitializeCriticalSection(new (fSection) CRITICAL_SECTION);
}

PWin32MutexImp::~PWin32MutexImp()
{
    DeleteCriticalSection(Section(fSection));
}

void PWin32MutexImp::Lock()
{
    EnterCriticalSection(Section(fSection));
}

void PWin32MutexImp::Unlock()
{
    LeaveCriticalSection(Section(fSection));
}

bool PWin32MutexImp::TryToLock()
{
    return TryEnterCriticalSection(Section(fSection)) != FALSE;
}
