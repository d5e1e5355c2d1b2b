#include "core/GObservableState.h"

GSimpleBoolState& GSimpleBoolState::operator=(bool inValue)
{
    Set(inValue);
    return *this;
}

void GSimpleBoolState::Set(bool inValue)
{
    if (fValue == inValue)
        return;
    fValue = inValue;
    Notify();
}

GBoolStateNOT::GBoolStateNOT(GBoolState& inSource) : fSource(&inSource)
{
    inSource.Attach(this, 0);
}

GBoolStateNOT::~GBoolStateNOT()
{
    // Then the observer side detaches from anything else, and the subject
    // side from its observers.
    fSource->Detach(this);
}

void GBoolStateNOT::Update(GSubject* inSubject)
{
    (void)inSubject;
    Notify();
}

GNState::GNState(int32_t inNumStates, int32_t inValue) : fValue(inValue), fNumStates(inNumStates) {}

void GNState::Set(int32_t inValue)
{
    fValue = inValue;
    Notify();
}

GBool2NStateAdapter::GBool2NStateAdapter(GBoolState* inState, GNState* inTarget)
    : fState(nullptr), fTarget(nullptr)
{
    Watch(inState, inTarget);
}

GBool2NStateAdapter::~GBool2NStateAdapter()
{
    StopWatching();
}

void GBool2NStateAdapter::Set(GBoolState* inState, GNState* inTarget)
{
    StopWatching();
    Watch(inState, inTarget);
}

void GBool2NStateAdapter::Update(GSubject* inSubject)
{
    if (fState == nullptr || inSubject != static_cast<GSubject*>(fState))
        return;
    fTarget->Set(fState->Get() ? 1 : 0);
}

void GBool2NStateAdapter::Watch(GBoolState* inState, GNState* inTarget)
{
    if (inState == nullptr || inTarget == nullptr)
        return;
    inState->Attach(this, 0);
    fState = inState;
    fTarget = inTarget;
    Update(inState);
}

void GBool2NStateAdapter::StopWatching()
{
    if (fState != nullptr)
        fState->Detach(this);
    fState = nullptr;
    fTarget = nullptr;
}
