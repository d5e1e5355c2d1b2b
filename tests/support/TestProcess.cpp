#include "tests/support/TestProcess.h"

#include <malloc.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/TestRoot.h"

namespace GTestSupport {

void KeepLargeBlocksInTheHeap()
{
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void DefaultToOffscreenPlatform()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void InstallRootOfTheTests()
{
    if (GTEST_FLAG_GET(internal_run_death_test).empty())
        InstallPrivateRoot();
    else
        AdoptParentsRoot();
}

}  // namespace GTestSupport
