#include "core/GObserver.h"

#include "core/GSubject.h"

GObserver::GObserver(const GObserver& inOther)
{
    AttachToSubjectsOf(inOther);
}

GObserver& GObserver::operator=(const GObserver& inOther)
{
    if (this != &inOther) {
        DetachFromAll();
        AttachToSubjectsOf(inOther);
    }
    return *this;
}

GObserver::~GObserver()
{
    DetachFromAll();
}

void GObserver::Update(GSubject* inSubject, int32_t inCode)
{
    (void)inCode;
    Update(inSubject);
}

void GObserver::Update(GSubject* inSubject)
{
    (void)inSubject;
}

bool GObserver::IsObserving(GSubject* inSubject) const
{
    return fSubjects.Find(inSubject) >= 0;
}

void GObserver::AddSubject(GSubject* inSubject)
{
    fSubjects.AddUnique(inSubject);
}

void GObserver::RemoveSubject(GSubject* inSubject)
{
    fSubjects.Remove(inSubject);
}

void GObserver::AttachToSubjectsOf(const GObserver& inOther)
{
    // A copy of the table: attaching may not change the other's, but the
    // subjects' Attach is virtual.
    const GTable<GSubject*> subjects(inOther.fSubjects);
    for (int32_t i = 0; i < subjects.GetCount(); ++i)
        subjects[i]->Attach(this, subjects[i]->GetPriority(const_cast<GObserver*>(&inOther)));
}

void GObserver::DetachFromAll()
{
    // Each Detach removes the subject from the table (RemoveSubject).
    while (!fSubjects.IsEmpty()) {
        const int32_t last = fSubjects.GetCount() - 1;
        GSubject* subject = fSubjects[last];
        subject->Detach(this);
        if (fSubjects.GetCount() > last && fSubjects[last] == subject)
            fSubjects.RemoveAt(last);  // an overriding Detach that did not call the base
    }
}
