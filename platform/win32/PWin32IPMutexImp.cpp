#include "platform/win32/PWin32IPMutexImp.h"

#include <windows.h>

#include "core/GException.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32KernelObjectException.h"
#include "platform/win32/PWin32KernelObjectSecurity.h"
#include "platform/win32/PWin32KernelObjectSupport.h"

PWin32IPMutexImp::PWin32IPMutexImp(const GBuffer& inName)
{
    GBuffer name(GetNamespacePrefix());
    name += inName;
    fHandle.Reset(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name));
    if (!fHandle.Get()) {
        PWin32KernelObjectSecurity security;
        fHandle.Reset(CreateMutexA(security.Get(), FALSE, name));
        if (!fHandle.Get())
            throw PWin32KernelObjectException::FromLastError();
    }
}

PWin32IPMutexImp::~PWin32IPMutexImp()
{
    if (!fHandle.Close())
        PWin32KernelObjectSupport::RecordFailure(GetError());
}

void PWin32IPMutexImp::Lock()
{
    const DWORD result = WaitForSingleObject(fHandle.Get(), INFINITE);
    // An abandoned mutex is owned now; the data it guards is as its last
    // owner left it.
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        throw PWin32KernelObjectException::FromLastError();
}

bool PWin32IPMutexImp::TryToLock(int32_t inSeconds)
{
    // Bounded below INFINITE, which would not be a try any more.
    int64_t milliseconds = static_cast<int64_t>(inSeconds) * 1000;
    if (milliseconds < 0)
        milliseconds = 0;
    if (milliseconds >= static_cast<int64_t>(INFINITE))
        milliseconds = static_cast<int64_t>(INFINITE) - 1;
    const DWORD result = WaitForSingleObject(fHandle.Get(), static_cast<DWORD>(milliseconds));
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void PWin32IPMutexImp::Unlock()
{
    if (!ReleaseMutex(fHandle.Get()))
        throw PWin32KernelObjectException::FromLastError();
}

bool PWin32IPMutexImp::IsMadeByAnotherUser() const noexcept
{
    try {
        return !PWin32KernelObjectSecurity::IsOwnedByCaller(fHandle.Get());
    } catch (...) {
        return false;
    }
}

int32_t PWin32IPMutexImp::GetMaxIDSize()
{
    return MAX_PATH - GetNamespacePrefix().GetLength();
}

const GBuffer& PWin32IPMutexImp::GetNamespacePrefix()
{
    // Borrowed static text: nothing to allocate or free.
    static const GBuffer sGlobal = [] {
        GBuffer text;
        text.SetFromStatic("Global\\");
        return text;
    }();
    const int32_t code = PSystem::GetOSCode();
    if (code >= 3003 && code <= 3008)
        return GBuffer::cEmptyBuffer;
    return sGlobal;
}

GString PWin32IPMutexImp::GetError()
{
    return PWin32KernelObjectSupport::GetLastErrorText();
}

void PWin32IPMutexImp::RecordFailure(const GException& inFailure) noexcept
{
    PWin32KernelObjectSupport::RecordFailure(inFailure);
}
