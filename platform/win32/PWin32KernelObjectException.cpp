#include "platform/win32/PWin32KernelObjectException.h"

#include <windows.h>

#include "core/GMessageIDs.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "platform/win32/PWin32SystemException.h"

PWin32KernelObjectException::PWin32KernelObjectException(uint32_t inErrorCode)
    : GCustomException(GMessageIDs::cGeneralException, PWin32KernelObjectSupport::GetErrorText(inErrorCode)),
      fErrorCode(inErrorCode)
{
}

PWin32KernelObjectException PWin32KernelObjectException::FromLastError()
{
    return PWin32KernelObjectException(GetLastError());
}

bool PWin32KernelObjectException::IsAccessDenied(const GException& inFailure)
{
    const PWin32KernelObjectException* failure = dynamic_cast<const PWin32KernelObjectException*>(&inFailure);
    return failure && failure->fErrorCode == ERROR_ACCESS_DENIED;
}

bool PWin32KernelObjectException::IsRefusedByTheComputer(const GException& inFailure)
{
    const PWin32KernelObjectException* failure = dynamic_cast<const PWin32KernelObjectException*>(&inFailure);
    if (!failure)
        return false;
    switch (failure->fErrorCode) {
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_SERVICE_NOT_ACTIVE:
    case ERROR_WRITE_PROTECT:
    case ERROR_UNTRUSTED_MOUNT_POINT:
    case ERROR_LOCK_FAILED:
        return true;
    default:
        return false;
    }
}

bool PWin32KernelObjectException::IsOutOfMemory(const GException& inFailure)
{
    const PWin32KernelObjectException* failure = dynamic_cast<const PWin32KernelObjectException*>(&inFailure);
    return failure && PWin32SystemException::IsOutOfMemoryCode(failure->fErrorCode);
}

bool PWin32KernelObjectException::IsHeldByAnotherUser(const GException& inFailure)
{
    const PWin32KernelObjectException* failure = dynamic_cast<const PWin32KernelObjectException*>(&inFailure);
    return failure && failure->fErrorCode == ERROR_BUSY;
}

bool PWin32KernelObjectException::IsHeldByOwnProgram(const GException& inFailure)
{
    const PWin32KernelObjectException* failure = dynamic_cast<const PWin32KernelObjectException*>(&inFailure);
    return failure && failure->fErrorCode == ERROR_EXCL_SEM_ALREADY_OWNED;
}
