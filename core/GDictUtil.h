// Helpers of the dictionaries: the slot-count sequence of GDict and the
// platform line end used by the dictionary text form.
#pragma once

#include <cstdint>
#include <string>

namespace GDictUtil {

// The slot count for a requested size: the smallest of 40 primes from 7 to
// 5613217 that is not below inSize (any size up to 7 gives 7); above the last
// prime, that prime doubled as often as needed. Throws GMemoryException for a
// size whose slot count would not fit 32 bits.
int32_t GetAllocation(int32_t inSize);

// The platform line end as ASCII text: CR when the platform needs CR, then LF
// when it needs LF (GBufferSupport::sLineEndingNeedsCR/NeedsLF, set by the
// platform start-up; on Windows both: CR LF).
std::string GetEOLString();

// Remainders by a slot count without a division: the reciprocal is taken once
// per slot count, and Remainder(x, GetReciprocal(d), d) == x % d for every
// 32-bit x and every d >= 1 (Lemire, Kaser and Kurz, "Faster remainder by
// direct computation").
inline uint64_t GetReciprocal(uint32_t inDivisor)
{
    return UINT64_MAX / inDivisor + 1;
}

inline uint32_t Remainder(uint32_t inValue, uint64_t inReciprocal, uint32_t inDivisor)
{
    const uint64_t fraction = inReciprocal * inValue;
#if defined(__SIZEOF_INT128__)
    return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * inDivisor) >> 64);
#else
    // The high half of the 64 x 32-bit product, in 64-bit pieces.
    const uint64_t high = (fraction >> 32) * inDivisor + (((fraction & 0xFFFFFFFFu) * inDivisor) >> 32);
    return static_cast<uint32_t>(high >> 32);
#endif
}

}  // namespace GDictUtil
