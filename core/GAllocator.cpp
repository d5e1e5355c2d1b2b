#include "core/GAllocator.h"

#include <cstdlib>
#include <cstring>

#include "core/GBasicSignals.h"
#include "core/GEmptyMessage.h"
#include "core/GAllocatorChunk.h"
#include "core/GException.h"
#include "core/GFixedSizeAllocator.h"
#include "core/GRecursionLock.h"
#include "core/GSignal.h"
#include "core/GThreadEndKey.h"

GAllocator* GAllocator::sInstance = nullptr;
void* GAllocator::sReservedBuffer = nullptr;
std::new_handler GAllocator::sOldNewHandler = nullptr;
int32_t GAllocator::sNewHandlerCounter = 1;

namespace GAllocatorFreeList {

// A free medium block holds the address of the next one in its first word.
void* Next(void* inBlock)
{
    void* next;
    std::memcpy(&next, inBlock, sizeof next);
    return next;
}

void SetNext(void* inBlock, void* inNext)
{
    std::memcpy(inBlock, &inNext, sizeof inNext);
}

// The chain from inFirst (to the null link) sorted by address, highest
// first: a merge sort of the list in place (runs of 1, 2, 4, ... merged
// pass by pass, without recursion or storage). Returns the new first block.
void* SortDescending(void* inFirst)
{
    void* list = inFirst;
    for (size_t width = 1;; width *= 2) {
        void* left = list;
        void* head = nullptr;
        void* tail = nullptr;
        size_t merges = 0;
        auto append = [&head, &tail](void* inBlock) {
            if (tail)
                SetNext(tail, inBlock);
            else
                head = inBlock;
            tail = inBlock;
        };
        while (left) {
            ++merges;
            void* right = left;
            size_t leftCount = 0;
            while (right && leftCount < width) {
                right = Next(right);
                ++leftCount;
            }
            size_t rightCount = width;
            while (leftCount > 0 || (rightCount > 0 && right)) {
                void* block;
                if (leftCount > 0 && (rightCount == 0 || !right ||
                                      reinterpret_cast<uintptr_t>(left) > reinterpret_cast<uintptr_t>(right))) {
                    block = left;
                    left = Next(left);
                    --leftCount;
                } else {
                    block = right;
                    right = Next(right);
                    --rightCount;
                }
                append(block);
            }
            left = right;
        }
        if (tail)
            SetNext(tail, nullptr);
        list = head;
        if (merges <= 1)
            return list;
    }
}

// The last block of a chain that ends with the null link.
void* Last(void* inFirst)
{
    void* last = inFirst;
    while (void* next = Next(last))
        last = next;
    return last;
}

}  // namespace GAllocatorFreeList

GAllocator& GAllocator::GetInstance()
{
    // Made on first use and never destroyed: blocks are still freed while the
    // process ends. The local static keeps a first call from two threads at
    // once from making two allocators.
    static GAllocator* const sCreated = new GAllocator;
    return *sCreated;
}

GAllocator::GAllocator() : fMoreMemoryFree(false), fFreeCount(0)
{
    for (GFixedSizeAllocator*& cells : fCellAllocators)
        cells = nullptr;
    for (void*& head : fFreeLists)
        head = nullptr;
    try {
        for (uint32_t size = 4; size <= cLargestCell; size += 4)
            fCellAllocators[size] = new GFixedSizeAllocator(size);
        sReservedBuffer = new char[cReserveSize];
    } catch (...) {
        for (GFixedSizeAllocator* cells : fCellAllocators)
            delete cells;
        throw;
    }
    // The handler finds the allocator through sInstance, so it is set first.
    sInstance = this;
    sOldNewHandler = std::set_new_handler(&GAllocator::NewHandler);
}

GAllocator::~GAllocator()
{
    ReleaseFreeLists(-1);
    std::set_new_handler(sOldNewHandler);
    delete[] static_cast<char*>(sReservedBuffer);
    sReservedBuffer = nullptr;
    for (GFixedSizeAllocator* cells : fCellAllocators)
        delete cells;
    if (sInstance == this)
        sInstance = nullptr;
}

