// Values: handles sharing a counted implementation, which the last handle
// deletes.
#include "core/GValue.h"

#include <gtest/gtest.h>

namespace {
namespace GValueTestLocal {

// An implementation that reports its deletion.
class CountedValueImp : public GValueImp {
public:
    CountedValueImp(int32_t inType, int* ioDeleted) : fType(inType), fDeleted(ioDeleted) {}
    ~CountedValueImp() override { ++*fDeleted; }
    int32_t GetType() const override { return fType; }

private:
    int32_t fType;
    int* fDeleted;
};

TEST(GValueTest, CopiesShareAndTheLastDeletes)
{
    int deleted = 0;
    CountedValueImp* imp = new CountedValueImp(7, &deleted);
    EXPECT_EQ(imp->GetRefCount(), 0);
    {
        GValue value(imp);
        EXPECT_EQ(imp->GetRefCount(), 1);
        EXPECT_EQ(value.GetType(), 7);
        {
            GValue copy(value);
            EXPECT_EQ(copy.GetImp(), imp);
            EXPECT_EQ(imp->GetRefCount(), 2);
            EXPECT_EQ(copy.GetType(), 7);
        }
        EXPECT_EQ(imp->GetRefCount(), 1);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(GValueTest, AssignmentMovesTheShares)
{
    int deletedA = 0;
    int deletedB = 0;
    CountedValueImp* a = new CountedValueImp(1, &deletedA);
    CountedValueImp* b = new CountedValueImp(2, &deletedB);
    GValue first(a);
    GValue second(b);
    GValue third(b);

    // first lets go of its only share of a, which is deleted.
    first = second;
    EXPECT_EQ(deletedA, 1);
    EXPECT_EQ(first.GetType(), 2);
    EXPECT_EQ(b->GetRefCount(), 3);

    // Assigning between holders of the same implementation changes nothing.
    second = third;
    EXPECT_EQ(b->GetRefCount(), 3);
    EXPECT_EQ(deletedB, 0);

    // Assigning the empty value releases the share.
    first = GValue();
    second = GValue();
    EXPECT_EQ(first.GetType(), GValue::cNoType);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(deletedB, 0);
    third = GValue();
    EXPECT_EQ(deletedB, 1);
}

TEST(GValueTest, SelfAssignmentKeepsTheOnlyShare)
{
    int deleted = 0;
    CountedValueImp* imp = new CountedValueImp(3, &deleted);
    {
        GValue value(imp);
        GValue& alias = value;
        value = alias;
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(imp->GetRefCount(), 1);
        EXPECT_EQ(value.GetType(), 3);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(GValueTest, EmptyValue)
{
    GValue empty;
    GValue copy(empty);
    GValue fromNull(nullptr);
    copy = fromNull;
    EXPECT_EQ(empty.GetImp(), nullptr);
    EXPECT_EQ(copy.GetType(), GValue::cNoType);
    EXPECT_EQ(fromNull.GetType(), GValue::cNoType);
}

}  // namespace GValueTestLocal
}  // namespace
