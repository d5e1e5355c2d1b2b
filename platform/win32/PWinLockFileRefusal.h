// A lock file that the system refuses for good (PWinLockFileImp.h): the lock
// error 40092 whose text is the lock file's native path and the system's
// text of the error, carrying the system's error code as well, so that a
// caller can tell a refusal for want of room or of write access (a full or
// write-protected disk) from any other.
#pragma once

#include <cstdint>

#include "core/GException.h"
#include "core/GMessageIDs.h"

class PWinLockFileRefusal : public GCustomException {
public:
    PWinLockFileRefusal(const GString& inText, uint32_t inErrorCode)
        : GCustomException(GMessageIDs::cCouldNotLock, inText), fErrorCode(inErrorCode)
    {
    }

    uint32_t GetSystemErrorCode() const { return fErrorCode; }

private:
    uint32_t fErrorCode;
};
