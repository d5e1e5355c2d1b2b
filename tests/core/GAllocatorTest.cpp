#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "core/GAllocator.h"
#include "core/GAllocatorChunk.h"
#include "core/GAllocatorIdler.h"
#include "core/GBasicSignals.h"
#include "core/GEmptyMessage.h"
#include "core/GException.h"
#include "core/GFastAllocatable.h"
#include "core/GFixedSizeAllocator.h"
#include "core/GReceiver.h"
#include "core/GSignal.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/CheckingBuild.h"
#include "tests/support/ChildProcess.h"

// The allocator is one process-wide object shared with every other test of
// this program: the tests below empty the free lists first and measure what
// they themselves add, using size classes the framework's own objects rarely
// use.

namespace {
namespace GAllocatorTestLocal {

const uint32_t cMegabyte = 1048576;

uint64_t HeapAllocations()
{
    return HostRuntime::GetCounters().ArrayAllocations;
}

uint64_t HeapReleases()
{
    return HostRuntime::GetCounters().ArrayReleases;
}

// Allocates cells of inSize until a new chunk has been made and every one of
// its cells is taken. Returns all the cells taken (holes of older chunks
// included), to be freed with inSize.
std::vector<void*> FillFreshChunk(GAllocator& ioAllocator, uint32_t inSize)
{
    const int32_t cellsPerChunk = static_cast<int32_t>(cMegabyte / ((inSize + 3) & ~3u));
    std::vector<void*> cells;
    int32_t left = -1;  // cells still to take from the fresh chunk
    for (int32_t guard = 0; guard < 64 * cellsPerChunk && left != 0; ++guard) {
        const uint64_t before = HeapAllocations();
        cells.push_back(ioAllocator.Alloc(inSize));
        if (left > 0) {
            --left;
        } else if (HeapAllocations() != before) {
            EXPECT_EQ(HostRuntime::GetCounters().LastArraySize, cMegabyte);
            left = cellsPerChunk - 1;
        }
    }
    EXPECT_EQ(left, 0) << "no fresh chunk was made";
    return cells;
}

void FreeAll(GAllocator& ioAllocator, const std::vector<void*>& inBlocks, uint32_t inSize)
{
    for (void* block : inBlocks)
        ioAllocator.Free(block, inSize);
}

class GAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        G_SKIP_WITH_HEAP_BLOCKS();
        ReleaseAll();
    }

    // Empties every free list and gives back every free chunk.
    uint32_t ReleaseAll() { return fAllocator.ReleaseFreeLists(-1); }

    GAllocator& fAllocator = GAllocator::GetInstance();
};

TEST_F(GAllocatorTest, IsOneInstance)
{
    EXPECT_EQ(&GAllocator::GetInstance(), &fAllocator);
    EXPECT_EQ(GAllocator::sInstance, &fAllocator);
}

// A block freed with one size and allocated again with another comes back
// exactly when both sizes share one size class.
struct SizeClassCase {
    uint32_t First;
    uint32_t Second;
    bool Shared;
};

class GAllocatorSizeClassTest : public GAllocatorTest,
                                public ::testing::WithParamInterface<SizeClassCase> {};

TEST_P(GAllocatorSizeClassTest, FreedBlockServesTheSameClass)
{
    const SizeClassCase& sizes = GetParam();
    void* first = fAllocator.Alloc(sizes.First);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xA5, sizes.First);
    fAllocator.Free(first, sizes.First);

    const uint64_t heapBefore = HeapAllocations();
    void* second = fAllocator.Alloc(sizes.Second);
    ASSERT_NE(second, nullptr);
    std::memset(second, 0x5A, sizes.Second);
    if (sizes.Shared) {
        EXPECT_EQ(second, first);
        EXPECT_EQ(HeapAllocations(), heapBefore) << "served from the freed block";
    } else {
        EXPECT_NE(second, first);
    }
    fAllocator.Free(second, sizes.Second);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GAllocatorSizeClassTest,
    ::testing::Values(SizeClassCase{1, 4, true}, SizeClassCase{4, 1, true},
        SizeClassCase{0, 4, true},  // a request for 0 bytes gets the smallest cell
        SizeClassCase{125, 128, true}, SizeClassCase{129, 132, true}, SizeClassCase{200, 200, true},
        SizeClassCase{2045, 2048, true}, SizeClassCase{4, 8, false}, SizeClassCase{128, 132, false},
        SizeClassCase{132, 136, false}, SizeClassCase{2048, 2049, false}),
    [](const ::testing::TestParamInfo<SizeClassCase>& inInfo) {
        return "From" + std::to_string(inInfo.param.First) + "To" + std::to_string(inInfo.param.Second);
    });

