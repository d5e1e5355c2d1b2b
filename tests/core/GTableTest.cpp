/*
 * Checks a growable array and the iterators that stay registered with it while it is edited. Small
 * helpers build tables and turn them into plain vectors, so that each test can compare contents,
 * capacity and iterator positions after a series of edits. Two element types share static
 * counters, one for live objects and one for the copies left before a copy throws, so lifetimes
 * and failures can be followed both for elements that are moved and for elements relocated by
 * their bytes. Because these counters are static, the typed tests reset them before each run and
 * expect no live elements afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/GAllocator.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "tests/support/CheckingBuild.h"

namespace GTableTestTypes {

// Element counting its live objects and copies; a copy can be made to throw.
// It holds a pointer to itself, so relocating it by its bytes would show:
// it is relocated by move construction.
class Tracked {
public:
    // Blob counts its objects here too, so one number covers both element types.
    static int sLive;
    // Counts down with each copy construction: with 2, two copies succeed and the third throws. It
    // then stays at 0, so later copies go on throwing until a test sets it again.
    static int sThrowAfterCopies;  // -1: copies never throw

    Tracked(int32_t inValue = 0) : fValue(inValue), fSelf(this) { ++sLive; }
    // The throw comes before the count is raised. An object whose constructor throws is never
    // destroyed, so counting it first would leave sLive one too high.
    Tracked(const Tracked& inOther) : fValue(inOther.fValue), fSelf(this)
    {
        ThrowIfAsked();
        ++sLive;
    }
    // Never throws and leaves the countdown alone, so moving elements to new storage cannot fail.
    // The source stays counted until its own destructor runs.
    Tracked(Tracked&& ioOther) noexcept : fValue(ioOther.fValue), fSelf(this) { ++sLive; }
    // No object is created here, so the live count stays as it is, and fSelf must keep pointing to
    // this object and not to the other one's place. Assignment does not use the countdown either.
    Tracked& operator=(const Tracked& inOther)
    {
        fValue = inOther.fValue;
        return *this;
    }
    ~Tracked()
    {
        EXPECT_EQ(fSelf, this) << "relocated without its move constructor";
        fSelf = nullptr;
        --sLive;
    }

    bool operator==(const Tracked& inOther) const { return fValue == inOther.fValue; }
    // An element whose bytes were copied to another address reports -999, so a comparison of
    // values fails even before the destructor's check is reached.
    int32_t Value() const { return fSelf == this ? fValue : -999; }

    static void ThrowIfAsked()
    {
        if (sThrowAfterCopies == 0)
            throw std::runtime_error("copy failed");
        if (sThrowAfterCopies > 0)
            --sThrowAfterCopies;
    }

private:
    int32_t fValue;
    Tracked* fSelf;
};
int Tracked::sLive = 0;
int Tracked::sThrowAfterCopies = -1;

// Element that declares itself relocatable by its bytes and has only a
// (possibly throwing) copy constructor, as the framework's buffers do.
class Blob {
public:
    // The trait asserted below has to pick this up; the table may then relocate a Blob without
    // calling any constructor.
    static constexpr bool cBitwiseRelocatable = true;

    Blob(int32_t inValue = 0) : fValue(inValue) { ++Tracked::sLive; }
    // Declaring this constructor means that Blob gets no implicit move constructor, so even a
    // temporary is copied and may throw. Relocating by bytes is what keeps growth and shifting
    // free of that failure.
    Blob(const Blob& inOther) : fValue(inOther.fValue)
    {
        Tracked::ThrowIfAsked();
        ++Tracked::sLive;
    }
    Blob& operator=(const Blob& inOther)
    {
        fValue = inOther.fValue;
        return *this;
    }
    ~Blob() { --Tracked::sLive; }

    bool operator==(const Blob& inOther) const { return fValue == inOther.fValue; }
    int32_t Value() const { return fValue; }

private:
    int32_t fValue;
};

static_assert(GIsBitwiseRelocatable<Blob>::value, "Blob declares itself relocatable");
static_assert(!GIsBitwiseRelocatable<Tracked>::value, "Tracked is moved");
static_assert(GIsBitwiseRelocatable<int32_t>::value && GIsBitwiseRelocatable<char*>::value, "plain values");

// Reads the elements through Value() and by reference, so it makes no copies of them and does not
// disturb the countdown.
template <class T>
std::vector<int32_t> Values(const GTable<T>& inTable)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        values.push_back(inTable[i].Value());
    return values;
}

// Also works for a table without storage: GetData() is then null and the count 0, which gives an
// empty vector.
std::vector<int32_t> Ints(const GTable<int32_t>& inTable)
{
    return std::vector<int32_t>(inTable.GetData(), inTable.GetData() + inTable.GetCount());
}

// The values are appended one by one, so the capacity follows the doubling: three or four values
// give capacity 4, and five give 8. Several tests depend on these capacities.
GTable<int32_t> MakeInts(std::initializer_list<int32_t> inValues)
{
    GTable<int32_t> table;
    for (int32_t value : inValues)
        table.Append(value);
    return table;
}

// --- growth --------------------------------------------------------------

TEST(GTableGrowth, SingleAppendsDoubleFromTwo)
{
    GTable<int32_t> table;
    EXPECT_EQ(table.GetCapacity(), 0);
    EXPECT_EQ(table.GetData(), nullptr);
    // The capacity after each append: the first one allocates 2, and the third, fifth and ninth
    // each find the table full and double it.
    const int32_t expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int32_t i = 0; i < 9; ++i) {
        table.Append(i);
        EXPECT_EQ(table.GetCapacity(), expected[i]) << "after " << i + 1 << " appends";
    }
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(GTableGrowth, BulkAppendGrowsOnceUnlessIterating)
{
    const int32_t source[30] = {};
    GTable<int32_t> table = MakeInts({1, 2, 3});  // capacity 4
    table.Append(source, 2);                      // 5 > 4: max(8, 5)
    EXPECT_EQ(table.GetCapacity(), 8);
    table.Append(source, 20);  // 25 > 8: max(16, 25)
    EXPECT_EQ(table.GetCapacity(), 25);
    EXPECT_EQ(table.GetCount(), 25);

    GTable<int32_t> iterated = MakeInts({1, 2, 3, 4, 5});  // capacity 8
    // The live iterator is what changes the growth. Without it, 5 + 20 elements would get max(16,
    // 25) = 25 at once; with it, the single appends double the capacity from 8 to 16 and then to
    // 32.
    GTableIterator it(iterated);
    iterated.Append(source, 20);  // one at a time: 16, then 32
    EXPECT_EQ(iterated.GetCapacity(), 32);
    EXPECT_EQ(iterated.GetCount(), 25);
}

TEST(GTableGrowth, ReserveIsExactAndSetCountZeroFills)
{
    GTable<int32_t> table = MakeInts({7, 8, 9});
    // Reserve sets just the capacity asked for, without doubling, and the smaller request below
    // does nothing. SetCount(13) likewise grows to 13 exactly. Lowering the count keeps the
    // storage, and a negative count is taken as 0.
    table.Reserve(10);
    EXPECT_EQ(table.GetCapacity(), 10);
    table.Reserve(5);
    EXPECT_EQ(table.GetCapacity(), 10);
    table.SetCount(13);
    EXPECT_EQ(table.GetCapacity(), 13);
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    table.SetCount(2);
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(table.GetCapacity(), 13);
    table.SetCount(-4);
    EXPECT_TRUE(table.IsEmpty());
}

TEST(GTableGrowth, SizesBeyondThirtyTwoBitsThrowBeforeAllocating)
{
    GTable<int64_t> table;
    // 0x20000000 elements of 8 bytes are 2^32 bytes, one more than 32 bits can express, so an
    // unchecked 32-bit size would wrap to 0. The table has to stay empty and usable after the
    // throw.
    EXPECT_THROW(table.Reserve(0x20000000), GMemoryException);  // 4 GiB
    EXPECT_EQ(table.GetCapacity(), 0);
    table.Append(1);
    EXPECT_EQ(table[0], 1);
}

// Storage goes back to the allocator with the size it was allocated with: a
// medium block freed with its size is the next block of that size.
TEST(GTableGrowth, StorageIsFreedWithItsSize)
{
    G_SKIP_WITH_HEAP_BLOCKS();
    GAllocator& allocator = GAllocator::GetInstance();
    void* storage;
    {
        GTable<int32_t> table;
        table.Reserve(100);  // 400 bytes
        // The address is kept only for comparison; nothing is read through it once the block has
        // been freed.
        storage = table.GetData();
        table.Reserve(150);  // the 400-byte block is freed here
        void* reused = allocator.Alloc(400);
        EXPECT_EQ(reused, storage);
        // The block goes back with the same size, 400. The address noted next is that of the
        // table's 600-byte block, 150 elements of 4 bytes, which the destructor frees at the end
        // of this scope.
        allocator.Free(reused, 400);
        storage = table.GetData();
    }
    void* reused = allocator.Alloc(600);
    EXPECT_EQ(reused, storage);
    allocator.Free(reused, 600);
}

// --- editing -------------------------------------------------------------

TEST(GTableEditing, InsertRemoveFindAndAddUnique)
{
    GTable<int32_t> table = MakeInts({10, 20, 30});
    // Insert gives access to the new element. Index 4 in the next call equals the count, so that
    // one inserts at the end.
    EXPECT_EQ(table.Insert(0, 5), 5);
    table.Insert(4, 40);
    table.Insert(2, 15);
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{5, 10, 15, 20, 30, 40}));
    table.RemoveAt(0);
    table.RemoveAt(4);
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{10, 15, 20, 30}));
    EXPECT_EQ(table.Find(20), 2);
    EXPECT_EQ(table.Find(99), -1);
    // A value already present gives its index and adds nothing; a new one is appended, here as
    // index 4.
    EXPECT_EQ(table.AddUnique(15), 1);
    EXPECT_EQ(table.AddUnique(99), 4);
    EXPECT_TRUE(table.Remove(15));
    EXPECT_FALSE(table.Remove(15));
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{10, 20, 30, 99}));
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    // RemoveAll keeps the storage. The capacity went from 4 to 8 when 40 was inserted as the fifth
    // element.
    EXPECT_EQ(table.GetCapacity(), 8);
}

TEST(GTableEditing, OwnElementsCanBeAppendedAndInserted)
{
    GTable<std::string> table;
    // The text is long enough to be kept on the heap, so a copy taken from an element already
    // destroyed would be likely to show.
    table.Append("first element, too long for a short string");
    table.Append("b");
    // Two elements in capacity 2: the next append has to grow while its argument still lies in the
    // old storage.
    ASSERT_EQ(table.GetCapacity(), table.GetCount());
    table.Append(table[0]);  // growing frees the old storage after the copy
    table.Insert(0, table[2]);
    table.Insert(1, table[3]);  // with room: the source moves during the shift
    // The long text is now at 0, 1, 2 and 4, and "b" has been pushed from 1 to 3.
    ASSERT_EQ(table.GetCount(), 5);
    EXPECT_EQ(table[0], "first element, too long for a short string");
    EXPECT_EQ(table[1], "first element, too long for a short string");
    EXPECT_EQ(table[3], "b");

    GTable<int32_t> ints = MakeInts({1, 2, 3, 4});
    // The source is the table's own full storage of four elements, so growing to 8 must not free
    // it before it has been read.
    ints.Append(ints.GetData(), ints.GetCount());
    EXPECT_EQ(Ints(ints), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
    GTableIterator it(ints);
    ints.Append(ints.GetData(), ints.GetCount());  // one at a time, growing on the way
    EXPECT_EQ(ints.GetCount(), 16);
    EXPECT_EQ(Ints(ints)[15], 4);
}

// --- iterators -----------------------------------------------------------

// Edits made while a forward iteration stands on "c" of [a, b, c, d].
struct IteratorEditCase {
    const char* name;
    void (*edit)(GTable<int32_t>&);
    int32_t index;                   // the iterator's index after the edit
    // In the cases below it is 2 where the element the iterator stood on is gone, and 0 where that
    // element is still in the table.
    int32_t state;                   // and its state
    std::vector<int32_t> following;  // what the next steps yield
};

std::string IteratorEditCaseName(const testing::TestParamInfo<IteratorEditCase>& inInfo)
{
    return inInfo.param.name;
}

class GTableIteratorEdits : public testing::TestWithParam<IteratorEditCase> {};

TEST_P(GTableIteratorEdits, KeepTheIterationInStep)
{
    const IteratorEditCase& c = GetParam();
    GTable<int32_t> table = MakeInts({'a', 'b', 'c', 'd'});
    GTableIterator it(table);
    // A new iterator stands before the first element, so the third step reaches index 2.
    ASSERT_TRUE(it.Next() && it.Next() && it.Next());
    ASSERT_EQ(table[it.GetIndex()], 'c');
    c.edit(table);
    EXPECT_EQ(it.GetIndex(), c.index);
    EXPECT_EQ(it.GetState(), c.state);
    std::vector<int32_t> following;
    while (it.Next())
        following.push_back(table[it.GetIndex()]);
    EXPECT_EQ(following, c.following);
    // A finished forward iteration rests at the count, whatever the edit did to the table's size.
    EXPECT_EQ(it.GetIndex(), table.GetCount());
}

// When the current element is removed, the index steps back by one, so the next step lands on its
// successor: without "c", index 1 is followed by "d" at 2. An insertion at or before the current
// index moves it up by one. Assigning a new table puts the iterator on the last new element, so
// none of them is visited.
INSTANTIATE_TEST_SUITE_P(
    Forward, GTableIteratorEdits,
    testing::Values(
        IteratorEditCase{"RemoveCurrent", [](GTable<int32_t>& t) { t.RemoveAt(2); }, 1, 2, {'d'}},
        IteratorEditCase{"RemoveBefore", [](GTable<int32_t>& t) { t.RemoveAt(0); }, 1, 0, {'d'}},
        IteratorEditCase{"RemoveAfter", [](GTable<int32_t>& t) { t.RemoveAt(3); }, 2, 0, {}},
        IteratorEditCase{"InsertAtStart", [](GTable<int32_t>& t) { t.Insert(0, 'x'); }, 3, 0, {'d'}},
        IteratorEditCase{"InsertAtCurrent", [](GTable<int32_t>& t) { t.Insert(2, 'x'); }, 3, 0, {'d'}},
        IteratorEditCase{"InsertAfterCurrent", [](GTable<int32_t>& t) { t.Insert(3, 'x'); }, 2, 0, {'x', 'd'}},
        IteratorEditCase{"AppendDuringWalk", [](GTable<int32_t>& t) { t.Append('x'); }, 2, 0, {'d', 'x'}},
        IteratorEditCase{"RemoveCurrentThenInsertThere",
                         [](GTable<int32_t>& t) {
                             // After the removal the index is 1. The insertion at 2 moves it to 2,
                             // so the new element takes the removed one's place and is passed
                             // over, and the iteration goes on with "d" at 3.
                             t.RemoveAt(2);
                             t.Insert(2, 'x');
                         },
                         2, 2, {'d'}},
        IteratorEditCase{"RemoveRunAroundCurrent",
                         [](GTable<int32_t>& t) {
                             // The first removal takes "b" and moves "c", with the iterator, to
                             // index 1. The second takes "c" itself and leaves the index at 0, so
                             // "d" at 1 is next.
                             t.RemoveAt(1);
                             t.RemoveAt(1);
                         },
                         0, 2, {'d'}},
        IteratorEditCase{"RemoveAll", [](GTable<int32_t>& t) { t.RemoveAll(); }, -1, 2, {}},
        IteratorEditCase{"ShrinkPastCurrent", [](GTable<int32_t>& t) { t.SetCount(2); }, 1, 2, {}},
        IteratorEditCase{"GrowWithSetCount", [](GTable<int32_t>& t) { t.SetCount(5); }, 2, 0, {'d', 0}},
        IteratorEditCase{"AssignOver", [](GTable<int32_t>& t) { t = MakeInts({1, 2, 3}); }, 2, 2, {}}),
    IteratorEditCaseName);

TEST(GTableIterator, ReverseWalkFollowsRemovalOfTheCurrentElement)
{
    GTable<int32_t> table = MakeInts({'a', 'b', 'c', 'd'});
    std::vector<int32_t> seen;
    // The second argument asks for a walk from the end. Removing "c" at index 2 moves "d" into
    // that place, and the walk must go on to "b" at 1 without visiting "d" again. It ends at -1.
    GTableIterator it(table, true);
    while (it.Next()) {
        seen.push_back(table[it.GetIndex()]);
        if (table[it.GetIndex()] == 'c')
            table.RemoveAt(it.GetIndex());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{'d', 'c', 'b', 'a'}));
    EXPECT_EQ(it.GetIndex(), -1);
    EXPECT_EQ(Ints(table), (std::vector<int32_t>{'a', 'b', 'd'}));
}

TEST(GTableIterator, DestroyingTheTableDetachesItsIterators)
{
    // Created with new so that it can be destroyed while the iterators first and fourth are still
    // alive.
    GTable<Tracked>* table = new GTable<Tracked>;
    table->Append(Tracked(1));
    table->Append(Tracked(2));
    GTableIterator first(*table);
    {
        GTableIterator second(*table);
        GTableIterator third(*table);
        ASSERT_TRUE(first.Next());
    }  // unlinked from the middle and the head of the list
    GTableIterator fourth(*table, true);
    delete table;
    EXPECT_EQ(Tracked::sLive, 0);
    for (GTableIterator* it : {&first, &fourth}) {
        EXPECT_TRUE(it->IsDetached());
        EXPECT_EQ(it->GetIndex(), -1);
        // Asked twice, because a detached iterator has to stay finished and must not touch the
        // freed table.
        EXPECT_FALSE(it->Next());
        EXPECT_FALSE(it->Next());
    }
}

// The subjects' and signals' loop: members attach and detach while they are
// being called.
TEST(GTableIterator, MembersDetachingAndAttachingDuringTheWalk)
{
    // The list becomes 2 3 4 5 6 after member 1, then 3 5 6 7 after member 2, 5 6 7 after member
    // 5, and 8 5 6 7 after member 7. Member 4 is removed before its turn, and 8 lands in front of
    // the iterator, so neither is called.
    GTable<int32_t> members = MakeInts({1, 2, 3, 4, 5, 6});
    std::vector<int32_t> called;
    GTableIteratorT<int32_t> it(members);
    while (it.Next()) {
        // Copied out of the table first, because the edits below may remove or move the element.
        const int32_t member = it.Current();
        called.push_back(member);
        switch (member) {
        case 1:  // detaches itself
            members.Remove(1);
            break;
        case 2:  // detaches a later member and itself, attaches a new one
            members.Remove(4);
            members.Remove(2);
            members.Append(7);
            break;
        case 5:  // detaches an earlier one
            members.Remove(3);
            break;
        case 7:  // attaches one at the front: not called in this walk
            members.Insert(0, 8);
            break;
        }
    }
    EXPECT_EQ(called, (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(Ints(members), (std::vector<int32_t>{8, 5, 6, 7}));
    EXPECT_EQ(it.GetIndex(), members.GetCount());
}

TEST(GTableIterator, FindTriesTheElementsUnderLiveIteratorsFirst)
{
    GTable<int32_t> table = MakeInts({'x', 'y', 'x'});
    {
        GTableIterator it(table);
        it.Next();
        it.Next();
        it.Next();
        // Index 0 also holds "x", but the iterator stands on index 2, so that one is found. Remove
        // takes the same one, which leaves the first "x" in place and the walk at its end. Once
        // the iterator is gone, Find gives 0.
        EXPECT_EQ(table.Find('x'), 2);
        EXPECT_TRUE(table.Remove('x'));  // the one being visited
        EXPECT_EQ(Ints(table), (std::vector<int32_t>{'x', 'y'}));
        EXPECT_FALSE(it.Next());
    }
    EXPECT_FALSE(table.HasIterators());
    EXPECT_EQ(table.Find('x'), 0);
}

// --- copies --------------------------------------------------------------

TEST(GTableCopy, CopiesAreIndependentAndCarryNoIterators)
{
    GTable<std::string> source;
    source.Append("one");
    source.Append("two");
    source.Append("three");
    GTableIterator it(source);
    it.Next();

    // The copy's storage fits its three elements exactly, although single appends gave the source
    // room for four.
    GTable<std::string> copy(source);
    EXPECT_FALSE(copy.HasIterators());
    EXPECT_EQ(copy.GetCapacity(), 3);
    copy[0] = "changed";
    copy.RemoveAt(1);
    EXPECT_EQ(source[0], "one");
    EXPECT_EQ(source.GetCount(), 3);
    EXPECT_EQ(it.GetIndex(), 0);

    GTable<std::string> assigned;
    assigned.Append("old");
    assigned = source;
    // Assigning a table to itself must not clear the elements before they have been copied.
    assigned = assigned;
    ASSERT_EQ(assigned.GetCount(), 3);
    EXPECT_EQ(assigned[2], "three");
    EXPECT_FALSE(assigned.HasIterators());

    // The new table takes over the contents, and the old one is left empty and without storage.
    GTable<std::string> moved(std::move(assigned));
    EXPECT_EQ(moved.GetCount(), 3);
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.GetData(), nullptr);

    // Moving a table away ends iterations over it.
    GTable<std::string> target;
    // The iterator has visited only index 0 of three, yet it finishes: it does not follow the
    // elements to the target.
    target = std::move(source);
    EXPECT_EQ(target[1], "two");
    EXPECT_FALSE(it.Next());
    EXPECT_TRUE(source.IsEmpty());
}

TEST(GTableCopy, TablesOfTables)
{
    GTable<GTable<int32_t>> outer;
    for (int32_t i = 0; i < 5; ++i)
        outer.Append(MakeInts({i, i + 1}));
    // This iterator is registered with the inner table at outer[0], which the insertion below
    // shifts to index 1.
    GTableIterator inner(outer[0]);
    ASSERT_TRUE(inner.Next());
    outer.Insert(0, MakeInts({99}));  // moves outer[0]: iterations over it end
    EXPECT_FALSE(inner.Next());
    GTable<GTable<int32_t>> copy = outer;
    // The copy has inner tables of its own, so clearing the outer table leaves its six entries
    // readable.
    outer.RemoveAll();
    ASSERT_EQ(copy.GetCount(), 6);
    EXPECT_EQ(Ints(copy[0]), (std::vector<int32_t>{99}));
    EXPECT_EQ(Ints(copy[5]), (std::vector<int32_t>{4, 5}));
}

// --- element lifetimes and failures, for moved and for byte-relocated elements

template <class T>
class GTableElements : public testing::Test {
protected:
    void SetUp() override
    {
        // The counters are static and keep their values from test to test, so each test sets its
        // own start.
        Tracked::sLive = 0;
        Tracked::sThrowAfterCopies = -1;
    }
    void TearDown() override
    {
        // The locals of the test body are already gone here, so anything but 0 points to an
        // element that was leaked or destroyed too often.
        Tracked::sThrowAfterCopies = -1;
        EXPECT_EQ(Tracked::sLive, 0) << "elements leaked or destroyed twice";
    }

    // Gives the values 0 to inCount - 1. For Blob each append copies the temporary, so the
    // countdown has to be off when this is called.
    static GTable<T> Make(int32_t inCount)
    {
        GTable<T> table;
        for (int32_t i = 0; i < inCount; ++i)
            table.Append(T(i));
        return table;
    }
};

class ElementTypeNames {
public:
    // Supplies a readable suffix for the test names in place of the type's index, which is not
    // used.
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same<T, Tracked>::value ? "Moved" : "ByteRelocated";
    }
};

typedef testing::Types<Tracked, Blob> ElementTypes;
TYPED_TEST_SUITE(GTableElements, ElementTypes, ElementTypeNames);

TYPED_TEST(GTableElements, EveryElementIsDestroyedExactlyOnce)
{
    {
        // The values go from 0 1 2 3 to 0 10 1 2 3, then 11 0 10 1 2 3, and after RemoveAt(3) to
        // 11 0 10 2 3. SetCount(9) adds four default elements, and SetCount(4) cuts the table back
        // to 11 0 10 2.
        GTable<TypeParam> table = this->Make(4);
        EXPECT_EQ(Tracked::sLive, 4);
        table.Insert(1, TypeParam(10));  // growth
        table.Insert(0, TypeParam(11));  // shift with room
        table.RemoveAt(3);
        table.SetCount(9);
        EXPECT_EQ(Tracked::sLive, 9);
        table.SetCount(4);
        EXPECT_EQ(Tracked::sLive, 4);
        EXPECT_EQ(Values(table), (std::vector<int32_t>{11, 0, 10, 2}));
        GTable<TypeParam> copy(table);
        // Four elements in the copy and eight in the table make 12. The assignment below replaces
        // the copy's four by eight, which makes 16.
        table.Append(copy.GetData(), copy.GetCount());
        EXPECT_EQ(Tracked::sLive, 12);
        copy = table;
        EXPECT_EQ(Tracked::sLive, 16);
        table.RemoveAll();
        EXPECT_EQ(Tracked::sLive, 8);
        EXPECT_EQ(Values(copy), (std::vector<int32_t>{11, 0, 10, 2, 11, 0, 10, 2}));
    }
}

TYPED_TEST(GTableElements, AFailingCopyLeavesTheTableAsItWas)
{
    GTable<TypeParam> table = this->Make(4);  // full: the next append grows
    ASSERT_EQ(table.GetCapacity(), 4);
    const TypeParam* storage = table.GetData();
    const std::vector<int32_t> before = Values(table);
    // These elements are built before the countdown is set, so that it covers just the copies the
    // table makes.
    TypeParam extra(7);
    const TypeParam more[3] = {TypeParam(8), TypeParam(9), TypeParam(10)};

    // The very first copy throws. The value stays at 0, so the Insert below fails on its first
    // copy as well.
    Tracked::sThrowAfterCopies = 0;
    EXPECT_THROW(table.Append(extra), std::runtime_error);
    EXPECT_THROW(table.Insert(1, extra), std::runtime_error);
    // The third of three copies throws, when two new elements already exist. They have to be
    // destroyed again, or the live count in TearDown is off.
    Tracked::sThrowAfterCopies = 2;
    EXPECT_THROW(table.Append(more, 3), std::runtime_error);
    EXPECT_EQ(Values(table), before);
    EXPECT_EQ(table.GetCapacity(), 4);
    // The same address means that the old storage is given up only once the new elements have been
    // copied successfully.
    EXPECT_EQ(table.GetData(), storage);

    // The countdown is still at 0 here, so this also shows that moving elements to larger storage
    // makes no copies.
    table.Reserve(8);  // with room: the copy is made before the shift
    Tracked::sThrowAfterCopies = 0;
    EXPECT_THROW(table.Insert(1, extra), std::runtime_error);
    Tracked::sThrowAfterCopies = 2;
    EXPECT_THROW(table.Append(more, 3), std::runtime_error);
    Tracked::sThrowAfterCopies = 2;
    // The extra parentheses make this an expression; without them it would declare a new variable
    // called table.
    EXPECT_THROW((GTable<TypeParam>(table)), std::runtime_error);
    Tracked::sThrowAfterCopies = -1;
    GTable<TypeParam> assigned = this->Make(1);
    Tracked::sThrowAfterCopies = 2;
    // Two of the four elements are copied before the throw, and the target must still hold its old
    // single element 0.
    EXPECT_THROW(assigned = table, std::runtime_error);
    Tracked::sThrowAfterCopies = -1;
    EXPECT_EQ(Values(table), before);
    EXPECT_EQ(Values(assigned), (std::vector<int32_t>{0}));
}

}  // namespace GTableTestTypes
