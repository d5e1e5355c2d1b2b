#include "io/GBitReader.h"

#include <algorithm>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GInStream.h"

GBitReader::GBitReader(GInStream& inSource) : fSource(inSource), fCursor(-1), fBitsLeft(0), fAtEnd(false)
{
}

bool GBitReader::NextByte()
{
    if (fAtEnd)
        return false;
    ++fCursor;
    if (fCursor >= fChunk.GetLength()) {
        if (fSource.Read(fChunk, cSize) < 1) {
            fChunk.Clear();
            fAtEnd = true;
            return false;
        }
        fCursor = 0;
    }
    fBitsLeft = 8;
    return true;
}

bool GBitReader::ReadNBits(uint32_t inCount, uint32_t& outValue)
{
    if (inCount > 32)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
    outValue = 0;
    uint32_t wanted = inCount;
    while (wanted > 0) {
        if (fBitsLeft == 0 && !NextByte())
            return false;
        const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(fBitsLeft), wanted);
        const uint32_t byte = fChunk[fCursor];
        const uint32_t bits = (byte >> (fBitsLeft - count)) & ((1u << count) - 1);
        wanted -= count;
        outValue |= bits << wanted;
        fBitsLeft -= static_cast<int32_t>(count);
    }
    return true;
}

bool GBitReader::ReadNBits(uint32_t inCount, uint64_t& outValue)
{
    if (inCount > 64)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
    if (inCount <= 32) {
        uint32_t value = 0;
        const bool complete = ReadNBits(inCount, value);
        outValue = value;
        return complete;
    }
    uint32_t high = 0;
    uint32_t low = 0;
    ReadNBits(inCount - 32, high);
    const bool complete = ReadNBits(32, low);
    outValue = (uint64_t(high) << 32) | low;
    return complete;
}

void GBitReader::NextByteBoundary()
{
    fBitsLeft = 0;
}
