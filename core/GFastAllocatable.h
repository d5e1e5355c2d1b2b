// Base class whose objects are allocated through GAllocator and freed with
// their size.
#pragma once

#include <cstddef>

class GFastAllocatable {
public:
    static void* operator new(std::size_t inSize);
    static void operator delete(void* inBlock, std::size_t inSize) noexcept;
    static void* operator new(std::size_t, void* inPlace) noexcept { return inPlace; }
    static void operator delete(void*, void*) noexcept {}
};
