// The host runtime's global operators new and delete. The host links every
// plug-in against its own allocation operators; here this library supplies
// them for the host simulator and the test programs.
//
// The non-throwing forms (new (std::nothrow)) are the runtime's too; they give
// null where the others throw.
//
// Test interface: allocations can be made to fail as if the heap were
// exhausted. A failing request runs the standard new-handler protocol: the
// installed handler is called and the request retried, and std::bad_alloc is
// thrown when no handler is installed (the non-throwing forms give null).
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

// The attempts counted by FailAllocationAt: those of operator new[] only
// (the heap requests of the framework's allocator and the plug-in's arrays),
// or of every operator new.
enum class Attempts { Arrays, All };

// Whose attempts FailAllocationAt counts: those of any code, or only those
// made by the code of the module that holds this copy of the runtime (the
// program that links it, or a plug-in library that links its own), not by
// the shared libraries it uses (Qt, the C++ library).
enum class Callers { Any, ThisModule };

// From now on the inNth attempt of that kind and those callers (counted from
// 1, retries after a new-handler included) fails; the attempts before and
// after it succeed. 0 ends it. Counting starts again at every call.
void FailAllocationAt(uint64_t inNth, Attempts inKind = Attempts::Arrays, Callers inCallers = Callers::Any);
// As FailAllocationAt, but the inNth attempt and every later one fail, as
// when memory is gone; FailAllocationAt(0) ends it.
void FailAllocationsFrom(uint64_t inNth, Attempts inKind = Attempts::Arrays, Callers inCallers = Callers::Any);
// As FailAllocationAt for the attempts of any caller made while inWhile()
// is true on the attempting thread (a step a test marks, such as a watched
// call of the Windows layer, Win32Shim::InWatchedCall): only those count, so
// the inNth is the same step whatever else the process runs meanwhile.
// FailAllocationAt(0) ends it; inNth 0 only counts.
void FailAllocationWhile(bool (*inWhile)(), uint64_t inNth, Attempts inKind = Attempts::All);
// As FailAllocationWhile, but the inNth attempt and every later one made
// while inWhile() is true fail, as when memory is gone for that step.
void FailAllocationsWhile(bool (*inWhile)(), uint64_t inNth, Attempts inKind = Attempts::All);
// The attempts of that kind counted since FailAllocationAt was last called.
uint64_t GetAttemptsSince(Attempts inKind);

struct Counters {
    uint64_t ArrayAllocations;  // successful operator new[] calls
    uint64_t ArrayReleases;     // operator delete[] calls with a block
    uint64_t LastArraySize;     // size of the last successful operator new[]
    uint64_t FailedAttempts;    // attempts made to fail by the test interface
    uint64_t Allocations;       // successful calls of every operator new
};
Counters GetCounters();

}  // namespace HostRuntime
