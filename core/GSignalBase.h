// GSignalBase: the payload-independent part of a numbered, process-wide signal
// (GSignal<T> in core/GSignal.h), with the registry of all signals, the queue
// of delayed messages and the signals that have consolidated receivers.
//
// Locks: every signal and every receiver has its own recursive lock; one
// static lock guards the registry, the delayed queue and the list of signals
// with consolidated receivers. They are always taken in this order: a
// signal's lock, then a receiver's, then the static lock, which is never held
// while another of these locks is taken. Delivery passes run one at a time
// under a pass lock of their own, taken before any other. (A receiver that
// sends on, or subscribes to, another signal from inside Receive nests that
// signal's lock inside the first one's.)
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GTable.h"
#include "platform/GMutexLocker.h"

class GConsolidatedReceiver;
class GDelayedMessageBase;

class GSignalBase {
public:
    // Signals are made by GSignal<T>::GetOrCreate and deleted by Finalize.
    virtual ~GSignalBase();

    GSignalBase(const GSignalBase&) = delete;
    GSignalBase& operator=(const GSignalBase&) = delete;

    int32_t GetSignalID() const { return fSignalID; }

    // Whether a send happened since the last delivery pass while the signal
    // had consolidated receivers.
    bool IsConsolidatePending() const;
    int32_t GetNumConsolidatedReceivers() const;

    // Enters a consolidated receiver (no duplicate check) or removes its first
    // occurrence. GConsolidatedReceiver calls these for its own table.
    void SubscribeConsolidated(GConsolidatedReceiver* inReceiver);
    void UnSubscribeConsolidated(GConsolidatedReceiver* inReceiver);

    // Framework start-up: makes the delayed queue when there is none.
    static void Initialize();
    // Framework shut-down: deletes the queued messages and the queue (delayed
    // messages are then dropped until the next Initialize) and every signal.
    // Signals used afterwards are made anew.
    static void Finalize();
    // One delivery pass: the queued delayed messages in order of sending, then
    // one ReceiveConsolidated for each consolidated receiver of a signal that
    // was sent on since the last pass.
    static void SendDelayedSignals();

    // The process-wide state, made on first use (never while the library
    // loads, where a failure to allocate could not be caught) and never
    // destroyed, so receivers that end during static destruction can still
    // unsubscribe.
    static GDict<int32_t, GSignalBase*>* sSignals;          // id -> signal; owns the signals
    static GMutex* sStaticMutex;                            // the static lock
    static GTable<GDelayedMessageBase*>* sDelayedSignals;   // owns the messages; null after Finalize
    static GTable<GSignalBase*>* sConsolidatedSignals;      // not owning

protected:
    explicit GSignalBase(int32_t inSignalID);

    // Sets the consolidate-pending flag when the signal has consolidated receivers.
    void MarkConsolidatePending();

    // Appends the message to the delayed queue, which takes it; without a
    // queue (after Finalize) the message is deleted.
    static void QueueDelayedSignal(GDelayedMessageBase* inMessage);
    static void RegisterSignal(GSignalBase* inSignal);
    // The registered signal of the id, or null.
    static GSignalBase* GetSignal(int32_t inSignalID);
    // The same without making the registry: null while it is not made (or
    // being made), so a new-handler may look from inside the registry's
    // making. Allocates nothing.
    static GSignalBase* FindMadeSignal(int32_t inSignalID);
    // Enter a signal in, or remove its first occurrence from, sConsolidatedSignals.
    static void SubscribeConsolidated(GSignalBase* inSignal);
    static void UnSubscribeConsolidated(GSignalBase* inSignal);

    // The static lock; makes the static state on first use (thread-safe,
    // once). A making that fails (no memory) leaves nothing made and passes
    // its failure on; the next use tries anew.
    static GMutex& GetStaticMutex();

    // A signal id registered with another payload type.
    [[noreturn]] static void ThrowPayloadMismatch(int32_t inSignalID);

    const int32_t fSignalID;
    mutable GMutex fLock;  // recursive; guards this signal's tables and flag

private:
    static void MakeStatics();

    static GMutex* sPassMutex;  // held for a whole SendDelayedSignals pass

    bool fConsolidatePending;
    GTable<GConsolidatedReceiver*> fConsolidatedReceivers;  // in order of subscription, not owned
};

// Table searches of the signal machinery.
class GSignalSupport {
public:
    // The index of the first element equal to inValue, or -1. (GTable::Find
    // prefers the elements under running iterations; where a table may hold
    // duplicates, "first" is meant literally.)
    template <class T>
    static int32_t FindFirst(const GTable<T>& inTable, const T& inValue)
    {
        const int32_t count = inTable.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            if (inTable[i] == inValue)
                return i;
        }
        return -1;
    }

    // Removes the first element equal to inValue; false when there is none.
    template <class T>
    static bool RemoveFirst(GTable<T>& ioTable, const T& inValue)
    {
        const int32_t index = FindFirst(ioTable, inValue);
        if (index < 0)
            return false;
        ioTable.RemoveAt(index);
        return true;
    }
};
