// GAllocator against the plain heap: single blocks taken and given back at
// once, and batches that fill cells and free lists before they are freed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <new>
#include <numeric>
#include <vector>

#include "bench/BenchLoops.h"

namespace {

const int32_t cBatch = 1000;

const auto cHeapTake = [](std::size_t inSize) { return ::operator new[](inSize); };
const auto cHeapGiveBack = [](void* inBlock, std::size_t) { ::operator delete[](inBlock); };

// The batch given back in the order it was taken.
std::vector<int32_t> InOrder()
{
    std::vector<int32_t> order(cBatch);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

void AllocatorSingle(benchmark::State& ioState)
{
    BenchLoops::TakeAndGiveBack(ioState, BenchLoops::AllocatorTake(), BenchLoops::AllocatorGiveBack());
}

void HeapSingle(benchmark::State& ioState)
{
    BenchLoops::TakeAndGiveBack(ioState, cHeapTake, cHeapGiveBack);
}

void AllocatorBatch(benchmark::State& ioState)
{
    BenchLoops::TakeBatchAndGiveBack(ioState, InOrder(), BenchLoops::AllocatorTake(), BenchLoops::AllocatorGiveBack());
}

void HeapBatch(benchmark::State& ioState)
{
    BenchLoops::TakeBatchAndGiveBack(ioState, InOrder(), cHeapTake, cHeapGiveBack);
}

}  // namespace

// Small cells (4, 16, 128 bytes) and medium blocks recycled through their
// free lists (200, 1000, 2048 bytes).
BENCHMARK(AllocatorSingle)->Arg(4)->Arg(16)->Arg(128)->Arg(200)->Arg(1000)->Arg(2048);
BENCHMARK(HeapSingle)->Arg(4)->Arg(16)->Arg(128)->Arg(200)->Arg(1000)->Arg(2048);
BENCHMARK(AllocatorBatch)->Arg(16)->Arg(128)->Arg(1000);
BENCHMARK(HeapBatch)->Arg(16)->Arg(128)->Arg(1000);
