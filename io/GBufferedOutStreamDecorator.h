// GBufferedOutStreamDecorator: collects small writes into blocks before
// handing them to the target stream.
//
// Writes are held back while they add up to less than the block size; the
// write that reaches it sends everything held in one target write. A write
// that alone fills a block while nothing is held goes straight through.
// Flush and the destructor hand on what is held and flush the target.
//
// Built from a reference it borrows the target; built from a pointer it owns
// it and deletes it.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "io/GOutStream.h"

class GBufferedOutStreamDecorator : public GOutStream {
public:
    GBufferedOutStreamDecorator(GOutStream& inTarget, int32_t inBlockSize);
    GBufferedOutStreamDecorator(GOutStream* inTarget, int32_t inBlockSize);
    // Writes what is held and flushes the target. A failure of the target
    // here cannot be reported and is dropped: call Flush first to see it.
    ~GBufferedOutStreamDecorator() override;

    // Returns the data's length whatever the target did.
    int32_t Write(const GBuffer& inData) override;
    // Writes what is held, then flushes the target.
    void Flush() override;

    // The bytes held back so far.
    int32_t GetPendingLength() const { return fPending.GetLength(); }

private:
    void WritePending();

    int32_t fBlockSize;
    GOutStream* fTarget;
    bool fOwnsTarget;
    GBuffer fPending;
};
