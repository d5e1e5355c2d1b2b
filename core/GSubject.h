// GSubject: the framework's observer pattern for objects that watch other
// objects directly. A subject keeps its observers sorted by a priority given
// when they attach (highest first; equal priorities in order of attachment)
// and notifies them synchronously, plainly or with a numeric code. Each
// GObserver lists its subjects, and both sides detach from each other when
// destroyed. Nothing here locks: a subject and its observers are used by one
// thread at a time.
//
// A notification walks the observers in place with a live iterator: an
// observer attached during the walk after the current one is notified in the
// same walk, one placed at or before it is not; an observer detached before
// its turn is not notified; an observer may detach itself, or be destroyed,
// during its own Update without disturbing the walk.
//
// Copies: a copy of a subject has the same observers with the same priorities
// in the same order, and those observers list the copy as well, so either
// side's destruction detaches it from the other.
#pragma once

#include <cstdint>

#include "core/GTable.h"

class GObserver;

class GSubject {
public:
    GSubject() = default;
    GSubject(const GSubject& inOther);
    GSubject& operator=(const GSubject& inOther);
    // Detaches every observer (each one's subject list loses this subject).
    virtual ~GSubject();

    // Attaches with a priority. An observer already attached with that
    // priority keeps its place; with another priority it moves to the place
    // of the new one, after the observers of equal priority.
    virtual void Attach(GObserver* inObserver, int32_t inPriority);
    // Removes the observer when attached; the observer stops listing this
    // subject in any case.
    virtual void Detach(GObserver* inObserver);

    bool IsAttached(GObserver* inObserver) const;
    int32_t GetNumObservers() const;

protected:
    // Calls Update(this), or Update(this, code), on every observer in order.
    // An exception from an Update goes to the caller; the observers after it
    // are not notified.
    void Notify();
    void Notify(int32_t inCode);

private:
    friend class GObserver;

    // The priority of an attached observer (0 when not attached).
    int32_t GetPriority(GObserver* inObserver) const;

    // Attaches the observers of inOther, with their priorities, in order.
    void AttachAllOf(const GSubject& inOther);
    void DetachAll();

    GTable<GObserver*> fObservers;  // by descending priority, each at most once, not owned
    GTable<int32_t> fPriorities;    // parallel to fObservers
};