TEST_F(GAllocatorTest, HeapBlocksHaveTheRoundedOrExactSize)
{
    struct {
        uint32_t Requested;
        uint64_t FromHeap;
    } const cases[] = {{129, 132}, {1999, 2000}, {2048, 2048}, {2049, 2049}, {5000, 5000}, {cMegabyte + 1, cMegabyte + 1}};
    for (const auto& size : cases) {
        SCOPED_TRACE(size.Requested);
        const uint64_t allocations = HeapAllocations();
        void* block = fAllocator.Alloc(size.Requested);
        EXPECT_EQ(HeapAllocations(), allocations + 1);
        EXPECT_EQ(HostRuntime::GetCounters().LastArraySize, size.FromHeap);
        std::memset(block, 1, size.Requested);

        // Medium blocks wait in their free list; large ones go back at once.
        const uint64_t releases = HeapReleases();
        fAllocator.Free(block, size.Requested);
        EXPECT_EQ(HeapReleases(), releases + (size.Requested > 2048 ? 1 : 0));
    }
}

TEST_F(GAllocatorTest, FreeOfNullDoesNothing)
{
    const int32_t frees = fAllocator.GetFreeCount();
    fAllocator.Free(nullptr, 16);
    fAllocator.Free(nullptr, 5000);
    EXPECT_EQ(fAllocator.GetFreeCount(), frees);
}

TEST_F(GAllocatorTest, FullyFreeChunkIsGivenBackByAFullRelease)
{
    const std::vector<void*> cells = FillFreshChunk(fAllocator, 108);
    EXPECT_EQ(ReleaseAll(), 0u) << "the fresh chunk is in use";
    const uint64_t releases = HeapReleases();
    FreeAll(fAllocator, cells, 108);
    EXPECT_EQ(ReleaseAll(), cMegabyte);
    EXPECT_EQ(HeapReleases(), releases + 1);
    EXPECT_EQ(ReleaseAll(), 0u);

    // The size class still works after its chunk went.
    void* cell = fAllocator.Alloc(108);
    std::memset(cell, 3, 108);
    fAllocator.Free(cell, 108);
}

TEST_F(GAllocatorTest, CountedReleaseGivesBackLargestBlocksFirstAndLeavesChunks)
{
    FreeAll(fAllocator, FillFreshChunk(fAllocator, 108), 108);  // a free chunk waits
    std::vector<void*> large, small;
    for (int i = 0; i < 3; ++i)
        large.push_back(fAllocator.Alloc(2048));
    for (int i = 0; i < 2; ++i)
        small.push_back(fAllocator.Alloc(132));
    FreeAll(fAllocator, small, 132);
    FreeAll(fAllocator, large, 2048);

    EXPECT_EQ(fAllocator.ReleaseFreeLists(4), 3u * 2048 + 132);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(1), 132u) << "one block, chunks untouched";
    // The lists are empty now, so a counted release goes on to the chunks.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(1), cMegabyte);
    EXPECT_EQ(ReleaseAll(), 0u);
}

TEST_F(GAllocatorTest, CountedReleaseLargerThanTheListsAlsoReleasesChunks)
{
    FreeAll(fAllocator, FillFreshChunk(fAllocator, 108), 108);
    fAllocator.Free(fAllocator.Alloc(300), 300);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(10), 300u + cMegabyte);
}

TEST_F(GAllocatorTest, IdleTimeGivesBackAtMostAThousandBlocks)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 1001; ++i)
        blocks.push_back(fAllocator.Alloc(1024));
    void* smaller = fAllocator.Alloc(500);
    FreeAll(fAllocator, blocks, 1024);
    fAllocator.Free(smaller, 500);

    fAllocator.DoIdleTime();
    EXPECT_EQ(ReleaseAll(), 1024u + 500u) << "the largest blocks went first";
}

TEST_F(GAllocatorTest, EveryTenMillionthFreeReleasesEverything)
{
    fAllocator.Free(fAllocator.Alloc(1900), 1900);  // waits in its list
    const int32_t frees = fAllocator.GetFreeCount();
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 1900u);
    EXPECT_EQ(fAllocator.GetFreeCount(), frees) << "an outside release leaves the count";
    fAllocator.Free(fAllocator.Alloc(1900), 1900);

    // A cell is taken and freed until the count stands at the limit.
    while (fAllocator.GetFreeCount() < 10000000)
        fAllocator.Free(fAllocator.Alloc(4), 4);
    ASSERT_EQ(fAllocator.GetFreeCount(), 10000000);

    const uint64_t releases = HeapReleases();
    void* cell = fAllocator.Alloc(4);
    fAllocator.Free(cell, 4);  // the 10,000,001st
    EXPECT_EQ(fAllocator.GetFreeCount(), 0);
    EXPECT_GT(HeapReleases(), releases);
    EXPECT_EQ(ReleaseAll(), 0u) << "the listed block went back";
}

