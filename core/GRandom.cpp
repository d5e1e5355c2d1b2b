// Seeding of the C library generator, and the reentrant generator rand_r.
#include "core/GRandom.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "core/GException.h"
#include "core/GMessageIDs.h"

namespace {
namespace GRandomLocal {

// Spreads every bit of a 32-bit value over the whole result; one-to-one, so
// different values stay different.
uint32_t Mix(uint32_t inValue)
{
    inValue ^= inValue >> 16;
    inValue *= 0x7FEB352Du;
    inValue ^= inValue >> 15;
    inValue *= 0x846CA68Bu;
    inValue ^= inValue >> 16;
    return inValue;
}

}  // namespace GRandomLocal
}  // namespace

bool GRandom::sInited = false;

void GRandom::Init()
{
    if (sInited)
        return;
    // The time in seconds (64 bits), cut to 32.
    Init(static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr))));
}

void GRandom::Init(uint32_t inSeed)
{
    if (sInited)
        return;
    std::srand(inSeed);
    sInited = true;
}

void GRandom::InitFirst(uint32_t inSeed)
{
    if (sInited)
        throw GSimpleException(GMessageIDs::cRandomAlreadyInitialized);
    std::srand(inSeed);
    sInited = true;
}

void GRandom::InitPerProcess()
{
    using GRandomLocal::Mix;
    if (sInited)
        return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    if (!QueryPerformanceCounter(&counter))
        counter.QuadPart = 0;
    const uint64_t clock = ((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) ^ uint64_t(counter.QuadPart);
    // Processes that read the same clock still have different process ids,
    // and Mix is one-to-one: their seeds differ.
    Init(Mix(uint32_t(clock) ^ Mix(uint32_t(clock >> 32))) ^ Mix(uint32_t(GetCurrentProcessId())));
}

uint32_t GRandom::rand_r(uint32_t* ioState)
{
    *ioState = *ioState * 1103515245u + 12345u;
    return (*ioState >> 16) & 0x7FFF;
}
