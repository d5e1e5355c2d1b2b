// GIPCReceiver: the base of the objects that receive inter-process messages.
// A receiver registers for message ids with the messaging manager
// (GIPCManager); the manager calls Receive for every message of those ids
// that reaches the process, on the thread that delivers the repeater signal.
// A receiver unregisters from every id it registered when it is destroyed.
#pragma once

#include <cstdint>

#include "core/GTable.h"

class GIPCMessage;

class GIPCReceiver {
public:
    GIPCReceiver();
    // A copy takes the other's id table but is not registered with the
    // manager.
    GIPCReceiver(const GIPCReceiver& inOther);
    // Assignment leaves this receiver's registrations and its id table as
    // they are: the table records what this object registered, and its
    // destructor must find exactly those registrations.
    GIPCReceiver& operator=(const GIPCReceiver& inOther);
    // Unregisters every id of the table, the last first (nothing once the
    // manager is gone).
    virtual ~GIPCReceiver();

    // Handles one message.
    virtual void Receive(const GIPCMessage& inMessage) = 0;

    // Registers this receiver for the id with the manager, then records the
    // id (registering twice makes the receiver get each message twice).
    void Register(int32_t inMessageID);
    // Removes the first registration for the id from the manager and the
    // first occurrence of the id from the table.
    void Unregister(int32_t inMessageID);

    // The ids this receiver registered, in registration order.
    const GTable<int32_t>& GetMessageIDs() const { return fMessageIDs; }

private:
    GTable<int32_t> fMessageIDs;
};
