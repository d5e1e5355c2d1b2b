// GAllocator against the plain heap: single blocks taken and given back at
// once, and batches that fill cells and free lists before they are freed.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "core/GAllocator.h"

namespace {

const int cBatch = 1000;

void AllocatorSingle(benchmark::State& ioState)
{
    GAllocator& allocator = GAllocator::GetInstance();
    const uint32_t size = static_cast<uint32_t>(ioState.range(0));
    for (auto _ : ioState) {
        void* block = allocator.Alloc(size);
        benchmark::DoNotOptimize(block);
        allocator.Free(block, size);
    }
}

void HeapSingle(benchmark::State& ioState)
{
    const std::size_t size = static_cast<std::size_t>(ioState.range(0));
    for (auto _ : ioState) {
        void* block = ::operator new[](size);
        benchmark::DoNotOptimize(block);
        ::operator delete[](block);
    }
}

void AllocatorBatch(benchmark::State& ioState)
{
    GAllocator& allocator = GAllocator::GetInstance();
    const uint32_t size = static_cast<uint32_t>(ioState.range(0));
    std::vector<void*> blocks(cBatch);
    for (auto _ : ioState) {
        for (void*& block : blocks)
            block = allocator.Alloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            allocator.Free(block, size);
    }
    ioState.SetItemsProcessed(ioState.iterations() * cBatch);
}

void HeapBatch(benchmark::State& ioState)
{
    const std::size_t size = static_cast<std::size_t>(ioState.range(0));
    std::vector<void*> blocks(cBatch);
    for (auto _ : ioState) {
        for (void*& block : blocks)
            block = ::operator new[](size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            ::operator delete[](block);
    }
    ioState.SetItemsProcessed(ioState.iterations() * cBatch);
}

}  // namespace

// Small cells (4, 16, 128 bytes) and medium blocks recycled through their
// free lists (200, 1000, 2048 bytes).
BENCHMARK(AllocatorSingle)->Arg(4)->Arg(16)->Arg(128)->Arg(200)->Arg(1000)->Arg(2048);
BENCHMARK(HeapSingle)->Arg(4)->Arg(16)->Arg(128)->Arg(200)->Arg(1000)->Arg(2048);
BENCHMARK(AllocatorBatch)->Arg(16)->Arg(128)->Arg(1000);
BENCHMARK(HeapBatch)->Arg(16)->Arg(128)->Arg(1000);
