// The framework start-up guard: one start-up per guard, a shut-down only for a
// start-up that succeeded, guards on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/GBasicFrameworkCoreLayer.h"
#include "qtbridge/BasicFrameworkSafeInitializer.h"

namespace BasicFrameworkSafeInitializerTests {

using Orlavex::BasicFrameworkSafeInitializer;

namespace {

// Makes a start-up fail partway by throwing out of the step it is told about.
void ThrowingObserver(const char*)
{
    throw std::runtime_error("start-up step fails");
}

TEST(BasicFrameworkSafeInitializerTest, FailedStartUpOwesNoShutDown)
{
    // The counts checked below are absolute, so the framework must be down at the start.
    ASSERT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
    GBasicFrameworkCoreLayer::SetStepObserver(&ThrowingObserver);
    auto failed = std::make_unique<BasicFrameworkSafeInitializer>();
    // The observer is static and outlives the guard's constructor; left in place, it would also
    // throw into the Initialize below.
    GBasicFrameworkCoreLayer::SetStepObserver(nullptr);
    EXPECT_FALSE(failed->initialized);
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);

    // Another user starts the framework; the failed guard must not stop it.
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    // Had the failed guard called Finalize here, the count would drop from 1 to 0 under its other
    // user.
    failed.reset();
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 1);
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
}

TEST(BasicFrameworkSafeInitializerTest, GuardsOnTwoThreads)
{
    ASSERT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    std::atomic<int> initialized{0};
    auto user = [&] {
        BasicFrameworkSafeInitializer guard;
        if (guard.initialized)
            ++initialized;
        // Raised after the guard is built and initialized is counted, so once started reaches 2
        // both counts are final.
        ++started;
        // Keeps the guard alive until the main thread has seen both start-ups at once.
        while (!release)
            std::this_thread::yield();
    };
    std::thread first(user);
    std::thread second(user);
    while (started < 2)
        std::this_thread::yield();
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 2);
    EXPECT_EQ(initialized, 2);
    release = true;
    first.join();
    second.join();
    // Each guard is destroyed before its thread ends, so after the joins both shut-downs are done.
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
}

TEST(BasicFrameworkSafeInitializerTest, NestedGuardsOnOneThread)
{
    BasicFrameworkSafeInitializer outer;
    ASSERT_TRUE(outer.initialized);
    {
        BasicFrameworkSafeInitializer inner;
        EXPECT_TRUE(inner.initialized);
        EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 2);
    }
    // The inner guard gives back only its own start-up, from 2 to 1, and the framework stays up
    // for the outer one.
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 1);
}

}  // namespace

}  // namespace BasicFrameworkSafeInitializerTests