int32_t GAllocator::GetIndex(uint32_t inSize)
{
    // The size rounded up to a multiple of 4 (used for sizes up to 2048).
    return static_cast<int32_t>((inSize + 3u) & ~3u);
}

// ---- The per-thread caches ----------------------------------------------------

// The free blocks one thread keeps by rounded size (index / 4), linked
// through their first word, and the frees it has not yet added to the
// shared count. Cells of 4 bytes are too small for a link and are not
// cached. A plain aggregate that is valid zeroed: a thread's cache is taken
// from the C heap, zeroed, at the thread's first uncached call, and only a
// pointer to it is thread-local, so the fast paths cost one thread-local load
// and a compare.
//
// The bound is on all of a thread's cached bytes together, large enough
// that a thread which frees a batch of blocks and then takes as many again
// serves itself without the lock: blocks that travel between threads
// through the shared store cost a cache miss on each, and the store's lock
// is contended. Past the bound the older half of the freed size goes back.
class GAllocatorThreadCache {
public:
    enum : int32_t {
        cSlots = GAllocator::cLargestListed / 4 + 1,
        cSmallestCached = 8,       // the smallest size that holds a link
        cBatch = 32,               // blocks taken from the shared store at once
        cCachedBytes = 2 << 20,    // the bound of the bytes a thread keeps
        cPendingLimit = 1024,      // frees counted before they are added
        cCacheLine = 64,           // cells below this size share lines
        cLineCells = 16            // the most cells a batch takes to end its last line
    };
    struct Slot {
        void* fHead;
        int32_t fCount;
    };

    // A cached block of the rounded size, or null.
    void* Take(int32_t inIndex)
    {
        Slot& slot = fSlots[inIndex / 4];
        void* block = slot.fHead;
        if (block) {
            slot.fHead = GAllocatorFreeList::Next(block);
            --slot.fCount;
            fCachedBytes -= inIndex;
        }
        return block;
    }
    // Keeps a block of the rounded size.
    void Put(void* inBlock, int32_t inIndex)
    {
        Slot& slot = fSlots[inIndex / 4];
        GAllocatorFreeList::SetNext(inBlock, slot.fHead);
        slot.fHead = inBlock;
        ++slot.fCount;
        fCachedBytes += inIndex;
    }
    // Counts a free of a kept block; true when the pending frees are to be
    // added to the shared count or the cache is over its bound (then
    // GAllocator::FlushThreadCache).
    bool CountFree() { return ++fPendingFrees >= fFlushAt || fCachedBytes > cCachedBytes; }

    Slot fSlots[cSlots];
    int32_t fCachedBytes;   // of every slot's blocks
    int32_t fPendingFrees;  // not yet added to the shared count
    int32_t fFlushAt;       // the pending count at which they are added (0 until the first)
};

namespace {
namespace GAllocatorThreadLocal {

// Puts the cached cells that share cache lines in address order, highest
// first, before they go back: pushed one by one onto their chunks' free
// lists they lie there lowest first, the cells of a line one after the
// other, and the next batch takes whole lines again.
void OrderLineSharingCells(GAllocatorThreadCache& ioCache)
{
    for (int32_t index = GAllocatorThreadCache::cSmallestCached; index < GAllocatorThreadCache::cCacheLine;
         index += 4) {
        GAllocatorThreadCache::Slot& slot = ioCache.fSlots[index / 4];
        slot.fHead = GAllocatorFreeList::SortDescending(slot.fHead);
    }
}

// The calling thread's cache (null until it has one), and whether the thread
// goes without one: its cache could not be made, or its thread is ending;
// then calls go straight to the shared store.
thread_local GAllocatorThreadCache* tCache = nullptr;
thread_local bool tWithoutCache = false;

// Gives a thread's cache back when the thread ends.
void ReleaseAtThreadEnd(void* inCache)
{
    tWithoutCache = true;
    tCache = nullptr;
    GAllocatorThreadCache* cache = static_cast<GAllocatorThreadCache*>(inCache);
    GAllocator::GetInstance().ReleaseThreadCache(*cache);
    std::free(cache);
}

GThreadEndKey& CacheKey()
{
    static GThreadEndKey key(&ReleaseAtThreadEnd);
    return key;
}

}  // namespace GAllocatorThreadLocal
}  // namespace

