// GBufferedInStreamDecorator: gives any in-stream push-back and a roll-back
// mark by reading it in blocks.
//
// The source is asked for whole blocks only, so many small reads cost one
// source read per block. Three block buffers take turns: the current block
// being read, the block read before it, and a spare one the source is read
// into; refilling and stepping back and forth exchange their storage instead
// of copying bytes. Bytes can be pushed back over the consumed part of the
// current block and the whole previous block: between one and two blocks,
// depending on where the reading stands. A reader that pushes back up to N
// bytes after reading them therefore needs a block size of at least N.
//
// Built from a reference it borrows the source; built from a pointer it owns
// the source and deletes it. Used by one thread at a time.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "io/GBufferedInStream.h"

class GBufferedInStreamDecorator : public GBufferedInStream {
public:
    // inBlockSize is the count asked of the source at each refill. Nothing is
    // read here.
    GBufferedInStreamDecorator(GInStream& inSource, int32_t inBlockSize);
    GBufferedInStreamDecorator(GInStream* inSource, int32_t inBlockSize);
    ~GBufferedInStreamDecorator() override;

    // A decorator owning a clone of the source, with copies of the blocks and
    // the same reading state; null when the source cannot clone.
    GInStream* CreateClone() const override;
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Resets the source and forgets the blocks and the mark.
    void Reset() override;
    int32_t Unread(int32_t inCount) override;
    // Starts counting the bytes read from here.
    void SetRollBackPoint() override;
    // Pushes back what was read since the mark (as far as Unread reaches)
    // and drops the mark; -1 without a mark.
    int32_t RollBack() override;

    int32_t GetBlockSize() const { return fBlockSize; }

private:
    // Makes the next block current: steps forward again after Unread went
    // back into the previous block, else reads a block from the source.
    // False when the source is exhausted.
    bool Refill();

    int32_t fBlockSize;
    GInStream* fSource;
    bool fOwnsSource;
    GBuffer fCurrent;
    GBuffer fPrevious;
    GBuffer fSpare;
    bool fInPrevious;
    // The next byte to deliver and the end of the current block's bytes, as
    // offsets into fCurrent (its start is offset 0): 0 <= fCursor <= fEnd.
    int32_t fCursor;
    int32_t fEnd;
    int32_t fRollBackCount;  // bytes delivered since the mark; -1: no mark
};
