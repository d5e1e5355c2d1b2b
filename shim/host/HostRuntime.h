// The host runtime's global operators new and delete. The host links every
// plug-in against its own allocation operators; here this library supplies
// them for the host simulator and the test programs.
//
// The non-throwing forms (new (std::nothrow)) are the runtime's too; they give
// null where the others throw.
//
// Test interface: array allocations (operator new[]) can be made to fail as
// if the heap were exhausted. A failing request runs the standard new-handler
// protocol: the installed handler is called and the request retried, and
// std::bad_alloc is thrown when no handler is installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HostRuntime {

// The next inCount array allocations fail (each retry after a new-handler
// counts as one more attempt). 0 ends the failure mode.
void FailNextArrayAllocations(int inCount);

// Array allocations of at least inMinimumSize bytes fail until this is called
// again with 0.
void FailArrayAllocationsFrom(std::size_t inMinimumSize);

struct Counters {
    uint64_t ArrayAllocations;  // successful operator new[] calls
    uint64_t ArrayReleases;     // operator delete[] calls with a block
    uint64_t LastArraySize;     // size of the last successful operator new[]
    uint64_t FailedAttempts;    // attempts made to fail by the test interface
};
Counters GetCounters();

}  // namespace HostRuntime
