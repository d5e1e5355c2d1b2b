/*
 * Holds the link's wait limits, opens its shared blocks with the matching access, and sorts
 * failures into the cases callers act on. The limits are process-wide atomics, read each time an
 * access object is made. The failure tests keep no state: they look at the exception's ID or ask
 * the kernel-object exception class, and the rethrow and message functions build on them.
 */
#include "plugin/printerlink/GPPIPCAccess.h"

#include <atomic>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GMutexTimeOutException.h"
#include "platform/win32/PWin32KernelObjectException.h"

namespace GPPIPCAccessLocal {

std::atomic<int32_t> sLockSeconds(GPPIPCAccess::cLockWaitSeconds);
std::atomic<int32_t> sTakeBackSeconds(GPPIPCAccess::cTakeBackSeconds);

}  // namespace GPPIPCAccessLocal

GPPIPCAccess::Waits GPPIPCAccess::GetWaits()
{
    return {GPPIPCAccessLocal::sLockSeconds.load(), GPPIPCAccessLocal::sTakeBackSeconds.load()};
}

void GPPIPCAccess::SetWaits(const Waits& inWaits)
{
    // The floor of 1 keeps GPPIPCManager::TakeBack finite: it adds the lock wait to its count
    // after each try, so a step of 0 would never reach the bound. With 3 and 60 it counts 3, 6, up
    // to 60, at most 20 tries.
    GPPIPCAccessLocal::sLockSeconds = inWaits.fLockSeconds < 1 ? 1 : inWaits.fLockSeconds;
    GPPIPCAccessLocal::sTakeBackSeconds = inWaits.fTakeBackSeconds < 1 ? 1 : inWaits.fTakeBackSeconds;
}

GSharedMemoryAccess GPPIPCAccess::BlockAccess()
{
    return GSharedMemoryAccess(GSharedMemoryAccess::cCurrentUserOnly, GetWaits().fLockSeconds);
}

GSharedMemoryAccess GPPIPCAccess::SharedBlockAccess()
{
    return GSharedMemoryAccess(GSharedMemoryAccess::cAuthenticatedUsers, GetWaits().fLockSeconds);
}

bool GPPIPCAccess::IsBusy(const GException& inFailure)
{
    return inFailure.GetExceptionID() == GMessageIDs::cCouldNotLockMutex;
}

void GPPIPCAccess::RethrowIfToBeTold(const GException& inFailure)
{
    // The bare throw passes on the original exception with its full type, but needs a handler to
    // be active: outside one it ends the program. Other failures return normally, and the caller
    // carries on.
    if (IsBusy(inFailure) || IsHeldByAnotherUser(inFailure) || IsHeldByOwnProgram(inFailure) ||
        IsOutOfMemory(inFailure))
        throw;
}

bool GPPIPCAccess::IsHeldByAnotherUser(const GException& inFailure)
{
    return PWin32KernelObjectException::IsHeldByAnotherUser(inFailure);
}

bool GPPIPCAccess::IsHeldByOwnProgram(const GException& inFailure)
{
    return PWin32KernelObjectException::IsHeldByOwnProgram(inFailure);
}

bool GPPIPCAccess::IsUnusablePeerBlock(const GException& inFailure)
{
    const int32_t id = inFailure.GetExceptionID();
    // A true result makes GPPIPCManager report a receiver as not listening, so only failures that
    // speak about the peer's block belong here.
    return id == GMessageIDs::cUnknownIPCVersion || id == GMessageIDs::cSharedMemoryOtherSize
           || id == GMessageIDs::cNotEnoughData || id == GMessageIDs::cSharedMemoryReadError
           || PWin32KernelObjectException::IsAccessDenied(inFailure);
}

bool GPPIPCAccess::GetUserMessageID(const GException& inFailure, int32_t& outMessageID)
{
    const int32_t id = inFailure.GetExceptionID();
    // outMessageID is written only when the result is true. A lock time-out is split further by
    // who made the mutex.
    if (IsBusy(inFailure))
        outMessageID = GMutexTimeOutException::IsOfMutexMadeByAnotherUser(inFailure) ? cLinkLockOfAnotherUser
                                                                                      : cPrinterProcessorBusy;
    else if (id == GMessageIDs::cUnknownIPCVersion || id == GMessageIDs::cSharedMemoryOtherSize)
        outMessageID = cOtherLinkVersion;
    else if (PWin32KernelObjectException::IsAccessDenied(inFailure))
        outMessageID = cAnotherUsersObject;
    else if (id == cJobFateUnknown)
        outMessageID = cJobFateUnknown;
    else
        return false;
    return true;
}

bool GPPIPCAccess::IsToldAsTheSystemSaysIt(const GException& inFailure)
{
    return PWin32KernelObjectException::IsRefusedByTheComputer(inFailure);
}

bool GPPIPCAccess::IsOutOfMemory(const GException& inFailure)
{
    return inFailure.GetExceptionID() == GMessageIDs::cOutOfMemory
           || PWin32KernelObjectException::IsOutOfMemory(inFailure);
}
