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

}  // namespace GDictUtil
