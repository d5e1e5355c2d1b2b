// Scoped re-entry guard over a counter owned by the caller. The guard is open
// while the counter is 0 or more and closed while it is negative: a counter
// that starts at 1 lets exactly one holder in. The destructor gives the count
// back also when an exception leaves the scope.
#pragma once

#include <cstdint>

class GRecursionLock {
public:
    explicit GRecursionLock(int32_t& ioCounter) : fCounter(ioCounter) { --fCounter; }
    ~GRecursionLock() { ++fCounter; }

    GRecursionLock(const GRecursionLock&) = delete;
    GRecursionLock& operator=(const GRecursionLock&) = delete;

    bool IsOpen() const { return fCounter >= 0; }
    bool IsClosed() const { return fCounter < 0; }

private:
    int32_t& fCounter;
};
