/*
 * Checks that GMutex is recursive for the thread holding it and that GMutexLocker gives back
 * exactly the hold it took. A recursive lock never refuses its own holder, so the first four cases
 * probe with OtherThreadCanLock, which tries from a second thread and leaves the mutex as it found
 * it. The last case works by contention instead: a lost update would show in the final count.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/GMutexLocker.h"

namespace {
namespace MutexTestLocal {

// TryToLock from another thread, unlocking again when it got the lock.
bool OtherThreadCanLock(GMutex& ioMutex)
{
    // launch::async forces a separate thread; a deferred task would run inside get() on the
    // holder's thread, where TryToLock succeeds.
    return std::async(std::launch::async, [&] {
               if (!ioMutex.TryToLock())
                   return false;
               ioMutex.Unlock();
               return true;
           }).get();
}

TEST(GMutex, IsRecursiveForItsHolderAndRefusesOthersUntilFullyUnlocked)
{
    GMutex mutex;
    mutex.Lock();
    mutex.Lock();
    // This success is a third hold, so the mutex is free only after three unlocks.
    EXPECT_TRUE(mutex.TryToLock());
    EXPECT_FALSE(OtherThreadCanLock(mutex));
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(OtherThreadCanLock(mutex));
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanLock(mutex));
    EXPECT_TRUE(mutex.TryToLock());
    mutex.Unlock();
}

TEST(GMutexLocker, HoldsTheLockForItsScope)
{
    GMutex mutex;
    {
        GMutexLocker locker(mutex);
        EXPECT_FALSE(OtherThreadCanLock(mutex));
    }
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(GMutexLocker, ReleasingEarlyLeavesTheLockOnceNotTwice)
{
    GMutex mutex;
    mutex.Lock();  // an outer hold the locker must not take away
    {
        GMutexLocker locker(mutex);
        // Drops the hold count from 2 to 1, so the outer hold still refuses others.
        locker.ReleaseLock();
        EXPECT_FALSE(OtherThreadCanLock(mutex));
        locker.ReleaseLock();  // a second release does nothing
    }
    EXPECT_FALSE(OtherThreadCanLock(mutex));
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(GMutexLocker, LetsGoWhenAnExceptionLeavesTheScope)
{
    GMutex mutex;
    try {
        GMutexLocker locker(mutex);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(GMutexLocker, SerialisesThreads)
{
    GMutex mutex;
    long counter = 0;  // plain: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                GMutexLocker locker(mutex);
                counter = counter + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 20000 rounds.
    EXPECT_EQ(counter, 80000);
}

}  // namespace MutexTestLocal
}  // namespace
