// Bit-block copy between buffers whose bits count from the least significant
// bit of the first byte (little-endian bits in little-endian bytes).
#include "core/GBufferSupport.h"

#include <algorithm>

#include "core/GBuffer.h"

namespace {
namespace GBufferSupportBitsPrivate {

// inCount (1 to 8) bits of inBytes from bit inBit on, as the low bits of the
// result. Bytes at or beyond inLength read as zero.
unsigned ReadBits(const unsigned char* inBytes, int32_t inLength, int64_t inBit, int inCount)
{
    const int32_t index = static_cast<int32_t>(inBit / 8);
    const int shift = static_cast<int>(inBit % 8);
    unsigned value = inBytes[index] >> shift;
    if (shift + inCount > 8 && index + 1 < inLength)
        value |= static_cast<unsigned>(inBytes[index + 1]) << (8 - shift);
    return value & ((1u << inCount) - 1);
}

}  // namespace GBufferSupportBitsPrivate
}  // namespace

void GBufferSupport::CopyBitBlock_LBE_LBE(const GBuffer& inSource, int32_t inSourceBit, int32_t inBitCount,
                                          GBuffer& ioDest, int32_t inDestBit)
{
    using namespace GBufferSupportBitsPrivate;
    const int64_t sourceBits = int64_t(inSource.GetLength()) * 8;
    if (inSourceBit < 0 || inSourceBit >= sourceBits || inDestBit < 0 || inBitCount <= 0)
        return;
    const int64_t count = std::min<int64_t>(inBitCount, sourceBits - inSourceBit);

    // The destination may be the source itself: read from a copy then, since
    // lengthening and writing change the bytes being read.
    GBuffer sourceCopy;
    const GBuffer* source = &inSource;
    if (&inSource == &ioDest) {
        sourceCopy = inSource;
        source = &sourceCopy;
    }
    const unsigned char* sourceBytes = source->GetPtr();
    const int32_t sourceLength = source->GetLength();

    const int64_t destEnd = int64_t(inDestBit) + count;  // one past the last bit written
    const int32_t lastByte = static_cast<int32_t>((destEnd - 1) / 8);
    const int32_t oldLength = ioDest.GetLength();
    if (oldLength <= lastByte) {
        // Added bytes start as zero, also those before the first bit written.
        ioDest.SetLength(lastByte + 1);
        std::fill(ioDest.GetWritePtr() + oldLength, ioDest.GetWritePtr() + lastByte + 1, static_cast<unsigned char>(0));
    }
    unsigned char* dest = ioDest.GetWritePtr();

    // Destination byte by byte: the run's bits within the byte, taken from
    // the source at the matching position; the other bits of the byte stay.
    for (int32_t index = static_cast<int32_t>(inDestBit / 8); index <= lastByte; ++index) {
        const int64_t byteStart = int64_t(index) * 8;
        const int low = static_cast<int>(std::max<int64_t>(inDestBit, byteStart) - byteStart);
        const int high = static_cast<int>(std::min<int64_t>(destEnd, byteStart + 8) - byteStart);
        const int width = high - low;
        const int64_t fromBit = inSourceBit + (byteStart + low - inDestBit);
        const unsigned bits = ReadBits(sourceBytes, sourceLength, fromBit, width);
        const unsigned mask = ((1u << width) - 1) << low;
        dest[index] = static_cast<unsigned char>((dest[index] & ~mask) | ((bits << low) & mask));
    }
}
