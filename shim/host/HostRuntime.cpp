/*
 * Replaces the global operators new and delete with malloc and free, adding counters and failures
 * that a test can switch on. The new operators pass their caller's return address to Allocate,
 * which asks ShouldFail before each malloc and goes through the new-handler when no block results.
 * The Fail... functions only set the shared atomics that ShouldFail reads. ArmFailure also resets
 * the attempt counters and the caller filter, so arming again replaces the earlier numbered
 * failure.
 */
#include "shim/host/HostRuntime.h"

#include <link.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace HostRuntime {

namespace {
// Zero switches a mode off. The atomics are constant-initialised, so operator new already works
// when another file's static constructors allocate first.
std::atomic<int> sFailCount{0};
std::atomic<std::size_t> sFailFrom{0};
std::atomic<uint64_t> sAllocations{0};
std::atomic<uint64_t> sReleases{0};
std::atomic<uint64_t> sLastSize{0};
std::atomic<uint64_t> sFailed{0};
std::atomic<uint64_t> sAllAllocations{0};
// FailAllocationAt: the attempt to fail (0: none) and the attempts since.
std::atomic<uint64_t> sFailAt{0};
std::atomic<bool> sFailAtCountsAll{false};
std::atomic<bool> sFailOnward{false};  // FailAllocationsFrom: the attempts after it fail too
std::atomic<uint64_t> sArrayAttempts{0};
std::atomic<uint64_t> sAllAttempts{0};
// Callers::ThisModule: the code of the module that holds this copy of the
// runtime; attempts made from elsewhere are neither counted nor failed.
std::atomic<uintptr_t> sModuleStart{0};
std::atomic<uintptr_t> sModuleEnd{0};
// FailAllocationWhile: only the attempts made while this is true count.
std::atomic<bool (*)()> sWhile{nullptr};

// The executable segments of the module whose code holds inAddress.
struct ModuleSearch {
    uintptr_t Address;
    uintptr_t Start;
    uintptr_t End;
};

// Callback of dl_iterate_phdr: 0 continues with the next module, 1 ends the walk. The range runs
// from the lowest to the highest executable segment and is stored only when one of them holds the
// address.
int FindModule(dl_phdr_info* inInfo, size_t, void* ioSearch)
{
    ModuleSearch& search = *static_cast<ModuleSearch*>(ioSearch);
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;
    bool holds = false;
    for (int i = 0; i < inInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = inInfo->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        // Segment addresses in the header are relative to where the module was loaded, hence the
        // added base.
        const uintptr_t from = inInfo->dlpi_addr + segment.p_vaddr;
        const uintptr_t to = from + segment.p_memsz;
        start = from < start ? from : start;
        end = to > end ? to : end;
        holds = holds || (search.Address >= from && search.Address < to);
    }
    if (!holds)
        return 0;
    search.Start = start;
    search.End = end;
    return 1;
}

bool FromCountedCaller(const void* inCaller)
{
    // A condition replaces the module test entirely. It runs inside operator new, so it must not
    // allocate through that operator itself, or it would recurse without end.
    if (bool (*counts)() = sWhile.load())
        return counts();
    const uintptr_t start = sModuleStart.load();
    if (start == 0)
        return true;
    const uintptr_t caller = reinterpret_cast<uintptr_t>(inCaller);
    return caller >= start && caller < sModuleEnd.load();
}

// Decides one attempt and counts it. Callers filtered out here also escape the size and count
// modes below. The numbered failure comes first and can hit plain new; the other two modes touch
// arrays only.
bool ShouldFail(std::size_t inSize, bool inArray, const void* inCaller)
{
    if (!FromCountedCaller(inCaller))
        return false;
    const uint64_t all = ++sAllAttempts;
    const uint64_t arrays = inArray ? ++sArrayAttempts : sArrayAttempts.load();
    const uint64_t failAt = sFailAt.load();
    // With Attempts::Arrays a plain new yields 0, which never matches. For failAt 3, the third
    // new[] gives 3 and fails; the fourth gives 4 and fails only when sFailOnward is set.
    const uint64_t counted = sFailAtCountsAll.load() ? all : (inArray ? arrays : 0);
    if (failAt != 0 && (counted == failAt || (sFailOnward.load() && counted > failAt))) {
        ++sFailed;
        return true;
    }
    if (!inArray)
        return false;
    const std::size_t from = sFailFrom.load();
    if (from != 0 && inSize >= from) {
        ++sFailed;
        return true;
    }
    int count = sFailCount.load();
    while (count > 0) {
        // The exchange reloads count when another thread changed it, so each pending failure is
        // used once and the count never drops below zero.
        if (sFailCount.compare_exchange_weak(count, count - 1)) {
            ++sFailed;
            return true;
        }
    }
    return false;
}

void* Allocate(std::size_t inSize, bool inArray, const void* inCaller)
{
    // malloc(0) may return null, which the loop would take for exhausted memory.
    if (inSize == 0)
        inSize = 1;
    for (;;) {
        void* block = ShouldFail(inSize, inArray, inCaller) ? nullptr : std::malloc(inSize);
        if (block) {
            ++sAllAllocations;
            if (inArray) {
                ++sAllocations;
                sLastSize = inSize;
            }
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        // The handler must free memory, install another handler, throw or not return, otherwise
        // the loop goes on. Each retry asks ShouldFail again: after FailNextArrayAllocations(2),
        // one new[] with a handler that returns fails twice and succeeds on the third attempt.
        handler();
    }
}
}  // namespace

void FailNextArrayAllocations(int inCount)
{
    sFailCount = inCount;
}

void FailArrayAllocationsFrom(std::size_t inMinimumSize)
{
    sFailFrom = inMinimumSize;
}

namespace {
void ArmFailure(uint64_t inNth, Attempts inKind, Callers inCallers, bool inOnward)
{
    // Disarmed first, so that no numbered failure strikes while the other settings change.
    sFailAt = 0;
    sModuleStart = 0;
    sWhile = nullptr;
    if (inCallers == Callers::ThisModule) {
        // The address of a function in this file identifies the module to look for.
        ModuleSearch search{reinterpret_cast<uintptr_t>(&FindModule), 0, 0};
        dl_iterate_phdr(&FindModule, &search);
        // The end is stored before the start, because a non-zero start tells FromCountedCaller
        // that the range is ready.
        sModuleEnd = search.End;
        sModuleStart = search.Start;
    }
    sFailAtCountsAll = inKind == Attempts::All;
    sFailOnward = inOnward;
    sArrayAttempts = 0;
    sAllAttempts = 0;
    // Stored last, once the counters are back at zero, so that counting to inNth begins at 1.
    sFailAt = inNth;
}
}  // namespace

void FailAllocationAt(uint64_t inNth, Attempts inKind, Callers inCallers)
{
    ArmFailure(inNth, inKind, inCallers, false);
}

void FailAllocationsFrom(uint64_t inNth, Attempts inKind, Callers inCallers)
{
    ArmFailure(inNth, inKind, inCallers, true);
}

namespace {
void ArmFailureWhile(bool (*inWhile)(), uint64_t inNth, Attempts inKind, bool inOnward)
{
    // Passing 0 keeps the failure disarmed, since ArmFailure clears sWhile. The number follows
    // only when the condition is in place.
    ArmFailure(0, inKind, Callers::Any, inOnward);
    sWhile = inWhile;
    sFailAt = inNth;
}
}  // namespace

void FailAllocationWhile(bool (*inWhile)(), uint64_t inNth, Attempts inKind)
{
    ArmFailureWhile(inWhile, inNth, inKind, false);
}

void FailAllocationsWhile(bool (*inWhile)(), uint64_t inNth, Attempts inKind)
{
    ArmFailureWhile(inWhile, inNth, inKind, true);
}

uint64_t GetAttemptsSince(Attempts inKind)
{
    return inKind == Attempts::All ? sAllAttempts.load() : sArrayAttempts.load();
}

Counters GetCounters()
{
    return Counters{sAllocations.load(), sReleases.load(), sLastSize.load(), sFailed.load(), sAllAllocations.load()};
}

}  // namespace HostRuntime

