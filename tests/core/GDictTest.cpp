#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GAllocator.h"
#include "core/GDict.h"
#include "core/GDictUtil.h"
#include "core/GException.h"
#include "tests/support/CheckingBuild.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LineEndScope.h"

namespace GDictTestTypes {

int sLive = 0;               // live TestKey and Counted objects
int sThrowAfterCopies = -1;  // copies before one throws; -1: never

void CopyMayThrow()
{
    if (sThrowAfterCopies == 0)
        throw std::runtime_error("copy failed");
    if (sThrowAfterCopies > 0)
        --sThrowAfterCopies;
}

// A class key with a hash of the test's choosing (as GBuffer and GString keys
// bring their own GetHash). Like the framework's buffers it has only a copy
// constructor and says it may be relocated by its bytes.
class TestKey {
public:
    static constexpr bool cBitwiseRelocatable = true;

    TestKey(int32_t inValue, uint32_t inHash) : fValue(inValue), fHash(inHash) { ++sLive; }
    TestKey(const TestKey& inOther) : fValue(inOther.fValue), fHash(inOther.fHash)
    {
        CopyMayThrow();
        ++sLive;
    }
    ~TestKey() { --sLive; }

    uint32_t GetHash() const { return fHash; }
    bool operator==(const TestKey& inOther) const { return fValue == inOther.fValue; }
    int32_t Value() const { return fValue; }

private:
    int32_t fValue;
    uint32_t fHash;
};

// A value counting its lives; relocated by move construction (it points to
// itself, which relocation by bytes would break).
class Counted {
public:
    Counted(int32_t inValue = 0) : fValue(inValue), fSelf(this) { ++sLive; }
    Counted(const Counted& inOther) : fValue(inOther.fValue), fSelf(this)
    {
        CopyMayThrow();
        ++sLive;
    }
    Counted(Counted&& ioOther) noexcept : fValue(ioOther.fValue), fSelf(this) { ++sLive; }
    Counted& operator=(const Counted& inOther)
    {
        fValue = inOther.fValue;
        return *this;
    }
    ~Counted()
    {
        EXPECT_EQ(fSelf, this) << "relocated without its move constructor";
        --sLive;
    }
    int32_t Value() const { return fSelf == this ? fValue : -999; }

private:
    int32_t fValue;
    Counted* fSelf;
};

// The dictionary's bookkeeping, recomputed from its entries: every key is
// found in its slot, every chain count is the number of entries of that home,
// the count is right and the dictionary stays below three quarters full.
template <class K, class V>
void ExpectConsistent(const GDict<K, V>& inDict)
{
    const int32_t capacity = inDict.GetCapacity();
    std::vector<uint32_t> members(capacity, 0);
    int32_t used = 0;
    for (int32_t slot = 0; slot < capacity; ++slot) {
        if (!inDict.IsSlotUsed(slot))
            continue;
        ++used;
        const int32_t home = inDict.GetHomeSlot(inDict.GetKeyAt(slot));
        ++members[home];
        int32_t found = -1;
        EXPECT_EQ(inDict.FindSlot(inDict.GetKeyAt(slot), found), home);
        EXPECT_EQ(found, slot);
    }
    for (int32_t slot = 0; slot < capacity; ++slot)
        EXPECT_EQ(inDict.GetChainCount(slot), members[slot]) << "chain count of slot " << slot;
    EXPECT_EQ(used, inDict.GetCount());
    EXPECT_LT(inDict.GetCount(), capacity * 3 / 4);
}

// --- slot counts and line end --------------------------------------------

TEST(GDictUtil, AllocationsFollowThePrimeTable)
{
    const int32_t primes[40] = {7,     13,    23,    41,    67,     89,     127,    173,     263,     307,
                                389,   467,   587,   751,   937,    1091,   1367,   1709,    2131,    2663,
                                3329,  4177,  5471,  8219,  10949,  13691,  16433,  19181,   21911,   27407,
                                32887, 38371, 43853, 87701, 175433, 350843, 701653, 1403309, 2806597, 5613217};
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(GDictUtil::GetAllocation(primes[i]), primes[i]);
        if (i > 0) {
            EXPECT_EQ(GDictUtil::GetAllocation(primes[i - 1] + 1), primes[i]);
        }
    }
    const struct {
        int32_t size;
        int32_t allocation;
    } cases[] = {
        {-5, 7}, {0, 7}, {INT32_MIN, 7}, {8, 13}, {5613218, 11226434}, {11226435, 22452868},
        {1436983552, 1436983552},  // the last prime doubled 8 times: the largest that fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(GDictUtil::GetAllocation(c.size), c.allocation) << c.size;
    EXPECT_THROW(GDictUtil::GetAllocation(1436983553), GMemoryException);
    EXPECT_THROW(GDictUtil::GetAllocation(INT32_MAX), GMemoryException);
}

TEST(GDictUtil, RemaindersByReciprocalEqualTheDivision)
{
    // Every slot count a dictionary can have (the primes and their doublings)
    // and the extreme divisors, against hashes at the edges and spread over
    // 32 bits.
    std::vector<uint32_t> divisors = {1, 2, 3, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (int32_t size = 0; size <= 1436983552;) {
        const int32_t allocation = GDictUtil::GetAllocation(size);
        divisors.push_back(static_cast<uint32_t>(allocation));
        if (allocation > INT32_MAX / 2 + 1)
            break;
        size = allocation + 1;
    }
    std::vector<uint32_t> values = {0, 1, 2, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::mt19937 random(17);
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<uint32_t>(random()));
    for (const uint32_t divisor : divisors) {
        const uint64_t reciprocal = GDictUtil::GetReciprocal(divisor);
        for (const uint32_t value : {divisor - 1, divisor, divisor + 1, 2 * divisor - 1})
            ASSERT_EQ(GDictUtil::Remainder(value, reciprocal, divisor), value % divisor) << value << " % " << divisor;
        for (const uint32_t value : values)
            ASSERT_EQ(GDictUtil::Remainder(value, reciprocal, divisor), value % divisor) << value << " % " << divisor;
    }
}

TEST(GDictUtil, LineEndFollowsThePlatformLineEndOfTheBufferSupport)
{
    const struct {
        bool needsCR;
        bool needsLF;
        const char* eol;
    } cases[] = {{true, true, "\r\n"}, {false, true, "\n"}, {true, false, "\r"}, {false, false, ""}};
    for (const auto& c : cases) {
        GTestSupport::LineEndScope lineEnd(c.needsCR, c.needsLF);
        EXPECT_EQ(GDictUtil::GetEOLString(), c.eol) << c.needsCR << c.needsLF;
    }
}

// --- hashing ---------------------------------------------------------------

TEST(GDictHash, IntegersHashAsUnsigned32BitValues)
{
    EXPECT_EQ(GDictKeyTraits<int32_t>::Hash(-1), 4294967295u);
    EXPECT_EQ(GDictKeyTraits<int16_t>::Hash(-1), 4294967295u);
    EXPECT_EQ(GDictKeyTraits<uint16_t>::Hash(65535), 65535u);
    EXPECT_EQ(GDictKeyTraits<uint64_t>::Hash(0x0000000500000003ull), 6u);
    EXPECT_EQ(GDictKeyTraits<int64_t>::Hash(-1), 0u);
    enum Colour { cRed = 12 };
    EXPECT_EQ(GDictKeyTraits<Colour>::Hash(cRed), 12u);
    void* pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x0000000100000009ull));
    EXPECT_EQ(GDictKeyTraits<void*>::Hash(pointer), 8u);
    EXPECT_EQ(GDictKeyTraits<TestKey>::Hash(TestKey(1, 77)), 77u);

