// Intrusive counts (GRefCount, GThreadSafeRefCount) and the GSharedObject
// holder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/GNonCopyable.h"
#include "core/GRefCount.h"
#include "core/GSharedObject.h"

namespace {
namespace GRefCountTestLocal {

// A counted object that reports its destruction through a counter the test owns.
template <class Base>
class RefCountProbe : public Base {
public:
    explicit RefCountProbe(int& ioDeleted) : fDeleted(&ioDeleted) {}
    ~RefCountProbe() override { ++*fDeleted; }

private:
    int* fDeleted;
};

template <class Base>
class RefCountBasesTest : public ::testing::Test {};

typedef ::testing::Types<GRefCount, GThreadSafeRefCount> RefCountBases;

class RefCountBaseNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same<T, GRefCount>::value ? "GRefCount" : "GThreadSafeRefCount";
    }
};

TYPED_TEST_SUITE(RefCountBasesTest, RefCountBases, RefCountBaseNames);

TYPED_TEST(RefCountBasesTest, LastReleaseDeletesExactlyOnce)
{
    int deleted = 0;
    const RefCountProbe<TypeParam>* object = new RefCountProbe<TypeParam>(deleted);
    EXPECT_EQ(0, object->GetRefCount());

    object->Acquire();
    object->Acquire();
    EXPECT_EQ(2, object->GetRefCount());

    object->Release();
    EXPECT_EQ(0, deleted);
    EXPECT_EQ(1, object->GetRefCount());

    object->Release();
    EXPECT_EQ(1, deleted);
}

TYPED_TEST(RefCountBasesTest, CopyStartsUncountedAndAssignmentKeepsCount)
{
    int deleted = 0;
    RefCountProbe<TypeParam>* original = new RefCountProbe<TypeParam>(deleted);
    original->Acquire();
    original->Acquire();

    RefCountProbe<TypeParam>* copy = new RefCountProbe<TypeParam>(*original);
    EXPECT_EQ(0, copy->GetRefCount());
    copy->Acquire();
    *copy = *original;
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(2, original->GetRefCount());

    copy->Release();
    EXPECT_EQ(1, deleted);
    original->Release();
    original->Release();
    EXPECT_EQ(2, deleted);
}

TYPED_TEST(RefCountBasesTest, ObjectNeverAcquiredIsLeftAlone)
{
    int deleted = 0;
    {
        RefCountProbe<TypeParam> onStack(deleted);
        EXPECT_EQ(0, onStack.GetRefCount());
    }
    EXPECT_EQ(1, deleted);  // its own scope end only
}

// Several threads acquire and release one object while each also holds one
// reference of its own; the object must survive all of that and be deleted by
// the very last release, once.
class SharedAcrossThreads : public GThreadSafeRefCount {
public:
    SharedAcrossThreads(std::atomic<int>& ioDeleted, std::atomic<int>& ioFinalReleases)
        : fDeleted(ioDeleted), fFinalReleases(ioFinalReleases)
    {
    }
    ~SharedAcrossThreads() override
    {
        fFinalReleasesWhenDeleted = fFinalReleases.load();
        ++fDeleted;
    }

    static int fFinalReleasesWhenDeleted;

private:
    std::atomic<int>& fDeleted;
    std::atomic<int>& fFinalReleases;
};
int SharedAcrossThreads::fFinalReleasesWhenDeleted = -1;

TEST(GThreadSafeRefCountTest, ThreadsShareAndLastReleaseDeletesOnce)
{
    const int cThreads = 8;
    const int cRounds = 20000;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::atomic<int> deleted(0);
        std::atomic<int> finalReleases(0);
        std::atomic<bool> go(false);
        SharedAcrossThreads::fFinalReleasesWhenDeleted = -1;
        SharedAcrossThreads* object = new SharedAcrossThreads(deleted, finalReleases);
        for (int i = 0; i < cThreads; ++i)
            object->Acquire();  // one reference handed to each thread

        std::vector<std::thread> threads;
        for (int i = 0; i < cThreads; ++i) {
            threads.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                for (int round = 0; round < cRounds; ++round) {
                    object->Acquire();
                    object->Acquire();
                    object->Release();
                    object->Release();
                }
                ++finalReleases;
                object->Release();
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();

        ASSERT_EQ(1, deleted.load());
        EXPECT_EQ(cThreads, SharedAcrossThreads::fFinalReleasesWhenDeleted);
    }
}

