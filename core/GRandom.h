// GRandom: the one-time seeding of the C library's random generator (rand),
// and rand_r, a reentrant pseudo-random function over a state the caller
// holds.
//
// rand_r is a member here, called GRandom::rand_r: the C library of this
// platform declares a free function of that name with another result type
// and another sequence, and callers must get this one.
#pragma once

#include <cstdint>

class GRandom {
public:
    // Seeds the C library generator (srand) with the current time in
    // seconds, cut to 32 bits, unless it was seeded through this class
    // before; then nothing.
    static void Init();
    // The same with the given seed.
    static void Init(uint32_t inSeed);
    // Seeds with the given seed; throws GSimpleException 40270 ("Random
    // generator already initialised") when it was seeded through this class
    // before.
    static void InitFirst(uint32_t inSeed);
    // Seeds the C library generator, unless it was seeded through this class
    // before, with a seed that differs between processes: the system clock
    // and the performance counter mixed with the process id, so processes
    // started within one tick of the clock (or of the second that Init
    // takes) still draw different numbers.
    static void InitPerProcess();

    // state = state x 1103515245 + 12345 (modulo 2^32); returns bits 16 to 30
    // of the new state, a value from 0 to 32767. Keeps nothing of its own:
    // safe from any thread with a state of its own.
    static uint32_t rand_r(uint32_t* ioState);

private:
    // Not locked: seeding is meant for start-up.
    static bool sInited;
};