    // Home = hash modulo capacity, computed unsigned: -1 lives in slot
    // 4294967295 mod 7 = 3, not in a negative slot.
    GDict<int32_t, int32_t> dict;
    dict.Set(-1, 5);
    EXPECT_EQ(dict.GetHomeSlot(-1), 3);
    EXPECT_TRUE(dict.IsSlotUsed(3));
    EXPECT_EQ(dict.GetKeyAt(3), -1);
    for (int32_t key = 0; key < 4; ++key)
        dict.Set(key, key);  // grows to 23 slots
    EXPECT_EQ(dict.GetHomeSlot(-1), static_cast<int32_t>(4294967295u % 23u));
    ASSERT_NE(dict.Find(-1), nullptr);
    EXPECT_EQ(*dict.Find(-1), 5);
}

// --- lookups, insertion and removal -----------------------------------------

TEST(GDictChains, GrowthAtThreeQuartersFull)
{
    GDict<int32_t, int32_t> dict;
    EXPECT_EQ(dict.GetCapacity(), 7);
    std::vector<std::pair<int32_t, int32_t>> growths;  // (entries, new capacity)
    for (int32_t key = 1; key <= 60; ++key) {
        const int32_t capacity = dict.GetCapacity();
        dict.Set(key * 1000, key);
        if (dict.GetCapacity() != capacity)
            growths.push_back({key, dict.GetCapacity()});
    }
    EXPECT_EQ(growths, (std::vector<std::pair<int32_t, int32_t>>{{5, 23}, {17, 67}, {50, 173}}));
    for (int32_t key = 1; key <= 60; ++key) {
        int32_t value = 0;
        ASSERT_TRUE(dict.Get(key * 1000, value));
        EXPECT_EQ(value, key);
    }
    ExpectConsistent(dict);
    const GDict<int32_t, int32_t> sized(100);
    EXPECT_EQ(sized.GetCapacity(), 127);
}