void* operator new(std::size_t inSize)
{
    // The return address is taken here, as inside Allocate it could point into the runtime and
    // defeat the ThisModule filter.
    return HostRuntime::Allocate(inSize, false, __builtin_return_address(0));
}

void* operator new[](std::size_t inSize)
{
    return HostRuntime::Allocate(inSize, true, __builtin_return_address(0));
}

void operator delete(void* inBlock) noexcept
{
    std::free(inBlock);
}

void operator delete(void* inBlock, std::size_t) noexcept
{
    std::free(inBlock);
}

void operator delete[](void* inBlock) noexcept
{
    // Deleting null is legal but releases nothing, so it is left out to keep releases comparable
    // with successful array allocations.
    if (inBlock)
        ++HostRuntime::sReleases;
    std::free(inBlock);
}

void operator delete[](void* inBlock, std::size_t) noexcept
{
    if (inBlock)
        ++HostRuntime::sReleases;
    std::free(inBlock);
}

// The non-throwing forms go through the same runtime, so that every block the
// plug-in's delete gives back was taken by the runtime's new.
void* operator new(std::size_t inSize, const std::nothrow_t&) noexcept
{
    try {
        // Calls Allocate directly, because going through the throwing operator would make this
        // runtime the caller. The catch also covers whatever a new-handler throws.
        return HostRuntime::Allocate(inSize, false, __builtin_return_address(0));
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t inSize, const std::nothrow_t&) noexcept
{
    try {
        return HostRuntime::Allocate(inSize, true, __builtin_return_address(0));
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* inBlock, const std::nothrow_t&) noexcept
{
    std::free(inBlock);
}

void operator delete[](void* inBlock, const std::nothrow_t&) noexcept
{
    if (inBlock)
        ++HostRuntime::sReleases;
    std::free(inBlock);
}
