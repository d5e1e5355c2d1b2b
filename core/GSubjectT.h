// GSubjectT<T> and GObserverT<T>: the observer pattern with a payload of type
// T passed along with each notification. Observers are notified in order of
// attachment (no priorities), each at most once. A subject can be suspended:
// while its suspension count is not zero, notifications are dropped.
// Suspend and Resume nest.
//
// The walk over the observers behaves as GSubject's (core/GSubject.h): an
// observer may detach itself or be destroyed during its own Update.
//
// Copies: as with GSubject and GObserver, a copy has the same partners and is
// listed by them.
#pragma once

#include <cstdint>

#include "core/GTable.h"

template <class T>
class GObserverT;

template <class T>
class GSubjectT {
public:
    GSubjectT() : fSuspendCount(0) {}
    GSubjectT(const GSubjectT& inOther) : fSuspendCount(inOther.fSuspendCount) { AttachAllOf(inOther); }
    GSubjectT& operator=(const GSubjectT& inOther)
    {
        if (this != &inOther) {
            DetachAll();
            AttachAllOf(inOther);
            fSuspendCount = inOther.fSuspendCount;
        }
        return *this;
    }
    // Detaches every observer (each one's subject table loses this subject).
    virtual ~GSubjectT() { DetachAll(); }

    // Appends the observer when absent; the observer lists this subject.
    virtual void Attach(GObserverT<T>* inObserver)
    {
        if (fObservers.Find(inObserver) < 0)
            fObservers.Append(inObserver);
        inObserver->AddSubject(this);
    }

    // Removes the observer when present; the observer stops listing this subject.
    virtual void Detach(GObserverT<T>* inObserver)
    {
        fObservers.Remove(inObserver);
        inObserver->RemoveSubject(this);
    }

    bool IsAttached(GObserverT<T>* inObserver) const { return fObservers.Find(inObserver) >= 0; }
    int32_t GetNumObservers() const { return fObservers.GetCount(); }
    int32_t GetSuspendCount() const { return fSuspendCount; }

protected:
    void Notify(const T& inPayload)
    {
        if (fSuspendCount != 0)
            return;
        GTableIteratorT<GObserverT<T>*> it(fObservers);
        while (it.Next())
            it.Current()->Update(this, inPayload);
    }

    void Notify(int32_t inCode, const T& inPayload)
    {
        if (fSuspendCount != 0)
            return;
        GTableIteratorT<GObserverT<T>*> it(fObservers);
        while (it.Next())
            it.Current()->Update(this, inCode, inPayload);
    }

    // Suspend adds 1 to the suspension count, Resume subtracts 1 (nothing
    // stops it from going below zero).
    void Suspend() { ++fSuspendCount; }
    void Resume() { --fSuspendCount; }

private:
    void AttachAllOf(const GSubjectT& inOther)
    {
        for (int32_t i = 0; i < inOther.fObservers.GetCount(); ++i)
            Attach(inOther.fObservers[i]);
    }

    void DetachAll()
    {
        while (!fObservers.IsEmpty()) {
            const int32_t last = fObservers.GetCount() - 1;
            GObserverT<T>* observer = fObservers[last];
            fObservers.RemoveAt(last);
            observer->RemoveSubject(this);
        }
    }

    GTable<GObserverT<T>*> fObservers;  // in order of attachment, each at most once, not owned
    int32_t fSuspendCount;
};

template <class T>
class GObserverT {
public:
    GObserverT() = default;
    GObserverT(const GObserverT& inOther) { AttachToSubjectsOf(inOther); }
    GObserverT& operator=(const GObserverT& inOther)
    {
        if (this != &inOther) {
            DetachFromAll();
            AttachToSubjectsOf(inOther);
        }
        return *this;
    }
    // Detaches from every subject it lists, the last attached first.
    virtual ~GObserverT() { DetachFromAll(); }

    // A notification with a code; by default the payload-only Update.
    virtual void Update(GSubjectT<T>* inSubject, int32_t inCode, const T& inPayload)
    {
        (void)inCode;
        Update(inSubject, inPayload);
    }

    // A notification with the payload; by default nothing.
    virtual void Update(GSubjectT<T>* inSubject, const T& inPayload)
    {
        (void)inSubject;
        (void)inPayload;
    }

    bool IsObserving(GSubjectT<T>* inSubject) const { return fSubjects.Find(inSubject) >= 0; }
    int32_t GetNumSubjects() const { return fSubjects.GetCount(); }

private:
    friend class GSubjectT<T>;

    void AddSubject(GSubjectT<T>* inSubject) { fSubjects.AddUnique(inSubject); }
    void RemoveSubject(GSubjectT<T>* inSubject) { fSubjects.Remove(inSubject); }

    void AttachToSubjectsOf(const GObserverT& inOther)
    {
        const GTable<GSubjectT<T>*> subjects(inOther.fSubjects);
        for (int32_t i = 0; i < subjects.GetCount(); ++i)
            subjects[i]->Attach(this);
    }

    void DetachFromAll()
    {
        while (!fSubjects.IsEmpty()) {
            const int32_t last = fSubjects.GetCount() - 1;
            GSubjectT<T>* subject = fSubjects[last];
            subject->Detach(this);
            if (fSubjects.GetCount() > last && fSubjects[last] == subject)
                fSubjects.RemoveAt(last);  // an overriding Detach that did not call the base
        }
    }

    GTable<GSubjectT<T>*> fSubjects;  // each at most once, not owned
};
