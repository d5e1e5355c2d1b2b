// GPPIPCMessage: one message taken out of a printer-processor message queue:
// the sending process, the message id and the raw payload. Shared by
// reference count (GSmartPtr) between the list read and the receivers.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"

class GPPIPCMessage {
public:
    GPPIPCMessage(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData)
        : fSenderProcessID(inSenderProcessID), fMessageID(inMessageID), fData(inData)
    {
    }

    int32_t GetSenderProcessID() const { return fSenderProcessID; }
    int32_t GetMessageID() const { return fMessageID; }
    const GBuffer& GetRawMessageData() const { return fData; }

    int32_t fSenderProcessID;
    int32_t fMessageID;
    GBuffer fData;  // the payload, read directly by receivers
};
