// Cells of one size (a multiple of 4 up to 128 bytes) from a list of 1 MiB
// chunks. Not locked: GAllocator's lock guards it. GAllocator takes new chunks
// from the heap outside its lock (TryAllocBlock, then AddChunk), so that the
// heap's new-handler never runs while the lock is held.
#pragma once

#include <cstdint>

class GAllocatorChunk;

class GFixedSizeAllocator {
public:
    explicit GFixedSizeAllocator(uint32_t inBlockSize);
    ~GFixedSizeAllocator();  // gives every chunk back to the heap

    GFixedSizeAllocator(const GFixedSizeAllocator&) = delete;
    GFixedSizeAllocator& operator=(const GFixedSizeAllocator&) = delete;

    // A free cell, from a new chunk when every chunk is full.
    void* AllocBlock();
    // A free cell of the existing chunks, or null when every chunk is full;
    // never calls the heap.
    void* TryAllocBlock();
    // The cell TryAllocBlock would give when its address lies from inFirst up
    // to (not including) inEnd, else null (nothing is taken): a caller that
    // hands out cells in address runs completes a run with it.
    void* TryAllocBlockWithin(uintptr_t inFirst, uintptr_t inEnd);
    // Takes over a chunk of this block size (made by the caller) and serves
    // the next allocations from it.
    void AddChunk(GAllocatorChunk* inChunk);
    // Gives a cell of this allocator back; a block that lies in none of its
    // chunks is left alone.
    void FreeBlock(void* inBlock);
    // Deletes every chunk whose cells are all free; returns the bytes given
    // back to the heap (1 MiB per chunk).
    uint32_t ReleaseFreeChunks();

    uint32_t GetBlockSize() const { return fBlockSize; }

private:
    uint32_t fBlockSize;
    GAllocatorChunk* fChunks;      // newest first
    GAllocatorChunk* fAllocChunk;  // served the last allocation, or null
    GAllocatorChunk* fFreeChunk;   // took the last freed cell, or null
};
