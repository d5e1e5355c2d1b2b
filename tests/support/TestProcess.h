// Settings of a test program's own process, made by the test mains before
// any test runs.
#pragma once

namespace GTestSupport {

// Keeps freed large blocks in the heap. Tests start and stop the framework
// hundreds of times in one process, and every start-up takes fresh megabyte
// chunks for its allocator: served from the heap they are reused, handed
// back to the system each one costs a page fault per page at the next start.
void KeepLargeBlocksInTheHeap();

// Qt runs offscreen unless QT_QPA_PLATFORM chooses a platform, so a Qt test
// program run by hand needs no display.
void DefaultToOffscreenPlatform();

// Installs the tests' private root (TestRoot.h) after GoogleTest has read
// its arguments, and fails a test that leaves it open to other users; in
// the program GoogleTest runs again for a death test of the "threadsafe"
// style, takes the root of the run that started it, which removes it,
// instead of making one that nothing would remove.
void InstallRootOfTheTests();

}  // namespace GTestSupport
