// The hash the layer gives names where a name must be short or a number
// (object names too long for a file name, a place in a list of holders, a
// computer's security identifier): 64-bit FNV-1a, the same in every process
// and every build, so that every program of the layer derives the same
// number from the same name.
#pragma once

#include <cstdint>
#include <string>

namespace Win32Shim {

inline uint64_t Fnv1a(const std::string& inText, uint64_t inBasis = 0xcbf29ce484222325ull)
{
    uint64_t hash = inBasis;
    for (unsigned char c : inText) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace Win32Shim
