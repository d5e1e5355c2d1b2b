// Fiber-local storage over the thread-specific keys of POSIX threads: the
// layer has no fibers, so a value is its thread's, and the callback is the
// key's destructor, which the threads library runs when a thread that holds a
// non-null value ends, and never after the key is deleted.
#include "ThreadEnd.h"

#include <errno.h>
#include <pthread.h>

#include <cstdint>

#include "shim/winerror.h"

static_assert(sizeof(pthread_key_t) <= sizeof(DWORD), "a key is an index");

DWORD WINAPI FlsAlloc(PFLS_CALLBACK_FUNCTION lpCallback)
{
    pthread_key_t key;
    if (pthread_key_create(&key, lpCallback) != 0) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FLS_OUT_OF_INDEXES;
    }
    return static_cast<DWORD>(key);
}

BOOL WINAPI FlsFree(DWORD dwFlsIndex)
{
    if (dwFlsIndex == FLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(dwFlsIndex)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

PVOID WINAPI FlsGetValue(DWORD dwFlsIndex)
{
    if (dwFlsIndex == FLS_OUT_OF_INDEXES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pthread_getspecific(static_cast<pthread_key_t>(dwFlsIndex));
}

BOOL WINAPI FlsSetValue(DWORD dwFlsIndex, PVOID lpFlsData)
{
    const int error = dwFlsIndex == FLS_OUT_OF_INDEXES
                          ? EINVAL
                          : pthread_setspecific(static_cast<pthread_key_t>(dwFlsIndex), lpFlsData);
    if (error != 0) {
        SetLastError(error == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace Win32Shim {

ThreadEndKey::ThreadEndKey(PFLS_CALLBACK_FUNCTION inAtEnd) noexcept : fIndex(FlsAlloc(inAtEnd)) {}

ThreadEndKey::~ThreadEndKey()
{
    if (fIndex != FLS_OUT_OF_INDEXES)
        FlsFree(fIndex);
    fIndex = FLS_OUT_OF_INDEXES;  // a late call on this thread finds no key
}

void* ThreadEndKey::Get() const noexcept
{
    return fIndex == FLS_OUT_OF_INDEXES ? nullptr : FlsGetValue(fIndex);
}

bool ThreadEndKey::Set(void* inValue) noexcept
{
    return fIndex != FLS_OUT_OF_INDEXES && FlsSetValue(fIndex, inValue);
}

}  // namespace Win32Shim
