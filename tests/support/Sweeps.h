// Sweeps: tests that try a long range of cases one by one (each allocation
// of a call failed in turn, each address-space limit, each row of a long
// table). `./run.sh test` runs a representative sample of each range, so
// that the suite stays quick on a busy machine; the build of
// `./run.sh check` (CMake option G_TEST_WHOLE_SWEEPS) gives every test entry
// G_WHOLE_SWEEPS=1 in its environment and runs the entries labelled
// "sweep" (g_add_gtest's SWEEPS pieces, the font-set entries): there every
// sweep runs whole.
#pragma once

#include <cstdint>
#include <vector>

namespace GTestSupport {

// Whether the sweeps run whole: G_WHOLE_SWEEPS=1 in the environment.
bool WholeSweeps();

// The steps 1 to inCount of a sweep as a sample: 1 to inEarly, inSpread
// steps spread evenly over the rest up to the last inLate, and those last
// inLate; ascending, each once (inCount among them unless inSpread and
// inLate are 0). A count within the sample's size gives every step.
std::vector<uint64_t> Sample(uint64_t inCount, uint64_t inEarly, uint64_t inSpread, uint64_t inLate = 0);

// The steps 1 to inCount that a sweep tries: every one when the sweeps run
// whole, else Sample(inCount, inEarly, inSpread, inLate).
std::vector<uint64_t> SweepSteps(uint64_t inCount, uint64_t inEarly, uint64_t inSpread, uint64_t inLate = 0);

}  // namespace GTestSupport
