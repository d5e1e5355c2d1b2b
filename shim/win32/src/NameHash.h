// The hash the layer gives names where a name must be short or a number
// (object names too long for a file name, the place of an object's file in
// a list of holders, a computer's security identifier): 64-bit FNV-1a, the same in every process
// and every build, so that every program of the layer derives the same
// number from the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Win32Shim {

inline uint64_t Fnv1a(const unsigned char* inBytes, size_t inLength, uint64_t inBasis = 0xcbf29ce484222325ull)
{
    uint64_t hash = inBasis;
    for (size_t i = 0; i < inLength; ++i) {
        hash ^= inBytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline uint64_t Fnv1a(const std::string& inText, uint64_t inBasis = 0xcbf29ce484222325ull)
{
    return Fnv1a(reinterpret_cast<const unsigned char*>(inText.data()), inText.size(), inBasis);
}

}  // namespace Win32Shim
