// Shared pointers with a count block (GSmartPtr) and owning pointers (GAutoPtr
// with GDeletePtr and GDeleteArrayPtr).
#include <gtest/gtest.h>

#include <utility>

#include "core/GAutoPtr.h"
#include "core/GSmartPtr.h"

namespace {
namespace GSmartPtrTestLocal {

// Counts destructions in a counter the test owns (or a shared one for arrays).
class PointeeProbe {
public:
    // Only the counter's address is kept, so the int must outlive the probe. The tests declare
    // their counters before the pointers that delete the probes.
    explicit PointeeProbe(int& ioDeleted) : fDeleted(&ioDeleted) {}
    // Array new can pass no argument to its elements, so default-built probes count in the static
    // counter instead.
    PointeeProbe() : fDeleted(&sArrayDeleted) {}
    // Virtual, so that deleting a derived probe through a base pointer also runs the derived
    // destructor.
    virtual ~PointeeProbe() { ++*fDeleted; }

    // Shared by all default-built probes and kept between tests; a test must set it to a known
    // value before counting.
    static int sArrayDeleted;

private:
    int* fDeleted;
};
int PointeeProbe::sArrayDeleted = 0;

// One complete deletion adds one to each counter. If the derived destructor were skipped, only the
// base counter could move, which shows the fault.
class DerivedPointeeProbe : public PointeeProbe {
public:
    DerivedPointeeProbe(int& ioDeleted, int& ioDerivedDeleted)
        : PointeeProbe(ioDeleted), fDerivedDeleted(ioDerivedDeleted)
    {
    }
    ~DerivedPointeeProbe() override { ++fDerivedDeleted; }

private:
    int& fDerivedDeleted;
};

TEST(GSmartPtrTest, FourCopiesDeleteOnceWhenTheLastGoes)
{
    int deleted = 0;
    // The copies live on the heap because locals would be destroyed in reverse order of
    // declaration, and this test needs an order of its own.
    GSmartPtr<PointeeProbe>* copies[4];
    copies[0] = new GSmartPtr<PointeeProbe>(new PointeeProbe(deleted));
    // Each copy is made from the one before, not from the first, so the count must be shared along
    // the whole chain to reach 4.
    for (int i = 1; i < 4; ++i)
        copies[i] = new GSmartPtr<PointeeProbe>(*copies[i - 1]);
    EXPECT_EQ(4, copies[3]->GetRefCount());
    EXPECT_EQ(copies[0]->Get(), copies[3]->Get());

    // Destroyed out of order: the last one to go deletes, whichever it is.
    const int order[4] = {2, 0, 3, 1};
    for (int i = 0; i < 4; ++i) {
        // Checked before each delete: after copies 2, 0 and 3 have gone the object must still
        // live, and only deleting copy 1 raises the counter to 1.
        EXPECT_EQ(0, deleted) << "before destroying copy " << order[i];
        delete copies[order[i]];
    }
    EXPECT_EQ(1, deleted);
}

TEST(GSmartPtrTest, NullPointerGivesEmptySmartPointer)
{
    GSmartPtr<PointeeProbe> empty(nullptr);
    GSmartPtr<PointeeProbe> defaulted;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(nullptr, empty.Get());
    // An empty pointer reports a count of 0, not 1, and copying or assigning it must cope with
    // having nothing to count.
    EXPECT_EQ(0, empty.GetRefCount());
    GSmartPtr<PointeeProbe> copy(empty);
    copy = defaulted;
    EXPECT_TRUE(copy.IsNull());
    EXPECT_TRUE(copy == empty);
}

TEST(GSmartPtrTest, AssignmentSharesTheOtherBlockAndReleasesTheOld)
{
    int deletedA = 0;
    int deletedB = 0;
    GSmartPtr<PointeeProbe> a(new PointeeProbe(deletedA));
    GSmartPtr<PointeeProbe> b(new PointeeProbe(deletedB));
    GSmartPtr<PointeeProbe> alsoB(b);

    // A's object goes from one holder to two, and B's from two to one, so nothing is deleted yet.
    b = a;  // b's old object still held by alsoB
    EXPECT_EQ(0, deletedB);
    EXPECT_EQ(2, a.GetRefCount());
    EXPECT_EQ(1, alsoB.GetRefCount());
    EXPECT_TRUE(a == b);

    // B's count falls from 1 to 0 and its object is deleted; a, b and alsoB now share A's object,
    // hence 3.
    alsoB = a;  // last holder of B's object goes
    EXPECT_EQ(1, deletedB);
    EXPECT_EQ(3, a.GetRefCount());

    GSmartPtr<PointeeProbe>& self = a;
    a = self;
    // Here the two smart pointers differ but hold the same object. Taking one share and releasing
    // one must leave the count at 3, just as plain self-assignment does.
    a = b;  // a copy of itself
    EXPECT_EQ(3, a.GetRefCount());
    EXPECT_EQ(0, deletedA);
}

TEST(GSmartPtrTest, ResetAndMoveHandOverTheObject)
{
    int deletedFirst = 0;
    int deletedSecond = 0;
    GSmartPtr<PointeeProbe> pointer(new PointeeProbe(deletedFirst));
    PointeeProbe* second = new PointeeProbe(deletedSecond);

    // Reset deletes the old object, as this was its only holder, and starts a new count of 1 for
    // the second.
    pointer.Reset(second);
    EXPECT_EQ(1, deletedFirst);
    EXPECT_EQ(second, pointer.Get());
    EXPECT_EQ(1, pointer.GetRefCount());

    // Treating the same raw pointer as new would delete the object while it is still held, or give
    // it a second count and so a second deletion.
    pointer.Reset(second);  // already held: must not be owned twice
    EXPECT_EQ(0, deletedSecond);
    EXPECT_EQ(1, pointer.GetRefCount());

    // A move transfers the share instead of adding one: the count stays 1 and the source is left
    // null, which is why it can still be queried below.
    GSmartPtr<PointeeProbe> moved(std::move(pointer));
    EXPECT_TRUE(pointer.IsNull());
    EXPECT_EQ(1, moved.GetRefCount());
    GSmartPtr<PointeeProbe> target;
    target = std::move(moved);
    EXPECT_EQ(0, deletedSecond);
    target.Reset();
    EXPECT_EQ(1, deletedSecond);
    EXPECT_TRUE(target.IsNull());
}

// A smart pointer reached from its object's destructor finds itself emptied.
class SeesItsHolder {
public:
    // The holder comes by reference because it is still empty while this object is being built;
    // only Reset puts the object into it afterwards.
    SeesItsHolder(GSmartPtr<SeesItsHolder>& inHolder, bool& outHolderEmpty)
        : fHolder(inHolder), fHolderEmpty(outHolderEmpty)
    {
    }
    // Runs while the holder is letting go of this object. It reads null only if the holder cleared
    // its pointer before calling delete.
    ~SeesItsHolder() { fHolderEmpty = fHolder.IsNull(); }

private:
    GSmartPtr<SeesItsHolder>& fHolder;
    bool& fHolderEmpty;
};

TEST(GSmartPtrTest, HolderIsClearedBeforeTheObjectIsDeleted)
{
    bool holderEmpty = false;
    {
        // The holder must exist before the object that refers to it, so it starts empty and is
        // filled by Reset. The flag is declared outside the block, since the destructor writes to
        // it when the block ends.
        GSmartPtr<SeesItsHolder> holder;
        holder.Reset(new SeesItsHolder(holder, holderEmpty));
    }
    EXPECT_TRUE(holderEmpty);
}

// GAutoPtr construction and Reset: whether the object is deleted at the end
// depends only on the owns flag given last.
struct AutoPtrOwnershipCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* fName;
    bool fOwnsAtConstruction;
    bool fResetToSameObject;
    // Read only when fResetToSameObject is true; in the other rows its value has no effect.
    bool fOwnsAtReset;
    int fExpectedDeletions;
};

class GAutoPtrOwnershipTest : public ::testing::TestWithParam<AutoPtrOwnershipCase> {};

TEST_P(GAutoPtrOwnershipTest, DeletesOnlyWhenOwning)
{
    const AutoPtrOwnershipCase& c = GetParam();
    int deleted = 0;
    PointeeProbe* object = new PointeeProbe(deleted);
    {
        GAutoPtr<PointeeProbe> pointer(object, c.fOwnsAtConstruction);
        EXPECT_EQ(object, pointer.Get());
        EXPECT_EQ(c.fOwnsAtConstruction, pointer.IsOwner());
        if (c.fResetToSameObject)
            pointer.Reset(object, c.fOwnsAtReset);
        // Resetting to the same object changes only the owns flag. An owning pointer must not
        // delete its old object here, as it is also the new one.
        EXPECT_EQ(0, deleted);
    }
    EXPECT_EQ(c.fExpectedDeletions, deleted);
    // When the pointer did not own the object, the test still does and must free it. When it did,
    // object already dangles and must not be touched.
    if (deleted == 0)
        delete object;
}

// In the third row the pointer owns at first, then Reset passes the same object with false, so the
// scope ends with 0 deletions. The fourth row goes the other way and ends with 1.
const AutoPtrOwnershipCase cAutoPtrOwnershipCases[] = {
    {"Owning", true, false, false, 1},
    {"NotOwning", false, false, false, 0},
    {"OwningResetToNotOwning", true, true, false, 0},
    {"NotOwningResetToOwning", false, true, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, GAutoPtrOwnershipTest, ::testing::ValuesIn(cAutoPtrOwnershipCases),
                         [](const ::testing::TestParamInfo<AutoPtrOwnershipCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

GAutoPtr<PointeeProbe> MakeOwned(int& ioDeleted)
{
    // Whether the return copies or is elided, ownership must have left the local before its
    // destructor runs; the caller checks that the counter is still 0.
    GAutoPtr<PointeeProbe> local(new PointeeProbe(ioDeleted));
    return local;
}

TEST(GAutoPtrTest, CopyHandsOverOwnership)
{
    int deleted = 0;
    {
        GAutoPtr<PointeeProbe> result = MakeOwned(deleted);
        EXPECT_EQ(0, deleted);
        ASSERT_TRUE(result.IsOwner());

        const GAutoPtr<PointeeProbe>& source = result;
        // Copying changes the source's ownership even through a const reference, so const does not
        // protect a GAutoPtr from losing its object.
        GAutoPtr<PointeeProbe> copy(source);  // from a const reference
        EXPECT_TRUE(copy.IsOwner());
        EXPECT_FALSE(result.IsOwner());
        EXPECT_EQ(result.Get(), copy.Get());  // the source keeps a borrowed pointer

        // By now result only borrows, so this copy has no ownership to take. Of the three pointers
        // only copy deletes at the end of the block, giving 1.
        GAutoPtr<PointeeProbe> again(result);  // copying a borrower gives a borrower
        EXPECT_FALSE(again.IsOwner());
    }
    EXPECT_EQ(1, deleted);
}

TEST(GAutoPtrTest, AssignmentDeletesTheOldOwnedObject)
{
    int deletedA = 0;
    int deletedB = 0;
    GAutoPtr<PointeeProbe> a(new PointeeProbe(deletedA));
    GAutoPtr<PointeeProbe> b(new PointeeProbe(deletedB));

    // A's object is deleted, and a takes over B's object while b keeps a borrowed pointer to it.
    a = b;
    EXPECT_EQ(1, deletedA);
    EXPECT_TRUE(a.IsOwner());
    EXPECT_FALSE(b.IsOwner());

    GAutoPtr<PointeeProbe>& self = a;
    a = self;
    EXPECT_TRUE(a.IsOwner());

    // Both already point to B's object and a owns it. Deleting the target's old object without
    // comparing pointers would destroy the very object being handed over.
    b = a;  // same object back: ownership returns, nothing deleted
    EXPECT_TRUE(b.IsOwner());
    EXPECT_FALSE(a.IsOwner());
    EXPECT_EQ(0, deletedB);

    // a only borrows, so its Reset deletes nothing; the deletion comes from b's Reset.
    a.Reset();
    b.Reset();
    EXPECT_EQ(1, deletedB);
    EXPECT_TRUE(b.IsNull());
}

TEST(GAutoPtrTest, ReleaseGivesUpOwnership)
{
    int deleted = 0;
    PointeeProbe* object = nullptr;
    {
        GAutoPtr<PointeeProbe> pointer(new PointeeProbe(deleted));
        // Release drops ownership but keeps the address, so Get still returns it. From here the
        // caller must delete the object.
        object = pointer.Release();
        EXPECT_FALSE(pointer.IsOwner());
        EXPECT_EQ(object, pointer.Get());
    }
    EXPECT_EQ(0, deleted);
    delete object;
}

TEST(GAutoPtrTest, DerivedObjectDeletedThroughItsVirtualDestructor)
{
    int deleted = 0;
    int derivedDeleted = 0;
    {
        GAutoPtr<DerivedPointeeProbe> derived(new DerivedPointeeProbe(deleted, derivedDeleted));
        GAutoPtr<PointeeProbe> base(derived);
        EXPECT_TRUE(base.IsOwner());
        EXPECT_FALSE(derived.IsOwner());
        GAutoPtr<PointeeProbe> assigned;
        // The temporary dies at the end of this statement, so ownership must pass to assigned
        // before that, across the conversion from derived to base.
        assigned = GAutoPtr<DerivedPointeeProbe>(new DerivedPointeeProbe(deleted, derivedDeleted));
        EXPECT_TRUE(assigned.IsOwner());
    }
    // Two derived objects were made and each adds one to both counters, although the pointers that
    // delete them are typed to the base class.
    EXPECT_EQ(2, deleted);
    EXPECT_EQ(2, derivedDeleted);
}

TEST(GAutoPtrTest, ArrayDeleterDeletesEveryElement)
{
    PointeeProbe::sArrayDeleted = 0;
    {
        GAutoPtr<PointeeProbe, GDeleteArrayPtr> array(new PointeeProbe[5]);
        // Reset must free the old array with delete[], running five destructors; the end of the
        // block runs three more, which gives 8.
        array.Reset(new PointeeProbe[3]);
        EXPECT_EQ(5, PointeeProbe::sArrayDeleted);
    }
    EXPECT_EQ(8, PointeeProbe::sArrayDeleted);
    {
        // The borrowing pointer leaves the count at 8, and the test's own delete[] then adds two
        // to make 10.
        PointeeProbe* borrowed = new PointeeProbe[2];
        { GAutoPtr<PointeeProbe, GDeleteArrayPtr> notOwning(borrowed, false); }
        EXPECT_EQ(8, PointeeProbe::sArrayDeleted);
        delete[] borrowed;
    }
    EXPECT_EQ(10, PointeeProbe::sArrayDeleted);
}

}  // namespace GSmartPtrTestLocal
}  // namespace
