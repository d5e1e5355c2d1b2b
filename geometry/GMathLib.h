// GMathLib: free numeric functions. So far the small conversions, integer
// minimum and maximum, rounding and hexadecimal digit helpers.
#pragma once

#include <cstdint>

namespace GMathLib {

// Radians to degrees: the value times 57.29577951308232.
double degrees(double inRadians);

// The value of a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'), -1 for any
// other character.
int32_t HexToInt(char inDigit);
// The lower-case hexadecimal digit of 0 to 15; any other value gives '?',
// which is no digit.
char IntToHex(int32_t inValue);
// True for '0'-'9', 'A'-'F' and 'a'-'f'.
bool IsHexNum(char inChar);

// The high 32 bits of a 64-bit integer.
int32_t HiDWord(int64_t inValue);

// The smaller and the larger of two integers.
int32_t imin(int32_t inA, int32_t inB);
int32_t imax(int32_t inA, int32_t inB);
int16_t imin16(int16_t inA, int16_t inB);
int16_t imax16(int16_t inA, int16_t inB);
int64_t imin64(int64_t inA, int64_t inB);
int64_t imax64(int64_t inA, int64_t inB);

// True when the value is greater or less than 0 (false for 0, -0 and NaN).
bool nonzero(double inValue);

// a < b ? a : b and a > b ? a : b (with a NaN operand the second one).
double our_fmin(double inA, double inB);
double our_fmax(double inA, double inB);

// The nearest 32-bit integer, halves away from zero (2.5 gives 3, -2.5
// gives -3). Values beyond the 32-bit range give its nearest end; NaN gives 0.
int32_t our_round(double inValue);

// 1.0 for values of 0 and above (also -0), otherwise -1.0 (also for NaN).
double our_sign(double inValue);

}  // namespace GMathLib
