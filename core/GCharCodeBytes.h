// Character codes as numbers: the bytes of a code of 1 to 4 bytes read as,
// and written from, an unsigned big-endian number. Shared by GCharCode and
// GCharCodeRange.
#pragma once

#include <cstdint>

namespace GCharCodeBytes {

// Lengths 1 to 4 read as an unsigned big-endian number; anything else is 0.
inline uint32_t BigEndianValue(const unsigned char* inBytes, int32_t inLength)
{
    if (inLength < 1 || inLength > 4)
        return 0;
    uint32_t value = 0;
    for (int32_t i = 0; i < inLength; ++i)
        value = (value << 8) | inBytes[i];
    return value;
}

// The low inLength (1 to 4) bytes of the value, most significant first.
inline void PutBigEndian(uint32_t inValue, int32_t inLength, unsigned char* outBytes)
{
    for (int32_t i = inLength - 1; i >= 0; --i) {
        outBytes[i] = static_cast<unsigned char>(inValue & 0xFF);
        inValue >>= 8;
    }
}

}  // namespace GCharCodeBytes
