/*
 * Takes a chunk's megabyte from the heap, leaving it unwritten, and later returns it.
 */
#include "core/GAllocatorChunk.h"

#include "core/GException.h"

GAllocatorChunk::GAllocatorChunk(uint32_t inBlockSize)
    : fData(nullptr), fFreeHead(cNoCell), fUntouched(0), fBlockSize(inBlockSize), fAvailable(0), fBlockCount(0),
      fNext(nullptr)
{
    if (inBlockSize < 4 || inBlockSize > cChunkSize || inBlockSize % 4 != 0)
        throw GException();
    fData = new char[cChunkSize];
    // Rounds down: 12-byte cells give 87381, with 4 bytes left over.
    fBlockCount = static_cast<int32_t>(cChunkSize / inBlockSize);
    fAvailable = fBlockCount;
    // Equals fUntouched, so AllocBlock reads no link from unwritten memory.
    fFreeHead = 0;  // the first untouched cell
}

GAllocatorChunk::~GAllocatorChunk()
{
    delete[] fData;
}
