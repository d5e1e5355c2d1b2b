#include "core/GTable.h"

#include "core/GException.h"

uint32_t GContainerSupport::GetByteSize(int32_t inCount, std::size_t inElementSize)
{
    if (inCount < 0)
        ThrowTooLarge();
    const uint64_t size = static_cast<uint64_t>(inCount) * static_cast<uint64_t>(inElementSize);
    if (size > UINT32_MAX)
        ThrowTooLarge();
    return static_cast<uint32_t>(size);
}

void* GContainerSupport::Allocate(int32_t inCount, std::size_t inElementSize)
{
    const uint32_t size = GetByteSize(inCount, inElementSize);
    if (size == 0)
        return nullptr;
    return GAllocator::GetInstance().Alloc(size);
}

void GContainerSupport::Free(void* inBlock, int32_t inCount, std::size_t inElementSize)
{
    if (inBlock == nullptr)
        return;
    // The size was valid when the block was allocated.
    GAllocator::GetInstance().Free(inBlock, static_cast<uint32_t>(static_cast<uint64_t>(inCount) * inElementSize));
}

int32_t GContainerSupport::GetDoubledCapacity(int32_t inCapacity)
{
    if (inCapacity <= 0)
        return 2;
    if (inCapacity > INT32_MAX / 2)
        ThrowTooLarge();
    return 2 * inCapacity;
}

void GContainerSupport::ThrowTooLarge()
{
    throw GMemoryException();
}

GTableBase::~GTableBase()
{
    GTableIterator* it = fIterators;
    fIterators = nullptr;
    while (it != nullptr) {
        GTableIterator* next = it->fNext;
        it->fIndex = -1;
        it->fState = GTableIterator::cDetached;
        it->fNext = nullptr;
        it->fTable = nullptr;
        it = next;
    }
}

void GTableBase::AdjustIteratorsForInsert(int32_t inCount, int32_t inIndex)
{
    for (GTableIterator* it = fIterators; it != nullptr; it = it->fNext) {
        if (it->fState == GTableIterator::cDetached)
            continue;
        if (it->fState == GTableIterator::cRemoved
            && (it->fReverse ? inIndex == it->fIndex : static_cast<int64_t>(inIndex) == it->fIndex + int64_t(1))) {
            // Inserted where the removed element stood: the element that
            // followed it is still the next one.
            if (!it->fReverse)
                it->fIndex += inCount;
        } else if (it->fIndex >= inIndex) {
            it->fIndex += inCount;
        }
    }
}

void GTableBase::AdjustIteratorsForRemove(int32_t inCount, int32_t inIndex)
{
    const int64_t last = static_cast<int64_t>(inIndex) + inCount - 1;
    for (GTableIterator* it = fIterators; it != nullptr; it = it->fNext) {
        if (it->fState == GTableIterator::cDetached)
            continue;
        if (it->fIndex > last) {
            it->fIndex -= inCount;
        } else if (it->fIndex >= inIndex) {
            it->fState = GTableIterator::cRemoved;
            it->fIndex = it->fReverse ? inIndex : inIndex - 1;
        }
    }
}

GTableIterator::GTableIterator(const GTableBase& inTable, bool inReverse)
    : fTable(&inTable),
      fReverse(inReverse),
      fIndex(inReverse ? inTable.fCount : -1),
      fState(cNormal),
      fNext(inTable.fIterators)
{
    inTable.fIterators = this;
}

GTableIterator::~GTableIterator()
{
    if (fState == cDetached || fTable == nullptr)
        return;
    GTableIterator** link = &fTable->fIterators;
    while (*link != nullptr) {
        if (*link == this) {
            *link = fNext;
            break;
        }
        link = &(*link)->fNext;
    }
}

bool GTableIterator::Next()
{
    if (fState == cDetached)
        return false;
    fState = cNormal;
    const int32_t count = fTable->fCount;
    if (!fReverse) {
        if (fIndex >= count - 1) {
            fIndex = count;
            return false;
        }
        ++fIndex;
        return true;
    }
    if (fIndex > count)
        fIndex = count;
    if (fIndex <= 0) {
        fIndex = -1;
        return false;
    }
    --fIndex;
    return true;
}
