// The layer's work at a thread's end: a per-thread value whose function runs
// when a thread that set one ends (fiber-local storage, FlsAlloc). The
// layer's thread-locals stay small and plain (a thread-local with a
// destructor is registered at its first use with an allocation that the C
// runtime cannot fail); what a thread must give back at its end goes through
// a key of this kind, whose every step returns its failure.
#pragma once

#include "shim/winbase.h"

namespace Win32Shim {

// A key made by its constructor and dropped by its destructor: kept as a
// function's static, it is dropped as the library that holds it is unloaded,
// so a thread that ends later never calls into the unloaded code (its value
// is then left unreleased).
class ThreadEndKey {
public:
    explicit ThreadEndKey(PFLS_CALLBACK_FUNCTION inAtEnd) noexcept;
    ~ThreadEndKey();
    ThreadEndKey(const ThreadEndKey&) = delete;
    ThreadEndKey& operator=(const ThreadEndKey&) = delete;

    // The calling thread's value; null when it set none (or the key could not
    // be made).
    void* Get() const noexcept;
    // Sets the calling thread's value; false, with nothing kept, when the key
    // could not be made or the value finds no memory.
    bool Set(void* inValue) noexcept;

private:
    DWORD fIndex;
};

}  // namespace Win32Shim