GAllocatorThreadCache* GAllocator::GetThreadCache()
{
    namespace L = GAllocatorThreadLocal;
    if (GAllocatorThreadCache* cache = L::tCache)
        return cache;
    if (L::tWithoutCache)
        return nullptr;
    // Without memory for the cache, or for noting it for the thread's end,
    // the thread goes on without one.
    L::tWithoutCache = true;
    GAllocatorThreadCache* cache = static_cast<GAllocatorThreadCache*>(std::calloc(1, sizeof(GAllocatorThreadCache)));
    if (!cache)
        return nullptr;
    if (!L::CacheKey().Set(cache)) {
        std::free(cache);
        return nullptr;
    }
    L::tCache = cache;
    L::tWithoutCache = false;
    return cache;
}

void GAllocator::ReleaseThreadCache(GAllocatorThreadCache& ioCache)
{
    GAllocatorThreadLocal::OrderLineSharingCells(ioCache);
    GAllocatorLocker locker(fLock);
    TakeBackLocked(ioCache);
}

void GAllocator::TakeBackChainLocked(void* inFirst, void* inLast, int32_t inIndex)
{
    if (inIndex > static_cast<int32_t>(cLargestCell)) {
        // A listed size: the chain goes onto the list's head as it is.
        GAllocatorFreeList::SetNext(inLast, fFreeLists[inIndex]);
        fFreeLists[inIndex] = inFirst;
        return;
    }
    for (void* block = inFirst; block;) {
        void* next = block == inLast ? nullptr : GAllocatorFreeList::Next(block);  // before the cell's link is rewritten
        fCellAllocators[inIndex]->FreeBlock(block);
        block = next;
    }
}

void GAllocator::TakeBackSizeLocked(GAllocatorThreadCache& ioCache, int32_t inIndex)
{
    GAllocatorThreadCache::Slot& slot = ioCache.fSlots[inIndex / 4];
    if (void* first = slot.fHead) {
        // Cells are given back one by one anyway; a listed size needs its last.
        void* last = inIndex > static_cast<int32_t>(cLargestCell) ? GAllocatorFreeList::Last(first) : nullptr;
        TakeBackChainLocked(first, last, inIndex);
    }
    ioCache.fCachedBytes -= slot.fCount * inIndex;
    slot.fHead = nullptr;
    slot.fCount = 0;
}

void GAllocator::TakeBackLocked(GAllocatorThreadCache& ioCache)
{
    for (int32_t index = GAllocatorThreadCache::cSmallestCached; index <= static_cast<int32_t>(cLargestListed);
         index += 4)
        TakeBackSizeLocked(ioCache, index);
    ioCache.fCachedBytes = 0;
    fFreeCount.store(fFreeCount.load(std::memory_order_relaxed) + ioCache.fPendingFrees, std::memory_order_relaxed);
    ioCache.fPendingFrees = 0;
}

void GAllocator::FreeLocked(void* inBlock, int32_t inIndex)
{
    if (inIndex <= static_cast<int32_t>(cLargestCell)) {
        fCellAllocators[inIndex]->FreeBlock(inBlock);
    } else {
        GAllocatorFreeList::SetNext(inBlock, fFreeLists[inIndex]);
        fFreeLists[inIndex] = inBlock;
    }
}

void* GAllocator::TakeLocked(int32_t inIndex)
{
    if (inIndex <= static_cast<int32_t>(cLargestCell))
        return fCellAllocators[inIndex]->TryAllocBlock();
    void* block = fFreeLists[inIndex];
    if (block)
        fFreeLists[inIndex] = GAllocatorFreeList::Next(block);
    return block;
}

