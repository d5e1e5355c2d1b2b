// The framework's process-wide small-block allocator: cells of 4 to 128 bytes
// from 1 MiB chunks, per-size free lists for 132 to 2048 bytes, the heap above.
// Blocks carry no header: Free must be given the size the block was allocated
// with.
#pragma once

#include <cstdint>
#include <new>

#include "platform/GMutexLocker.h"

class GAllocatorChunk;
class GFixedSizeAllocator;

class GAllocator {
public:
    static GAllocator& GetInstance();

    void* Alloc(uint32_t inSize);
    void Free(void* inBlock, uint32_t inSize);
    uint32_t ReleaseFreeLists(int32_t inCount);
    void DoIdleTime();
    void SetMoreMemoryFree(bool inFree);
    bool GetMoreMemoryFree() const;

    // Free calls since the last full release (every 10,000,000 frees).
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
    mutable GMutex fLock;         // recursive; guards the cells, lists and counters
    GMutex fNewHandlerLock;       // recursive; one new-handler run at a time
    GFixedSizeAllocator* fCellAllocators[cLargestCell + 1];  // by rounded size; null but for multiples of 4
    void* fFreeLists[cLargestListed + 1];  // by rounded size; the first word of a free block (a pointer) links to the next
    bool fMoreMemoryFree;
    int32_t fFreeCount;
};
