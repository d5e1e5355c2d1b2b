// GMemoryOutStream: appends every write to a GBuffer.
//
// Built from a reference it borrows the target buffer; built from a pointer
// it owns it and deletes it. Skip, Reset and Flush do nothing.
#pragma once

#include <cstdint>

#include "io/GOutStream.h"

class GBuffer;

class GMemoryOutStream : public GOutStream {
public:
    explicit GMemoryOutStream(GBuffer& inTarget);
    explicit GMemoryOutStream(GBuffer* inTarget);
    ~GMemoryOutStream() override;

    // Appends the bytes; returns their count.
    int32_t Write(const GBuffer& inData) override;

private:
    GBuffer* fTarget;
    bool fOwnsTarget;
};
