// GBitWriter: writes bit fields of 1 to 64 bits to an out-stream, most
// significant bit first in each byte. Bits are gathered in a block of cSize
// bytes, which goes to the target whenever it is full; the destructor writes
// the started part of the last block (the target is not flushed). The target
// is borrowed.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"

class GOutStream;

class GBitWriter {
public:
    static constexpr int32_t cSize = 1024;

    explicit GBitWriter(GOutStream& inTarget);
    // Writes the bytes begun since the last full block. A failure to write
    // is dropped: a destructor does not throw.
    ~GBitWriter();
    GBitWriter(const GBitWriter&) = delete;
    GBitWriter& operator=(const GBitWriter&) = delete;

    // The low inCount bits of the value (at most 32; more throw
    // GSimpleException 40017), most significant first.
    void WriteNBits(uint32_t inValue, uint32_t inCount);
    // Up to 64 bits: the high word's low inCount - 32 bits, then the low 32.
    void WriteNBits(uint64_t inValue, uint32_t inCount);
    // inCount copies of the bit (inBit 0 writes zeros, any other ones).
    void WriteNIdenticalBits(uint32_t inBit, uint32_t inCount);
    // The next bit starts a new byte; the rest of the current byte stays 0.
    void NextByteBoundary();

private:
    // Starts the next byte, sending the block when the byte just completed
    // was its last.
    void NextByte();

    GOutStream& fTarget;
    GBuffer fBlock;
    int32_t fCursor;   // index of the byte bits go into; -1 before the first
    int32_t fBitsLeft; // free bits of that byte (0 to 8)
};
