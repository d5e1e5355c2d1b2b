#include "core/GSubject.h"

#include "core/GObserver.h"

GSubject::GSubject(const GSubject& inOther)
{
    AttachAllOf(inOther);
}

GSubject& GSubject::operator=(const GSubject& inOther)
{
    if (this != &inOther) {
        DetachAll();
        AttachAllOf(inOther);
    }
    return *this;
}

GSubject::~GSubject()
{
    DetachAll();
}

void GSubject::AttachAllOf(const GSubject& inOther)
{
    for (int32_t i = 0; i < inOther.fObservers.GetCount(); ++i)
        Attach(inOther.fObservers[i], inOther.fPriorities[i]);
}

void GSubject::DetachAll()
{
    // The observers are told from the last to the first; the tables are
    // emptied as they go, so a walk running meanwhile ends cleanly.
    while (!fObservers.IsEmpty()) {
        const int32_t last = fObservers.GetCount() - 1;
        GObserver* observer = fObservers[last];
        fObservers.RemoveAt(last);
        fPriorities.RemoveAt(last);
        observer->RemoveSubject(this);
    }
}

void GSubject::Attach(GObserver* inObserver, int32_t inPriority)
{
    const int32_t index = fObservers.Find(inObserver);
    if (index >= 0) {
        if (fPriorities[index] == inPriority) {
            inObserver->AddSubject(this);
            return;
        }
        fObservers.RemoveAt(index);
        fPriorities.RemoveAt(index);
    }

    // After every observer whose priority is greater than or equal.
    int32_t place = 0;
    const int32_t count = fPriorities.GetCount();
    while (place < count && fPriorities[place] >= inPriority)
        ++place;

    fPriorities.Insert(place, inPriority);
    try {
        fObservers.Insert(place, inObserver);
    } catch (...) {
        fPriorities.RemoveAt(place);
        throw;
    }
    try {
        inObserver->AddSubject(this);
    } catch (...) {
        fObservers.RemoveAt(place);
        fPriorities.RemoveAt(place);
        throw;
    }
}

void GSubject::Detach(GObserver* inObserver)
{
    const int32_t index = fObservers.Find(inObserver);
    if (index >= 0) {
        fObservers.RemoveAt(index);
        fPriorities.RemoveAt(index);
    }
    inObserver->RemoveSubject(this);
}

bool GSubject::IsAttached(GObserver* inObserver) const
{
    return fObservers.Find(inObserver) >= 0;
}

int32_t GSubject::GetNumObservers() const
{
    return fObservers.GetCount();
}

int32_t GSubject::GetPriority(GObserver* inObserver) const
{
    const int32_t index = fObservers.Find(inObserver);
    return index >= 0 ? fPriorities[index] : 0;
}

void GSubject::Notify()
{
    GTableIteratorT<GObserver*> it(fObservers);
    while (it.Next())
        it.Current()->Update(this);
}

void GSubject::Notify(int32_t inCode)
{
    GTableIteratorT<GObserver*> it(fObservers);
    while (it.Next())
        it.Current()->Update(this, inCode);
}
