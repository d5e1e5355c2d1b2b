#include "geometry/GMathLib.h"

#include <cmath>
#include <limits>

namespace GMathLib {

double degrees(double inRadians)
{
    return inRadians * 57.29577951308232;
}

int32_t HexToInt(char inDigit)
{
    if (inDigit >= '0' && inDigit <= '9')
        return inDigit - '0';
    if (inDigit >= 'a' && inDigit <= 'f')
        return inDigit - 'a' + 10;
    if (inDigit >= 'A' && inDigit <= 'F')
        return inDigit - 'A' + 10;
    return -1;
}

char IntToHex(int32_t inValue)
{
    // Checked before indexing: a value out of range must not read beyond
    // the digit table.
    static const char cHexDigits[] = "0123456789abcdef";
    if (inValue < 0 || inValue > 15)
        return '?';
    return cHexDigits[inValue];
}

bool IsHexNum(char inChar)
{
    return HexToInt(inChar) >= 0;
}

int32_t HiDWord(int64_t inValue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(inValue) >> 32));
}

int32_t imin(int32_t inA, int32_t inB)
{
    return inA < inB ? inA : inB;
}

int32_t imax(int32_t inA, int32_t inB)
{
    return inA > inB ? inA : inB;
}

int16_t imin16(int16_t inA, int16_t inB)
{
    return inA < inB ? inA : inB;
}

int16_t imax16(int16_t inA, int16_t inB)
{
    return inA > inB ? inA : inB;
}

int64_t imin64(int64_t inA, int64_t inB)
{
    return inA < inB ? inA : inB;
}

int64_t imax64(int64_t inA, int64_t inB)
{
    return inA > inB ? inA : inB;
}

bool nonzero(double inValue)
{
    return inValue > 0.0 || inValue < 0.0;
}

double our_fmin(double inA, double inB)
{
    return inA < inB ? inA : inB;
}

double our_fmax(double inA, double inB)
{
    return inA > inB ? inA : inB;
}

int32_t our_round(double inValue)
{
    // std::round rounds halves away from zero like adding 0.5 (subtracting
    // it when negative) and truncating, without the inexact sum that turns
    // 0.49999999999999994 into 1.
    if (std::isnan(inValue))
        return 0;
    const double rounded = std::round(inValue);
    // A double outside the 32-bit range has no defined conversion: clamp.
    if (rounded >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

double our_sign(double inValue)
{
    return inValue >= 0.0 ? 1.0 : -1.0;
}

}  // namespace GMathLib
