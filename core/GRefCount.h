// Intrusive reference counts. An object starts with count 0; each holder
// acquires it and releases it when done; the release that ends the last
// reference deletes the object through its virtual destructor. An object that
// is never acquired is never deleted by its count.
//
// GRefCount is a plain count for objects used by one thread at a time.
// GThreadSafeRefCount changes its count only by locked increments and
// decrements, so its objects may be acquired and released from any thread; the
// object is deleted on the thread whose release ended the last reference.
//
// The count belongs to the object, not to its value: a copy of a counted
// object starts with count 0 and assignment leaves the target's count alone.
// Releasing an object whose count is already 0 is a caller error; the count
// then goes negative and the object is not deleted.
#pragma once

#include <atomic>
#include <cstdint>

class GRefCount {
public:
    GRefCount() : fRefCount(0) {}
    GRefCount(const GRefCount&) : fRefCount(0) {}
    GRefCount& operator=(const GRefCount&) { return *this; }
    virtual ~GRefCount() {}

    void Acquire() const { ++fRefCount; }
    void Release() const
    {
        if (fRefCount-- == 1)
            delete this;
    }
    int32_t GetRefCount() const { return fRefCount; }

private:
    mutable int32_t fRefCount;
};

class GThreadSafeRefCount {
public:
    GThreadSafeRefCount() : fRefCount(0) {}
    GThreadSafeRefCount(const GThreadSafeRefCount&) : fRefCount(0) {}
    GThreadSafeRefCount& operator=(const GThreadSafeRefCount&) { return *this; }
    virtual ~GThreadSafeRefCount() {}

    void Acquire() const { fRefCount.fetch_add(1, std::memory_order_relaxed); }
    // The decrement is ordered with every earlier use of the object by other
    // holders, so the deleting thread sees their writes.
    void Release() const
    {
        if (fRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // The count as last seen; other threads may change it at any moment.
    int32_t GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> fRefCount;

    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "the count is a 32-bit word");
    static_assert(std::atomic<int32_t>::is_always_lock_free, "the count changes by locked instructions");
};
