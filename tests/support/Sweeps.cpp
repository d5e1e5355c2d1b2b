/*
 * Picks the steps a test sweep runs: all of them when the environment asks for it, else an
 * ascending sample of first steps, an even spread and last steps.
 */
#include "tests/support/Sweeps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace GTestSupport {

bool WholeSweeps()
{
    const char* whole = std::getenv("G_WHOLE_SWEEPS");
    return whole != nullptr && std::strcmp(whole, "1") == 0;
}

std::vector<uint64_t> Sample(uint64_t inCount, uint64_t inEarly, uint64_t inSpread, uint64_t inLate)
{
    std::vector<uint64_t> steps;
    auto add = [&](uint64_t inStep) {
        // Rounding in the spread can repeat a step or give 0; both are dropped here, so the list
        // stays strictly ascending.
        if (inStep >= 1 && inStep <= inCount && (steps.empty() || steps.back() < inStep))
            steps.push_back(inStep);
    };
    const uint64_t early = std::min(inEarly, inCount);
    for (uint64_t step = 1; step <= early; ++step)
        add(step);
    // The spread ends where the last steps begin (at the count without them).
    const uint64_t late = std::min(inLate, inCount - early);
    // Sample(100, 3, 4, 2) has early 3 and spreadEnd 98: the spread adds 26, 50, 74 and 98, then
    // 99 and 100 follow.
    const uint64_t spreadEnd = inCount - late;
    if (spreadEnd > early)
        for (uint64_t i = 1; i <= inSpread; ++i)
            add(early + (spreadEnd - early) * i / inSpread);
    for (uint64_t step = inCount - late + 1; step <= inCount; ++step)
        add(step);
    return steps;
}

std::vector<uint64_t> SweepSteps(uint64_t inCount, uint64_t inEarly, uint64_t inSpread, uint64_t inLate)
{
    return WholeSweeps() ? Sample(inCount, inCount, 0) : Sample(inCount, inEarly, inSpread, inLate);
}

}  // namespace GTestSupport
