#include "core/GAllocatorChunk.h"

#include "core/GException.h"

GAllocatorChunk::GAllocatorChunk(uint32_t inBlockSize)
    : fData(nullptr), fFreeHead(cNoCell), fBlockSize(inBlockSize), fAvailable(0), fBlockCount(0),
      fNext(nullptr)
{
    if (inBlockSize < 4 || inBlockSize > cChunkSize || inBlockSize % 4 != 0)
        throw GException();
    fData = new char[cChunkSize];
    fBlockCount = static_cast<int32_t>(cChunkSize / inBlockSize);
    fAvailable = fBlockCount;

    // Each cell links to the one after it; the last one ends the list.
    uint32_t offset = 0;
    for (int32_t cell = 0; cell < fBlockCount; ++cell) {
        const uint32_t next = (cell + 1 < fBlockCount) ? offset + inBlockSize : cNoCell;
        std::memcpy(fData + offset, &next, sizeof next);
        offset += inBlockSize;
    }
    fFreeHead = 0;
}

GAllocatorChunk::~GAllocatorChunk()
{
    delete[] fData;
}
