// The allocator's lock: a light, non-recursive lock for the few instructions
// of a free-list step. It spins briefly, then gives the processor up until
// the holder is done. Never held across a call to the heap.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class GAllocatorLock {
public:
    GAllocatorLock() = default;
    GAllocatorLock(const GAllocatorLock&) = delete;
    GAllocatorLock& operator=(const GAllocatorLock&) = delete;

    void Lock()
    {
        for (int32_t round = 0;; ++round) {
            if (!fHeld.exchange(true, std::memory_order_acquire))
                return;
            while (fHeld.load(std::memory_order_relaxed)) {
                if (++round > 64)
                    std::this_thread::yield();
            }
        }
    }
    void Unlock() { fHeld.store(false, std::memory_order_release); }

private:
    std::atomic<bool> fHeld{false};
};

// Holds the allocator's lock for the length of a scope.
class GAllocatorLocker {
public:
    explicit GAllocatorLocker(GAllocatorLock& inLock) : fLock(inLock) { fLock.Lock(); }
    ~GAllocatorLocker() { fLock.Unlock(); }
    GAllocatorLocker(const GAllocatorLocker&) = delete;
    GAllocatorLocker& operator=(const GAllocatorLocker&) = delete;

private:
    GAllocatorLock& fLock;
};
