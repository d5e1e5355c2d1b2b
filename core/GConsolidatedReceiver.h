// GConsolidatedReceiver: a receiver that is told once per delivery pass
// (GSignalBase::SendDelayedSignals) that any number of messages were sent on
// any of its signals, instead of once per message.
//
// Consolidated receivers are destroyed before the framework's shut-down
// (GSignalBase::Finalize); a receiver still listed by a signal then merely
// forgets that signal. Its table of signals has no lock: it is used by the
// receiver's own thread.
#pragma once

#include <cstdint>

#include "core/GTable.h"

class GSignalBase;

class GConsolidatedReceiver {
public:
    GConsolidatedReceiver() = default;
    // Copies the table of signals; the copy is not entered into those
    // signals' lists (it receives nothing from them).
    GConsolidatedReceiver(const GConsolidatedReceiver& inOther);
    GConsolidatedReceiver& operator=(const GConsolidatedReceiver& inOther);
    // Unsubscribes from every signal of its table, in order.
    virtual ~GConsolidatedReceiver();

    int32_t GetNumSignals() const { return fSignals.GetCount(); }

protected:
    // Called once per delivery pass when any of its signals was sent on.
    virtual void ReceiveConsolidated() = 0;

    // Appends the signal to the table (no duplicate check) and enters the
    // receiver in the signal's consolidated receivers.
    virtual void SubscribeConsolidated(GSignalBase& inSignal);
    // Removes the signal's first occurrence from the table, when present, and
    // the receiver's first occurrence from the signal in any case.
    virtual void UnSubscribeConsolidated(GSignalBase& inSignal);

private:
    friend class GSignalBase;

    // The signal is being deleted (framework shut-down): every reference to
    // it goes.
    void ForgetSignal(GSignalBase* inSignal);

    GTable<GSignalBase*> fSignals;  // in order of subscription, not owned
};
