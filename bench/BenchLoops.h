// Measuring loops that several benchmark programs run, each with its own
// allocator or buffer: the block size or the count is the benchmark's
// range 0. The framework's allocator comes as a take and give-back pair.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/GAllocator.h"

namespace BenchLoops {

// One block taken and given back at once, per iteration.
template <typename Take, typename GiveBack>
void TakeAndGiveBack(benchmark::State& ioState, Take inTake, GiveBack inGiveBack)
{
    const std::size_t size = static_cast<std::size_t>(ioState.range(0));
    for (auto _ : ioState) {
        void* block = inTake(size);
        benchmark::DoNotOptimize(block);
        inGiveBack(block, size);
    }
}

// A batch of blocks taken, then given back in the order given (indexes into
// the batch), per iteration; the items processed are blocks.
template <typename Take, typename GiveBack>
void TakeBatchAndGiveBack(benchmark::State& ioState, const std::vector<int32_t>& inOrder, Take inTake,
                          GiveBack inGiveBack)
{
    const std::size_t size = static_cast<std::size_t>(ioState.range(0));
    std::vector<void*> blocks(inOrder.size());
    for (auto _ : ioState) {
        for (void*& block : blocks)
            block = inTake(size);
        benchmark::DoNotOptimize(blocks.data());
        for (int32_t index : inOrder)
            inGiveBack(blocks[index], size);
    }
    ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(blocks.size()));
}

// The framework's allocator for the loops above.
class AllocatorTake {
public:
    void* operator()(std::size_t inSize) const { return fAllocator.Alloc(static_cast<uint32_t>(inSize)); }

private:
    GAllocator& fAllocator = GAllocator::GetInstance();
};

class AllocatorGiveBack {
public:
    void operator()(void* inBlock, std::size_t inSize) const
    {
        fAllocator.Free(inBlock, static_cast<uint32_t>(inSize));
    }

private:
    GAllocator& fAllocator = GAllocator::GetInstance();
};

// A fresh buffer per iteration with values appended one by one
// (inAppend(buffer, i) for i = 0 .. count - 1); the count.
template <typename Buffer, typename Append>
int64_t AppendOneByOne(benchmark::State& ioState, Append inAppend)
{
    const int32_t count = static_cast<int32_t>(ioState.range(0));
    for (auto _ : ioState) {
        Buffer buffer;
        for (int32_t i = 0; i < count; ++i)
            inAppend(buffer, i);
        benchmark::DoNotOptimize(buffer);
    }
    return count;
}

}  // namespace BenchLoops
