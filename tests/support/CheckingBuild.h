// What the checking builds change for tests (./run.sh sanitize): with
// G_HEAP_BLOCKS every allocator block comes from the heap, so the allocator
// keeps no cells or free lists and hands no freed block out again (the
// address sanitizer then checks leaks and double frees of each block itself);
// under the address sanitizer some C library calls run through its own
// wrappers.
#pragma once

#include <gtest/gtest.h>

namespace GTestSupport {

#if G_HEAP_BLOCKS
constexpr bool cHeapBlocks = true;
#else
constexpr bool cHeapBlocks = false;
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool cAddressSanitizer = true;
#else
constexpr bool cAddressSanitizer = false;
#endif

}  // namespace GTestSupport

// Skips a test of which blocks the allocator hands out again.
#define G_SKIP_WITH_HEAP_BLOCKS()                                                             \
    do {                                                                                      \
        if (GTestSupport::cHeapBlocks)                                                        \
            GTEST_SKIP() << "every allocator block comes from the heap in this build";        \
    } while (false)
