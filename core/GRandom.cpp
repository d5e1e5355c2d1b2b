// Seeding of the C library generator, and the reentrant generator rand_r.
#include "core/GRandom.h"

#include <cstdlib>
#include <ctime>

#include "core/GException.h"
#include "core/GMessageIDs.h"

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

uint32_t GRandom::rand_r(uint32_t* ioState)
{
    *ioState = *ioState * 1103515245u + 12345u;
    return (*ioState >> 16) & 0x7FFF;
}
