#include "core/GAllocator.h"

#include <cstring>

#include "core/GBasicSignals.h"
#include "core/GEmptyMessage.h"
#include "core/GAllocatorChunk.h"
#include "core/GException.h"
#include "core/GFixedSizeAllocator.h"
#include "core/GRecursionLock.h"
#include "core/GSignal.h"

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

void* GAllocator::Alloc(uint32_t inSize)
{
    // The framework never asks for 0 bytes; such a request gets the smallest
    // cell, and Free treats a size of 0 the same way.
    if (inSize == 0)
        inSize = 1;

    // Every heap request below is made outside fLock: a failing one runs the
    // new-handler, which sends signal 102 and so takes signal locks.
    if (inSize <= cLargestCell) {
        GFixedSizeAllocator* cells = fCellAllocators[GetIndex(inSize)];
        {
            GMutexLocker locker(fLock);
            if (void* cell = cells->TryAllocBlock())
                return cell;
        }
        // Every chunk is full: a new megabyte. Should another thread add a
        // chunk meanwhile, both stay in the list; the extra one is simply free.
        GAllocatorChunk* chunk = new GAllocatorChunk(cells->GetBlockSize());
        GMutexLocker locker(fLock);
        cells->AddChunk(chunk);
        return cells->TryAllocBlock();
    }
    if (inSize <= cLargestListed) {
        const int32_t index = GetIndex(inSize);
        {
            GMutexLocker locker(fLock);
            if (void* block = fFreeLists[index]) {
                fFreeLists[index] = GAllocatorFreeList::Next(block);
                return block;
            }
        }
        return new char[index];
    }
    return new char[inSize];
}

void GAllocator::Free(void* inBlock, uint32_t inSize)
{
    if (!inBlock)
        return;
    if (inSize == 0)
        inSize = 1;
    GMutexLocker locker(fLock);
    if (inSize <= cLargestCell) {
        fCellAllocators[GetIndex(inSize)]->FreeBlock(inBlock);
    } else if (inSize <= cLargestListed) {
        const int32_t index = GetIndex(inSize);
        GAllocatorFreeList::SetNext(inBlock, fFreeLists[index]);
        fFreeLists[index] = inBlock;
    } else {
        delete[] static_cast<char*>(inBlock);
    }
    if (++fFreeCount > static_cast<int32_t>(cFreeCountLimit)) {
        fFreeCount = 0;
        ReleaseFreeLists(-1);
    }
}

uint32_t GAllocator::ReleaseFreeLists(int32_t inCount)
{
    GMutexLocker locker(fLock);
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
    GMutexLocker locker(fLock);
    ReleaseFreeLists(1000);
}

void GAllocator::SetMoreMemoryFree(bool inFree)
{
    GMutexLocker locker(fLock);
    fMoreMemoryFree = inFree;
}

bool GAllocator::GetMoreMemoryFree() const
{
    GMutexLocker locker(fLock);
    return fMoreMemoryFree;
}

int32_t GAllocator::GetFreeCount() const
{
    GMutexLocker locker(fLock);
    return fFreeCount;
}

void GAllocator::NotifyLowMemory()
{
    // Signal 102 "low memory", with an empty message: its receivers run
    // synchronously, may give memory back and say so with
    // SetMoreMemoryFree(true). A receiver's exception goes to the failed
    // allocation's caller.
    GSignal<GEmptyMessage>* signal = nullptr;
    try {
        signal = GSignal<GEmptyMessage>::GetOrCreate(GBasicSignals::cLowMemorySignal);
    } catch (const std::bad_alloc&) {
        // The signal could not even be made: then nobody has subscribed to it.
        return;
    }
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
