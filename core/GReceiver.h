// GReceiver<T>: the base of every receiver of signal messages of type T.
// A receiver class overrides Receive (privately), subscribes to signal ids in
// its constructor or later, and should unsubscribe in its own destructor: the
// base destructor removes the receiver from every signal it is still
// subscribed to, but runs only after the derived part is gone.
//
//     class GIdleClient : public GReceiver<GEmptyMessage> {
//     public:
//         GIdleClient() { Subscribe(100); }
//         ~GIdleClient() override { UnSubscribe(100); }
//     private:
//         void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;
//     };
#pragma once

#include <cstdint>
#include <utility>

#include "core/GSignal.h"
#include "core/GTable.h"
#include "platform/GMutexLocker.h"

template <class T>
class GReceiver {
public:
    GReceiver() = default;

    // Removes the receiver from every signal it is subscribed to, once per
    // subscription. Signals are looked up, not made, so this cannot fail.
    virtual ~GReceiver()
    {
        GTable<int32_t> ids;
        GTable<int32_t> delayedIDs;
        {
            GMutexLocker locker(fLock);
            ids = std::move(fSubscribedIDs);
            delayedIDs = std::move(fDelayedIDs);
        }
        for (int32_t i = 0; i < ids.GetCount(); ++i) {
            if (GSignal<T>* signal = GSignal<T>::Find(ids[i]))
                signal->RemoveReceiver(this);
        }
        for (int32_t i = 0; i < delayedIDs.GetCount(); ++i) {
            if (GSignal<T>* signal = GSignal<T>::Find(delayedIDs[i]))
                signal->RemoveDelayedReceiver(this);
        }
    }

    // A receiver is entered in signals by its address: copies would not be.
    GReceiver(const GReceiver&) = delete;
    GReceiver& operator=(const GReceiver&) = delete;

    // Whether the receiver is subscribed to the id (at least once).
    bool IsSubscribed(int32_t inSignalID) const
    {
        GMutexLocker locker(fLock);
        return GSignalSupport::FindFirst(fSubscribedIDs, inSignalID) >= 0;
    }

    bool IsSubscribedDelayed(int32_t inSignalID) const
    {
        GMutexLocker locker(fLock);
        return GSignalSupport::FindFirst(fDelayedIDs, inSignalID) >= 0;
    }

protected:
    // Called with the signal id and the message, on the sender's thread, with
    // the signal's lock held.
    virtual void Receive(int32_t inSignalID, const T& inMessage) = 0;

    // Records the id and enters the receiver in the id's signal (made when it
    // does not exist yet). No duplicate check: subscribing twice makes the
    // receiver get each message twice.
    virtual void Subscribe(int32_t inSignalID) { Enter(inSignalID, fSubscribedIDs, false); }

    // Forgets the id's first record, when there is one, and removes the
    // receiver's first occurrence from the id's signal in any case (the signal
    // is made when it does not exist).
    virtual void UnSubscribe(int32_t inSignalID) { Leave(inSignalID, fSubscribedIDs, false); }

    // Delayed delivery: the receiver gets the id's messages in the next pass of
    // GSignalBase::SendDelayedSignals instead of at once. Recorded and undone
    // like Subscribe and UnSubscribe.
    void SubscribeDelayed(int32_t inSignalID) { Enter(inSignalID, fDelayedIDs, true); }
    void UnSubscribeDelayed(int32_t inSignalID) { Leave(inSignalID, fDelayedIDs, true); }

private:
    friend class GSignal<T>;

    // Lock order: the signal's lock, then the receiver's. Deliveries hold the
    // signal's lock while a receiver subscribes from inside Receive, so the
    // receiver's lock always comes second.
    void Enter(int32_t inSignalID, GTable<int32_t>& ioIDs, bool inDelayed)
    {
        GSignal<T>* signal = GSignal<T>::GetOrCreate(inSignalID);
        GMutexLocker signalLocker(signal->fLock);
        GMutexLocker locker(fLock);
        ioIDs.Append(inSignalID);
        try {
            if (inDelayed)
                signal->AddDelayedReceiver(this);
            else
                signal->AddReceiver(this);
        } catch (...) {
            ioIDs.RemoveAt(ioIDs.GetCount() - 1);  // not entered: not recorded either
            throw;
        }
    }

    void Leave(int32_t inSignalID, GTable<int32_t>& ioIDs, bool inDelayed)
    {
        GSignal<T>* signal = GSignal<T>::GetOrCreate(inSignalID);
        GMutexLocker signalLocker(signal->fLock);
        GMutexLocker locker(fLock);
        GSignalSupport::RemoveFirst(ioIDs, inSignalID);
        if (inDelayed)
            signal->RemoveDelayedReceiver(this);
        else
            signal->RemoveReceiver(this);
    }

    mutable GMutex fLock;            // recursive; guards the id tables
    GTable<int32_t> fSubscribedIDs;  // in order of subscription, duplicates allowed
    GTable<int32_t> fDelayedIDs;     // delayed subscriptions, likewise
};
