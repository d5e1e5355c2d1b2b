// Holder of an object counted by GThreadSafeRefCount: holds one reference to
// it while the holder lives. The holder itself is not locked; share the
// object, not the holder, between threads.
#pragma once

#include <type_traits>

#include "core/GRefCount.h"

template <class T>
class GSharedObject {
public:
    GSharedObject() : fObject(nullptr) {}
    // Takes a reference of its own; the object's count says who else holds it.
    GSharedObject(T* inObject) : fObject(inObject)
    {
        if (fObject)
            fObject->Acquire();
    }
    GSharedObject(const GSharedObject& inOther) : GSharedObject(inOther.fObject) {}
    GSharedObject(GSharedObject&& inOther) noexcept : fObject(inOther.fObject) { inOther.fObject = nullptr; }
    ~GSharedObject()
    {
        static_assert(std::is_base_of<GThreadSafeRefCount, T>::value,
                      "GSharedObject holds objects counted by GThreadSafeRefCount");
        if (fObject)
            fObject->Release();
    }

    // Acquires the new object before releasing the old one, so assigning the
    // held object again keeps it alive. The new pointer is stored before the
    // old object is released, so a destructor run by that release never sees
    // a holder pointing at a deleted object.
    GSharedObject& operator=(T* inObject)
    {
        if (inObject)
            inObject->Acquire();
        T* old = fObject;
        fObject = inObject;
        if (old)
            old->Release();
        return *this;
    }
    GSharedObject& operator=(const GSharedObject& inOther) { return *this = inOther.fObject; }
    GSharedObject& operator=(GSharedObject&& inOther) noexcept
    {
        if (this != &inOther) {
            T* old = fObject;
            fObject = inOther.fObject;
            inOther.fObject = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    bool IsNull() const { return fObject == nullptr; }

    // Lets go of the held object (releasing it) and becomes empty.
    void Reset() { *this = static_cast<T*>(nullptr); }

    bool operator==(const GSharedObject& inOther) const { return fObject == inOther.fObject; }
    bool operator!=(const GSharedObject& inOther) const { return fObject != inOther.fObject; }

private:
    T* fObject;
};
