#include "core/GDictUtil.h"

#include "core/GBufferSupport.h"
#include "core/GException.h"

namespace {
namespace GDictUtilPrivate {

// Slot counts: primes spaced so that a dictionary growing to twice its slots
// lands on the next ones.
const int32_t cAllocationPrimes[] = {
    7,     13,    23,    41,    67,    89,    127,    173,    263,     307,     389,     467,     587,     751,
    937,   1091,  1367,  1709,  2131,  2663,  3329,   4177,   5471,    8219,    10949,   13691,   16433,   19181,
    21911, 27407, 32887, 38371, 43853, 87701, 175433, 350843, 701653, 1403309, 2806597, 5613217};

const int cAllocationPrimeCount = sizeof(cAllocationPrimes) / sizeof(cAllocationPrimes[0]);

}  // namespace GDictUtilPrivate
}  // namespace

int32_t GDictUtil::GetAllocation(int32_t inSize)
{
    using namespace GDictUtilPrivate;
    for (int i = 0; i < cAllocationPrimeCount; ++i) {
        if (cAllocationPrimes[i] >= inSize)
            return cAllocationPrimes[i];
    }
    // Beyond the table: keep doubling the last prime; stop before the count
    // leaves 32 bits instead of wrapping round.
    int64_t allocation = cAllocationPrimes[cAllocationPrimeCount - 1];
    while (allocation < inSize)
        allocation *= 2;
    if (allocation > INT32_MAX)
        throw GMemoryException();
    return static_cast<int32_t>(allocation);
}

std::string GDictUtil::GetEOLString()
{
    std::string eol;
    if (GBufferSupport::sLineEndingNeedsCR)
        eol += '\r';
    if (GBufferSupport::sLineEndingNeedsLF)
        eol += '\n';
    return eol;
}
