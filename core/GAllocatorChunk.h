// One megabyte from the heap cut into cells of one size, with the list of its
// free cells.
#pragma once

#include <cstdint>
#include <cstring>

class GAllocatorChunk {
public:
    enum : uint32_t { cChunkSize = 0x100000 };  // 1 MiB

    // Takes the megabyte from the heap with all its cells, in address order,
    // in the free list. The block size is a multiple of 4 from 4 to 1 MiB
    // (GException otherwise); the rest of the megabyte after the last whole
    // cell is never handed out.
    explicit GAllocatorChunk(uint32_t inBlockSize);
    ~GAllocatorChunk();  // gives the megabyte back to the heap

    GAllocatorChunk(const GAllocatorChunk&) = delete;
    GAllocatorChunk& operator=(const GAllocatorChunk&) = delete;

    // Takes the first free cell; the caller has made sure one is available.
    void* AllocBlock()
    {
        char* cell = fData + fFreeHead;
        if (fFreeHead == fUntouched) {
            // The list's tail of cells never handed out: the next one follows.
            fUntouched += fBlockSize;
            fFreeHead = fUntouched < static_cast<uint32_t>(fBlockCount) * fBlockSize ? fUntouched : cNoCell;
        } else {
            std::memcpy(&fFreeHead, cell, sizeof fFreeHead);
        }
        --fAvailable;
        return cell;
    }

    // The first free cell, which AllocBlock would take next; null when none
    // is free.
    void* PeekBlock() const { return fAvailable > 0 ? fData + fFreeHead : nullptr; }

    // Puts a cell of this chunk back at the head of the free list.
    void FreeBlock(void* inBlock)
    {
        char* cell = static_cast<char*>(inBlock);
        std::memcpy(cell, &fFreeHead, sizeof fFreeHead);
        fFreeHead = static_cast<uint32_t>(cell - fData);
        ++fAvailable;
    }

    // Compared as addresses: the block may belong to another allocation.
    bool Contains(const void* inBlock) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(inBlock);
        const uintptr_t start = reinterpret_cast<uintptr_t>(fData);
        return address >= start && address < start + cChunkSize;
    }
    bool IsFree() const { return fAvailable == fBlockCount; }

    GAllocatorChunk* GetNext() const { return fNext; }
    void SetNext(GAllocatorChunk* inNext) { fNext = inNext; }
    int32_t GetNumAvailable() const { return fAvailable; }
    int32_t GetBlockCount() const { return fBlockCount; }
    uint32_t GetBlockSize() const { return fBlockSize; }

private:
    // Free cells are linked through their first four bytes. A cell may be as
    // small as 4 bytes, too small for a 64-bit pointer, so a link is the next
    // free cell's byte offset from the start of the chunk (a chunk is 1 MiB,
    // so 32 bits always suffice); cNoCell ends the list. This keeps every
    // cell at its exact size: 262144 cells of 4 bytes per chunk.
    // The cells from fUntouched on have never been handed out: they are the
    // list's tail in address order, each implicitly linking to the next, so
    // a new chunk writes none of its megabyte (every process takes one per
    // cell size, and threading them cell by cell touched every page).
    static const uint32_t cNoCell = 0xFFFFFFFFu;

    char* fData;          // the megabyte
    uint32_t fFreeHead;   // offset of the first free cell, or cNoCell
    uint32_t fUntouched;  // offset of the first cell never handed out
    uint32_t fBlockSize;
    int32_t fAvailable;   // free cells
    int32_t fBlockCount;  // cells in the chunk: 1 MiB / block size
    GAllocatorChunk* fNext;
};
