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

    static GAllocator* sInstance;
    static void* sReservedBuffer;
    static std::new_handler sOldNewHandler;

protected:
    GAllocator();
    ~GAllocator();

    static int32_t GetIndex(uint32_t inSize);
    static void NewHandler();

    // (private state: see GAllocator.cpp)
};
