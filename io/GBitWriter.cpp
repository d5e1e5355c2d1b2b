#include "io/GBitWriter.h"

#include <algorithm>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GOutStream.h"

GBitWriter::GBitWriter(GOutStream& inTarget) : fTarget(inTarget), fCursor(-1), fBitsLeft(0)
{
    fBlock.SetLength(cSize);
}

GBitWriter::~GBitWriter()
{
    if (fCursor < 0)
        return;
    try {
        GBuffer rest;
        rest.AppendByteArray(fBlock.GetPtr(), fCursor + 1);
        fTarget.Write(rest);
    } catch (const GException&) {
    }
}

void GBitWriter::NextByte()
{
    if (fCursor < 0) {
        fCursor = 0;
    } else if (fCursor == cSize - 1) {
        fTarget.Write(fBlock);
        fCursor = 0;
    } else {
        ++fCursor;
    }
    fBlock[fCursor] = 0;
    fBitsLeft = 8;
}

void GBitWriter::WriteNBits(uint32_t inValue, uint32_t inCount)
{
    if (inCount > 32)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
    uint32_t remaining = inCount;
    while (remaining > 0) {
        if (fBitsLeft == 0)
            NextByte();
        const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(fBitsLeft), remaining);
        remaining -= count;
        const uint32_t bits = (inValue >> remaining) & ((1u << count) - 1);
        fBlock[fCursor] = static_cast<unsigned char>(fBlock[fCursor] | (bits << (fBitsLeft - count)));
        fBitsLeft -= static_cast<int32_t>(count);
    }
}

void GBitWriter::WriteNBits(uint64_t inValue, uint32_t inCount)
{
    if (inCount > 64)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
    if (inCount <= 32) {
        WriteNBits(static_cast<uint32_t>(inValue), inCount);
        return;
    }
    WriteNBits(static_cast<uint32_t>(inValue >> 32), inCount - 32);
    WriteNBits(static_cast<uint32_t>(inValue), 32);
}

void GBitWriter::WriteNIdenticalBits(uint32_t inBit, uint32_t inCount)
{
    const uint32_t pattern = inBit != 0 ? 0xFFFFFFFFu : 0;
    while (inCount > 0) {
        const uint32_t count = std::min<uint32_t>(inCount, 32);
        WriteNBits(pattern, count);
        inCount -= count;
    }
}

void GBitWriter::NextByteBoundary()
{
    fBitsLeft = 0;
}
