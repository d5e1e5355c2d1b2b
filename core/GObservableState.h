// Small observable values built on GSubject and GObserver:
// - GBoolState: an abstract observable truth value;
// - GSimpleBoolState: a settable one, notifying when its value changes;
// - GBoolStateNOT: the negation of another GBoolState, passing its
//   notifications on;
// - GNState: a value out of a number of states, notifying on every Set;
// - GBool2NStateAdapter: mirrors a GBoolState into a GNState (1 true, 0 false).
// Notifications from these states are plain (without a code).
#pragma once

#include <cstdint>

#include "core/GObserver.h"
#include "core/GSubject.h"

class GBoolState : public GSubject {
public:
    GBoolState() = default;
    GBoolState(const GBoolState& inOther) = default;
    GBoolState& operator=(const GBoolState& inOther) = default;
    ~GBoolState() override = default;

    virtual bool Get() const = 0;

    operator bool() const { return Get(); }
};

class GSimpleBoolState : public GBoolState {
public:
    GSimpleBoolState() : fValue(false) {}
    explicit GSimpleBoolState(bool inValue) : fValue(inValue) {}
    // Observers and value are copied; nobody is notified.
    GSimpleBoolState(const GSimpleBoolState& inOther) = default;
    GSimpleBoolState& operator=(const GSimpleBoolState& inOther) = default;

    // Stores the value and notifies the observers, only when it changes.
    GSimpleBoolState& operator=(bool inValue);
    void Set(bool inValue);

    bool Get() const override { return fValue; }

private:
    bool fValue;
};

class GBoolStateNOT : public GBoolState, public GObserver {
public:
    // Negates the source and observes it (priority 0). The source must outlive
    // this state.
    explicit GBoolStateNOT(GBoolState& inSource);
    // A copy negates the same source and observes it too.
    GBoolStateNOT(const GBoolStateNOT& inOther) = default;
    GBoolStateNOT& operator=(const GBoolStateNOT& inOther) = default;
    ~GBoolStateNOT() override;

    bool Get() const override { return !fSource->Get(); }

    // Every notification from the source is passed on plainly.
    using GObserver::Update;
    void Update(GSubject* inSubject) override;

private:
    GBoolState* fSource;  // not owned
};

class GNState : public GSubject {
public:
    // inNumStates states; inValue is the initial value. Nothing checks the
    // value against the number of states.
    GNState(int32_t inNumStates, int32_t inValue);
    GNState(const GNState& inOther) = default;
    GNState& operator=(const GNState& inOther) = default;

    int32_t Get() const { return fValue; }
    int32_t GetNumStates() const { return fNumStates; }

    // Stores the value and notifies the observers, also when it did not change.
    void Set(int32_t inValue);

private:
    int32_t fValue;
    int32_t fNumStates;
};

class GBool2NStateAdapter : public GObserver {
public:
    // With both pointers: watches the state (priority 0) and sets the target
    // at once. With either null: watches nothing.
    explicit GBool2NStateAdapter(GBoolState* inState = nullptr, GNState* inTarget = nullptr);
    // A copy watches the same state for the same target.
    GBool2NStateAdapter(const GBool2NStateAdapter& inOther) = default;
    GBool2NStateAdapter& operator=(const GBool2NStateAdapter& inOther) = default;
    ~GBool2NStateAdapter() override;

    // Stops watching the previous state, then watches as the constructor does.
    void Set(GBoolState* inState, GNState* inTarget);

    GBoolState* GetState() const { return fState; }
    GNState* GetTarget() const { return fTarget; }

    // From the watched state: the target becomes 1 when the state is true and
    // 0 otherwise, and its observers are notified (always). Other subjects
    // are ignored.
    using GObserver::Update;
    void Update(GSubject* inSubject) override;

private:
    void Watch(GBoolState* inState, GNState* inTarget);
    void StopWatching();

    GBoolState* fState;  // not owned; null exactly when fTarget is
    GNState* fTarget;    // not owned
};
