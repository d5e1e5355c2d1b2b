#include "platform/GSharedMemoryLocker.h"

#include "core/GException.h"
#include "platform/GMutexTimeOutException.h"
#include "platform/win32/PWin32KernelObjectSupport.h"

GSharedMemoryLocker::GSharedMemoryLocker(const GSharedMemoryBase<PWin32SharedMemory>& inBlock) : fBlock(&inBlock)
{
    if (fBlock->fLockCount == 0) {
        if (fBlock->fLockWaitSeconds < 0)
            fBlock->fMutex.Lock();
        else if (!fBlock->fMutex.TryToLock(fBlock->fLockWaitSeconds))
            throw GMutexTimeOutException(fBlock->fMutex.IsMadeByAnotherUser());
        fBlock->fMutex.SetHeld(true);
        fBlock->fLockCount = 1;
    } else {
        ++fBlock->fLockCount;
    }
}

GSharedMemoryLocker::~GSharedMemoryLocker()
{
    if (fBlock->fLockCount <= 0)
        return;  // the block already gave the mutex up
    if (--fBlock->fLockCount > 0)
        return;
    fBlock->fMutex.SetHeld(false);
    try {
        fBlock->fMutex.Unlock();
    } catch (const GException& inFailure) {
        PWin32KernelObjectSupport::RecordFailure(inFailure);
    }
}

GShMemCursorGuard::GShMemCursorGuard(GSharedMemoryBase<PWin32SharedMemory>& inBlock)
    : fBlock(&inBlock), fSavedCursor(inBlock.GetCursor()), fActive(true)
{
}

GShMemCursorGuard::~GShMemCursorGuard()
{
    if (fActive)
        fBlock->SetCursor(fSavedCursor);
}
