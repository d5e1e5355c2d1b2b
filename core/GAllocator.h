// The framework's process-wide small-block allocator: cells of 4 to 128 bytes
// from 1 MiB chunks, per-size free lists for 132 to 2048 bytes, the heap above.
// Blocks carry no header: Free must be given the size the block was allocated
// with.
//
// Each thread keeps a cache of free blocks per size (cells of 8 bytes and
// more, and listed blocks), so that most calls take no lock at all: a freed
// block waits in the freeing thread's cache and serves that thread's next
// request of its size. What grows beyond the cache's bound, and the whole
// cache when its thread ends, goes back to the shared cells and lists. A
// thread's cache is made from the C heap at its first uncached call; a thread
// whose cache cannot be made goes to the shared store for every block.
// ReleaseFreeLists, idle time and the new-handler first give the calling
// thread's cache back, so that they see its blocks.
//
// Cells smaller than a cache line share lines, and a line written by two
// threads at once travels between their processors on every write. So the
// caches take such cells in whole lines (a batch from the shared store ends
// with the rest of its last line) and give them back in address order (so
// that the cells of one line lie together in the store for the next batch):
// the cells of one line are in one thread's cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "core/GAllocatorLock.h"
#include "platform/GMutexLocker.h"

class GAllocatorChunk;
class GFixedSizeAllocator;
class GAllocatorThreadCache;

class GAllocator {
public:
    static GAllocator& GetInstance();

    void* Alloc(uint32_t inSize);
    void Free(void* inBlock, uint32_t inSize);
    uint32_t ReleaseFreeLists(int32_t inCount);
    void DoIdleTime();
    void SetMoreMemoryFree(bool inFree);
    bool GetMoreMemoryFree() const;

    // Free calls since the last full release (every 10,000,000 frees). The
    // frees of other threads are counted in batches.
    int32_t GetFreeCount() const;

    static GAllocator* sInstance;
    static void* sReservedBuffer;
    static std::new_handler sOldNewHandler;

protected:
    GAllocator();
    ~GAllocator();

    static int32_t GetIndex(uint32_t inSize);
    static void NewHandler();

private:
    enum : uint32_t {
        cLargestCell = 128,          // cells of 4, 8, ..., 128 bytes
        cLargestListed = 2048,       // free lists for 132 ... 2048 bytes
        cReserveSize = 10485760,     // the out-of-memory reserve, 10 MiB
        cFreeCountLimit = 10000000,  // frees between two full releases
    };

    // Tells the rest of the program that memory is short (signal 102 with a
    // GEmptyMessage), so that it can give some back and call
    // SetMoreMemoryFree(true).
    static void NotifyLowMemory();

    // Entry counter of the new-handler; it starts at 1 so that the handler
    // does not run inside itself.
    static int32_t sNewHandlerCounter;

    GAllocator(const GAllocator&) = delete;
    GAllocator& operator=(const GAllocator&) = delete;

    // Lock order: the heap (and so the new-handler, which sends signal 102)
    // is never called while fLock is held, because signal receivers and
    // holders of a signal's lock allocate through this allocator.
    mutable GAllocatorLock fLock;  // guards the cells, lists and counters
    GMutex fNewHandlerLock;        // recursive; one new-handler run at a time
    GFixedSizeAllocator* fCellAllocators[cLargestCell + 1];  // by rounded size; null but for multiples of 4
    void* fFreeLists[cLargestListed + 1];  // by rounded size; the first word of a free block (a pointer) links to the next
    bool fMoreMemoryFree;
    std::atomic<int32_t> fFreeCount;  // written under fLock

    friend class GAllocatorThreadCache;
    // The calling thread's cache, made at its first call; null when the thread
    // goes without one (no memory for it, or the thread is ending).
    static GAllocatorThreadCache* GetThreadCache();
    // Gives every block of the cache back to the cells and lists and adds its
    // counted frees; fLock is held.
    void TakeBackLocked(GAllocatorThreadCache& ioCache);
    // Gives one cached size's blocks back; fLock is held.
    void TakeBackSizeLocked(GAllocatorThreadCache& ioCache, int32_t inIndex);
    // Gives a chain of cached blocks of one size (from first to last, or to
    // the null link when last is null; linked through their first word) back;
    // a listed size needs its last block. fLock is held.
    void TakeBackChainLocked(void* inFirst, void* inLast, int32_t inIndex);
    // The slow end of a cached Free: takes the lock, gives back what is over
    // the cache's bound and adds the pending frees to the count.
    void FlushThreadCache(GAllocatorThreadCache& ioCache, int32_t inIndex);
    // Alloc and Free beyond the calling thread's cache (Alloc and Free
    // themselves hold only the cache's steps, which need no lock).
    void* AllocUncached(uint32_t inSize);
    void FreeUncached(void* inBlock, uint32_t inSize);
    // A batch of cells or listed blocks of one size from the shared store
    // into the cache, the first of them returned (null when the store has
    // none); fLock is held.
    void* RefillLocked(GAllocatorThreadCache& ioCache, int32_t inIndex);
    // Gives a block back to its cell allocator or list; fLock is held.
    void FreeLocked(void* inBlock, int32_t inIndex);
    // A free cell or listed block of the rounded size, or null; never calls
    // the heap; fLock is held.
    void* TakeLocked(int32_t inIndex);
    // ReleaseFreeLists with fLock held.
    uint32_t ReleaseFreeListsLocked(int32_t inCount);
    // Adds the frees (and the cache's counted ones) to the count, and makes
    // the full release after every cFreeCountLimit frees; fLock is held.
    void CountFreesLocked(GAllocatorThreadCache* ioCache, int32_t inFrees);

public:
    // Gives a thread's cache back at its end (called from the thread's end
    // key).
    void ReleaseThreadCache(GAllocatorThreadCache& ioCache);
};
