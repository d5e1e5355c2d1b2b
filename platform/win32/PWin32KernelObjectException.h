// PWin32KernelObjectException: a named mutex or memory mapping that could
// not be opened, made or used, as the framework's GCustomException 2450 with
// the system's text for the failure. It also keeps the Windows error code,
// so that a caller can tell an object that exists but is another user's
// (access denied) from a failure on its own side. Free of Windows types: the
// neutral facades' callers include it.
#pragma once

#include <cstdint>

#include "core/GException.h"

class PWin32KernelObjectException : public GCustomException {
public:
    // The code and the system's text for it.
    explicit PWin32KernelObjectException(uint32_t inErrorCode);
    // The calling thread's last error.
    static PWin32KernelObjectException FromLastError();

    uint32_t GetSystemErrorCode() const { return fErrorCode; }

    // Whether the failure is this exception for an object the caller may
    // not open: it exists, and its security keeps the caller out.
    static bool IsAccessDenied(const GException& inFailure);
    // Whether the failure is this exception for an object that this computer
    // cannot make: no memory is left for it (the commit limit), the user has
    // her quota of objects, the service that keeps the named objects is not
    // running or ended, the medium is write protected, the file system keeps
    // no locks (its folder named in the system's text), or the system does
    // not trust the path to its objects (an untrusted mount point on the
    // way). The system's text tells which and what to do. The cause lies
    // with the computer, not with the object's name or another user.
    static bool IsRefusedByTheComputer(const GException& inFailure);
    // Whether the failure is this exception for an object that could not be
    // made, opened or mapped for want of memory in this process
    // (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY).
    static bool IsOutOfMemory(const GException& inFailure);
    // Whether the failure is this exception for an object that a program of
    // another user of the computer (or one the system cannot name) keeps from
    // the caller for as long as it holds what it holds (ERROR_BUSY): the
    // system's text names the file and the program where it can.
    static bool IsHeldByAnotherUser(const GException& inFailure);
    // Whether the failure is this exception for an object that a program of
    // the caller's own user keeps from it (ERROR_EXCL_SEM_ALREADY_OWNED): a
    // program that keeps the lock of the system's named objects, or one of an
    // earlier version that holds another object under the name. The system's
    // text names the program and what the user does about it.
    static bool IsHeldByOwnProgram(const GException& inFailure);

private:
    uint32_t fErrorCode;
};