// A dictionary made without slots (as one of static storage is, so that its
// library's loading allocates nothing) finds, removes and visits nothing,
// copies as an empty dictionary, and takes the default capacity at its
// first Set.
TEST(GDictChains, ADictionaryWithoutSlotsTakesThemAtItsFirstSet)
{
    GDict<int32_t, int32_t> dict(GDictSlots::cOnFirstSet);
    EXPECT_EQ(dict.GetCapacity(), 0);
    EXPECT_EQ(dict.Find(3), nullptr);
    EXPECT_FALSE(dict.Remove(3));
    dict.RemoveAll();
    {
        GDictIterator<int32_t, int32_t> it(dict);
        EXPECT_FALSE(it.Next());
    }
    const GDict<int32_t, int32_t> copy(dict);
    EXPECT_EQ(copy.GetCapacity(), 7);
    EXPECT_TRUE(copy.IsEmpty());
    dict.Set(3, 30);
    EXPECT_EQ(dict.GetCapacity(), 7);
    ASSERT_NE(dict.Find(3), nullptr);
    EXPECT_EQ(*dict.Find(3), 30);
    ExpectConsistent(dict);
}

// An entry whose insertion is followed by a growth that finds no memory is
// in the dictionary, and Set does not throw: a caller that took the throw
// for "not inserted" would free what the dictionary still holds (the signal
// registry did). The growth comes before the next insertion. The child
// process's address space is capped just above what the dictionary has, so
// the 23-slot array of 1 MB entries cannot be had.
struct LargeValue {
    char fBytes[1 << 20];
};

// Caps the process's address space at what it has now and inExtra bytes.
void CapAddressSpace(uint64_t inExtra)
{
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const rlimit cap{pages * uint64_t(sysconf(_SC_PAGESIZE)) + inExtra, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &cap);
}

