#include <gtest/gtest.h>

#include <stdexcept>

#include "core/GRecursionLock.h"

TEST(GRecursionLockTest, ACounterOfZeroIsClosedAtOnce)
{
    int32_t counter = 0;
    {
        GRecursionLock lock(counter);
        EXPECT_TRUE(lock.IsClosed());
        EXPECT_FALSE(lock.IsOpen());
        EXPECT_EQ(counter, -1);
    }
    EXPECT_EQ(counter, 0);
}

TEST(GRecursionLockTest, ACounterOfOneLetsExactlyOneHolderIn)
{
    int32_t counter = 1;
    {
        GRecursionLock outer(counter);
        EXPECT_TRUE(outer.IsOpen());
        {
            GRecursionLock inner(counter);
            EXPECT_TRUE(inner.IsClosed());
            EXPECT_TRUE(outer.IsClosed());  // both look at the same counter
        }
        EXPECT_TRUE(outer.IsOpen());
    }
    EXPECT_EQ(counter, 1);

    GRecursionLock again(counter);
    EXPECT_TRUE(again.IsOpen());
}

TEST(GRecursionLockTest, AnExceptionLeavingTheScopeGivesTheCountBack)
{
    int32_t counter = 1;
    EXPECT_THROW(
        {
            GRecursionLock lock(counter);
            EXPECT_TRUE(lock.IsOpen());
            throw std::runtime_error("leave");
        },
        std::runtime_error);
    EXPECT_EQ(counter, 1);
}
