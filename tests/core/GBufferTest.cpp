/*
 * Exercises GBuffer through its public calls, ending with one test of GStringSupport's white space
 * check. The storage tests set the terms that later ones use: a buffer is empty, borrows static
 * bytes (allocated length 0) or owns a copy, and comparing raw pointers shows which. Many tests
 * walk a table of cases, build a new buffer for each and compare its bytes through StringOf, so
 * that embedded NULs count too. The number tests also send seeded pseudo-random values through the
 * writers and readers, with strtod as the yardstick, while a local byte-wise hash serves as the
 * yardstick for GetHash. No test relies on another's result.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GStringSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ProcessLocale.h"

namespace {
namespace GBufferTestLocal {

using ByteList = std::vector<unsigned char>;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;

// Numbers below a bound from a fixed seed (xorshift), so that a failure of a
// sampled test repeats.
class SeededNumbers {
public:
    // The seed must not be zero: shifts and exclusive ors turn a zero state into zero again, and
    // each number would then be 0.
    explicit SeededNumbers(uint64_t inSeed) : fState(inSeed) {}
    // Advances the state first and then reduces it, so results run from 0 to inBound - 1. A bound
    // of 0 would divide by zero. The state carries over between calls, so adding or dropping one
    // call changes the numbers that follow it.
    uint64_t Below(uint64_t inBound)
    {
        fState ^= fState << 13;
        fState ^= fState >> 7;
        fState ^= fState << 17;
        return fState % inBound;
    }

private:
    uint64_t fState;
};

// Byte-by-byte MurmurHash2 with seed 0, written from the published algorithm
// independently of the buffer's word-wise version.
uint32_t ReferenceMurmur2(const std::vector<unsigned char>& inBytes)
{
    const uint32_t m = 0x5bd1e995u;
    // The seed would be combined with the length here; with seed 0 the length alone is left. Empty
    // input therefore stays 0 through all the steps below.
    uint32_t h = static_cast<uint32_t>(inBytes.size());
    size_t i = 0;
    // Written as i + 4 <= size because size - 4 would wrap around for inputs shorter than four
    // bytes.
    for (; i + 4 <= inBytes.size(); i += 4) {
        uint32_t k = 0;
        // Goes from the highest byte down so that the first byte ends up lowest: 01 02 03 04 gives
        // 0x04030201, whatever the byte order of the machine.
        for (int b = 3; b >= 0; --b)
            k = (k << 8) | inBytes[i + b];
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    const size_t tail = inBytes.size() - i;
    // One to three bytes are left over. The multiplication belongs inside the condition: doing it
    // for a length divisible by four would change the hash.
    if (tail > 0) {
        // Tests b before decreasing it, which lets an unsigned counter reach 0 without wrapping. A
        // tail of three bytes is shifted by 16, 8 and 0 bits.
        for (size_t b = tail; b-- > 0;)
            h ^= static_cast<uint32_t>(inBytes[i + b]) << (8 * b);
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}


// ---------------------------------------------------------------------------
// Construction, ownership and copy on write

TEST(GBufferTest, EmptyBufferHasNoStorageAndReadsAsEmptyText)
{
    const GBuffer empty;
    // A default-constructed buffer and the shared constant must behave alike, so both go through
    // the same checks.
    for (const GBuffer* buffer : {&empty, &GBuffer::cEmptyBuffer}) {
        EXPECT_EQ(buffer->GetLength(), 0);
        EXPECT_TRUE(buffer->IsEmpty());
        EXPECT_EQ(buffer->GetRawData(), nullptr);
        EXPECT_EQ(buffer->GetAllocatedLength(), 0);
        // The conversions to text pointers yield a readable terminator even though the raw data is
        // null. Callers can pass an empty buffer on as a C string without a null check; GetRawData
        // gives no such promise.
        const unsigned short* wide = *buffer;
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide[0], 0);
        EXPECT_STREQ(static_cast<const char*>(*buffer), "");
    }
    GBuffer writable;
    EXPECT_EQ(writable.GetWritePtr(), nullptr);
}

TEST(GBufferTest, ConstructorsCopyExactlyTheGivenBytes)
{
    const GBuffer text("abc");
    EXPECT_EQ(StringOf(text), "abc");
    // The allocated length leaves out the two terminator bytes, so 3 stands for five bytes of
    // storage.
    EXPECT_EQ(text.GetAllocatedLength(), 3);  // exactly length + 2

    const GBuffer withNuls = BufferOf(ByteList{'a', 0, 'b', 0});
    EXPECT_EQ(withNuls.GetLength(), 4);
    // The explicit count is needed because the std::string constructor for plain C strings would
    // stop at the first NUL.
    EXPECT_EQ(StringOf(withNuls), std::string("a\0b\0", 4));

    const GBuffer fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    // The length of 5 must not be believed when there are no bytes to read; the result is an empty
    // buffer.
    const GBuffer fromNullBytes(static_cast<const unsigned char*>(nullptr), 5);
    EXPECT_TRUE(fromNullBytes.IsEmpty());
}

TEST(GBufferTest, OwnedDataIsTerminatedForEightAndSixteenBitReaders)
{
    GBuffer wide;
    // The casts select the overload that appends two bytes. Two units make a length of 4, so
    // units[2] below reads bytes 4 and 5, just past the data.
    wide += static_cast<unsigned short>(u'A');
    wide += static_cast<unsigned short>(u'\x20AC');
    const unsigned short* units = wide;
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[1], 0x20AC);
    EXPECT_EQ(units[2], 0);  // the two terminator bytes

    GBuffer narrow("abcdef");
    // Shortening has to write new terminators: without them the old 'd' and 'e' would still stand
    // at positions 3 and 4 and the C string would read on.
    narrow.SetLength(3);
    EXPECT_STREQ(static_cast<const char*>(narrow), "abc");
    unsigned char* write = narrow.GetWritePtr();
    EXPECT_EQ(write[3], 0);
    EXPECT_EQ(write[4], 0);
}

TEST(GBufferTest, CopiesBorrowStaticBytesAndCopyOwnedOnes)
{
    // The array is static because a borrowing buffer keeps only the pointer; the bytes have to
    // outlive each buffer that borrows them, copies included.
    static const char sText[] = "static text";
    GBuffer borrowed;
    borrowed.SetFromStatic(sText);
    EXPECT_EQ(borrowed.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
    EXPECT_EQ(borrowed.GetAllocatedLength(), 0);
    // Already terminated: handed out without a copy.
    EXPECT_EQ(borrowed.GetPtr(), reinterpret_cast<const unsigned char*>(sText));

    // Copying a borrowing buffer copies the pointer, not the bytes, so both buffers now refer to
    // the same array.
    const GBuffer copyOfBorrowed(borrowed);
    EXPECT_EQ(copyOfBorrowed.GetRawData(), reinterpret_cast<const unsigned char*>(sText));

    // An owned source with spare room is copied into exactly length + 2.
    GBuffer owned("abc");
    // Gives the source far more room than its three bytes need, which lets the copy show that it
    // goes by length (3) and not by the source's capacity (100).
    owned.Allocate(100);
    const GBuffer copyOfOwned(owned);
    EXPECT_NE(copyOfOwned.GetRawData(), owned.GetRawData());
    EXPECT_EQ(copyOfOwned.GetAllocatedLength(), 3);
    EXPECT_EQ(StringOf(copyOfOwned), "abc");

    // Assignment from an owned source reuses storage that is big enough.
    GBuffer target;
    target.Allocate(50);
    const unsigned char* storage = target.GetRawData();
    // Three bytes fit into the 50 allocated ones, so the pointer taken above has to stay the same.
    target = owned;
    EXPECT_EQ(target.GetRawData(), storage);
    EXPECT_EQ(StringOf(target), "abc");

    // A borrowed source wins over storage that could be reused: the target gives up its own 50
    // bytes and refers to the static text.
    target = borrowed;
    EXPECT_EQ(target.GetRawData(), reinterpret_cast<const unsigned char*>(sText));

    target = target;  // self-assignment changes nothing
    EXPECT_EQ(target.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
    EXPECT_EQ(StringOf(target), "static text");
}

TEST(GBufferTest, WritingBorrowedBytesMakesAnOwnedCopyFirst)
{
    static const char sText[] = "hello";
    // The lambdas capture nothing and so convert to plain function pointers, which keeps a case
    // down to a name, a change and the expected text.
    struct Case {
        const char* name;
        void (*change)(GBuffer&);
        const char* expected;
    };
    // Each change starts from the borrowed "hello". The units 0x2121 and 0x4141 consist of two
    // equal bytes, so the expected texts hold in either byte order. The last case asks for only 2
    // bytes and must still take over all five.
    const Case cases[] = {
        {"clear then append", [](GBuffer& b) { b.Clear(); b += "x"; }, "x"},
        {"append byte", [](GBuffer& b) { b += static_cast<unsigned char>('!'); }, "hello!"},
        {"append unit", [](GBuffer& b) { b += static_cast<unsigned short>(0x2121); }, "hello!!"},
        {"append run", [](GBuffer& b) { b += "!!"; }, "hello!!"},
        {"index write", [](GBuffer& b) { b[0] = 'j'; }, "jello"},
        {"word write", [](GBuffer& b) { b.SetWordAt(0, 0x4141); }, "AAllo"},
        {"write pointer", [](GBuffer& b) { b.GetWritePtr()[1] = 'a'; }, "hallo"},
        {"byte replace", [](GBuffer& b) { b.FindAndReplace(0, 'l', 'L'); }, "heLLo"},
        {"remove", [](GBuffer& b) { b.Remove(1, 3); }, "ho"},
        {"allocate", [](GBuffer& b) { b.Allocate(2); }, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer buffer;
        buffer.SetFromStatic(sText);
        c.change(buffer);
        EXPECT_EQ(StringOf(buffer), c.expected);
        // Three signs of a proper copy: the pointer has left the static array, the buffer has
        // storage of its own, and the array still reads "hello".
        EXPECT_NE(buffer.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
        EXPECT_GT(buffer.GetAllocatedLength(), 0);
        EXPECT_STREQ(sText, "hello");
    }
}

TEST(GBufferTest, BorrowedBytesWithoutTerminatorAreCopiedBeforeReading)
{
    static const char sText[] = "abcdef";
    // The length is 3 in each round and the byte after it is 'd', not a terminator. With -1, 3 or
    // 1 as the capacity the buffer has no terminator to rely on, so a text read must make a copy.
    const int32_t capacities[] = {-1, 3, 1};  // a capacity below the length counts as the length
    for (int32_t capacity : capacities) {
        SCOPED_TRACE(capacity);
        GBuffer buffer;
        buffer.SetFromStatic(sText, 3, capacity);
        // Borrowing itself copies nothing; the copy is put off until the text conversion on the
        // next line. The order of these checks therefore matters, as the same pointer is expected
        // to differ afterwards.
        EXPECT_EQ(buffer.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
        EXPECT_STREQ(static_cast<const char*>(buffer), "abc");
        EXPECT_NE(buffer.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
        EXPECT_EQ(buffer.GetInt32(), 0);
        EXPECT_STREQ(sText, "abcdef");
    }
    GBuffer numbers;
    // Digits follow directly after the borrowed run. Reading past the length would give 123456
    // instead of 123.
    numbers.SetFromStatic("123456", 3);
    EXPECT_EQ(numbers.GetInt32(), 123);
}

TEST(GBufferTest, SwapExchangesStorageLengthAndOwnership)
{
    static const char sText[] = "borrowed";
    GBuffer first("owned");
    // Makes the allocated length (40) differ from the text length (5), so that a swap which
    // recomputed the capacity from the length would be noticed.
    first.Allocate(40);
    GBuffer second;
    second.SetFromStatic(sText);
    first.Swap(second);
    EXPECT_EQ(first.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
    // The allocated length has to travel with its pointer. If it stayed behind, a buffer over
    // static bytes would count as the owner of storage.
    EXPECT_EQ(first.GetAllocatedLength(), 0);
    EXPECT_EQ(StringOf(second), "owned");
    EXPECT_EQ(second.GetAllocatedLength(), 40);
}

TEST(GBufferTest, MovingTakesTheBytesAsTheyAre)
{
    // std::vector moves its elements on growth only if the move cannot throw, and otherwise copies
    // them when it can. Losing noexcept would still compile elsewhere but would make each
    // relocation copy the bytes.
    static_assert(std::is_nothrow_move_constructible<GBuffer>::value, "containers relocate buffers");
    static_assert(std::is_nothrow_move_assignable<GBuffer>::value, "containers relocate buffers");
    GBuffer source("abc");
    source.Allocate(20);
    const unsigned char* storage = source.GetRawData();
    GBuffer moved(std::move(source));
    EXPECT_EQ(moved.GetRawData(), storage);
    EXPECT_EQ(moved.GetAllocatedLength(), 20);
    // Reading the source after the move is intended: GBuffer promises an empty buffer here, which
    // is more than the "valid but unspecified" state of standard library types.
    EXPECT_EQ(source.GetRawData(), nullptr);  // the moved-from buffer is empty
    EXPECT_TRUE(source.IsEmpty());

    static const char sText[] = "static";
    GBuffer borrowed;
    borrowed.SetFromStatic(sText);
    // The target owns 20 bytes at this point and has to replace them with the borrowed pointer
    // rather than copy the text into them.
    moved = std::move(borrowed);
    EXPECT_EQ(moved.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
    EXPECT_EQ(StringOf(moved), "static");
    EXPECT_TRUE(borrowed.IsEmpty());
}

// ---------------------------------------------------------------------------
// Allocation sizes and growth

TEST(GBufferTest, AllocationSizesFollowTheGrowthRules)
{
    // A case builds its buffer by the calls whose growth is measured; the names give the sizes in
    // bytes, terminators included, where they speak of bytes.
    struct Case {
        const char* name;
        void (*build)(GBuffer&);
        int32_t allocated;  // capacity - 2
    };
    // The expected sizes fit one rule, the need plus a third of it. Appending 5 bytes to 10 needs
    // 17 with the terminators, and 17 + 17/3 = 22 bytes, reported as 20. The single-byte path
    // applies it to the length alone: 9 + 9/3 = 12. Empty buffers start from a minimum, which the
    // run path counts with terminators (8 bytes, reported as 6) and the single-item path without
    // them (8).
    const Case cases[] = {
        {"run of 1 byte to empty: 8 bytes", [](GBuffer& b) { b.AppendByteArray(reinterpret_cast<const unsigned char*>("x"), 1); }, 6},
        {"one byte to empty: Allocate(8)", [](GBuffer& b) { b += static_cast<unsigned char>('x'); }, 8},
        {"one unit to empty: Allocate(8)", [](GBuffer& b) { b += static_cast<unsigned short>(1); }, 8},
        {"5 bytes to owned length 10 capacity 12: 22 bytes",
         [](GBuffer& b) {
             // Building from a C string leaves no spare room, so the append that follows has to
             // grow the storage.
             b = GBuffer("0123456789");
             b.AppendByteArray(reinterpret_cast<const unsigned char*>("abcde"), 5);
         },
         20},
        {"run fitting the capacity stays in place",
         [](GBuffer& b) {
             b = GBuffer("0123456789");
             b.Allocate(30);
             b += "abcde";
         },
         30},
        {"borrowed 5 bytes plus 1: (8 + 8/3)", [](GBuffer& b) { b.SetFromStatic("hello"); b += "!"; }, 8},
        {"byte after 8 bytes: Allocate(9 + 3)",
         [](GBuffer& b) {
             // The first byte allocates room for 8, bytes two to eight fill it, and the ninth
             // forces the growth that the case is about.
             for (int i = 0; i < 9; ++i)
                 b += static_cast<unsigned char>('a' + i);
         },
         12},
        {"Allocate is exact", [](GBuffer& b) { b.Allocate(100); }, 100},
        {"Allocate smaller keeps storage", [](GBuffer& b) { b.Allocate(100); b.Allocate(10); }, 100},
        {"SetLength allocates exactly", [](GBuffer& b) { b.SetLength(7); }, 7},
        {"copy from C string is exact", [](GBuffer& b) { b = "abcdefghij"; }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer buffer;
        c.build(buffer);
        EXPECT_EQ(buffer.GetAllocatedLength(), c.allocated);
    }
}

TEST(GBufferTest, RepeatedAppendsKeepEveryByteAndGrowGeometrically)
{
    // Two buffers grow side by side because bytes and units have separate append operators.
    GBuffer bytes;
    GBuffer units;
    std::string expected;
    int byteGrowths = 0;
    int32_t lastCapacity = 0;
    for (int i = 0; i < 5000; ++i) {
        const unsigned char value = static_cast<unsigned char>('a' + i % 26);
        bytes += value;
        units += static_cast<unsigned short>(i);
        expected += static_cast<char>(value);
        // A changed allocated length is taken as a sign of new storage; several appends between
        // two growths count once.
        if (bytes.GetAllocatedLength() != lastCapacity) {
            ++byteGrowths;
            lastCapacity = bytes.GetAllocatedLength();
        }
    }
    EXPECT_EQ(StringOf(bytes), expected);
    // By the rule of the previous table the sizes run 8, 12, 17, 24 and so on, and pass 5000 after
    // about two dozen steps. Growth by a small fixed amount would exceed the limit by far, while
    // 40 leaves room for a modest change of the factor.
    EXPECT_LT(byteGrowths, 40);
    // Two bytes per unit. This is an assertion because the loop below indexes the units up to 4999
    // and relies on the length.
    ASSERT_EQ(units.GetLength(), 10000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(units.GetWordAt(i), static_cast<unsigned short>(i));
}

TEST(GBufferTest, AllocateKeepsAllBorrowedBytes)
{
    GBuffer buffer;
    buffer.SetFromStatic("hello world");
    // Asks for less than the eleven borrowed bytes. Turning them into an owned copy must go by the
    // length, or the text would be cut to "hel".
    buffer.Allocate(3);
    EXPECT_EQ(StringOf(buffer), "hello world");
    EXPECT_GE(buffer.GetAllocatedLength(), 11);
    buffer.GetWritePtr()[0] = 'H';
    EXPECT_EQ(StringOf(buffer), "Hello world");
}

TEST(GBufferTest, SizesBeyondThirtyOneBitsThrowAndKeepTheBytes)
{
    GBuffer buffer("keep");
    EXPECT_THROW(buffer.Allocate(std::numeric_limits<int32_t>::max()), GMemoryException);
    EXPECT_THROW(buffer.SetLength(std::numeric_limits<int32_t>::max() - 1), GMemoryException);
    // A refused size must leave text and capacity as they were, so the failure has to come before
    // the old storage is touched.
    EXPECT_EQ(StringOf(buffer), "keep");
    EXPECT_EQ(buffer.GetAllocatedLength(), 4);
}

TEST(GBufferTest, NegativeLengthsDoNothingHarmful)
{
    GBuffer buffer("abc");
    // A negative request is smaller than what is already there and so changes nothing, whereas a
    // negative length in the calls below counts as 0.
    buffer.Allocate(-5);
    EXPECT_EQ(buffer.GetAllocatedLength(), 3);
    buffer.SetLength(-5);
    EXPECT_EQ(buffer.GetLength(), 0);
    buffer.Set(reinterpret_cast<const unsigned char*>("xyz"), -1);
    EXPECT_EQ(buffer.GetLength(), 0);
}

// ---------------------------------------------------------------------------
// Editing

TEST(GBufferTest, ReplaceByteArrayEditsInPlaceOrIntoNewStorage)
{
    // Replaces count bytes from position on by the given bytes. The spare room decides between the
    // two paths: with 0 a longer result needs new storage, with 10 it can be edited in place.
    struct Case {
        const char* start;
        int32_t spare;  // extra capacity beforehand
        int32_t position;
        int32_t count;
        const char* bytes;
        const char* expected;
    };
    // The first two cases differ in the spare room only and must give the same text. Of the cases
    // outside the buffer, position 9 becomes 6 (an append), a count of 99 at position 4 becomes 2,
    // and position -3 becomes 0 while its count stays 1, so just the 'a' is replaced.
    const Case cases[] = {
        {"abcdef", 0, 2, 2, "XYZ", "abXYZef"},
        {"abcdef", 10, 2, 2, "XYZ", "abXYZef"},
        {"abcdef", 0, 1, 4, "X", "aXf"},
        {"abcdef", 0, 0, 0, "XY", "XYabcdef"},
        {"abcdef", 10, 6, 0, "XY", "abcdefXY"},
        {"abcdef", 0, 0, 6, "", ""},
        {"abcdef", 0, 2, 2, "ZZ", "abZZef"},
        // Positions and counts outside the buffer are brought into it.
        {"abcdef", 0, 9, 3, "XY", "abcdefXY"},
        {"abcdef", 0, 4, 99, "X", "abcdX"},
        {"abcdef", 0, -3, 1, "X", "Xbcdef"},
        {"", 0, 0, 0, "new", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " @" + std::to_string(c.position) + "+" + std::to_string(c.count) + " <- " + c.bytes);
        GBuffer buffer(c.start);
        if (c.spare > 0)
            buffer.Allocate(buffer.GetLength() + c.spare);
        buffer.ReplaceByteArray(c.position, c.count, reinterpret_cast<const unsigned char*>(c.bytes),
                                static_cast<int32_t>(std::strlen(c.bytes)));
        EXPECT_EQ(StringOf(buffer), c.expected);
        // StringOf goes by the length, this conversion by the terminator. The second check finds
        // old bytes left behind a shrinking edit, as when "abcdef" becomes "aXf".
        EXPECT_EQ(std::string(static_cast<const char*>(buffer)), c.expected);
    }
}

TEST(GBufferTest, EditsWithTheBuffersOwnBytesUseThemAsTheyWere)
{
    GBuffer appended("abc");
    // The spare room matters here and in the next blocks: it lets the edit run in place, where
    // source and target bytes lie in the same storage.
    appended.Allocate(20);
    appended += appended;
    EXPECT_EQ(StringOf(appended), "abcabc");

    GBuffer replaced("abcd");
    replaced.Allocate(40);
    // The 'b' gives way to the whole old text: "a" + "abcd" + "cd". Moving the tail first and then
    // copying from the buffer would pick up bytes that had already moved.
    replaced.Replace(1, 1, replaced);
    EXPECT_EQ(StringOf(replaced), "aabcdcd");

    GBuffer inner("0123456789");
    inner.Allocate(40);
    // The source lies inside the tail that has to move. Four bytes replace two, so the tail shifts
    // by 2; the inserted bytes must still be the old "5678" from position 5.
    inner.ReplaceByteArray(0, 2, inner.GetRawData() + 5, 4);
    EXPECT_EQ(StringOf(inner), "567823456789");

    GBuffer sub("abcdef");
    // The buffer is source and output at once, so the wanted range has to be brought to the front
    // before the length is cut.
    sub.GetSubBuffer(sub, 2, 3);
    EXPECT_EQ(StringOf(sub), "cde");

    GBuffer assigned("xyz");
    // The argument points into the buffer's own storage; releasing or overwriting it before the
    // copy would lose the text.
    assigned = static_cast<const char*>(assigned);
    EXPECT_EQ(StringOf(assigned), "xyz");
}

TEST(GBufferTest, AppendOperatorsAndConcatenation)
{
    GBuffer buffer("ab");
    buffer += GBuffer("cd");
    buffer += "ef";
    buffer += static_cast<const char*>(nullptr);
    buffer += static_cast<unsigned char>(0);
    buffer += static_cast<unsigned short>(0x4142);  // machine order: 0x42, 0x41
    // Nine bytes: six letters, the appended NUL and the two bytes of the unit. The null C string
    // added nothing. The order "BA" holds on little-endian machines.
    EXPECT_EQ(StringOf(buffer), std::string("abcdef\0BA", 9));
    // A null pointer with a length and a pointer with length 0 are both ignored, so the length
    // stays at 9.
    buffer.AppendByteArray(nullptr, 3);
    buffer.AppendByteArray(reinterpret_cast<const unsigned char*>("zz"), 0);
    EXPECT_EQ(buffer.GetLength(), 9);

    static const char sText[] = "left";
    GBuffer left;
    left.SetFromStatic(sText);
    // The sum is built in a new buffer. The left operand must not change, and it even keeps
    // borrowing its static bytes, which the pointer check below shows.
    const GBuffer joined = left + GBuffer("right");
    EXPECT_EQ(StringOf(joined), "leftright");
    EXPECT_EQ(StringOf(left), "left");
    EXPECT_EQ(left.GetRawData(), reinterpret_cast<const unsigned char*>(sText));
}

TEST(GBufferTest, FindAndReplaceOfBuffers)
{
    // start is the byte position where the search begins, and replaced is the return value, which
    // tells whether there was a match at all.
    struct Case {
        const char* text;
        int32_t start;
        const char* pattern;
        const char* replacement;
        bool replaced;
        const char* expected;
    };
    // The third case would never end if the search looked at its own replacement again, since "aa"
    // contains "a". With start 2 the 'X' at position 1 is kept and the one at 3 is replaced. An
    // empty pattern matches nothing here, unlike in FindSubBuffer, and a start past the end finds
    // nothing.
    const Case cases[] = {
        {"aXbXc", 0, "X", "YY", true, "aYYbYYc"},
        {"line\r\nnext\r\n", 0, "\r\n", "\n", true, "line\nnext\n"},
        {"aaa", 0, "a", "aa", true, "aaaaaa"},  // the search goes on after the replacement
        {"abab", 0, "ab", "", true, ""},
        {"aXbXc", 2, "X", "-", true, "aXb-c"},
        {"abc", 0, "x", "y", false, "abc"},
        {"abc", 0, "", "y", false, "abc"},
        {"abc", 10, "a", "y", false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GBuffer buffer(c.text);
        EXPECT_EQ(buffer.FindAndReplace(c.start, GBuffer(c.pattern), GBuffer(c.replacement)), c.replaced);
        EXPECT_EQ(StringOf(buffer), c.expected);
    }

    GBuffer self("abc");
    // Pattern and buffer are the same object, so the pattern changes while it is being replaced;
    // the result must follow the text as it was at the call. The block below does the same with
    // the replacement.
    EXPECT_TRUE(self.FindAndReplace(0, self, GBuffer("x")));
    EXPECT_EQ(StringOf(self), "x");
    GBuffer selfReplacement("ab");
    EXPECT_TRUE(selfReplacement.FindAndReplace(0, GBuffer("b"), selfReplacement));
    EXPECT_EQ(StringOf(selfReplacement), "aab");
}

TEST(GBufferTest, FindAndReplaceOfBytes)
{
    GBuffer buffer("a\rb\rc");
    // Starts behind the first '\r' at position 1, so just the one at position 3 changes.
    EXPECT_TRUE(buffer.FindAndReplace(2, '\r', '\n'));
    EXPECT_EQ(StringOf(buffer), "a\rb\nc");
    EXPECT_FALSE(buffer.FindAndReplace(0, 'z', 'y'));
    EXPECT_FALSE(GBuffer().FindAndReplace(0, 'a', 'b'));
}

// ---------------------------------------------------------------------------
// Search

TEST(GBufferTest, ByteSearches)
{
    const GBuffer text("abcabc");
    EXPECT_EQ(text.FindFirstOccurrence(static_cast<unsigned char>('c')), 2);
    EXPECT_EQ(text.FindFirstOccurrence(static_cast<unsigned char>('c'), 3), 5);
    EXPECT_EQ(text.FindFirstOccurrence(static_cast<unsigned char>('z')), -1);
    // A start equal to the length is allowed and finds nothing.
    EXPECT_EQ(text.FindFirstOccurrence(static_cast<unsigned char>('a'), 6), -1);

    // The backward search begins at the given index and includes it: from 2 the nearest 'a' is at
    // 0, from 3 it is the one at 3 itself. An index past the end counts as the last byte, and a
    // negative one leaves nothing to search.
    EXPECT_EQ(text.FindLastOccurrence(static_cast<unsigned char>('a'), 2), 0);
    EXPECT_EQ(text.FindLastOccurrence(static_cast<unsigned char>('a'), 3), 3);
    EXPECT_EQ(text.FindLastOccurrence(static_cast<unsigned char>('a'), 5), 3);
    EXPECT_EQ(text.FindLastOccurrence(static_cast<unsigned char>('a'), 100), 3);
    EXPECT_EQ(text.FindLastOccurrence(static_cast<unsigned char>('a'), -1), -1);

    const unsigned char set[] = {'x', 'c', 'b'};
    EXPECT_EQ(text.FindFirstOccurrence(set, 3, 0), 1);
    // Just the first count members of the set are used. With 1 that is 'x' alone, which does not
    // occur in the text.
    EXPECT_EQ(text.FindFirstOccurrence(set, 1, 0), -1);
    EXPECT_EQ(text.FindFirstNonOccurrence(set, 3, 1), 3);
    EXPECT_EQ(text.FindFirstNonOccurrence(set, 0, 4), 4);  // empty set: the start itself
    EXPECT_EQ(text.FindFirstNonOccurrence(set, 0, 6), -1);
    // The byte 0xE9 is negative as a signed char. It must be found in the set all the same, so
    // both sides have to be compared as unsigned bytes.
    const GBuffer high = BufferOf(ByteList{0xE9, 0x41});
    const unsigned char highSet[] = {0xE9};
    EXPECT_EQ(high.FindFirstNonOccurrence(highSet, 1, 0), 1);
}

TEST(GBufferTest, UnitSearchesCountInSixteenBitUnits)
{
    // Units 0x4100, 0x0042, 0x0041, 0x4100 : bytes 00 41 42 00 41 00 00 41.
    GBuffer units;
    for (unsigned short unit : {0x4100, 0x0042, 0x0041, 0x4100})
        units += static_cast<unsigned short>(unit);
    // Results and start positions are unit indexes: the 2 stands for byte 4. Dividing a byte
    // position by two is right only if the match begins on an even byte, hence the alignment
    // checks below.
    EXPECT_EQ(units.FindFirstOccurrence(static_cast<unsigned short>(0x0041)), 2);
    EXPECT_EQ(units.FindFirstOccurrence(static_cast<unsigned short>(0x4100), 1), 3);
    // The search runs backward from unit 2, so the equal unit at index 3 lies outside it.
    EXPECT_EQ(units.FindLastOccurrence(static_cast<unsigned short>(0x4100), 2), 0);
    const unsigned short set[] = {0x0041, 0x0042};
    EXPECT_EQ(units.FindFirstOccurrence(set, 2, 0), 1);
    EXPECT_EQ(units.FindFirstNonOccurrence(set, 2, 1), 3);

    // The bytes 41 42 occur at byte 1, which is not where a unit begins.
    EXPECT_EQ(units.FindSubBuffer(BufferOf(ByteList{0x41, 0x42}), 0, true), -1);
    // With the last argument false the same pattern is found, and the result counts bytes.
    EXPECT_EQ(units.FindSubBuffer(BufferOf(ByteList{0x41, 0x42}), 0, false), 1);
    EXPECT_EQ(units.FindSubBuffer(BufferOf(ByteList{0x41, 0x00}), 0, true), 2);
    // The start 1 is a unit index too and skips the match in unit 0. The bytes 00 41 also occur at
    // byte 3, an odd position that is passed over; the expected 3 is the unit at bytes 6 and 7.
    EXPECT_EQ(units.FindSubBuffer(BufferOf(ByteList{0x00, 0x41}), 1, true), 3);
}

TEST(GBufferTest, FindSubBufferEdgeCases)
{
    const GBuffer text("abcabc");
    EXPECT_EQ(text.FindSubBuffer(GBuffer("bc")), 1);
    EXPECT_EQ(text.FindSubBuffer(GBuffer("bc"), 2), 4);
    EXPECT_EQ(text.FindSubBuffer(GBuffer("bcd")), -1);
    EXPECT_EQ(text.FindSubBuffer(GBuffer("abcabcabc")), -1);
    // An empty pattern is found at 0 whatever the start, even one past the end; a non-empty
    // pattern with the same start gives -1.
    EXPECT_EQ(text.FindSubBuffer(GBuffer(), 100), 0);
    EXPECT_EQ(GBuffer().FindSubBuffer(GBuffer("a")), -1);
    EXPECT_EQ(text.FindSubBuffer(GBuffer("a"), 100), -1);
}

TEST(GBufferTest, GetSubBuffer)
{
    const GBuffer text("abcdef");
    // A negative count means up to the end, and a count that reaches too far is cut there. A start
    // at or behind the end gives an empty buffer, not an error.
    EXPECT_EQ(StringOf(text.GetSubBuffer(2, -1)), "cdef");
    EXPECT_EQ(StringOf(text.GetSubBuffer(2, 100)), "cdef");
    EXPECT_EQ(StringOf(text.GetSubBuffer(1, 2)), "bc");
    EXPECT_TRUE(text.GetSubBuffer(7, 1).IsEmpty());
    EXPECT_TRUE(text.GetSubBuffer(6, -1).IsEmpty());

    // The form with an output buffer reuses that buffer's storage. The 8 checked below is the room
    // "previous" took up, kept although the result is empty.
    GBuffer out("previous");
    text.GetSubBuffer(out, 7, 1);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(out.GetAllocatedLength(), 8);  // only the length was reset
    text.GetSubBuffer(out, 0, 3);
    EXPECT_EQ(StringOf(out), "abc");
}

// ---------------------------------------------------------------------------
// Comparison and hashing

TEST(GBufferTest, ComparisonIsUnsignedBytewiseWithShorterFirst)
{
    struct Case {
        GBuffer left;
        GBuffer right;
        int order;  // sign of left - right
    };
    // The pair 0xE9 and 0x41 would come out the other way round with signed bytes. The cases with
    // a NUL show that the comparison goes by length and not like strcmp, which would call "a\0b"
    // and "a\0c" equal. The last pair differs only in its ninth byte.
    const Case cases[] = {
        {GBuffer("ab"), GBuffer("abc"), -1},
        {GBuffer("abd"), GBuffer("abc"), 1},
        {BufferOf(ByteList{0xE9}), BufferOf(ByteList{0x41}), 1},
        {GBuffer("abc"), GBuffer("abc"), 0},
        {GBuffer(), GBuffer("a"), -1},
        {GBuffer(), GBuffer(), 0},
        {BufferOf(ByteList{'a', 0, 'b'}), BufferOf(ByteList{'a', 0, 'c'}), -1},
        {BufferOf(ByteList{'a', 0}), GBuffer("a"), 1},
        {GBuffer("abcdefgh1"), GBuffer("abcdefgh2"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringOf(c.left) + " vs " + StringOf(c.right));
        // All six operators are derived from the one order, so they cannot contradict each other
        // for a case.
        EXPECT_EQ(c.left == c.right, c.order == 0);
        EXPECT_EQ(c.left != c.right, c.order != 0);
        EXPECT_EQ(c.left < c.right, c.order < 0);
        EXPECT_EQ(c.left > c.right, c.order > 0);
        EXPECT_EQ(c.left <= c.right, c.order <= 0);
        EXPECT_EQ(c.left >= c.right, c.order >= 0);
    }
    GBuffer borrowed;
    // Equality goes by content: borrowed bytes equal an owned copy of the same text.
    borrowed.SetFromStatic("abc");
    EXPECT_TRUE(borrowed == GBuffer("abc"));
}

TEST(GBufferTest, HashIsMurmurHash2WithSeedZero)
{
    // Values of an independent implementation.
    EXPECT_EQ(GBuffer().GetHash(), 0u);
    // Fixed values stand beside the comparison with ReferenceMurmur2 below, since a mistake shared
    // by both implementations would pass that comparison.
    EXPECT_EQ(GBuffer("abc").GetHash(), 0x13577c9bu);
    EXPECT_EQ(GBuffer("abcd").GetHash(), 0x26873021u);
    EXPECT_EQ(GBuffer("The quick brown fox jumps over the lazy dog").GetHash(), 0x212729d0u);
    EXPECT_EQ(BufferOf(ByteList{0xFF, 0xFE, 0xFD}).GetHash(), 0x3d614590u);

    std::vector<unsigned char> bytes;
    // Lengths 0 to 39 cover each tail of 0 to 3 bytes behind 0 to 9 whole words. The hash is
    // compared before a byte is added, so the first round tests the empty buffer.
    for (int length = 0; length < 40; ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(BufferOf(bytes).GetHash(), ReferenceMurmur2(bytes));
        // The sum wraps to a byte and gives values on both sides of 0x80, such as 0x80, 0xA5 and,
        // at length 4, 0x14. Sign extension of high bytes would show up here.
        bytes.push_back(static_cast<unsigned char>(0x80 + length * 37));
    }

    GBuffer borrowed;
    borrowed.SetFromStatic("abc");
    EXPECT_EQ(borrowed.GetHash(), 0x13577c9bu);
}

// ---------------------------------------------------------------------------
// Number texts

TEST(GBufferTest, IntegerTexts)
{
    struct Case {
        GBuffer buffer;
        const char* expected;
    };
    // The casts and suffixes choose the integer constructor under test. The smallest values matter
    // because their magnitude does not fit the signed type, so simply negating them would
    // overflow.
    const Case cases[] = {
        {GBuffer(int32_t(-5)), "-5"},
        {GBuffer(-5L), "-5"},
        {GBuffer(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {GBuffer(std::numeric_limits<uint32_t>::max()), "4294967295"},
        {GBuffer(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {GBuffer(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {GBuffer(int32_t(0)), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringOf(c.buffer), c.expected);

    GBuffer buffer;
    // The second argument is the least number of digits. The sign does not count: -7 with 3
    // becomes "-007", four characters. Longer numbers are not shortened, as 1234 with 2 shows.
    buffer.Set(int32_t(7), int32_t(3));
    EXPECT_EQ(StringOf(buffer), "007");
    buffer.Set(int32_t(-7), int32_t(3));
    EXPECT_EQ(StringOf(buffer), "-007");
    buffer.Set(int32_t(1234), int32_t(2));
    EXPECT_EQ(StringOf(buffer), "1234");
    buffer.Set(uint32_t(4000000000u));
    EXPECT_EQ(StringOf(buffer), "4000000000");
    buffer.Set(int32_t(-42));
    EXPECT_EQ(StringOf(buffer), "-42");
}

TEST(GBufferTest, LongIntegerTextsAreNeverCut)
{
    GBuffer buffer("old");
    // 4999 zeros and one digit exceed any small fixed scratch area. The strlen check also shows
    // that no NUL got in between and that the terminator sits right behind the last digit.
    buffer.Set(int32_t(5), int32_t(5000));
    ASSERT_EQ(buffer.GetLength(), 5000);
    EXPECT_EQ(StringOf(buffer), std::string(4999, '0') + "5");
    EXPECT_EQ(std::strlen(static_cast<const char*>(buffer)), 5000u);
}

TEST(GBufferTest, RealTextsInFixedNotation)
{
    struct Case {
        double value;
        const char* expected;
    };
    // Six fraction digits are kept, then trailing zeros and a bare point go. So 0.9999996 rounds
    // to 1.000000 and becomes "1", and -0.0000004 rounds to zero and loses its sign as well. A NaN
    // keeps its sign.
    const Case cases[] = {
        {2.5, "2.5"},
        {3.0, "3"},
        {0.1234567, "0.123457"},
        {-2.5, "-2.5"},
        {0.05, "0.05"},
        {0.9999996, "1"},
        {-0.0000004, "0"},
        {-0.0, "0"},
        {1e20, "100000000000000000000"},
        {std::nan(""), "nan"},
        {-std::nan(""), "-nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        GBuffer buffer;
        buffer.Set(c.value);
        EXPECT_EQ(StringOf(buffer), c.expected);
        EXPECT_EQ(StringOf(GBuffer(c.value)), c.expected);
    }

    // Infinities are written as the largest finite double.
    GBuffer infinite;
    infinite.Set(std::numeric_limits<double>::infinity());
    // The largest double is about 1.8 * 10^308 and so has 309 integer digits; the negative one
    // below is longer by its minus sign.
    EXPECT_EQ(infinite.GetLength(), 309);
    EXPECT_EQ(StringOf(infinite).substr(0, 17), "17976931348623157");
    infinite.Set(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(infinite.GetLength(), 310);
    EXPECT_EQ(StringOf(infinite).substr(0, 4), "-179");
}

TEST(GBufferTest, RealTextsWithHighPrecision)
{
    struct Case {
        double value;
        const char* expected;
    };
    // Magnitudes from 0.001 up to but not including 100000 are written in fixed form, others with
    // an exponent of at least two digits and no plus sign. The mantissa keeps one fraction digit,
    // so 1e10 gives "1.0e10". The last case, 0.30000000000000004, loses its final 4 because that
    // is the 17th fraction digit.
    const Case cases[] = {
        {1e10, "1.0e10"},
        {0.0, "0"},
        {0.001, "0.001"},
        {99999.5, "99999.5"},
        {100000.0, "1.0e05"},
        {1.5e-5, "1.5e-05"},
        {-2.25e-7, "-2.25e-07"},
        {1.0 / 3.0, "0.333333333333333"},
        {123.456, "123.456000000000003"},  // the double just above 123.456
        // Rounded up, the largest doubles would read back as infinity.
        {1.7976931348623157e308, "1.797693134862315e308"},
        {-1.7976931348623155e308, "-1.797693134862315e308"},
        {1.7976931348623153e308, "1.797693134862315e308"},
        // The mantissa's digits are those of the exact value.
        {8529141.0, "8.529141e06"},
        {-999999999999999.0, "-9.99999999999999e14"},
        {4.5e-4, "4.5e-04"},
        {1e-300, "1.0e-300"},
        {0.1 + 0.2, "0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        GBuffer buffer;
        buffer.SetWithHighPrecision(c.value);
        EXPECT_EQ(StringOf(buffer), c.expected);
    }
    GBuffer infinite;
    infinite.SetWithHighPrecision(std::numeric_limits<double>::infinity());
    EXPECT_EQ(StringOf(infinite), "1.797693134862315e308");
}

// The high-precision text is the exact value rounded to 15 fraction digits
// (of the mantissa in the exponent form), halves away from zero; where those
// digits hold the value, the text reads back as the same double.
struct HighPrecisionCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* Name;
    double Value;
    const char* Text;
    // Tells whether GetReal turns the text into the same double again; false where 15 fraction
    // digits are too few to hold the value.
    bool ReadsBackEqual;
};

class GBufferHighPrecisionText : public testing::TestWithParam<HighPrecisionCase> {};

TEST_P(GBufferHighPrecisionText, IsTheExactValueRounded)
{
    const HighPrecisionCase& test = GetParam();
    GBuffer buffer;
    buffer.SetWithHighPrecision(test.Value);
    EXPECT_EQ(StringOf(buffer), test.Text);
    // Compares with ==, for which 0.0 and -0.0 are equal. That is why the case NegativeZero counts
    // as read back although its text "0" has lost the sign.
    EXPECT_EQ(test.ReadsBackEqual, buffer.GetReal() == test.Value) << StringOf(buffer);
}

// The exact halves separate the rounding modes: 1.0000152587890625 ends in 063 when halves go away
// from zero, but would end in 062 with halves to even. In the carry cases a row of nines rolls
// over, and 9.99... * 10^23 has to become 1.0 with the exponent raised to 24, not 10.0e23.
const HighPrecisionCase cHighPrecisionCases[] = {
    {"ShortFraction", 5.630741, "5.630741", true},
    {"SixteenDigits", 4.5937537850695644, "4.593753785069564", true},
    {"FifteenExactDigits", 12692.67577, "12692.675769999999829", true},  // 12692.6757699999998294...
    {"OneTenth", 0.1, "0.1", true},
    // 1 + 2^-16 = 1.0000152587890625 and 100000 + 2^-11 = 100000.00048828125:
    // a 5 after the kept digits and nothing else.
    {"ExactHalfRoundsAwayFromZero", 1.0000152587890625, "1.000015258789063", false},
    {"NegativeExactHalfRoundsAwayFromZero", -1.0000152587890625, "-1.000015258789063", false},
    {"ExactHalfOfTheMantissa", 100000.00048828125, "1.000000004882813e05", false},
    {"CarryIntoTheIntegerPart", 0.99999999999999989, "1", false},
    {"CarryIntoTheExponent", 1e24, "1.0e24", true},  // 999999999999999983222784
    {"LargestDouble", std::numeric_limits<double>::max(), "1.797693134862315e308", false},
    {"NegativeLargestDouble", -std::numeric_limits<double>::max(), "-1.797693134862315e308", false},
    {"LargestInFixedForm", 99999.999999999985, "99999.999999999985448", true},
    {"FixedFormLowerBound", 0.001, "0.001", true},
    {"BelowTheFixedForm", 0.00099999999999999980, "9.999999999999998e-04", true},
    {"ExponentFormLowerBound", 1e5, "1.0e05", true},
    {"NegativeZero", -0.0, "0", true},
};

// The lambda names each test after its case, so that a failure shows ExactHalfOfTheMantissa, for
// example, instead of an index.
INSTANTIATE_TEST_SUITE_P(Values, GBufferHighPrecisionText, testing::ValuesIn(cHighPrecisionCases),
                         [](const testing::TestParamInfo<HighPrecisionCase>& inInfo) { return inInfo.param.Name; });

// A number written with at most 15 fraction digits (of the mantissa in the
// exponent form) reads back from its high-precision text as the same double,
// in both forms; a sample from a fixed seed.
TEST(GBufferTest, HighPrecisionTextsOfShortNumbersReadBackEqual)
{
    SeededNumbers numbers(88172645463325252u);
    auto next = [&numbers](uint64_t inBound) { return numbers.Below(inBound); };
    // Takes the count by value and counts it down; a count of 0 adds nothing, so a fixed number
    // may begin with its point.
    auto digits = [&next](std::string& ioText, uint64_t inCount) {
        for (; inCount > 0; --inCount)
            ioText += static_cast<char>('0' + next(10));
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = next(2) ? "-" : "";
        if (next(2)) {
            // Fixed form: up to five integer digits, up to 15 fraction digits.
            digits(text, next(6));
            text += '.';
            digits(text, 1 + next(15));
        } else {
            // Exponent form: a mantissa from 1 up to 10, a magnitude below
            // 0.001 or from 100000 on.
            text += static_cast<char>('1' + next(9));
            text += '.';
            digits(text, 1 + next(15));
            // Gives exponents from -4 down to -300 or from 5 up to 303, which stay clear of the
            // subnormal and overflowing ranges. The casts are needed because next returns an
            // unsigned number, and subtracting it from -4 would wrap.
            text += "e" + std::to_string(next(2) ? -4 - static_cast<int64_t>(next(297)) : 5 + static_cast<int64_t>(next(299)));
        }
        const double value = std::strtod(text.c_str(), nullptr);
        GBuffer buffer;
        buffer.SetWithHighPrecision(value);
        // Equality can be demanded because the double is the one nearest to the original text, and
        // the written text is at least as near to that double as the original was. Reading it
        // therefore leads back to the same double.
        ASSERT_EQ(buffer.GetReal(), value) << text << " wrote " << StringOf(buffer);
    }
}

TEST(GBufferTest, RealTextsWithGivenPrecision)
{
    struct Case {
        double value;
        int32_t digits;
        const char* expected;
    };
    // 2.5 with no fraction digits gives "3", where printf with halves to even would give "2". The
    // limit of 16 matters for 0.1: with 20 digits the tail of its binary value would appear,
    // 0.10000000000000000555. The value 0.996 rounds to 1.00 and is then shortened.
    const Case cases[] = {
        {2.0, 3, "2"},
        {3.14159, 2, "3.14"},
        {2.5, 0, "3"},  // halves away from zero
        {-2.5, 0, "-3"},
        {0.996, 2, "1"},
        {0.1, 20, "0.1"},  // above 16 counts as 16
        {0.1, -1, "0.1"},
        {1.0 / 3.0, 16, "0.3333333333333333"},
        {1.0 / 3.0, 40, "0.3333333333333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        GBuffer buffer;
        buffer.SetWithPrecision(c.value, c.digits);
        EXPECT_EQ(StringOf(buffer), c.expected);
    }
}

// From 2^53 on every double is whole: the fixed text holds its exact digits,
// so it reads back as the same double.
TEST(GBufferTest, LargeRealsWriteTheirExactDigits)
{
    // The second and third values exceed 2^64, so their digits cannot come from a 64-bit integer.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {9007199254740992.0, "9007199254740992"},
        {4.444444444444446e19, "44444444444444459008"},
        {-1.2345678901234567e30, "-1234567890123456708408451792896"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        GBuffer buffer;
        buffer.SetWithPrecision(c.value, 9);
        EXPECT_EQ(StringOf(buffer), c.expected);
        buffer.Set(c.value);
        EXPECT_EQ(StringOf(buffer), c.expected);
    }
}

TEST(GBufferTest, RealTextsThroughAPrintfFormat)
{
    // A null expected text marks the infinity case, whose 309 digits are checked by length and
    // beginning instead.
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // Zeros are cut only where the number ends the text: "2.500 kg" keeps them. "%+08.2lf" first
    // gives "+0002.50", eight characters, and then loses its last zero. A doubled percent sign
    // takes no argument, and a format without any number is accepted as plain text.
    const Case cases[] = {
        {2.5, "%f", "2.5"},
        {3.0, "%f", "3"},
        {0.1, "%.15g", "0.1"},
        {1e10, "%e", "1.000000e+10"},  // an exponent is never shortened
        {2.5, "%.3f kg", "2.500 kg"},
        {2.5, "100%% = %.1f", "100% = 2.5"},
        {2.5, "%+08.2lf", "+0002.5"},
        {2.5, "no number", "no number"},
        {std::numeric_limits<double>::infinity(), "%.0f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        GBuffer buffer(c.value, GBuffer(c.format));
        if (c.expected != nullptr) {
            EXPECT_EQ(StringOf(buffer), c.expected);
        } else {
            EXPECT_EQ(buffer.GetLength(), 309);
            EXPECT_EQ(StringOf(buffer).substr(0, 17), "17976931348623157");
        }
    }

    GBuffer empty("old");
    // An empty format is no error; it replaces the old text with nothing.
    empty.Set(2.5, GBuffer());
    EXPECT_TRUE(empty.IsEmpty());

    // The format may be the buffer itself.
    GBuffer self("%.2f");
    // The format is read from the buffer that receives the result, so the text has to be complete
    // before the buffer is overwritten. "1.50" is then shortened as usual.
    self.Set(1.5, self);
    EXPECT_EQ(StringOf(self), "1.5");

    // The format ends at its first NUL.
    const GBuffer withNul = BufferOf(ByteList{'%', 'f', 0, '%', 's'});
    // The "%s" behind the NUL would be refused if it were read, so success shows that both the
    // check and the formatting stop at the NUL.
    EXPECT_EQ(StringOf(GBuffer(2.5, withNul)), "2.5");
}

TEST(GBufferTest, LongFormattedTextsAreNeverCut)
{
    const std::string prefix(3000, 'x');
    const GBuffer format((prefix + "%.3f").c_str());
    GBuffer buffer(2.5, format);
    EXPECT_EQ(StringOf(buffer), prefix + "2.5");

    // A width beyond any small scratch area: 4996 spaces and the four characters of "1.25".
    buffer.Set(1.25, GBuffer("%5000.2f"));
    ASSERT_EQ(buffer.GetLength(), 5000);
    EXPECT_EQ(StringOf(buffer), std::string(4996, ' ') + "1.25");

    // The unshortened text has 5002 characters, a 1, the point and 5000 zeros. It must be complete
    // before the zeros are cut, or a remainder could stay.
    buffer.Set(1.0, GBuffer("%.5000f"));
    EXPECT_EQ(StringOf(buffer), "1");
}

TEST(GBufferTest, FormatsThatDoNotTakeOneDoubleAreRefused)
{
    // Exactly one double is passed on to a printf-style call, so anything else would be undefined
    // behaviour there: other types (%s, %d, %n, %Lf), a second number, a width or precision taken
    // from an argument (*), an unfinished conversion. The flag ' and the length h are refused too.
    const char* formats[] = {"%s", "%d", "%n", "%f %f", "%*f", "%.*f", "%Lf", "abc%", "%-", "%'f", "%hf"};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        GBuffer buffer("keep");
        try {
            buffer.Set(2.5, GBuffer(format));
            // Reached only if Set returned normally. ADD_FAILURE records the failure and goes on,
            // so the remaining formats are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const GException& e) {
            EXPECT_EQ(e.GetExceptionID(), 2450);
        }
        // The format has to be checked before the buffer is changed; the old text survives the
        // refusal.
        EXPECT_EQ(StringOf(buffer), "keep");
    }
}

TEST(GBufferTest, RealTextsUseThePointWhateverTheProcessLocale)
{
    GBuffer formatted;
    double read = 0;
    {
        // The guard lives only in this block, so the results are made under the comma locale and
        // compared after the block has ended. printf and strtod follow LC_NUMERIC: used
        // unadjusted, they would write "2,5" and stop reading "2.5" at the point.
        const GTestSupport::DecimalCommaLocale locale(LC_NUMERIC);
        if (!locale.IsSet())
            GTEST_SKIP() << "no locale with a decimal comma is installed";
        formatted = GBuffer(2.5, GBuffer("%f"));
        read = GBuffer("2.5").GetReal();
    }
    EXPECT_EQ(StringOf(formatted), "2.5");
    EXPECT_EQ(read, 2.5);
}

// ---------------------------------------------------------------------------
// Number readers

TEST(GBufferTest, GetInt32ReadsLikeAtolWithThirtyTwoBits)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Values that do not fit are held at the nearest limit, while GetInt64 below wraps around.
    // Form feed counts as white space here, which also differs from GetInt64. Reading stops at the
    // first character that is no digit.
    const Case cases[] = {
        {"  -12x", -12},   {"+7", 7},          {"", 0},
        {"abc", 0},        {"\f 9", 9},        {"2147483647", 2147483647},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GBuffer(c.text).GetInt32(), c.expected);
    }
    // A NUL inside the data ends the number like any other non-digit, so the '2' behind it is not
    // reached.
    EXPECT_EQ(BufferOf(ByteList{'1', 0, '2'}).GetInt32(), 1);
    EXPECT_EQ(GBuffer().GetInt32(), 0);
}

TEST(GBufferTest, GetInt64AndGetUInt32)
{
    struct Case {
        const char* text;
        int64_t expected;
    };
    // Overflow wraps: 18446744073709551615 is 2^64 - 1 and becomes -1, and 2^64 + 1 becomes 1. A
    // sign without digits, or a second sign, gives 0. Backspace is skipped as white space, form
    // feed is not.
    const Case cases[] = {
        {"  -12x", -12},
        {"+", 0},
        {"-", 0},
        {"\b\t\n\v\r 7", 7},
        {"\f7", 0},  // form feed is not white space
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"18446744073709551615", -1},  // wraps modulo 2^64
        {"18446744073709551617", 1},
        {"--5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GBuffer(c.text).GetInt64(), c.expected);
    }
    // The unsigned reader wraps modulo 2^32, so "-1" gives the largest value and 4294967296 gives
    // 0.
    EXPECT_EQ(GBuffer("-1").GetUInt32(), 4294967295u);
    EXPECT_EQ(GBuffer("4294967296").GetUInt32(), 0u);
    EXPECT_EQ(GBuffer("4294967295").GetUInt32(), 4294967295u);
}

TEST(GBufferTest, GetRealReadsALeadingNumber)
{
    struct Case {
        const char* text;
        double expected;
    };
    // The longest valid beginning counts: "1e" has no exponent digits and reads as 1, and "1.5.5"
    // stops at the second point. 2777277777277727488 has 19 digits and lies above 2^53, where
    // adding up digits in a double would round more than once. 4e-320 is subnormal.
    const Case cases[] = {
        {"abc", 0.0},      {"", 0.0},         {"2.5", 2.5},  {"-2.5e3xyz", -2500.0},
        {"+.5", 0.5},      {"1e", 1.0},       {"7.", 7.0},   {"1.5.5", 1.5},
        // The nearest double of a long number, every digit counted.
        {"2777777277777727488", 2777777277777727488.0},
        {"00000000000000000001000", 1000.0},
        {"000015026853569005", 15026853569005.0},
        {"7.038531e-26", 7.038531e-26},
        // Beyond the range: zero and infinity as strtod gives them.
        {"0e309", 0.0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"1e-999", 0.0},
        {"4e-320", 4e-320},
        // No hexadecimal numbers, no second sign, no leading white space.
        {"0x10", 0.0},    {"+-1", 0.0},      {" 1", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GBuffer(c.text).GetReal(), c.expected);
    }
    // NaN equals nothing, not even itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(GBuffer("nan").GetReal()));
    EXPECT_TRUE(std::isinf(GBuffer("-inf").GetReal()));
    EXPECT_LT(GBuffer("-inf").GetReal(), 0.0);

    // A negative number too small to represent becomes -0.0. The table could not tell, since ==
    // treats both zeros as equal.
    EXPECT_TRUE(std::signbit(GBuffer("-1e-999").GetReal()));

    // Only the buffer's bytes are read, not what follows a borrowed run.
    GBuffer borrowed;
    borrowed.SetFromStatic("12345", 2);
    EXPECT_EQ(borrowed.GetReal(), 12.0);
}

TEST(GBufferTest, GetRealGivesWhatStrtodGives)
{
    // Long digit runs, points and exponents around both ends of the range,
    // from a fixed seed.
    SeededNumbers numbers(2463534242u);
    auto next = [&numbers](uint64_t inBound) { return numbers.Below(inBound); };
    for (int i = 0; i < 20000; ++i) {
        std::string text = next(2) ? "-" : "";
        const uint64_t digits = 1 + next(40);
        // The range is two larger than the last digit index, so the point can stand before any
        // digit or, for the two highest values, be left out.
        const uint64_t point = next(digits + 2);
        for (uint64_t d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + next(10));
        }
        // Two texts in three get an exponent, from -350 to 349. Together with up to 40 digits this
        // goes past both ends of the double range.
        if (next(3) != 0)
            text += "e" + std::to_string(static_cast<int64_t>(next(700)) - 350);
        SCOPED_TRACE(text);
        const double expected = std::strtod(text.c_str(), nullptr);
        const double read = GBuffer(text.c_str()).GetReal();
        // Compares the bits, which also tells -0.0 from 0.0, and allows no error in the last
        // place.
        ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << read << " " << expected;
    }
}

TEST(GBufferTest, EveryIntegerBelowTenToTheFifteenthReadsBackEqual)
{
    std::vector<double> values = {99999.0, 100000.0, 999999999999999.0, 999999999999998.0, 1e14, 1e14 + 1};
    // A sample of every decade from 10^5 on: consecutive runs and a spread
    // of pseudo-random integers (a fixed seed, so a failure repeats).
    SeededNumbers numbers(88172645463325252u);
    // Ten decades, from 10^5 to 10^14. Powers of ten of this size are exact as doubles, so
    // repeated multiplication reaches the bound without drift.
    for (double decade = 1e5; decade < 1e15; decade *= 10) {
        for (int i = 0; i < 200; ++i)
            values.push_back(decade + i);
        // Adds less than nine times the decade, so the sum stays below the next one: for 1e5 the
        // values run from 100000 to 999999.
        for (int i = 0; i < 2000; ++i)
            values.push_back(decade + static_cast<double>(numbers.Below(static_cast<uint64_t>(decade * 9))));
    }
    for (double value : values) {
        for (double signedValue : {value, -value}) {
            GBuffer buffer;
            // An integer below 10^15 has at most 15 digits, so its mantissa needs no more than 14
            // fraction digits and nothing is rounded away.
            buffer.SetWithHighPrecision(signedValue);
            ASSERT_EQ(buffer.GetReal(), signedValue) << StringOf(buffer);
        }
    }
}

TEST(GBufferTest, NumberTextsReadBack)
{
    const double largest = std::numeric_limits<double>::max();
    const double values[] = {0.0,
                             1.0,
                             -1.0,
                             3.141592653589793,
                             1e-300,
                             6.02214076e23,
                             -123456.789,
                             largest,
                             -largest,
                             std::nextafter(largest, 0.0),
                             -std::nextafter(largest, 0.0),
                             std::numeric_limits<double>::denorm_min()};
    for (double value : values) {
        SCOPED_TRACE(value);
        GBuffer buffer;
        buffer.SetWithHighPrecision(value);
        // The tolerance scales with the value because the kept digits limit the relative error;
        // the largest doubles, for instance, come back slightly smaller. For 0 it is 0, and for
        // the smallest subnormal it underflows to 0, so those two must come back exactly.
        EXPECT_NEAR(buffer.GetReal(), value, std::fabs(value) * 1e-14);
    }
}

// ---------------------------------------------------------------------------
// White space

TEST(GStringSupportTest, WhiteSpaceIsBackspaceTabLineFeedVerticalTabReturnAndSpace)
{
    // Goes through all byte values for both overloads. Form feed (12) is left out, which matches
    // GetInt64 stopping at it.
    for (int value = 0; value < 256; ++value) {
        const bool expected = value == 8 || value == 9 || value == 10 || value == 11 || value == 13 || value == 32;
        EXPECT_EQ(GStringSupport::IsWhiteSpace(static_cast<unsigned char>(value)), expected) << value;
        EXPECT_EQ(GStringSupport::IsWhiteSpace(static_cast<unsigned short>(value)), expected) << value;
    }
    // The low byte of 0x0120 is 0x20, a space; cutting the unit down to a byte would report it
    // wrongly. 0x3000, the ideographic space of Unicode, does not count either.
    EXPECT_FALSE(GStringSupport::IsWhiteSpace(static_cast<unsigned short>(0x0120)));
    EXPECT_FALSE(GStringSupport::IsWhiteSpace(static_cast<unsigned short>(0x3000)));
}

}  // namespace GBufferTestLocal
}  // namespace
