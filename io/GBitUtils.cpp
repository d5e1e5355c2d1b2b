#include "io/GBitUtils.h"

uint32_t GBitUtils::Mask(unsigned char inCount)
{
    return inCount >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << inCount) - 1;
}

uint32_t GBitUtils::RangeValue(uint32_t inValue, unsigned char inWidth, unsigned char inCount)
{
    const int32_t shift = int32_t(inWidth) - int32_t(inCount);
    if (shift >= 32 || shift < 0)
        return 0;
    return (inValue & Mask(inWidth)) >> shift;
}
