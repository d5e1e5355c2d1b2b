// GIPCReceiverRegistry: the receivers of a messaging manager by message id,
// in registration order. The framework's messaging (GIPCManager) and the
// printer-processor link's (GPPIPCManager) keep their receivers in one, each
// with its own receiver class.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GTable.h"

template <class Receiver>
class GIPCReceiverRegistry {
public:
    GIPCReceiverRegistry() : fReceivers(7) {}

    bool IsEmpty() const { return fReceivers.IsEmpty(); }

    // Appends the receiver to the id's receivers; a receiver added twice is
    // called twice.
    void Add(int32_t inMessageID, Receiver* inReceiver)
    {
        GTable<Receiver*>* receivers = fReceivers.Find(inMessageID);
        if (!receivers) {
            fReceivers.Set(inMessageID, GTable<Receiver*>());
            receivers = fReceivers.Find(inMessageID);
        }
        receivers->Append(inReceiver);
    }

    // Removes the receiver's first registration for the id; the id goes
    // when it has no receiver left.
    void Remove(int32_t inMessageID, Receiver* inReceiver)
    {
        GTable<Receiver*>* receivers = fReceivers.Find(inMessageID);
        if (!receivers)
            return;
        receivers->Remove(inReceiver);
        if (receivers->IsEmpty())
            fReceivers.Remove(inMessageID);
    }

    // Calls inCall (receiver) for each receiver of the id, in registration
    // order. Receivers may register or unregister during a call, which can
    // remove or move the id's table: the calls go through a copy, and a
    // receiver unregistered meanwhile is no longer called. Exceptions of
    // inCall pass.
    template <class Call>
    void ForEach(int32_t inMessageID, Call&& inCall)
    {
        const GTable<Receiver*>* receivers = fReceivers.Find(inMessageID);
        if (!receivers)
            return;  // nobody listens to this id
        const GTable<Receiver*> snapshot(*receivers);
        for (int32_t i = 0; i < snapshot.GetCount(); ++i) {
            const GTable<Receiver*>* current = fReceivers.Find(inMessageID);
            if (current && current->Find(snapshot[i]) >= 0)
                inCall(snapshot[i]);
        }
    }

private:
    GDict<int32_t, GTable<Receiver*>> fReceivers;
};
