// GBitReader: reads bit fields of 1 to 64 bits from an in-stream, most
// significant bit first in each byte (the order of bit-packed data in PDF
// and image formats). The source is read in chunks of cSize bytes and is
// borrowed.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"

class GInStream;

class GBitReader {
public:
    static constexpr int32_t cSize = 1048576;

    // Nothing is read yet.
    explicit GBitReader(GInStream& inSource);
    GBitReader(const GBitReader&) = delete;
    GBitReader& operator=(const GBitReader&) = delete;

    // Reads inCount bits (at most 32; more throw GSimpleException 40017) into
    // the low bits of the value, the first bit read the most significant.
    // False when the source ran out (the value then holds the bits read, in
    // their places); from then on every read is false.
    bool ReadNBits(uint32_t inCount, uint32_t& outValue);
    // Up to 64 bits: the high inCount - 32 bits, then the low 32.
    bool ReadNBits(uint32_t inCount, uint64_t& outValue);
    // Drops the rest of the current byte.
    void NextByteBoundary();

private:
    // Moves to the next byte, reading the next chunk when needed; false at
    // the end of the data.
    bool NextByte();

    GInStream& fSource;
    GBuffer fChunk;
    int32_t fCursor;   // index of the byte bits are taken from; -1 before the first
    int32_t fBitsLeft; // bits of that byte not read yet (0 to 8)
    bool fAtEnd;
};
