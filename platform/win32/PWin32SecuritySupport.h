// Scope objects and token access shared by the access-rights operations of
// PWin32FileSystemImp and the SID holders.
#pragma once

#include <windows.h>

#include "platform/win32/PWin32SystemException.h"

namespace PWin32SecuritySupport {

// The calling thread acts with an impersonation token of the process's own
// user for the life of the scope: a thread token exists for the access
// checks. RevertToSelf at the end, also when an exception leaves.
class SelfImpersonation {
public:
    SelfImpersonation() : fActive(ImpersonateSelf(SecurityImpersonation) != FALSE) {}
    ~SelfImpersonation()
    {
        if (fActive)
            RevertToSelf();
    }
    SelfImpersonation(const SelfImpersonation&) = delete;
    SelfImpersonation& operator=(const SelfImpersonation&) = delete;

private:
    bool fActive;
};

// A block from the system's local heap (security descriptors, access lists)
// freed with LocalFree at the end of a scope.
class LocalMemory {
public:
    LocalMemory() = default;
    explicit LocalMemory(void* inBlock) : fBlock(inBlock) {}
    ~LocalMemory()
    {
        if (fBlock)
            LocalFree(fBlock);
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;

    void Reset(void* inBlock)
    {
        if (fBlock)
            LocalFree(fBlock);
        fBlock = inBlock;
    }

private:
    void* fBlock = nullptr;
};

// A token of the calling thread's user for TOKEN_QUERY: the thread's own
// token (not opened as self), or the process's when the thread has none
// (ERROR_NO_TOKEN). Any other failure raises the system error. The caller
// closes the handle.
inline HANDLE OpenCallerToken()
{
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token))
        return token;
    const DWORD error = GetLastError();
    if (error != ERROR_NO_TOKEN)
        throw PWin32SystemException(static_cast<int32_t>(error));
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        throw PWin32SystemException(static_cast<int32_t>(GetLastError()));
    return token;
}

}  // namespace PWin32SecuritySupport
