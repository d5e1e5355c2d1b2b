// GBitUtils: masks for bit fields.
#pragma once

#include <cstdint>

class GBitUtils {
public:
    GBitUtils() = delete;

    // The inCount lowest bits set (all 32 for 32 and more).
    static uint32_t Mask(unsigned char inCount);
    // The inCount most significant bits of an inWidth-bit value: (value AND
    // Mask(width)) shifted right by width - count; 0 when that shift is 32.
    static uint32_t RangeValue(uint32_t inValue, unsigned char inWidth, unsigned char inCount);
};
