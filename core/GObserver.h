// GObserver: watches GSubjects (core/GSubject.h). It lists each subject it is
// attached to once, in order of attachment, and detaches from all of them when
// destroyed.
//
// Copies: a copy of an observer is attached to the same subjects, with the
// same priorities as the original, so the subjects list the copy and notify
// it too.
#pragma once

#include <cstdint>

#include "core/GTable.h"

class GSubject;

class GObserver {
public:
    GObserver() = default;
    GObserver(const GObserver& inOther);
    GObserver& operator=(const GObserver& inOther);
    // Detaches from every subject it lists, the last attached first.
    virtual ~GObserver();

    // A notification with a code; by default the plain Update.
    virtual void Update(GSubject* inSubject, int32_t inCode);
    // A plain notification; by default nothing.
    virtual void Update(GSubject* inSubject);

    bool IsObserving(GSubject* inSubject) const;
    int32_t GetNumSubjects() const { return fSubjects.GetCount(); }

private:
    friend class GSubject;

    // Called by GSubject only: append when absent / remove when present.
    void AddSubject(GSubject* inSubject);
    void RemoveSubject(GSubject* inSubject);

    void AttachToSubjectsOf(const GObserver& inOther);
    void DetachFromAll();

    GTable<GSubject*> fSubjects;  // each at most once, in order of attachment, not owned
};
