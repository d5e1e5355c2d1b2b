// The security attributes of the kernel objects the inter-process layer
// creates (named mutexes, memory mappings).
#pragma once

#include <windows.h>

// Not inheritable security attributes whose descriptor grants the local
// system account (S-1-5-18) and authenticated users (S-1-5-11) full access:
// the peer that shares the objects may run as another user or as a service.
// Objects that carry one user's data between that user's own processes grant
// the local system account and the calling user (the user of the thread's or
// the process's token) instead.
class PWin32KernelObjectSecurity {
public:
    // PWin32KernelObjectException (GCustomException 2450 with the system's
    // text) when the descriptor cannot be built.
    explicit PWin32KernelObjectSecurity(bool inCurrentUserOnly = false);

    PWin32KernelObjectSecurity(const PWin32KernelObjectSecurity&) = delete;
    PWin32KernelObjectSecurity& operator=(const PWin32KernelObjectSecurity&) = delete;

    LPSECURITY_ATTRIBUTES Get() { return &fAttributes; }

    // Whether the calling user (the thread's or the process's token) owns the
    // kernel object of the handle. PWin32KernelObjectException with the
    // system's error when the caller's user or the object's owner cannot be
    // read (memory ran out, say): that says nothing about who owns it.
    static bool IsOwnedByCaller(HANDLE inObject);

private:
    enum { cAclBytes = 256 };

    alignas(DWORD) BYTE fSystemSid[SECURITY_MAX_SID_SIZE];
    alignas(DWORD) BYTE fUsersSid[SECURITY_MAX_SID_SIZE];  // authenticated users, or the calling user
    alignas(DWORD) BYTE fAcl[cAclBytes];
    SECURITY_DESCRIPTOR fDescriptor;  // the absolute form: points into the fields above
    SECURITY_ATTRIBUTES fAttributes;
};
