// GIPCMessage: one message taken out of a message queue: the sending
// process, the message id the sender chose and the raw payload bytes.
// Received messages are handed out as GSmartPtr<GIPCMessage>.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"

class GIPCMessageQueue;

class GIPCMessage {
public:
    // Sender 0, message id 0, empty payload.
    GIPCMessage();
    ~GIPCMessage();

    int32_t GetSenderProcessID() const { return fSenderProcessID; }
    int32_t GetMessageID() const { return fMessageID; }
    const GBuffer& GetRawMessageData() const { return fData; }

private:
    // The queue fills the fields while it reads a record.
    friend class GIPCMessageQueue;

    int32_t fSenderProcessID;
    int32_t fMessageID;
    GBuffer fData;
};
