// MessageData: a message that found no room in its target queue yet and
// waits in the sending process. The sender retries it on every repeater tick
// until it is added, its queue is gone or its target is cleaned up.
// The plug-in's own printer-processor link keeps its waiting messages in the
// same record.
#pragma once

#include <cstdint>
#include <utility>

#include "core/GBuffer.h"

struct MessageData {
    MessageData(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber, int32_t inMessageID,
                const GBuffer& inData, bool inOnce)
        : fSessionID(inSessionID),
          fProcessID(inProcessID),
          fRegistrationNumber(inRegistrationNumber),
          fMessageID(inMessageID),
          fData(inData),
          fOnce(inOnce)
    {
    }
    MessageData(const MessageData&) = default;
    MessageData(MessageData&&) = default;
    MessageData& operator=(const MessageData&) = default;
    MessageData& operator=(MessageData&&) = default;
    ~MessageData() = default;

    int32_t fSessionID;           // the session in whose namespace the target queue lives
    int32_t fProcessID;           // the target process
    int32_t fRegistrationNumber;  // the target queue's number
    int32_t fMessageID;
    GBuffer fData;                // own copy of the payload
    bool fOnce;                   // added with TryToAddRawMessageOnce
};
