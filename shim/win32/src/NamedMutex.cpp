// Mutexes, named or not, shared between processes: a robust, recursive,
// process-shared pthread mutex in the object's header (see KernelObjects.h).
// A robust mutex whose owner ended comes back to the next locker with
// EOWNERDEAD; that locker owns it, marks it consistent and reports
// WAIT_ABANDONED, as Windows does for an abandoned mutex.
#include <errno.h>
#include <time.h>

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
        pthread_mutex_t* mutex = fObject->GetMutex();
        int result;
        if (inMilliseconds == 0) {
            result = pthread_mutex_trylock(mutex);
        } else if (inMilliseconds == INFINITE) {
            result = pthread_mutex_lock(mutex);
        } else {
            timespec deadline;
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += static_cast<time_t>(inMilliseconds / 1000);
            deadline.tv_nsec += static_cast<long>(inMilliseconds % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_nsec -= 1000000000L;
                ++deadline.tv_sec;
            }
            result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
        }
        switch (result) {
        case 0:
            fObject->NoteAcquired(false);
            return WAIT_OBJECT_0;
        case EOWNERDEAD:
            pthread_mutex_consistent(mutex);
            fObject->NoteAcquired(true);
            return WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT:
            return WAIT_TIMEOUT;
        case EAGAIN:  // the recursion count is exhausted
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return WAIT_FAILED;
        default:
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }

    DWORD Release()
    {
        std::shared_ptr<KernelObjects::SharedObject> pin;
        if (!fObject->NoteReleasing(pin))
            return ERROR_NOT_OWNER;
        return pthread_mutex_unlock(fObject->GetMutex()) == 0 ? ERROR_SUCCESS : ERROR_NOT_OWNER;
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
    DWORD error = ModeFromSecurity(inAttributes, Kind::Mutex, request.Mode);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    if (inInitialOwner) {
        // Taken before any other thread or process can see the new mutex.
        request.Initialize = [](SharedObject& ioObject) {
            pthread_mutex_lock(ioObject.GetMutex());
            ioObject.NoteAcquired(false);
        };
    }
    return CreateHandle(inName, request, [](std::shared_ptr<SharedObject> inObject) {
        return std::make_shared<MutexHandle>(std::move(inObject), MUTEX_ALL_ACCESS);
    });
}

HANDLE OpenMutexFromName(DWORD inAccess, const std::u16string& inName)
{
    using namespace KernelObjects;
    return OpenHandle(inName, Kind::Mutex, [inAccess](std::shared_ptr<SharedObject> inObject) {
        return std::make_shared<MutexHandle>(std::move(inObject), inAccess);
    });
}

}  // namespace NamedMutexLocal

}  // namespace Win32Shim

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateMutexW", nullptr);
    return Win32Shim::NamedMutexLocal::CreateMutexFromName(lpMutexAttributes, bInitialOwner,
                                                           lpName ? std::u16string(lpName) : std::u16string());
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateMutexA", nullptr);
    return Win32Shim::NamedMutexLocal::CreateMutexFromName(lpMutexAttributes, bInitialOwner,
                                                           Win32Shim::KernelObjects::WideFromAnsi(lpName));
}

HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("OpenMutexW", nullptr);
    return Win32Shim::NamedMutexLocal::OpenMutexFromName(dwDesiredAccess,
                                                         lpName ? std::u16string(lpName) : std::u16string());
}

HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("OpenMutexA", nullptr);
    return Win32Shim::NamedMutexLocal::OpenMutexFromName(dwDesiredAccess,
                                                         Win32Shim::KernelObjects::WideFromAnsi(lpName));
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
