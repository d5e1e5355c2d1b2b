// PWin32SystemException: a failed Windows call as a framework exception. It
// carries the Windows error code and describes itself with the system's own
// message text for that code. Its message id is always 40073 ("A Win32
// System Error has occurred"); like every framework exception it captures the
// thread's current error context when it is made.
#pragma once

#include <cstdint>

#include "core/GException.h"

class GPathName;

class PWin32SystemException : public GException {
public:
    explicit PWin32SystemException(int32_t inErrorCode);
    // Copies the code; the context is captured anew, as for every framework
    // exception.
    PWin32SystemException(const PWin32SystemException& inOther);
    // Copies id, context and code.
    PWin32SystemException& operator=(const PWin32SystemException& inOther);
    ~PWin32SystemException() override;

    // A literal text (no string id): the system's message for the code
    // (FormatMessageW; English first while the string pools' language is
    // "enUS", then the user's and the system's default language) without its
    // final CR LF, insert sequences such as "%1" left as they stand. When the
    // system has no text: "Get system error string for error code %1 failed
    // with error code %2", the code in signed and the failure in unsigned
    // decimal. Never fails for want of a text.
    GLngString GetLngDescription() const override;
    // That text for any Windows error code.
    static GLngString GetSystemText(int32_t inErrorCode);

    int32_t GetSystemErrorCode() const { return fErrorCode; }

    // A result of 0 (a Windows call reported failure): throws with
    // GetLastError, unless that is 0.
    static void CheckForErrors(int32_t inResult);
    // A null or INVALID_HANDLE_VALUE handle: throws with GetLastError, unless
    // that is 0 (then the bad handle passes silently).
    static void CheckHandle(void* inHandle);
    // Whether a Windows error code says that the call found no memory in
    // this process (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY).
    static bool IsOutOfMemoryCode(uint32_t inErrorCode);
    // A call that failed for want of memory raises the framework's
    // GMemoryException (2451), as a failed allocation of the framework does,
    // also where the caller takes the call's other failures in its stride
    // (a folder it cannot list, a process it may not open); any other code
    // passes.
    static void ThrowIfOutOfMemory(uint32_t inErrorCode);

    // Only inside a handler: passes the failure being handled on. A system
    // error is thrown anew in the context of inPath, the path the user
    // knows, in place of the one it met (a file written beside, a name that
    // was never made); every other failure passes as it is.
    [[noreturn]] static void RethrowUnder(const GPathName& inPath);

private:
    int32_t fErrorCode;  // the Windows error code
};
