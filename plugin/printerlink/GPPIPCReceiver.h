// GPPIPCReceiver: the base of the objects that receive printer-processor
// messages. A receiver registers for message ids with the manager
// (GPPIPCManager), which calls Receive for every message of those ids that
// reaches the process; it unregisters every id it registered when destroyed.
#pragma once

#include <cstdint>

#include "core/GTable.h"

class GPPIPCMessage;

class GPPIPCReceiver {
public:
    GPPIPCReceiver();
    // Unregisters every id of its list, the last first (nothing once the
    // manager is gone).
    virtual ~GPPIPCReceiver();

    GPPIPCReceiver(const GPPIPCReceiver&) = delete;
    GPPIPCReceiver& operator=(const GPPIPCReceiver&) = delete;

    virtual void Receive(const GPPIPCMessage& inMessage) = 0;

    // Registers with the manager, then records the id.
    void Register(int32_t inMessageID);
    // Removes the first registration for the id and the id's first
    // occurrence in the list.
    void Unregister(int32_t inMessageID);

private:
    GTable<int32_t> fMessageIDs;
};
