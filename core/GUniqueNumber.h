// GUniqueNumber: a number drawn from a process-wide counter. Each new object
// takes the counter's value and steps the counter on, so the numbers made in
// a process are 0, 1, 2, ... (wrapping at 2^32).
//
// The counter is not locked: numbers are drawn on one thread at a time.
#pragma once

#include <cstdint>

class GUniqueNumber {
public:
    GUniqueNumber() : fNumber(sInstanceCount++) {}

    operator uint32_t() const { return fNumber; }

    // The next number to hand out; 0 at process start.
    static uint32_t sInstanceCount;

private:
    uint32_t fNumber;
};
