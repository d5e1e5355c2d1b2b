// Mutexes, named or not, shared between processes (ObjectMutex.cpp,
// KernelObjects.h). A mutex whose owner ended holding it comes to the next
// owner as WAIT_ABANDONED, as Windows tells an abandoned mutex.
#include "CallBoundary.h"
#include "CallFaults.h"
#include "HandleTable.h"
#include "KernelObjects.h"
#include "shim/winerror.h"
#include "shim/winipc.h"
#include "shim/winsync.h"

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace NamedMutexLocal {

class MutexHandle : public WaitableObject {
public:
    MutexHandle(std::shared_ptr<KernelObjects::SharedObject> inObject, DWORD inAccess)
        : fObject(std::move(inObject)), fAccess(inAccess)
    {
    }

    DWORD Wait(DWORD inMilliseconds) override
    {
        if (!(fAccess & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        return fObject->WaitMutex(inMilliseconds);
    }

    DWORD Release() { return fObject->ReleaseMutex(); }

    std::shared_ptr<KernelObjects::SharedObject> GetSharedObject(DWORD& outAccess) const override
    {
        outAccess = fAccess;
        return fObject;
    }

private:
    std::shared_ptr<KernelObjects::SharedObject> fObject;
    const DWORD fAccess;
};

HANDLE CreateMutexFromName(LPSECURITY_ATTRIBUTES inAttributes, BOOL inInitialOwner, const std::u16string& inName)
{
    using namespace KernelObjects;
    CreateRequest request;
    request.ObjectKind = Kind::Mutex;
    DWORD error = ForEveryUserFromSecurity(inAttributes, Kind::Mutex, request.ForEveryUser);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    // Taken before any other thread or process can see the new mutex.
    request.InitialOwner = inInitialOwner != FALSE;
    return CreateHandle(inName, request, [](std::shared_ptr<SharedObject> inObject) {
        return std::make_shared<MutexHandle>(std::move(inObject), MUTEX_ALL_ACCESS);
    });
}

HANDLE OpenMutexFromName(DWORD inAccess, const std::u16string& inName)
{
    using namespace KernelObjects;
    return OpenHandle(inName, Kind::Mutex, false, [inAccess](std::shared_ptr<SharedObject> inObject) {
        return std::make_shared<MutexHandle>(std::move(inObject), inAccess);
    });
}

}  // namespace NamedMutexLocal

}  // namespace Win32Shim

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateMutexW", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::NamedMutexLocal::CreateMutexFromName(lpMutexAttributes, bInitialOwner,
                                                               lpName ? std::u16string(lpName) : std::u16string());
    });
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateMutexA", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::NamedMutexLocal::CreateMutexFromName(lpMutexAttributes, bInitialOwner,
                                                               Win32Shim::KernelObjects::WideFromAnsi(lpName));
    });
}

HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("OpenMutexW", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::NamedMutexLocal::OpenMutexFromName(dwDesiredAccess,
                                                             lpName ? std::u16string(lpName) : std::u16string());
    });
}

HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("OpenMutexA", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::NamedMutexLocal::OpenMutexFromName(dwDesiredAccess,
                                                             Win32Shim::KernelObjects::WideFromAnsi(lpName));
    });
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
    WIN32SHIM_FAULT_POINT("ReleaseMutex", FALSE);
    auto mutex = Win32Shim::FindHandleOf<Win32Shim::NamedMutexLocal::MutexHandle>(hMutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD error = mutex->Release();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
