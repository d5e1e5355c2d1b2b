// Shared set-up of the message-queue fuzz targets: the queue they damage, the
// probe message they look for, and the input written as the queue's payload.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/GBuffer.h"
#include "platform/GIPCMessageQueue.h"
#include "platform/GSessionInfo.h"
#include "platform/GSharedMemory.h"

namespace QueueFuzzSupport {

const int32_t cOwner = 4242;
const int32_t cNumber = 17;
const int32_t cProbeID = 145;

inline int32_t CurrentSession()
{
    return GSessionInfo::GetInstance()->GetCurrentSessionID();
}

inline GBuffer ProbeData()
{
    return GBuffer(reinterpret_cast<const unsigned char*>("probe"), 5);
}

// The block of the queue (cOwner, cNumber) of this session, opened directly
// to damage it; the queue must exist when it is first asked for.
inline GSharedMemory& QueueBlock()
{
    static GSharedMemory sBlock(GIPCMessageQueue::GetMemoryPath(CurrentSession()),
                                GIPCMessageQueue::ConvertToMemoryID(cOwner, cNumber));
    return sBlock;
}

// The input becomes the payload's first bytes (at most the whole payload);
// the rest of the payload is zero.
inline void FillPayload(GSharedMemory& ioBlock, const uint8_t* inData, size_t inSize)
{
    const int32_t length = ioBlock.GetLength();
    GBuffer payload;
    payload.SetLength(length);
    std::memset(payload.GetWritePtr(), 0, static_cast<size_t>(length));
    std::memcpy(payload.GetWritePtr(), inData, inSize < static_cast<size_t>(length) ? inSize : static_cast<size_t>(length));
    GSharedMemoryLocker lock(ioBlock);
    ioBlock.SetCursor(0);
    ioBlock.Write(payload.GetRawData(), payload.GetLength());
}

}  // namespace QueueFuzzSupport
