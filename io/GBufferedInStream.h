// GBufferedInStream: an in-stream that can push bytes back and return to a
// mark. The text reader needs one; GBufferedInStreamDecorator makes one of
// any in-stream.
//
// Its operations follow those of GInStream in this order: Unread,
// SetRollBackPoint, RollBack.
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GBufferedInStream : public GInStream {
public:
    // Pushes back up to inCount of the bytes read last, so that the next
    // reads deliver them again; returns how many were pushed back (each class
    // has its own limit).
    virtual int32_t Unread(int32_t inCount) = 0;
    // Marks the current position, replacing an older mark.
    virtual void SetRollBackPoint() = 0;
    // Goes back to the mark, clears it and returns how many bytes were pushed
    // back; -1 when no mark was set.
    virtual int32_t RollBack() = 0;

protected:
    GBufferedInStream() = default;
};
