#include "core/GFixedSizeAllocator.h"

#include "core/GAllocatorChunk.h"
#include "core/GException.h"

GFixedSizeAllocator::GFixedSizeAllocator(uint32_t inBlockSize)
    : fBlockSize(inBlockSize), fChunks(nullptr), fAllocChunk(nullptr), fFreeChunk(nullptr)
{
    if (inBlockSize < 4 || inBlockSize > GAllocatorChunk::cChunkSize || inBlockSize % 4 != 0)
        throw GException();
}

GFixedSizeAllocator::~GFixedSizeAllocator()
{
    while (fChunks) {
        GAllocatorChunk* chunk = fChunks;
        fChunks = chunk->GetNext();
        delete chunk;
    }
}

void* GFixedSizeAllocator::AllocBlock()
{
    if (void* cell = TryAllocBlock())
        return cell;
    // Taking the megabyte may run the new-handler, which may release this
    // allocator's free chunks: the list is only touched after.
    AddChunk(new GAllocatorChunk(fBlockSize));
    return fAllocChunk->AllocBlock();
}

void* GFixedSizeAllocator::TryAllocBlock()
{
    if (!fAllocChunk || fAllocChunk->GetNumAvailable() == 0) {
        fAllocChunk = nullptr;
        for (GAllocatorChunk* chunk = fChunks; chunk; chunk = chunk->GetNext()) {
            if (chunk->GetNumAvailable() > 0) {
                fAllocChunk = chunk;
                break;
            }
        }
        if (!fAllocChunk)
            return nullptr;
    }
    return fAllocChunk->AllocBlock();
}

void* GFixedSizeAllocator::TryAllocBlockWithin(uintptr_t inFirst, uintptr_t inEnd)
{
    if (!fAllocChunk)
        return nullptr;
    const uintptr_t next = reinterpret_cast<uintptr_t>(fAllocChunk->PeekBlock());
    return next >= inFirst && next < inEnd ? fAllocChunk->AllocBlock() : nullptr;
}

void GFixedSizeAllocator::AddChunk(GAllocatorChunk* inChunk)
{
    if (!inChunk || inChunk->GetBlockSize() != fBlockSize)
        throw GException();
    inChunk->SetNext(fChunks);
    fChunks = inChunk;
    fAllocChunk = inChunk;
}

void GFixedSizeAllocator::FreeBlock(void* inBlock)
{
    if (fFreeChunk && fFreeChunk->Contains(inBlock)) {
        fFreeChunk->FreeBlock(inBlock);
        return;
    }
    for (GAllocatorChunk* chunk = fChunks; chunk; chunk = chunk->GetNext()) {
        if (chunk->Contains(inBlock)) {
            fFreeChunk = chunk;
            chunk->FreeBlock(inBlock);
            return;
        }
    }
}

uint32_t GFixedSizeAllocator::ReleaseFreeChunks()
{
    uint32_t released = 0;
    GAllocatorChunk* previous = nullptr;
    GAllocatorChunk* chunk = fChunks;
    while (chunk) {
        GAllocatorChunk* next = chunk->GetNext();
        if (chunk->IsFree()) {
            if (previous)
                previous->SetNext(next);
            else
                fChunks = next;
            delete chunk;
            fAllocChunk = nullptr;
            fFreeChunk = nullptr;
            released += GAllocatorChunk::cChunkSize;
        } else {
            previous = chunk;
        }
        chunk = next;
    }
    return released;
}