void GAllocator::CountFreesLocked(GAllocatorThreadCache* ioCache, int32_t inFrees)
{
    if (ioCache) {
        inFrees += ioCache->fPendingFrees;
        ioCache->fPendingFrees = 0;
    }
    int32_t count = fFreeCount.load(std::memory_order_relaxed) + inFrees;
    if (count > static_cast<int32_t>(cFreeCountLimit)) {
        count = 0;
        fFreeCount.store(0, std::memory_order_relaxed);
        if (ioCache) {
            GAllocatorThreadLocal::OrderLineSharingCells(*ioCache);
            TakeBackLocked(*ioCache);
        }
        ReleaseFreeListsLocked(-1);
    } else {
        fFreeCount.store(count, std::memory_order_relaxed);
    }
    // The cache adds its frees again after at most cPendingLimit of them,
    // and at the very free that passes the limit (exact for one thread).
    if (ioCache) {
        const int32_t toLimit = static_cast<int32_t>(cFreeCountLimit) - count + 1;
        ioCache->fFlushAt = toLimit < GAllocatorThreadCache::cPendingLimit ? toLimit : GAllocatorThreadCache::cPendingLimit;
    }
}

void GAllocator::FlushThreadCache(GAllocatorThreadCache& ioCache, int32_t inIndex)
{
    // Over the bound: the older half of the freed size is cut off outside
    // the lock (the blocks are this thread's own) and goes back under it.
    void* first = nullptr;
    void* last = nullptr;
    if (ioCache.fCachedBytes > GAllocatorThreadCache::cCachedBytes) {
        GAllocatorThreadCache::Slot& slot = ioCache.fSlots[inIndex / 4];
        const int32_t keep = slot.fCount / 2;
        if (keep == 0) {
            first = slot.fHead;
            slot.fHead = nullptr;
        } else {
            void* kept = slot.fHead;
            for (int32_t i = 1; i < keep; ++i)
                kept = GAllocatorFreeList::Next(kept);
            first = GAllocatorFreeList::Next(kept);
            GAllocatorFreeList::SetNext(kept, nullptr);
        }
        if (inIndex < GAllocatorThreadCache::cCacheLine)
            first = GAllocatorFreeList::SortDescending(first);
        last = GAllocatorFreeList::Last(first);
        ioCache.fCachedBytes -= (slot.fCount - keep) * inIndex;
        slot.fCount = keep;
    }
    if (ioCache.fCachedBytes > GAllocatorThreadCache::cCachedBytes)
        GAllocatorThreadLocal::OrderLineSharingCells(ioCache);
    GAllocatorLocker locker(fLock);
    if (first)
        TakeBackChainLocked(first, last, inIndex);
    // Other sizes hold most of the bytes: all of them go back.
    if (ioCache.fCachedBytes > GAllocatorThreadCache::cCachedBytes)
        TakeBackLocked(ioCache);
    CountFreesLocked(&ioCache, 0);
}

// ---- Allocation -----------------------------------------------------------------

void* GAllocator::Alloc(uint32_t inSize)
{
#if G_HEAP_BLOCKS
    return new char[inSize == 0 ? 1 : inSize];
#endif
    // The common case in a few steps without a call: a block of the calling
    // thread's cache (the slots of sizes below the smallest cached one stay
    // empty).
    if (inSize - 1u < cLargestListed)
        if (GAllocatorThreadCache* cache = GAllocatorThreadLocal::tCache)
            if (void* block = cache->Take(GetIndex(inSize)))
                return block;
    return AllocUncached(inSize);
}

void* GAllocator::RefillLocked(GAllocatorThreadCache& ioCache, int32_t inIndex)
{
    void* const first = TakeLocked(inIndex);
    if (!first)
        return nullptr;
    void* last = first;
    for (int32_t i = 1; i < GAllocatorThreadCache::cBatch; ++i) {
        void* block = TakeLocked(inIndex);
        if (!block)
            return first;
        ioCache.Put(block, inIndex);
        last = block;
    }
    // Cells below a line's size: the batch goes on while the next free cell
    // begins in the line where the last one ends, so that the rest of that
    // line does not go to another thread.
    if (inIndex < GAllocatorThreadCache::cCacheLine) {
        const uintptr_t lineMask = ~static_cast<uintptr_t>(GAllocatorThreadCache::cCacheLine - 1);
        for (int32_t i = 0; i < GAllocatorThreadCache::cLineCells; ++i) {
            const uintptr_t line = (reinterpret_cast<uintptr_t>(last) + static_cast<uintptr_t>(inIndex) - 1) & lineMask;
            void* block = fCellAllocators[inIndex]->TryAllocBlockWithin(line, line + GAllocatorThreadCache::cCacheLine);
            if (!block)
                break;
            ioCache.Put(block, inIndex);
            last = block;
        }
    }
    return first;
}

