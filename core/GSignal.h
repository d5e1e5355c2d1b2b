// GSignal<T>: a process-wide signal, found by its 32-bit id, whose messages
// are of type T. Senders call
//     GSignal<T>::GetOrCreate(id)->Send(message);
// and every GReceiver<T> subscribed to the id is called synchronously, on the
// sender's thread, in order of subscription. One id is used with one payload
// type: asking for an id's signal with another type throws GException.
//
// Delivery walks the receivers table in place with a live iterator while the
// signal's (recursive) lock is held, so a receiver may subscribe, unsubscribe,
// send or be destroyed from inside its Receive on the same thread:
// - a receiver added during the walk is called for the message being sent;
// - a receiver removed before its turn is not called;
// - removing the current receiver (or any other) does not disturb the walk.
#pragma once

#include <cstdint>

#include "core/GDelayedMessage.h"
#include "core/GSignalBase.h"
#include "core/GTable.h"

template <class T>
class GReceiver;

template <class T>
class GSignal : public GSignalBase {
public:
    typedef T MessageType;

    ~GSignal() override = default;

    // Delivers one delayed message to the delayed receivers (a delivery pass
    // calls this through the queued GDelayedMessage).
    virtual void DeliverDelayed(const T& inMessage)
    {
        GMutexLocker locker(fLock);
        DeliverTo(fDelayedReceivers, inMessage);
    }

    // The registered signal of the id; a new one with empty tables when there
    // is none. Look-up and creation happen under one hold of the static lock,
    // so concurrent first uses of an id make one signal.
    static GSignal* GetOrCreate(int32_t inSignalID)
    {
        GMutexLocker locker(GetStaticMutex());
        if (GSignalBase* found = GetSignal(inSignalID)) {
            GSignal* signal = dynamic_cast<GSignal*>(found);
            if (signal == nullptr)
                ThrowPayloadMismatch(inSignalID);
            return signal;
        }
        GSignal* signal = new GSignal(inSignalID);
        try {
            RegisterSignal(signal);
        } catch (...) {
            delete signal;
            throw;
        }
        return signal;
    }

    // Calls every receiver with the message; then queues a copy for the
    // delayed receivers, when there are any, and marks the consolidated
    // receivers due. An exception from a receiver ends the delivery and goes
    // to the sender (the lock and the walk are given up on the way).
    void Send(const T& inMessage)
    {
        GMutexLocker locker(fLock);
        DeliverTo(fReceivers, inMessage);
        if (!fDelayedReceivers.IsEmpty())
            QueueDelayedSignal(new GDelayedMessage<T>(inMessage, this));
        MarkConsolidatePending();
    }

    // Appends the receiver (no duplicate check) / removes its first occurrence.
    void AddReceiver(GReceiver<T>* inReceiver)
    {
        GMutexLocker locker(fLock);
        fReceivers.Append(inReceiver);
    }

    void RemoveReceiver(GReceiver<T>* inReceiver)
    {
        GMutexLocker locker(fLock);
        GSignalSupport::RemoveFirst(fReceivers, inReceiver);
    }

    // The delayed receivers get the messages of this signal in the next
    // delivery pass (GSignalBase::SendDelayedSignals) instead of at once.
    void AddDelayedReceiver(GReceiver<T>* inReceiver)
    {
        GMutexLocker locker(fLock);
        fDelayedReceivers.Append(inReceiver);
    }

    void RemoveDelayedReceiver(GReceiver<T>* inReceiver)
    {
        GMutexLocker locker(fLock);
        GSignalSupport::RemoveFirst(fDelayedReceivers, inReceiver);
    }

    int32_t GetNumReceivers() const
    {
        GMutexLocker locker(fLock);
        return fReceivers.GetCount();
    }

    int32_t GetNumDelayedReceivers() const
    {
        GMutexLocker locker(fLock);
        return fDelayedReceivers.GetCount();
    }

    // The registered signal of the id when it carries T; otherwise null.
    // Makes nothing (neither the signal nor the registry), allocates nothing
    // and throws nothing: receivers use it from their destructors, the
    // allocator's new-handler to send the low-memory signal.
    static GSignal* Find(int32_t inSignalID) noexcept
    {
        try {
            return dynamic_cast<GSignal*>(FindMadeSignal(inSignalID));
        } catch (...) {
            return nullptr;
        }
    }

protected:
    explicit GSignal(int32_t inSignalID) : GSignalBase(inSignalID) {}

private:
    friend class GReceiver<T>;

    // Calls each receiver of the table, re-reading the end after every call.
    // The signal's lock is held by the caller.
    void DeliverTo(GTable<GReceiver<T>*>& ioReceivers, const T& inMessage)
    {
        GTableIteratorT<GReceiver<T>*> it(ioReceivers);
        while (it.Next())
            it.Current()->Receive(fSignalID, inMessage);
    }

    GTable<GReceiver<T>*> fReceivers;         // in order of subscription, not owned, duplicates allowed
    GTable<GReceiver<T>*> fDelayedReceivers;  // not owned
};

// Signals and their receivers are used together.
#include "core/GReceiver.h"