TEST_F(GAllocatorTest, ThreadsAllocateAndFreeTogether)
{
    const int cThreads = 8;
    const int cSteps = 20000;
    std::vector<int> failures(cThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([this, t, &failures] {
            struct Block {
                unsigned char* Data;
                uint32_t Size;
            };
            std::mt19937 random(1234 + t);
            std::uniform_int_distribution<uint32_t> sizes(1, 3000);
            std::vector<Block> live;
            const unsigned char mark = static_cast<unsigned char>(0x10 + t);
            for (int step = 0; step < cSteps; ++step) {
                if (live.size() < 200 && (live.empty() || random() % 3 != 0)) {
                    const uint32_t size = (random() % 2) ? sizes(random) % 129 + 1 : sizes(random);
                    Block block{static_cast<unsigned char*>(fAllocator.Alloc(size)), size};
                    std::memset(block.Data, mark, size);
                    live.push_back(block);
                } else {
                    const size_t index = random() % live.size();
                    const Block block = live[index];
                    for (uint32_t i = 0; i < block.Size; ++i)
                        failures[t] += block.Data[i] != mark;
                    fAllocator.Free(block.Data, block.Size);
                    live[index] = live.back();
                    live.pop_back();
                }
                if (step % 5000 == 0)
                    fAllocator.DoIdleTime();
            }
            for (const Block& block : live)
                fAllocator.Free(block.Data, block.Size);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < cThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t << " found its blocks overwritten";
}

// A thread frees more blocks than its cache keeps (blocks another thread
// took), takes as many again and frees them: every block is handed out once
// at a time, and at the thread's end its cache goes back to the shared lists.
TEST_F(GAllocatorTest, BlocksFreedOnAnotherThreadComeBackOnceEach)
{
    for (const uint32_t size : {24u, 1000u}) {
        ReleaseAll();
        const size_t count = (3u << 20) / size;  // beyond one thread's cache
        std::vector<uint32_t*> blocks;
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(static_cast<uint32_t*>(fAllocator.Alloc(size)));
        size_t clashes = 0;
        std::thread other([&] {
            FreeAll(fAllocator, std::vector<void*>(blocks.begin(), blocks.end()), size);
            std::vector<uint32_t*> again;
            for (size_t i = 0; i < count; ++i) {
                again.push_back(static_cast<uint32_t*>(fAllocator.Alloc(size)));
                again.back()[1] = static_cast<uint32_t>(i);
            }
            for (size_t i = 0; i < count; ++i)
                clashes += again[i][1] != i;
            FreeAll(fAllocator, std::vector<void*>(again.begin(), again.end()), size);
        });
        other.join();
        EXPECT_EQ(clashes, 0u) << size << "-byte blocks were handed out twice";
        if (size > 128) {
            EXPECT_EQ(ReleaseAll(), count * size) << "the ended thread's blocks are all in the lists";
        }
    }
}

// Cells smaller than a cache line: four threads at once each hold a batch of
// them, free it in an order of its own and end, round after round. A line
// holding cells of two threads travels between their processors on every
// write. With the threads' cells given back in scrambled order, most lines
// would hold cells of several threads by the second round, and batches
// that end inside a line share about a tenth of them; taken in whole lines
// and given back in address order, almost none do. A line split where a
// cache gave back part of its cells may stay split, round after round: the
// store's free cells come in the order earlier work left them (a test run
// before this one leaves a dozen or so of such lines), so up to one line
// in twenty may be shared.
class GAllocatorCacheLineTest : public GAllocatorTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(GAllocatorCacheLineTest, ThreadsHoldSmallCellsInWholeLines)
{
    const uint32_t size = GetParam();
    const int cThreads = 4;
    const int cCells = 1000;
    const int cRounds = 4;
    // The full release after every 10,000,000 frees gives a thread's cache
    // back midway: it stays beyond this test's frees.
    while (fAllocator.GetFreeCount() > 10000000 - 2 * cRounds * cThreads * cCells)
        fAllocator.Free(fAllocator.Alloc(4), 4);
    for (int round = 0; round < cRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::vector<void*>> held(cThreads);
        std::atomic<int> holding{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < cThreads; ++t) {
            threads.emplace_back([&, t] {
                std::vector<void*>& cells = held[t];
                for (int i = 0; i < cCells; ++i)
                    cells.push_back(fAllocator.Alloc(size));
                ++holding;
                while (holding.load() < cThreads)
                    std::this_thread::yield();
                std::vector<void*> order = cells;
                std::shuffle(order.begin(), order.end(), std::mt19937(round * cThreads + t));
                FreeAll(fAllocator, order, size);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        std::map<uintptr_t, int> owners;  // line -> its thread, -1 for several
        int shared = 0;
        for (int t = 0; t < cThreads; ++t)
            for (void* cell : held[t]) {
                const auto line = owners.emplace(reinterpret_cast<uintptr_t>(cell) / 64, t).first;
                if (line->second != t && line->second != -1) {
                    line->second = -1;
                    ++shared;
                }
            }
        EXPECT_LT(shared * 20, static_cast<int>(owners.size())) << shared << " of " << owners.size() << " lines";
    }
}

INSTANTIATE_TEST_SUITE_P(CellSizes, GAllocatorCacheLineTest, ::testing::Values(8u, 16u),
                         [](const ::testing::TestParamInfo<uint32_t>& inInfo) {
                             return "Cells" + std::to_string(inInfo.param);
                         });

// --- Chunks and cell allocators ----------------------------------------------

struct ChunkCase {
    uint32_t BlockSize;
    int32_t Cells;
};

class GAllocatorChunkTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(GAllocatorChunkTest, CutsTheMegabyteIntoCellsInAddressOrder)
{
    const ChunkCase& expected = GetParam();
    const uint64_t allocations = HeapAllocations();
    GAllocatorChunk chunk(expected.BlockSize);
    EXPECT_EQ(HeapAllocations(), allocations + 1);
    EXPECT_EQ(HostRuntime::GetCounters().LastArraySize, cMegabyte);
    EXPECT_EQ(chunk.GetBlockCount(), expected.Cells);
    EXPECT_EQ(chunk.GetNumAvailable(), expected.Cells);
    EXPECT_TRUE(chunk.IsFree());

    std::vector<char*> cells;
    for (int32_t i = 0; i < expected.Cells; ++i)
        cells.push_back(static_cast<char*>(chunk.AllocBlock()));
    EXPECT_EQ(chunk.GetNumAvailable(), 0);
    EXPECT_FALSE(chunk.IsFree());
    for (size_t i = 1; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], cells[i - 1] + expected.BlockSize) << "cell " << i;
    EXPECT_TRUE(chunk.Contains(cells.front()));
    EXPECT_TRUE(chunk.Contains(cells.front() + cMegabyte - 1));
    EXPECT_FALSE(chunk.Contains(cells.front() + cMegabyte));
    EXPECT_FALSE(chunk.Contains(cells.front() - 1));
    EXPECT_LE(cells.back() + expected.BlockSize, cells.front() + cMegabyte);

    // Cells come back last freed first; every cell can be written whole.
    for (char* cell : cells)
        std::memset(cell, 0xEE, expected.BlockSize);
    chunk.FreeBlock(cells[5]);
    chunk.FreeBlock(cells[2]);
    EXPECT_EQ(chunk.GetNumAvailable(), 2);
    EXPECT_EQ(chunk.AllocBlock(), cells[2]);
    EXPECT_EQ(chunk.AllocBlock(), cells[5]);
    for (char* cell : cells)
        chunk.FreeBlock(cell);
    EXPECT_TRUE(chunk.IsFree());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, GAllocatorChunkTest,
    ::testing::Values(ChunkCase{4, 262144}, ChunkCase{12, 87381}, ChunkCase{128, 8192}),
    [](const ::testing::TestParamInfo<ChunkCase>& inInfo) {
        return "Cells" + std::to_string(inInfo.param.BlockSize);
    });

// Cells freed while the chunk has never handed out its later ones come back
// first, last freed first, and then the rest follow in address order to the
// last cell.
TEST(GAllocatorChunkOrderTest, FreedCellsComeBeforeTheCellsNeverHandedOut)
{
    const uint32_t size = 0x40000;  // four cells
    GAllocatorChunk chunk(size);
    char* const first = static_cast<char*>(chunk.AllocBlock());
    char* const second = static_cast<char*>(chunk.AllocBlock());
    std::memset(first, 0xEE, size);
    std::memset(second, 0xEE, size);
    chunk.FreeBlock(first);
    chunk.FreeBlock(second);
    EXPECT_EQ(chunk.PeekBlock(), second);
    EXPECT_EQ(chunk.AllocBlock(), second);
    EXPECT_EQ(chunk.AllocBlock(), first);
    EXPECT_EQ(chunk.AllocBlock(), first + 2 * size);
    chunk.FreeBlock(second);
    EXPECT_EQ(chunk.AllocBlock(), second);
    EXPECT_EQ(chunk.AllocBlock(), first + 3 * size);
    EXPECT_EQ(chunk.GetNumAvailable(), 0);
    EXPECT_EQ(chunk.PeekBlock(), nullptr);
    chunk.FreeBlock(first + 3 * size);
    EXPECT_EQ(chunk.AllocBlock(), first + 3 * size);
}

TEST(GAllocatorChunkSizeTest, RejectsSizesThatCannotBeCells)
{
    for (uint32_t size : {0u, 2u, 6u, cMegabyte + 4}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(GAllocatorChunk chunk(size), GException);
        EXPECT_THROW(GFixedSizeAllocator cells(size), GException);
    }
}

TEST(GFixedSizeAllocatorTest, MakesChunksOnDemandAndReleasesOnlyFreeOnes)
{
    GFixedSizeAllocator cells(128);
    EXPECT_EQ(cells.ReleaseFreeChunks(), 0u);

    const uint64_t allocations = HeapAllocations();
    std::vector<void*> first;
    for (int i = 0; i < 8192; ++i)
        first.push_back(cells.AllocBlock());
    EXPECT_EQ(HeapAllocations(), allocations + 1) << "one chunk holds 8192 cells";
    void* second = cells.AllocBlock();
    EXPECT_EQ(HeapAllocations(), allocations + 2);

    // The newer chunk is free and is the cached one; releasing it must drop
    // the caches, so the next cell comes from a new chunk.
    cells.FreeBlock(second);
    EXPECT_EQ(cells.ReleaseFreeChunks(), cMegabyte);
    void* third = cells.AllocBlock();
    EXPECT_EQ(HeapAllocations(), allocations + 3);
    std::memset(third, 7, 128);

    // A cell freed into the older chunk is found there; the chunk that served
    // the last allocation keeps serving while it has cells.
    cells.FreeBlock(first[100]);
    void* fourth = cells.AllocBlock();
    EXPECT_NE(fourth, first[100]);
    EXPECT_EQ(static_cast<char*>(fourth), static_cast<char*>(third) + 128);
    cells.FreeBlock(fourth);
    first.erase(first.begin() + 100);

    // A block from elsewhere is left alone.
    char outside[128];
    cells.FreeBlock(outside);

    cells.FreeBlock(third);
    for (void* cell : first)
        cells.FreeBlock(cell);
    const uint64_t releases = HeapReleases();
    EXPECT_EQ(cells.ReleaseFreeChunks(), 2 * cMegabyte);
    EXPECT_EQ(HeapReleases(), releases + 2);
    EXPECT_EQ(cells.ReleaseFreeChunks(), 0u);
}

// --- Objects allocated through the allocator ------------------------------------

class GFastTestBase : public GFastAllocatable {
public:
    virtual ~GFastTestBase() = default;
    char fBaseData[20] = {};
};

class GFastTestDerived : public GFastTestBase {
public:
    char fMoreData[300] = {};
};

TEST_F(GAllocatorTest, FastAllocatableObjectsUseTheirSizeClass)
{
    void* cell = fAllocator.Alloc(sizeof(GFastTestBase));
    fAllocator.Free(cell, sizeof(GFastTestBase));
    GFastTestBase* object = new GFastTestBase;
    EXPECT_EQ(static_cast<void*>(object), cell);
    delete object;
    EXPECT_EQ(fAllocator.Alloc(sizeof(GFastTestBase)), cell);
    fAllocator.Free(cell, sizeof(GFastTestBase));

    // Deleted through the base, the object is freed with its own size.
    GFastTestBase* derived = new GFastTestDerived;
    delete derived;
    void* block = fAllocator.Alloc(sizeof(GFastTestDerived));
    EXPECT_EQ(block, static_cast<void*>(derived));
    fAllocator.Free(block, sizeof(GFastTestDerived));

    alignas(GFastTestBase) char place[sizeof(GFastTestBase)];
    GFastTestBase* placed = new (place) GFastTestBase;
    EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(place));
    placed->~GFastTestBase();
}

// --- Running out of memory ---------------------------------------------------

int sPreviousHandlerCalls = 0;
bool sNestedFailureSeen = false;

void PreviousHandlerThatFrees()
{
    ++sPreviousHandlerCalls;
}

void PreviousHandlerThatFails()
{
    ++sPreviousHandlerCalls;
    throw std::bad_alloc();
}

// A low-memory helper that manages to give memory back: it says so.
void PreviousHandlerThatSetsTheFlag()
{
    ++sPreviousHandlerCalls;
    GAllocator::GetInstance().SetMoreMemoryFree(true);
    throw std::bad_alloc();
}

// Allocates while the allocator's handler runs, and that allocation fails too.
void PreviousHandlerThatFailsInside()
{
    ++sPreviousHandlerCalls;
    HostRuntime::FailNextArrayAllocations(1);
    try {
        // Called directly: a new-expression that is deleted at once may be
        // optimised away.
        void* block = ::operator new[](16);
        ::operator delete[](block);
    } catch (const GMemoryException&) {
        sNestedFailureSeen = true;
    }
}

class GAllocatorNewHandlerTest : public GAllocatorTest {
protected:
    void SetUp() override
    {
        // The low-memory signal exists before the heap fails, so the handler
        // allocates nothing to send it and the heap counts below stay exact.
        GSignal<GEmptyMessage>::GetOrCreate(102);
        GAllocatorTest::SetUp();
        fSavedHandler = GAllocator::sOldNewHandler;
        GAllocator::sOldNewHandler = nullptr;
        if (!GAllocator::sReservedBuffer)
            GAllocator::sReservedBuffer = new char[10485760];
        sPreviousHandlerCalls = 0;
        sNestedFailureSeen = false;
    }

    void TearDown() override
    {
        HostRuntime::FailNextArrayAllocations(0);
        HostRuntime::FailArrayAllocationsFrom(0);
        GAllocator::sOldNewHandler = fSavedHandler;
        if (!GAllocator::sReservedBuffer)
            GAllocator::sReservedBuffer = new char[10485760];
        fAllocator.SetMoreMemoryFree(false);
    }

    std::new_handler fSavedHandler = nullptr;
};

TEST_F(GAllocatorNewHandlerTest, NothingFreedEndsInAMemoryException)
{
    fAllocator.Free(fAllocator.Alloc(1900), 1900);  // waits in its list
    const uint64_t releases = HeapReleases();
    HostRuntime::FailNextArrayAllocations(1);
    try {
        fAllocator.Alloc(5000);
        ADD_FAILURE() << "the allocation should have failed";
    } catch (const GMemoryException& inException) {
        EXPECT_EQ(inException.GetExceptionID(), 2451);
    }
    EXPECT_EQ(GAllocator::sReservedBuffer, nullptr) << "the reserve stays released";
    EXPECT_EQ(HeapReleases(), releases + 2) << "the reserve and the listed block";
    EXPECT_EQ(ReleaseAll(), 0u);

    // The exception gave the handler's entry count back: the next failure
    // runs the handler in full, and a helping previous handler overcomes it.
    GAllocator::sOldNewHandler = &PreviousHandlerThatFrees;
    HostRuntime::FailNextArrayAllocations(1);
    void* block = fAllocator.Alloc(5000);
    EXPECT_EQ(sPreviousHandlerCalls, 1);
    EXPECT_NE(GAllocator::sReservedBuffer, nullptr) << "a new reserve was taken";
    fAllocator.Free(block, 5000);
}

TEST_F(GAllocatorNewHandlerTest, PreviousHandlerThatReturnsLetsTheHeapRetry)
{
    GAllocator::sOldNewHandler = &PreviousHandlerThatFrees;
    const HostRuntime::Counters before = HostRuntime::GetCounters();
    HostRuntime::FailNextArrayAllocations(1);

    void* block = fAllocator.Alloc(3000);
    ASSERT_NE(block, nullptr);
    const HostRuntime::Counters after = HostRuntime::GetCounters();
    EXPECT_EQ(sPreviousHandlerCalls, 1);
    EXPECT_EQ(after.ArrayReleases, before.ArrayReleases + 1) << "the old reserve went";
    EXPECT_EQ(after.ArrayAllocations, before.ArrayAllocations + 2) << "a new reserve, then the block";
    EXPECT_EQ(after.LastArraySize, 3000u);
    EXPECT_NE(GAllocator::sReservedBuffer, nullptr);
    fAllocator.Free(block, 3000);
}

struct HandlerCase {
    const char* Name;
    std::new_handler Previous;
    bool Succeeds;
};

class GAllocatorPreviousHandlerTest : public GAllocatorNewHandlerTest,
                                      public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(GAllocatorPreviousHandlerTest, DecidesWhetherTheAllocationIsRetried)
{
    GAllocator::sOldNewHandler = GetParam().Previous;
    HostRuntime::FailNextArrayAllocations(1);
    void* block = nullptr;
    if (GetParam().Succeeds) {
        EXPECT_NO_THROW(block = fAllocator.Alloc(2500));
        EXPECT_NE(GAllocator::sReservedBuffer, nullptr);
    } else {
        EXPECT_THROW(block = fAllocator.Alloc(2500), GMemoryException);
        EXPECT_EQ(GAllocator::sReservedBuffer, nullptr);
    }
    EXPECT_EQ(sPreviousHandlerCalls, GetParam().Previous ? 1 : 0);
    fAllocator.Free(block, 2500);
}

INSTANTIATE_TEST_SUITE_P(Handlers, GAllocatorPreviousHandlerTest,
    ::testing::Values(HandlerCase{"None", nullptr, false},
        HandlerCase{"Returns", &PreviousHandlerThatFrees, true},
        HandlerCase{"ThrowsBadAlloc", &PreviousHandlerThatFails, false},
        HandlerCase{"SetsMoreMemoryFree", &PreviousHandlerThatSetsTheFlag, true}),
    [](const ::testing::TestParamInfo<HandlerCase>& inInfo) { return std::string(inInfo.param.Name); });

TEST_F(GAllocatorNewHandlerTest, FailureInsideTheHandlerEndsAtOnce)
{
    GAllocator::sOldNewHandler = &PreviousHandlerThatFailsInside;
    HostRuntime::FailNextArrayAllocations(1);
    void* block = fAllocator.Alloc(4000);
    EXPECT_TRUE(sNestedFailureSeen);
    EXPECT_EQ(sPreviousHandlerCalls, 1) << "the nested failure did not run the handlers again";
    fAllocator.Free(block, 4000);
}

TEST_F(GAllocatorNewHandlerTest, FailedChunkLeavesTheCellClassUsable)
{
    // No new megabyte can be had: cells are taken until a chunk is needed.
    HostRuntime::FailArrayAllocationsFrom(cMegabyte);
    std::vector<void*> cells;
    bool failed = false;
    for (int i = 0; i < 3 * 9039 && !failed; ++i) {
        try {
            cells.push_back(fAllocator.Alloc(116));
        } catch (const GMemoryException&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    HostRuntime::FailArrayAllocationsFrom(0);

    void* cell = fAllocator.Alloc(116);
    std::memset(cell, 9, 116);
    cells.push_back(cell);
    FreeAll(fAllocator, cells, 116);
}

// --- Signals: low memory (102) and idle time (100) ---------------------------------

// A low-memory receiver; it may give memory back and say so.
class GLowMemoryReceiver : public GReceiver<GEmptyMessage> {
public:
    explicit GLowMemoryReceiver(bool inFreesMemory) : fFreesMemory(inFreesMemory) { Subscribe(102); }

    int fCalls = 0;
    bool fFlagOnEntry = true;
    void* fReserveOnEntry = nullptr;

private:
    void Receive(int32_t inSignalID, const GEmptyMessage&) override
    {
        EXPECT_EQ(inSignalID, 102);
        ++fCalls;
        fFlagOnEntry = GAllocator::GetInstance().GetMoreMemoryFree();
        fReserveOnEntry = GAllocator::sReservedBuffer;
        if (fFreesMemory)
            GAllocator::GetInstance().SetMoreMemoryFree(true);
    }

    bool fFreesMemory;
};

TEST_F(GAllocatorNewHandlerTest, LowMemoryReceiverThatFreesMemoryLetsTheHeapRetry)
{
    GLowMemoryReceiver receiver(true);
    fAllocator.SetMoreMemoryFree(true);  // cleared by the handler before the signal
    HostRuntime::FailNextArrayAllocations(1);

    void* block = nullptr;
    EXPECT_NO_THROW(block = fAllocator.Alloc(5000));
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(receiver.fCalls, 1);
    EXPECT_FALSE(receiver.fFlagOnEntry);
    EXPECT_EQ(receiver.fReserveOnEntry, nullptr) << "the reserve goes before the signal";
    EXPECT_NE(GAllocator::sReservedBuffer, nullptr) << "a new reserve was taken";
    fAllocator.Free(block, 5000);
}

TEST_F(GAllocatorNewHandlerTest, LowMemoryReceiverThatFreesNothingLeavesTheFailure)
{
    GLowMemoryReceiver receiver(false);
    HostRuntime::FailNextArrayAllocations(1);
    EXPECT_THROW(fAllocator.Alloc(5000), GMemoryException);
    EXPECT_EQ(receiver.fCalls, 1);
    EXPECT_EQ(GAllocator::sReservedBuffer, nullptr);

    // Without subscribers the signal still goes out, to nobody.
    {
        GLowMemoryReceiver gone(true);
    }
    HostRuntime::FailNextArrayAllocations(1);
    EXPECT_THROW(fAllocator.Alloc(5000), GMemoryException);
    EXPECT_EQ(receiver.fCalls, 2);
}

// Its first call comes from a thread that sends signal 102 itself and so holds
// the signal's lock: it waits there until another thread's heap request has
// failed (that thread's new-handler then waits for the signal's lock), and
// then allocates through the allocator. Later calls come from the failing
// thread's handler and say that memory was freed.
class GLockOrderReceiver : public GReceiver<GEmptyMessage> {
public:
    explicit GLockOrderReceiver(uint64_t inFailuresBefore) : fFailuresBefore(inFailuresBefore)
    {
        Subscribe(102);
    }

    std::atomic<bool> fSenderInside{false};
    std::atomic<bool> fSenderAllocated{false};

private:
    void Receive(int32_t, const GEmptyMessage&) override
    {
        GAllocator& allocator = GAllocator::GetInstance();
        if (fCalls++ > 0) {
            allocator.SetMoreMemoryFree(true);
            return;
        }
        fSenderInside = true;
        while (HostRuntime::GetCounters().FailedAttempts == fFailuresBefore)
            std::this_thread::yield();
        allocator.Free(allocator.Alloc(1900), 1900);
        fSenderAllocated = true;
    }

    const uint64_t fFailuresBefore;
    std::atomic<int> fCalls{0};
};

// Thread B holds signal 102's lock and allocates; thread A's heap request
// fails meanwhile and its new-handler sends signal 102. The heap is called
// outside the allocator's lock, so B gets the allocator while A waits for the
// signal: no deadlock. A watchdog ends the program instead of letting a
// deadlock hang the suite.
TEST_F(GAllocatorNewHandlerTest, FailingHeapWhileASignalHolderAllocatesDoesNotDeadlock)
{
    fAllocator.Free(fAllocator.Alloc(1900), 1900);  // B's block waits in its list
    GLockOrderReceiver receiver(HostRuntime::GetCounters().FailedAttempts);

    std::mutex doneLock;
    std::condition_variable doneChanged;
    int done = 0;
    auto finish = [&] {
        std::lock_guard<std::mutex> guard(doneLock);
        ++done;
        doneChanged.notify_all();
    };

    std::thread sender([&] {
        GSignal<GEmptyMessage>::GetOrCreate(102)->Send(GEmptyMessage());
        finish();
    });
    void* block = nullptr;
    bool failed = false;
    std::thread failing([&] {
        while (!receiver.fSenderInside)
            std::this_thread::yield();
        HostRuntime::FailNextArrayAllocations(1);
        try {
            block = fAllocator.Alloc(5000);
        } catch (const GMemoryException&) {
            failed = true;
        }
        finish();
    });

    {
        std::unique_lock<std::mutex> guard(doneLock);
        if (!doneChanged.wait_for(guard, GTestSupport::cChildDeadline, [&] { return done == 2; })) {
            std::fprintf(stderr, "FAILED: the allocator and signal 102 deadlocked\n");
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    sender.join();
    failing.join();
    EXPECT_TRUE(receiver.fSenderAllocated);
    EXPECT_FALSE(failed) << "the handler's receiver freed memory";
    EXPECT_NE(block, nullptr);
    fAllocator.Free(block, 5000);
}

TEST_F(GAllocatorTest, IdlerGivesFreeBlocksBackOnTheIdleSignal)
{
    GSignal<GEmptyMessage>* idle = GSignal<GEmptyMessage>::GetOrCreate(100);
    const int32_t receivers = idle->GetNumReceivers();
    GAllocatorIdler::SetInstance(new GAllocatorIdler);
    ASSERT_NE(GAllocatorIdler::sIdler, nullptr);
    EXPECT_TRUE(GAllocatorIdler::sIdler->IsSubscribed(100));
    EXPECT_EQ(idle->GetNumReceivers(), receivers + 1);
    // Making the idle signal and subscribing the idler may have freed
    // blocks (a registry that grew, a replaced idler): they are not this
    // test's to count.
    ReleaseAll();

    std::vector<void*> blocks;
    for (int i = 0; i < 1001; ++i)
        blocks.push_back(fAllocator.Alloc(1024));
    void* smaller = fAllocator.Alloc(500);
    FreeAll(fAllocator, blocks, 1024);
    fAllocator.Free(smaller, 500);

    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(ReleaseAll(), 1024u + 500u) << "one idle tick gave back 1000 blocks, the largest first";

    // A new idler replaces the old one, which leaves the signal; installing
    // the installed one again keeps it.
    GAllocatorIdler::SetInstance(new GAllocatorIdler);
    GAllocatorIdler::SetInstance(GAllocatorIdler::sIdler);
    EXPECT_EQ(idle->GetNumReceivers(), receivers + 1);
    GAllocatorIdler::SetInstance(nullptr);
    EXPECT_EQ(GAllocatorIdler::sIdler, nullptr);
    EXPECT_EQ(idle->GetNumReceivers(), receivers);

    ReleaseAll();  // what the idlers' own ends freed
    fAllocator.Free(fAllocator.Alloc(1024), 1024);
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(ReleaseAll(), 1024u) << "no idler, nothing given back";
}

}  // namespace GAllocatorTestLocal
}  // namespace
