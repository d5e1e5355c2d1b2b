#include "core/GFastAllocatable.h"

#include <cstdint>

#include "core/GAllocator.h"
#include "core/GException.h"

void* GFastAllocatable::operator new(std::size_t inSize)
{
    if (inSize > UINT32_MAX)
        throw GMemoryException();  // the allocator takes 32-bit sizes
    return GAllocator::GetInstance().Alloc(static_cast<uint32_t>(inSize));
}

void GFastAllocatable::operator delete(void* inBlock, std::size_t inSize) noexcept
{
    if (inBlock)
        GAllocator::GetInstance().Free(inBlock, static_cast<uint32_t>(inSize));
}
