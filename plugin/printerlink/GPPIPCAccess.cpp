#include "plugin/printerlink/GPPIPCAccess.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32KernelObjectException.h"

bool GPPIPCAccess::IsBusy(const GException& inFailure)
{
    return inFailure.GetExceptionID() == GMessageIDs::cCouldNotLockMutex;
}

void GPPIPCAccess::RethrowIfBusy(const GException& inFailure)
{
    if (IsBusy(inFailure))
        throw;
}

bool GPPIPCAccess::IsUnusablePeerBlock(const GException& inFailure)
{
    const int32_t id = inFailure.GetExceptionID();
    return id == GMessageIDs::cUnknownIPCVersion || id == GMessageIDs::cSharedMemoryOtherSize
           || id == GMessageIDs::cNotEnoughData || id == GMessageIDs::cSharedMemoryReadError
           || PWin32KernelObjectException::IsAccessDenied(inFailure);
}

bool GPPIPCAccess::GetUserMessageID(const GException& inFailure, int32_t& outMessageID)
{
    const int32_t id = inFailure.GetExceptionID();
    if (IsBusy(inFailure))
        outMessageID = cPrinterProcessorBusy;
    else if (id == GMessageIDs::cUnknownIPCVersion || id == GMessageIDs::cSharedMemoryOtherSize)
        outMessageID = cOtherLinkVersion;
    else if (PWin32KernelObjectException::IsAccessDenied(inFailure))
        outMessageID = cAnotherUsersObject;
    else
        return false;
    return true;
}

bool GPPIPCAccess::IsToldAsTheSystemSaysIt(const GException& inFailure)
{
    return PWin32KernelObjectException::IsRefusedByTheComputer(inFailure);
}
