// GThreadEndKey: a per-thread value whose function runs when a thread that
// set one ends (the platform's fiber-local storage with its callback).
//
// The framework's thread-locals are small and plain: a thread-local with a
// destructor is registered at its thread's first use by the C runtime, which
// cannot report a failure there, and large ones take room that a library
// loaded later may not find. Per-thread state that must be given back when
// its thread ends is kept behind a key of this kind, whose every step
// returns its failure. Keep a key as a function's static: it is made on
// first use and dropped when the library that holds it is unloaded, so a
// thread that ends later never calls into the unloaded code (its value is
// then left as it is).
#pragma once

#include <cstdint>

class GThreadEndKey {
public:
    typedef void (*AtThreadEnd)(void* inValue);

    // Makes the key; a key that cannot be made keeps no values.
    explicit GThreadEndKey(AtThreadEnd inAtEnd) noexcept;
    ~GThreadEndKey();
    GThreadEndKey(const GThreadEndKey&) = delete;
    GThreadEndKey& operator=(const GThreadEndKey&) = delete;

    // The calling thread's value; null when it set none.
    void* Get() const noexcept;
    // Sets the calling thread's value; false, with nothing kept, when the
    // key could not be made or the value finds no memory.
    bool Set(void* inValue) noexcept;

private:
    uint32_t fIndex;
};
