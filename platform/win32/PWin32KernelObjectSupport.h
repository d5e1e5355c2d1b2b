// What the named mutexes and the memory mappings of the inter-process layer
// share: the system's error texts of their failures, the security
// attributes of the objects they create, and the record of failures that
// destructors cannot throw.
#pragma once

#include <cstdint>

#include <windows.h>

#include "core/GString.h"

class GException;

class PWin32KernelObjectSupport {
public:
    // The system's text for the Windows error code (FormatMessageA from the
    // system message table, inserts ignored, language 0x400: neutral with
    // the user's default sublanguage) as a string in the platform encoding;
    // the code in decimal when the system has no text for it.
    static GString GetErrorText(uint32_t inErrorCode);
    // The text of the calling thread's last error.
    static GString GetLastErrorText() { return GetErrorText(GetLastError()); }

    // Records a failure where nothing can be thrown (destructors): the text
    // goes to the installed error reporter. Never throws.
    static void RecordFailure(const GString& inText) noexcept;
    static void RecordFailure(const GException& inException) noexcept;

    PWin32KernelObjectSupport() = delete;
};

// Not inheritable security attributes whose descriptor grants the local
// system account (S-1-5-18) and authenticated users (S-1-5-11) full access:
// the peer that shares the objects may run as another user or as a service.
class PWin32KernelObjectSecurity {
public:
    // GCustomException 2450 with the system's text when the descriptor
    // cannot be built.
    PWin32KernelObjectSecurity();

    PWin32KernelObjectSecurity(const PWin32KernelObjectSecurity&) = delete;
    PWin32KernelObjectSecurity& operator=(const PWin32KernelObjectSecurity&) = delete;

    LPSECURITY_ATTRIBUTES Get() { return &fAttributes; }

private:
    enum { cAclBytes = 256 };

    alignas(DWORD) BYTE fSystemSid[SECURITY_MAX_SID_SIZE];
    alignas(DWORD) BYTE fUsersSid[SECURITY_MAX_SID_SIZE];
    alignas(DWORD) BYTE fAcl[cAclBytes];
    SECURITY_DESCRIPTOR fDescriptor;  // the absolute form: points into the fields above
    SECURITY_ATTRIBUTES fAttributes;
};