// Exits 0 when the fifth entry is in although its growth failed, and the
// sixth insertion grows first; 1 or 2 (the fifth threw) otherwise.
G_TEST_CHILD(InsertWhereGrowthFindsNoMemory)
{
    static GDict<int32_t, LargeValue> dict;
    static LargeValue value;
    for (int32_t key = 0; key < 4; ++key)
        dict.Set(key, value);
    CapAddressSpace(8u << 20);
    bool thrown = false;
    try {
        dict.Set(4, value);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    const bool kept = !thrown && dict.GetCount() == 5 && dict.Find(4) != nullptr && dict.GetCapacity() == 7;
    const rlimit open{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &open);
    dict.Set(5, value);
    const bool grown = dict.GetCapacity() == 23 && dict.GetCount() == 6 && dict.Find(4) != nullptr;
    return kept && grown ? 0 : 1 + int(thrown);
}

// An entry whose insertion is followed by a growth that finds no memory is
// in the dictionary, and Set does not throw: a caller that took the throw
// for "not inserted" would free what the dictionary still holds (the signal
// registry did). The growth comes before the next insertion. The child
// process's address space is capped just above what the dictionary has, so
// the 23-slot array of 1 MB entries cannot be had. The child is the test
// program started afresh: a heap that earlier tests grew could serve the
// array from room it already has.
TEST(GDictChains, AGrowthThatFindsNoMemoryKeepsTheEntryIn)
{
    if (GTestSupport::cAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    EXPECT_EQ(0, GTestSupport::RunChild("InsertWhereGrowthFindsNoMemory"));
}

TEST(GDictChains, SharedHomeSurvivesRemovalOfItsFirstEntry)
{
    GDict<int32_t, int32_t> dict;
    dict.Set(3, 30);
    dict.Set(10, 100);  // home 3 as well: takes slot 4
    EXPECT_EQ(dict.GetKeyAt(4), 10);
    EXPECT_EQ(dict.GetChainCount(3), 2u);
    EXPECT_EQ(dict.GetChainCount(4), 0u);

    EXPECT_TRUE(dict.Remove(3));
    EXPECT_FALSE(dict.IsSlotUsed(3));
    EXPECT_EQ(dict.GetChainCount(3), 1u);  // the home still counts key 10
    ASSERT_NE(dict.Find(10), nullptr);
    EXPECT_EQ(*dict.Find(10), 100);
    EXPECT_EQ(dict.Find(3), nullptr);
    EXPECT_FALSE(dict.Remove(3));

    int32_t slot = -1;
    EXPECT_EQ(dict.FindInsertSlot(17, slot), ~3);
    EXPECT_EQ(slot, 3);
    dict.Set(17, 170);
    EXPECT_EQ(dict.GetKeyAt(3), 17);
    EXPECT_EQ(dict.GetChainCount(3), 2u);
    EXPECT_EQ(dict.FindSlot(10, slot), 3);
    EXPECT_EQ(slot, 4);
    ExpectConsistent(dict);
}

TEST(GDictChains, LookupsSkipEntriesOfOtherHomes)
{
    // In 7 slots: 4 takes slot 4, then 3 and 10 (home 3) take 3 and 5; key 24
    // (home 3) is absent and its insertion slot is 6, after the chain.
    GDict<int32_t, int32_t> dict;
    dict.Set(4, 1);
    dict.Set(3, 2);
    dict.Set(10, 3);
    EXPECT_EQ(dict.GetKeyAt(5), 10);
    int32_t slot = -1;
    EXPECT_EQ(dict.FindSlot(24, slot), -1);
    EXPECT_EQ(dict.FindInsertSlot(24, slot), ~3);
    EXPECT_EQ(slot, 6);
    EXPECT_TRUE(dict.Remove(4));  // a free slot inside the chain of home 3
    EXPECT_EQ(dict.FindInsertSlot(24, slot), ~3);
    EXPECT_EQ(slot, 4);
    ASSERT_NE(dict.Find(10), nullptr);
    ExpectConsistent(dict);
}

TEST(GDictChains, ManyCollidingKeysRemovedAndFoundWithoutMarkers)
{
    GDict<TestKey, int32_t> dict(400);  // 467 slots, no growth below 350 entries
    const int32_t capacity = dict.GetCapacity();
    // Every key has one of three homes next to each other, so their chains
    // interleave and wrap past each other.
    auto key = [capacity](int32_t inValue) {
        return TestKey(inValue, static_cast<uint32_t>(capacity - 2 + inValue % 3));
    };
    for (int32_t v = 0; v < 300; ++v)
        dict.Set(key(v), v);
    ASSERT_EQ(dict.GetCapacity(), capacity);
    for (int32_t v = 0; v < 300; v += 4)
        EXPECT_TRUE(dict.Remove(key(v)));
    for (int32_t v = 0; v < 300; ++v) {
        const int32_t* value = dict.Find(key(v));
        if (v % 4 == 0) {
            EXPECT_EQ(value, nullptr) << v;
        } else {
            ASSERT_NE(value, nullptr) << v;
            EXPECT_EQ(*value, v);
        }
    }
    ExpectConsistent(dict);
    for (int32_t v = 0; v < 300; v += 8)
        dict.Set(key(v), -v);  // refills the freed slots
    EXPECT_EQ(*dict.Find(key(8)), -8);
    EXPECT_EQ(dict.GetCount(), 300 - 75 + 38);
    ExpectConsistent(dict);
}

// Random sets and removals against a reference map, with heavy collisions.
TEST(GDictChains, AgreesWithAReferenceMap)
{
    sLive = 0;
    sThrowAfterCopies = -1;
    {
        std::mt19937 random(1234);
        GDict<TestKey, Counted> dict;
        std::map<int32_t, int32_t> reference;
        auto key = [](int32_t inValue) { return TestKey(inValue, static_cast<uint32_t>(inValue / 8)); };
        for (int step = 0; step < 4000; ++step) {
            const int32_t v = static_cast<int32_t>(random() % 300);
            const uint32_t what = random() % 10;
            if (what < 6) {
                dict.Set(key(v), Counted(step));
                reference[v] = step;
            } else if (what < 9) {
                EXPECT_EQ(dict.Remove(key(v)), reference.erase(v) == 1);
            } else {
                Counted value(-1);
                const auto it = reference.find(v);
                EXPECT_EQ(dict.Get(key(v), value), it != reference.end());
                EXPECT_EQ(value.Value(), it != reference.end() ? it->second : -1);
            }
            ASSERT_EQ(dict.GetCount(), static_cast<int32_t>(reference.size()));
            if (step % 500 == 0)
                ExpectConsistent(dict);
        }
        ExpectConsistent(dict);
        for (const auto& entry : reference) {
            const Counted* value = dict.Find(key(entry.first));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->Value(), entry.second);
        }
        EXPECT_EQ(sLive, 2 * dict.GetCount());
    }
    EXPECT_EQ(sLive, 0);
}

TEST(GDictChains, SetReplacesAndGetLeavesTheOutputAloneWhenAbsent)
{
    GDict<uint16_t, std::string> dict;
    dict.Set(5, "five");
    dict.Set(5, "FIVE");
    EXPECT_EQ(dict.GetCount(), 1);
    std::string value = "untouched";
    EXPECT_FALSE(dict.Get(6, value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(dict.Get(5, value));
    EXPECT_EQ(value, "FIVE");
    dict.RemoveAll();
    EXPECT_EQ(dict.GetCount(), 0);
    EXPECT_EQ(dict.GetCapacity(), 7);
    for (int32_t slot = 0; slot < 7; ++slot)
        EXPECT_EQ(dict.GetChainCount(slot), 0u);
}

// --- iteration ---------------------------------------------------------------

TEST(GDictIteration, VisitsUsedSlotsInSlotOrderAndCountsItself)
{
    GDict<int32_t, int32_t> dict;
    for (int32_t key : {9, 1, 20, 4})  // homes 2, 1, 6, 4
        dict.Set(key, key * 10);
    std::vector<int32_t> keys;
    {
        GDictIterator<int32_t, int32_t> it(dict);
        EXPECT_EQ(dict.GetIterations(), 1);
        while (it.Next()) {
            keys.push_back(it.GetKey());
            it.GetValue() += 1;
            if (it.GetKey() == 9)
                dict.Remove(9);  // removing the current entry moves nothing
        }
        EXPECT_FALSE(it.Next());
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 9, 4, 20}));
    EXPECT_EQ(dict.GetIterations(), 0);
    EXPECT_EQ(*dict.Find(20), 201);

    const GDict<int32_t, int32_t>& constDict = dict;
    try {
        GDictConstIterator<int32_t, int32_t> it(constDict);
        GDictConstIterator<int32_t, int32_t> nested(constDict);
        EXPECT_EQ(dict.GetIterations(), 2);
        while (it.Next())
            throw std::runtime_error("leaves the loop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dict.GetIterations(), 0);
}

// --- copies and lifetimes ------------------------------------------------------

TEST(GDictCopy, CopiesKeepCapacityAndLayoutAndAreIndependent)
{
    GDict<int32_t, std::string> source;
    for (int32_t key = 0; key < 10; ++key)
        source.Set(key * 23, "value " + std::to_string(key));  // in 23 slots all home 0: one chain
    GDict<int32_t, std::string> copy(source);
    EXPECT_EQ(copy.GetCapacity(), source.GetCapacity());
    for (int32_t slot = 0; slot < source.GetCapacity(); ++slot) {
        ASSERT_EQ(copy.IsSlotUsed(slot), source.IsSlotUsed(slot));
        EXPECT_EQ(copy.GetChainCount(slot), source.GetChainCount(slot));
        if (copy.IsSlotUsed(slot)) {
            EXPECT_EQ(copy.GetKeyAt(slot), source.GetKeyAt(slot));
        }
    }
    copy.Set(0, "changed");
    copy.Remove(23);
    EXPECT_EQ(*source.Find(0), "value 0");
    EXPECT_NE(source.Find(23), nullptr);

    GDict<int32_t, std::string> assigned(1000);
    assigned.Set(1, "old");
    assigned = source;
    assigned = assigned;
    EXPECT_EQ(assigned.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(assigned.Find(1), nullptr);
    EXPECT_EQ(*assigned.Find(207), "value 9");
    ExpectConsistent(assigned);

    GDict<int32_t, std::string> small;
    small.CopyFrom(source);
    EXPECT_EQ(small.GetCount(), 10);
    ExpectConsistent(small);

    GDict<int32_t, std::string> moved(std::move(assigned));
    EXPECT_EQ(moved.GetCount(), 10);
    EXPECT_EQ(assigned.GetCount(), 0);
    EXPECT_EQ(assigned.Find(207), nullptr);
    assigned.Set(2, "usable again");
    EXPECT_EQ(assigned.GetCapacity(), 7);
    EXPECT_EQ(*assigned.Find(2), "usable again");
}

TEST(GDictCopy, NestedDictionariesAndTablesAsValues)
{
    GDict<int32_t, GDict<int32_t, std::string>> groups;
    for (int32_t group = 0; group < 20; ++group) {  // grows twice: values relocated
        GDict<int32_t, std::string> entries;
        entries.Set(group, "entry " + std::to_string(group));
        groups.Set(group, entries);
    }
    EXPECT_EQ(groups.GetCapacity(), 67);
    for (int32_t group = 0; group < 20; ++group)
        EXPECT_EQ(*groups.Find(group)->Find(group), "entry " + std::to_string(group));
    GDict<int32_t, GTable<int32_t>> tables;
    for (int32_t key = 0; key < 20; ++key) {
        GTable<int32_t> table;
        table.Append(key);
        tables.Set(key, table);
    }
    EXPECT_EQ((*tables.Find(19))[0], 19);
}

TEST(GDictCopy, EveryEntryIsDestroyedAndFailedCopiesChangeNothing)
{
    sLive = 0;
    sThrowAfterCopies = -1;
    {
        GDict<TestKey, Counted> dict;
        for (int32_t v = 0; v < 4; ++v)
            dict.Set(TestKey(v, v), Counted(v));
        EXPECT_EQ(sLive, 8);

        // The fifth entry would grow the dictionary: a failing value copy
        // leaves it as it was.
        sThrowAfterCopies = 1;  // the key copies, the value does not
        EXPECT_THROW(dict.Set(TestKey(4, 4), Counted(4)), std::runtime_error);
        sThrowAfterCopies = -1;
        EXPECT_EQ(dict.GetCount(), 4);
        EXPECT_EQ(dict.GetCapacity(), 7);
        EXPECT_EQ(dict.GetChainCount(4), 0u);
        EXPECT_EQ(sLive, 8);

        dict.Set(TestKey(4, 4), Counted(4));
        EXPECT_EQ(dict.GetCapacity(), 23);
        sThrowAfterCopies = 3;
        EXPECT_THROW((GDict<TestKey, Counted>(dict)), std::runtime_error);
        sThrowAfterCopies = 3;
        GDict<TestKey, Counted> assigned;
        EXPECT_THROW(assigned = dict, std::runtime_error);
        sThrowAfterCopies = -1;
        EXPECT_EQ(assigned.GetCount(), 0);
        EXPECT_EQ(sLive, 10);
        EXPECT_TRUE(dict.Remove(TestKey(2, 2)));
        EXPECT_EQ(sLive, 8);
        GDict<TestKey, Counted> copy(dict);
        EXPECT_EQ(sLive, 16);
        ExpectConsistent(copy);
    }
    EXPECT_EQ(sLive, 0);
}

// The slot array goes back to the allocator with its size: a medium block
// freed with its size is the next block of that size.
TEST(GDictCopy, SlotArraysAreFreedWithTheirSize)
{
    G_SKIP_WITH_HEAP_BLOCKS();
    typedef GDict<int32_t, int64_t> Dict;
    static_assert(sizeof(Dict::Entry) == 24, "key, value and flags with their alignment");
    GAllocator& allocator = GAllocator::GetInstance();
    void* seven;
    void* twentyThree;
    {
        Dict dict;
        seven = const_cast<int32_t*>(&dict.GetKeyAt(0));
        for (int32_t key = 0; key < 5; ++key)
            dict.Set(key, key);
        ASSERT_EQ(dict.GetCapacity(), 23);
        twentyThree = const_cast<int32_t*>(&dict.GetKeyAt(0));
        void* reused = allocator.Alloc(7 * 24);
        EXPECT_EQ(reused, seven);
        allocator.Free(reused, 7 * 24);
    }
    void* reused = allocator.Alloc(23 * 24);
    EXPECT_EQ(reused, twentyThree);
    allocator.Free(reused, 23 * 24);
}

}  // namespace GDictTestTypes
