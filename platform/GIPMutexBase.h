// GIPMutexBase: a named mutex shared between processes, the platform-neutral
// facade over its Windows implementation. The name is a GIPPrefix followed by
// a name (in practice the bytes of a GShMemID); the implementation puts it
// into the mutex namespace.
//
// The held flag records that a scope object (GIPMutexLocker, or the lock
// scope of a shared-memory block) has taken the mutex through this object;
// a mutex destroyed while held is released first.
#pragma once

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GNonCopyable.h"
#include "platform/GShMemID.h"

template <class Imp>
class GIPMutexBase : public GNonCopyable, public Imp {
public:
    // Opens or creates the mutex GIPPrefix::GetPrefix(inPrefix) + inName.
    GIPMutexBase(GIPPrefix::ID inPrefix, const GBuffer& inName)
        : Imp(GBuffer(GIPPrefix::GetPrefix(inPrefix)) + inName), fHeld(false)
    {
    }
    // Releases the mutex once when it is held, then closes it. A failing
    // release is recorded, never thrown.
    virtual ~GIPMutexBase()
    {
        if (fHeld) {
            fHeld = false;
            try {
                Imp::Unlock();
            } catch (const GException& inFailure) {
                Imp::RecordFailure(inFailure);
            }
        }
    }

    bool IsHeld() const { return fHeld; }
    void SetHeld(bool inHeld) { fHeld = inHeld; }

private:
    bool fHeld;
};