void* GAllocator::AllocUncached(uint32_t inSize)
{
    // The framework never asks for 0 bytes; such a request gets the smallest
    // cell, and Free treats a size of 0 the same way.
    if (inSize == 0)
        inSize = 1;
    if (inSize > cLargestListed)
        return new char[inSize];
    const int32_t index = GetIndex(inSize);

    // Every heap request below is made outside fLock: a failing one runs the
    // new-handler, which sends signal 102 and so takes signal locks.
    if (index >= GAllocatorThreadCache::cSmallestCached) {
        if (GAllocatorThreadCache* cache = GetThreadCache()) {
            if (void* block = cache->Take(index))
                return block;
            // A batch from the shared cells or list under one lock.
            GAllocatorLocker locker(fLock);
            if (void* block = RefillLocked(*cache, index))
                return block;
        }
    }

    if (index <= static_cast<int32_t>(cLargestCell)) {
        GFixedSizeAllocator* cells = fCellAllocators[index];
        {
            GAllocatorLocker locker(fLock);
            if (void* cell = cells->TryAllocBlock())
                return cell;
        }
        // Every chunk is full: a new megabyte. Should another thread add a
        // chunk meanwhile, both stay in the list; the extra one is simply free.
        GAllocatorChunk* chunk = new GAllocatorChunk(cells->GetBlockSize());
        GAllocatorLocker locker(fLock);
        cells->AddChunk(chunk);
        return cells->TryAllocBlock();
    }
    {
        GAllocatorLocker locker(fLock);
        if (void* block = TakeLocked(index))
            return block;
    }
    return new char[index];
}

void GAllocator::Free(void* inBlock, uint32_t inSize)
{
#if G_HEAP_BLOCKS
    delete[] static_cast<char*>(inBlock);
    return;
#endif
    // The common case in a few steps without a call: the block waits in the
    // calling thread's cache.
    const uint32_t index = static_cast<uint32_t>(GetIndex(inSize));
    if (index - GAllocatorThreadCache::cSmallestCached <= cLargestListed - GAllocatorThreadCache::cSmallestCached &&
        inBlock) {
        if (GAllocatorThreadCache* cache = GAllocatorThreadLocal::tCache) {
            cache->Put(inBlock, static_cast<int32_t>(index));
            if (cache->CountFree())
                FlushThreadCache(*cache, static_cast<int32_t>(index));
            return;
        }
    }
    FreeUncached(inBlock, inSize);
}

void GAllocator::FreeUncached(void* inBlock, uint32_t inSize)
{
    if (!inBlock)
        return;
    if (inSize == 0)
        inSize = 1;
    const int32_t index = inSize > cLargestListed ? 0 : GetIndex(inSize);
    if (index == 0)
        delete[] static_cast<char*>(inBlock);  // outside the lock

    GAllocatorThreadCache* cache = GetThreadCache();
    if (cache) {
        if (index >= GAllocatorThreadCache::cSmallestCached) {
            cache->Put(inBlock, index);
            if (cache->CountFree())
                FlushThreadCache(*cache, index);
            return;
        }
        if (index != 0) {
            GAllocatorLocker locker(fLock);
            FreeLocked(inBlock, index);
            CountFreesLocked(cache, 1);
            return;
        }
        if (++cache->fPendingFrees >= cache->fFlushAt) {
            GAllocatorLocker locker(fLock);
            CountFreesLocked(cache, 0);
        }
        return;
    }

    GAllocatorLocker locker(fLock);
    if (index != 0)
        FreeLocked(inBlock, index);
    CountFreesLocked(nullptr, 1);
}