class SharedProbe : public GThreadSafeRefCount {
public:
    explicit SharedProbe(int& ioDeleted) : fDeleted(ioDeleted) {}
    ~SharedProbe() override { ++fDeleted; }

private:
    int& fDeleted;
};

TEST(GSharedObjectTest, HoldsOneReferenceForItsLifetime)
{
    int deleted = 0;
    SharedProbe* object = new SharedProbe(deleted);
    {
        GSharedObject<SharedProbe> first(object);
        EXPECT_EQ(1, object->GetRefCount());
        {
            GSharedObject<SharedProbe> second(first);
            GSharedObject<SharedProbe> third;
            third = second;
            EXPECT_EQ(3, object->GetRefCount());
            EXPECT_TRUE(third == first);
            EXPECT_EQ(object, third.Get());
        }
        EXPECT_EQ(1, object->GetRefCount());
        EXPECT_EQ(0, deleted);
    }
    EXPECT_EQ(1, deleted);
}

TEST(GSharedObjectTest, AssigningTheHeldObjectAgainKeepsItAlive)
{
    int deleted = 0;
    SharedProbe* object = new SharedProbe(deleted);
    GSharedObject<SharedProbe> holder(object);

    holder = object;  // count 1 would reach 0 if released before acquired
    EXPECT_EQ(0, deleted);
    EXPECT_EQ(1, object->GetRefCount());

    GSharedObject<SharedProbe>& alias = holder;
    holder = alias;
    EXPECT_EQ(0, deleted);
    EXPECT_EQ(1, object->GetRefCount());

    holder.Reset();
    EXPECT_TRUE(holder.IsNull());
    EXPECT_EQ(1, deleted);
}

TEST(GSharedObjectTest, AssignmentReleasesTheOldObject)
{
    int deletedOld = 0;
    int deletedNew = 0;
    GSharedObject<SharedProbe> holder(new SharedProbe(deletedOld));
    SharedProbe* replacement = new SharedProbe(deletedNew);

    holder = replacement;
    EXPECT_EQ(1, deletedOld);
    EXPECT_EQ(1, replacement->GetRefCount());

    GSharedObject<SharedProbe> moved(std::move(holder));
    EXPECT_TRUE(holder.IsNull());
    EXPECT_EQ(1, replacement->GetRefCount());

    moved = static_cast<SharedProbe*>(nullptr);
    EXPECT_EQ(1, deletedNew);
}

// A holder inside the held object's own destructor path: the release run by an
// assignment must find the holder already pointing at the new object.
class ReportsHolderOnDeletion : public GThreadSafeRefCount {
public:
    ReportsHolderOnDeletion(GSharedObject<ReportsHolderOnDeletion>& inHolder, void*& outSeen)
        : fHolder(inHolder), fSeen(outSeen)
    {
    }
    ~ReportsHolderOnDeletion() override { fSeen = fHolder.Get(); }

private:
    GSharedObject<ReportsHolderOnDeletion>& fHolder;
    void*& fSeen;
};

TEST(GSharedObjectTest, ReleaseOfOldObjectSeesTheNewPointer)
{
    GSharedObject<ReportsHolderOnDeletion> holder;
    void* seen = &seen;
    holder = new ReportsHolderOnDeletion(holder, seen);
    holder = static_cast<ReportsHolderOnDeletion*>(nullptr);
    EXPECT_EQ(nullptr, seen);
}

class NotCopyable : public GNonCopyable {};
static_assert(!std::is_copy_constructible<NotCopyable>::value, "GNonCopyable forbids copies");
static_assert(!std::is_copy_assignable<NotCopyable>::value, "GNonCopyable forbids assignment");
static_assert(std::is_default_constructible<NotCopyable>::value, "derived classes construct");

}  // namespace GRefCountTestLocal
}  // namespace
