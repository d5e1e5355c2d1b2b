#include "platform/GIPMutexLocker.h"

#include "core/GAutoPtr.h"
#include "platform/win32/PWin32KernelObjectSupport.h"

GIPMutexLocker::GIPMutexLocker(GIPMutexBase<PWin32IPMutexImp>& inMutex) : fOwnsMutex(false), fMutex(&inMutex)
{
    fMutex->Lock();
    fMutex->SetHeld(true);
}

GIPMutexLocker::GIPMutexLocker(const GBuffer& inName) : fOwnsMutex(true), fMutex(nullptr)
{
    // The new mutex is closed again when locking it fails.
    GAutoPtr<GIPMutexBase<PWin32IPMutexImp>> mutex(new GIPMutexBase<PWin32IPMutexImp>(GIPPrefix::cMutex, inName));
    mutex->Lock();
    mutex->SetHeld(true);
    fMutex = mutex.Release();
}

GIPMutexLocker::~GIPMutexLocker()
{
    fMutex->SetHeld(false);
    try {
        fMutex->Unlock();
    } catch (const GException& inFailure) {
        PWin32KernelObjectSupport::RecordFailure(inFailure);
    }
    if (fOwnsMutex)
        delete fMutex;
}
