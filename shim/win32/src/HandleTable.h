// The layer's table of kernel-object handles. A handle is a small multiple of
// four naming a shared, reference-counted object; CloseHandle drops the
// handle's reference and the object goes with its last handle.
#pragma once

#include <memory>

#include "shim/wintypes.h"

namespace Win32Shim {

namespace KernelObjects {
class SharedObject;  // KernelObjects.h
}

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // The named or unnamed object in shared memory behind a mutex or mapping
    // handle, and the handle's access; null for other handles.
    virtual std::shared_ptr<KernelObjects::SharedObject> GetSharedObject(DWORD& outAccess) const
    {
        outAccess = 0;
        return nullptr;
    }
};

// An object a thread can wait for with WaitForSingleObject.
class WaitableObject : public KernelObject {
public:
    // Waits up to inMilliseconds (INFINITE: no limit); returns WAIT_OBJECT_0,
    // WAIT_ABANDONED or WAIT_TIMEOUT.
    virtual DWORD Wait(DWORD inMilliseconds) = 0;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> inObject);
std::shared_ptr<KernelObject> FindHandle(HANDLE inHandle);
bool RemoveHandle(HANDLE inHandle);

template <class T>
std::shared_ptr<T> FindHandleOf(HANDLE inHandle)
{
    return std::dynamic_pointer_cast<T>(FindHandle(inHandle));
}

}  // namespace Win32Shim