uint32_t GAllocator::ReleaseFreeLists(int32_t inCount)
{
    GAllocatorThreadCache* cache = GetThreadCache();
    if (cache)
        GAllocatorThreadLocal::OrderLineSharingCells(*cache);
    GAllocatorLocker locker(fLock);
    if (cache)
        TakeBackLocked(*cache);
    return ReleaseFreeListsLocked(inCount);
}

uint32_t GAllocator::ReleaseFreeListsLocked(int32_t inCount)
{
    uint32_t released = 0;

    // Medium blocks, largest first. A count of 1 stops right after a block;
    // a larger one counts down; 0 or below has no limit.
    for (int32_t size = cLargestListed; size > static_cast<int32_t>(cLargestCell); size -= 4) {
        while (void* block = fFreeLists[size]) {
            fFreeLists[size] = GAllocatorFreeList::Next(block);
            delete[] static_cast<char*>(block);
            released += static_cast<uint32_t>(size);
            if (inCount == 1)
                return released;
            if (inCount > 1)
                --inCount;
        }
    }

    // Only when the lists did not stop the release: the cell chunks that are
    // entirely free.
    for (uint32_t size = 4; size <= cLargestCell; size += 4)
        released += fCellAllocators[size]->ReleaseFreeChunks();
    return released;
}

void GAllocator::DoIdleTime()
{
    ReleaseFreeLists(1000);
}

void GAllocator::SetMoreMemoryFree(bool inFree)
{
    GAllocatorLocker locker(fLock);
    fMoreMemoryFree = inFree;
}

bool GAllocator::GetMoreMemoryFree() const
{
    GAllocatorLocker locker(fLock);
    return fMoreMemoryFree;
}

int32_t GAllocator::GetFreeCount() const
{
    GAllocatorThreadCache* cache = GetThreadCache();
    return fFreeCount.load(std::memory_order_relaxed) + (cache ? cache->fPendingFrees : 0);
}

void GAllocator::NotifyLowMemory()
{
    // Signal 102 "low memory", with an empty message: its receivers run
    // synchronously, may give memory back and say so with
    // SetMoreMemoryFree(true). A receiver's exception goes to the failed
    // allocation's caller. Receivers subscribe through the signal, so where
    // it is not made (nor the signals' registry, which may be in the making
    // on this thread when one of its allocations failed) nobody listens:
    // nothing is made, or allocated, to send it.
    if (GSignal<GEmptyMessage>* signal = GSignal<GEmptyMessage>::Find(GBasicSignals::cLowMemorySignal))
        signal->Send(GEmptyMessage());
}

void GAllocator::NewHandler()
{
    GAllocator* instance = sInstance;
    if (!instance)
        throw GMemoryException();

    // One run at a time in the whole process: the reserve and the entry
    // counter are shared by every thread. The handler has a lock of its own,
    // never held together with fLock from the outside in: the heap is called
    // outside fLock, and the calls below take fLock briefly. The lock is
    // recursive, so a failure inside the handler on this thread reaches the
    // entry counter, and the receivers' own allocations go on.
    GMutexLocker locker(instance->fNewHandlerLock);

    // A failure while the handler runs (on this path) ends at once; the
    // counter is given back however the handler leaves.
    GRecursionLock recursion(sNewHandlerCounter);
    if (recursion.IsClosed())
        throw GMemoryException();

    if (sReservedBuffer) {
        delete[] static_cast<char*>(sReservedBuffer);
        sReservedBuffer = nullptr;
    }
    instance->SetMoreMemoryFree(false);
    NotifyLowMemory();
    instance->ReleaseFreeLists(-1);

    // A previous handler that returns has freed something; one that throws
    // std::bad_alloc has not.
    bool previousFreed = false;
    if (sOldNewHandler) {
        try {
            sOldNewHandler();
            previousFreed = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!previousFreed && !instance->GetMoreMemoryFree())
        throw GMemoryException();  // the reserve stays released

    // Something was freed: take a new reserve and let the heap retry.
    sReservedBuffer = new char[cReserveSize];
}
