#include "shim/host/HostRuntime.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace HostRuntime {

namespace {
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
std::atomic<uint64_t> sArrayAttempts{0};
std::atomic<uint64_t> sAllAttempts{0};

bool ShouldFail(std::size_t inSize, bool inArray)
{
    const uint64_t all = ++sAllAttempts;
    const uint64_t arrays = inArray ? ++sArrayAttempts : sArrayAttempts.load();
    const uint64_t failAt = sFailAt.load();
    if (failAt != 0 && (sFailAtCountsAll.load() ? all : (inArray ? arrays : 0)) == failAt) {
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
        if (sFailCount.compare_exchange_weak(count, count - 1)) {
            ++sFailed;
            return true;
        }
    }
    return false;
}

void* Allocate(std::size_t inSize, bool inArray)
{
    if (inSize == 0)
        inSize = 1;
    for (;;) {
        void* block = ShouldFail(inSize, inArray) ? nullptr : std::malloc(inSize);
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

void FailAllocationAt(uint64_t inNth, Attempts inKind)
{
    sFailAt = 0;
    sFailAtCountsAll = inKind == Attempts::All;
    sArrayAttempts = 0;
    sAllAttempts = 0;
    sFailAt = inNth;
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
    return HostRuntime::Allocate(inSize, false);
}

void* operator new[](std::size_t inSize)
{
    return HostRuntime::Allocate(inSize, true);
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
        return HostRuntime::Allocate(inSize, false);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t inSize, const std::nothrow_t&) noexcept
{
    try {
        return HostRuntime::Allocate(inSize, true);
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
