/*
 * Checks character codes, which are byte strings stored high byte first, ranges made of a low and
 * a high code of one length, and the byte swaps for 16-bit text in buffers. Most tests build an
 * object from a byte list or a number, act on it, and read the bytes back into a list for
 * comparison. Table-driven suites cover setters, addition, ordering and counts, while plain tests
 * cover conversions, refused input and ownership. The storage tests share the one allocator
 * instance: they note block addresses while objects live in an inner scope, let that scope end,
 * and then check that the same blocks can be allocated again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/GAllocator.h"
#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GCharCode.h"
#include "core/GCharCodeRange.h"
#include "tests/support/BufferText.h"
#include "tests/support/CheckingBuild.h"

namespace {
namespace GCharCodeTestLocal {

using ByteList = std::vector<unsigned char>;
using GTestSupport::BufferOf;
using GTestSupport::ByteListOf;

// Overloads the helper of the same name imported for buffers, so expectations read alike for both
// types. The bytes are copied out, so the list stays valid after the code changes, and a length of
// 0 gives an empty list.
ByteList ByteListOf(const GCharCode& inCode)
{
    return ByteList(inCode.Get(), inCode.Get() + inCode.GetLength());
}

ByteList LowOf(const GCharCodeRange& inRange)
{
    return ByteList(inRange.GetLow(), inRange.GetLow() + inRange.GetLength());
}

// GetLength is the length of one code, not of low and high together, so the same length bounds
// both this list and the one for low.
ByteList HighOf(const GCharCodeRange& inRange)
{
    return ByteList(inRange.GetHigh(), inRange.GetHigh() + inRange.GetLength());
}

// Goes through the constructor that takes bytes and a length, so an empty list makes an empty code
// and lists of up to 255 bytes are kept whole.
GCharCode CodeOf(const ByteList& inBytes)
{
    return GCharCode(inBytes.data(), static_cast<int32_t>(inBytes.size()));
}

// Each value is cut to one byte, so a run wraps past 0xFF: a count of 3 from 0xFF gives FF 00 01.
// Tests that ask for 200 or 255 bytes from 0 stay below the wrap.
ByteList Sequence(int32_t inCount, unsigned char inFirst)
{
    ByteList bytes;
    for (int32_t i = 0; i < inCount; ++i)
        bytes.push_back(static_cast<unsigned char>(inFirst + i));
    return bytes;
}

// Blocks of one size class come back from the allocator last freed first. So
// once every object holding blocks of inSize is gone, allocating as many
// blocks as were handed out gives back exactly those blocks, each once: a
// leaked block is missing and a doubly freed one comes back twice.
void ExpectBlocksReturned(uint32_t inSize, const std::set<const void*>& inBlocks)
{
    if (GTestSupport::cHeapBlocks)
        return;  // no block is handed out again; the sanitizer checks each one
    GAllocator& allocator = GAllocator::GetInstance();
    // All blocks are held at once before any is freed. Freeing each one straight after its
    // allocation would hand out the same block every time and prove nothing about the others.
    std::vector<void*> again;
    for (size_t i = 0; i < inBlocks.size(); ++i)
        again.push_back(allocator.Alloc(inSize));
    EXPECT_EQ(std::set<const void*>(again.begin(), again.end()), inBlocks);
    // Gives the blocks back under the size they were allocated with, so that the check itself
    // takes nothing from the shared allocator.
    for (void* block : again)
        allocator.Free(block, inSize);
}

// ---------------------------------------------------------------------------
// Making codes

struct MakeCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only characters that googletest accepts there, such as letters and digits.
    const char* name;
    std::function<void(GCharCode&)> make;
    ByteList bytes;
    // The code read as one number with the high byte first, so {0x81, 0x40} gives 0x8140. It is 0
    // for an empty code and for codes longer than four bytes.
    uint32_t value;
};

class GCharCodeMakeTest : public testing::TestWithParam<MakeCase> {};

// Runs one setter on a nine-byte code and then checks bytes, length and numeric value separately.
// The value alone could not tell {0xE9} from {0x00, 0xE9}, since both read as 233.
TEST_P(GCharCodeMakeTest, GivesBytesAndValue)
{
    // Start from a code that differs from every result, so that a setter that
    // wrongly keeps old bytes shows.
    GCharCode code(Sequence(9, 0xA0).data(), 9);
    GetParam().make(code);
    EXPECT_EQ(ByteListOf(code), GetParam().bytes);
    EXPECT_EQ(code.GetLength(), static_cast<int32_t>(GetParam().bytes.size()));
    EXPECT_EQ(static_cast<uint32_t>(code), GetParam().value);
}

const unsigned char cFiveBytes[] = {1, 2, 3, 4, 5};

// The rows separate three rules. A value with a given length keeps its low bytes or is padded with
// zeros in front: 0x12345678 at length 2 gives 56 78. SetWithMinLength picks the fewest bytes that
// hold the value, but at least one, so 0xFF takes one and 0x100 takes two. Byte input that is
// null, has no positive length or exceeds 255 bytes empties the code instead of keeping the old
// one.
INSTANTIATE_TEST_SUITE_P(
    Setters, GCharCodeMakeTest,
    testing::Values(
        MakeCase{"OneByte", [](GCharCode& c) { c.Set(static_cast<unsigned char>(0xE9)); }, {0xE9}, 0xE9},
        MakeCase{"SixteenBitHighByteFirst", [](GCharCode& c) { c.Set(static_cast<uint16_t>(0xE9)); }, {0x00, 0xE9}, 233},
        MakeCase{"ValueLengthTwoKeepsLowBytes", [](GCharCode& c) { c.Set(0x12345678u, 2); }, {0x56, 0x78}, 0x5678},
        MakeCase{"ValueLengthThreePadsZero", [](GCharCode& c) { c.Set(0x1234u, 3); }, {0x00, 0x12, 0x34}, 0x1234},
        MakeCase{"ValueLengthFour", [](GCharCode& c) { c.Set(0xFEDCBA98u, 4); }, {0xFE, 0xDC, 0xBA, 0x98}, 0xFEDCBA98u},
        MakeCase{"ValueLengthZeroEmpties", [](GCharCode& c) { c.Set(0x41u, 0); }, {}, 0},
        MakeCase{"MinLengthZero", [](GCharCode& c) { c.SetWithMinLength(0); }, {0x00}, 0},
        MakeCase{"MinLengthOneByte", [](GCharCode& c) { c.SetWithMinLength(0xFF); }, {0xFF}, 0xFF},
        MakeCase{"MinLengthTwoBytes", [](GCharCode& c) { c.SetWithMinLength(0x100); }, {0x01, 0x00}, 0x100},
        MakeCase{"MinLengthThreeBytes", [](GCharCode& c) { c.SetWithMinLength(0x10000); }, {0x01, 0x00, 0x00}, 0x10000},
        MakeCase{"MinLengthThreeBytesFull", [](GCharCode& c) { c.SetWithMinLength(0xFFFFFF); }, {0xFF, 0xFF, 0xFF}, 0xFFFFFF},
        MakeCase{"MinLengthFourBytes", [](GCharCode& c) { c.SetWithMinLength(0x1000000); }, {0x01, 0x00, 0x00, 0x00}, 0x1000000},
        MakeCase{"BytesLongerThanFourHaveValueZero", [](GCharCode& c) { c.Set(cFiveBytes, 5); }, {1, 2, 3, 4, 5}, 0},
        MakeCase{"BytesLengthZeroEmpties", [](GCharCode& c) { c.Set(cFiveBytes, 0); }, {}, 0},
        MakeCase{"BytesNegativeLengthEmpties", [](GCharCode& c) { c.Set(cFiveBytes, -3); }, {}, 0},
        MakeCase{"NoBytesEmpties", [](GCharCode& c) { c.Set(static_cast<const unsigned char*>(nullptr), 3); }, {}, 0},
        MakeCase{"LengthBeyondTheFieldEmpties",
                 [](GCharCode& c) {
                     // Parentheses matter here: they make 256 bytes of 0x41, while braces would
                     // make a list of elements. 256 is one more than the longest code accepted,
                     // which LongestCode checks at 255.
                     const ByteList many(256, 0x41);
                     c.Set(many.data(), 256);
                 },
                 {}, 0},
        MakeCase{"FromBuffer", [](GCharCode& c) { c.Set(BufferOf(ByteList{0x81, 0x40})); }, {0x81, 0x40}, 0x8140},
        MakeCase{"FromEmptyBuffer", [](GCharCode& c) { c.Set(GBuffer()); }, {}, 0},
        MakeCase{"FromBorrowedBuffer",
                 [](GCharCode& c) {
                     GBuffer text;
                     // The buffer points at the literal instead of owning a copy, so this row
                     // shows that a code can be read from borrowed text too.
                     text.SetFromStatic("AB");
                     c.Set(text);
                 },
                 {0x41, 0x42}, 0x4142},
        MakeCase{"UnicodeBufferStoredBigEndian", [](GCharCode& c) { c.SetUnicode(BufferOf(ByteList{0xE9, 0x00})); }, {0x00, 0xE9}, 233},
        MakeCase{"UnicodeTwoUnits", [](GCharCode& c) { c.SetUnicode(BufferOf(ByteList{0x41, 0x00, 0xAC, 0x20})); },
                 {0x00, 0x41, 0x20, 0xAC}, 0x004120AC},
        MakeCase{"UnicodeOddLastByteKept", [](GCharCode& c) { c.SetUnicode(BufferOf(ByteList{0x41, 0x00, 0x42})); },
                 {0x00, 0x41, 0x42}, 0x004142},
        MakeCase{"ClearEmpties", [](GCharCode& c) { c.Clear(); }, {}, 0}),
    [](const testing::TestParamInfo<MakeCase>& inInfo) { return std::string(inInfo.param.name); });

// Each constructor must give the same bytes as the setter with the same arguments. The casts
// select the overload: 0x7F as unsigned char makes one byte, and 0x20AC as uint16_t makes two.
TEST(GCharCode, ConstructorsMatchTheSetters)
{
    EXPECT_EQ(ByteListOf(GCharCode()), ByteList());
    EXPECT_EQ(ByteListOf(GCharCode(static_cast<unsigned char>(0x7F))), ByteList({0x7F}));
    EXPECT_EQ(ByteListOf(GCharCode(static_cast<uint16_t>(0x20AC))), ByteList({0x20, 0xAC}));
    EXPECT_EQ(ByteListOf(GCharCode(0x1234u, 3)), ByteList({0x00, 0x12, 0x34}));
    EXPECT_EQ(ByteListOf(GCharCode(cFiveBytes, 5)), ByteList({1, 2, 3, 4, 5}));
    EXPECT_EQ(ByteListOf(GCharCode(BufferOf(ByteList{0x9F, 0xFC}))), ByteList({0x9F, 0xFC}));
    // A length the value setter refuses gives an empty code.
    EXPECT_EQ(GCharCode(5u, 5).GetLength(), 0);
    EXPECT_EQ(GCharCode(5u, -1).GetLength(), 0);
}

// A refused length, above 4 or negative, leaves the old bytes in place. That differs from length
// 0, which empties the code, and from the byte setter, which empties it on a negative length. A
// constructor has no old bytes to keep, so there the same refusal shows as an empty code.
TEST(GCharCode, ValueSetterRefusesLengthsAboveFour)
{
    GCharCode code(0x4142u, 2);
    code.Set(5u, 5);
    EXPECT_EQ(ByteListOf(code), ByteList({0x41, 0x42}));
    code.Set(5u, -1);
    EXPECT_EQ(ByteListOf(code), ByteList({0x41, 0x42}));
}

// Converts the stored high-byte-first pairs to units in machine order and back. The expected bytes
// hold for a machine that puts the low byte first: 00 E9 becomes E9 00, which GetWordAt reads as
// 0xE9.
TEST(GCharCode, GetUnicodeGivesMachineOrderUnits)
{
    GBuffer text;
    GCharCode(static_cast<uint16_t>(0xE9)).GetUnicode(text);
    EXPECT_EQ(ByteListOf(text), ByteList({0xE9, 0x00}));
    EXPECT_EQ(text.GetWordAt(0), 0xE9);

    GCharCode back;
    back.SetUnicode(text);
    EXPECT_EQ(ByteListOf(back), ByteList({0x00, 0xE9}));

    // Reuses the filled buffer, so the result must replace the earlier text rather than follow it.
    // The two units are 0x0041 and 0x20AC, each swapped on its own without changing their order.
    CodeOf({0x00, 0x41, 0x20, 0xAC}).GetUnicode(text);
    EXPECT_EQ(ByteListOf(text), ByteList({0x41, 0x00, 0xAC, 0x20}));

    GCharCode().GetUnicode(text);
    EXPECT_EQ(text.GetLength(), 0);
}

TEST(GCharCode, GetFillsBuffer)
{
    // Starting with text shows that Get replaces the contents. An empty code must therefore leave
    // an empty buffer, not the bytes of the call before it.
    GBuffer buffer("old text");
    CodeOf({0x81, 0x40}).Get(buffer);
    EXPECT_EQ(ByteListOf(buffer), ByteList({0x81, 0x40}));
    GCharCode().Get(buffer);
    EXPECT_EQ(buffer.GetLength(), 0);
}

TEST(GCharCode, AppendsToBuffer)
{
    // Appending goes by length, so the zero byte of {0x00, 0xE9} is kept and does not end the
    // text. The empty code adds nothing, and the nine-byte code adds '0' to '8'.
    GBuffer buffer("x");
    buffer += CodeOf({0x00, 0xE9});
    buffer += GCharCode();
    buffer += CodeOf(Sequence(9, 0x30));
    EXPECT_EQ(ByteListOf(buffer), ByteList({'x', 0x00, 0xE9, '0', '1', '2', '3', '4', '5', '6', '7', '8'}));
}

// ---------------------------------------------------------------------------
// Arithmetic

struct AddCase {
    const char* name;
    ByteList code;
    uint32_t addend;
    ByteList expected;
};

class GCharCodeAddTest : public testing::TestWithParam<AddCase> {};

// The sum is cut to the code's own length, so adding never makes a code longer. The address check
// confirms that += returns the object itself and not a copy.
TEST_P(GCharCodeAddTest, KeepsLength)
{
    GCharCode code = CodeOf(GetParam().code);
    GCharCode& result = (code += GetParam().addend);
    EXPECT_EQ(&result, &code);
    EXPECT_EQ(ByteListOf(code), GetParam().expected);
}

// In AddendWrapsWithinTwoBytes, 0x0010 + 0x12345 is 0x12355, and the low two bytes 23 55 remain.
// Codes with no numeric value, either empty or above four bytes, are left as they were.
INSTANTIATE_TEST_SUITE_P(
    Values, GCharCodeAddTest,
    testing::Values(AddCase{"OneByteWraps", {0xFF}, 1, {0x00}},
                    AddCase{"CarryIntoHighByte", {0x00, 0xFF}, 1, {0x01, 0x00}},
                    AddCase{"AddendWrapsWithinTwoBytes", {0x00, 0x10}, 0x12345, {0x23, 0x55}},
                    AddCase{"FourBytesWrap", {0xFF, 0xFF, 0xFF, 0xFF}, 2, {0x00, 0x00, 0x00, 0x01}},
                    AddCase{"ZeroChangesNothing", {0x12, 0x34, 0x56}, 0, {0x12, 0x34, 0x56}},
                    AddCase{"EmptyStaysEmpty", {}, 1, {}},
                    AddCase{"FiveBytesUnchanged", {1, 2, 3, 4, 5}, 1, {1, 2, 3, 4, 5}}),
    [](const testing::TestParamInfo<AddCase>& inInfo) { return std::string(inInfo.param.name); });

// The subtraction is done in 32 bits and read as a signed number: 0 - 0xFFFFFFFF gives 1, and 0x41
// - 0x43 gives -2. The lengths of the two codes need not match.
TEST(GCharCode, DifferenceWrapsAt32Bits)
{
    EXPECT_EQ(GCharCode(static_cast<unsigned char>(0x41)) - GCharCode(static_cast<unsigned char>(0x43)), -2);
    EXPECT_EQ(CodeOf({0x9F, 0xFC}) - CodeOf({0x81, 0x40}), 7868);
    EXPECT_EQ(GCharCode(0u, 4) - GCharCode(0xFFFFFFFFu, 4), 1);
    // Empty codes and codes above 4 bytes count as 0.
    EXPECT_EQ(CodeOf({0x00, 0x07}) - GCharCode(), 7);
    // Five bytes count as 0, so the result is 0 - 3.
    EXPECT_EQ(CodeOf(Sequence(5, 1)) - GCharCode(static_cast<unsigned char>(3)), -3);
}

// ---------------------------------------------------------------------------
// Comparison

struct OrderCase {
    const char* name;
    ByteList left;
    ByteList right;
    int expected;  // -1 left first, 0 equal, 1 right first
};

class GCharCodeOrderTest : public testing::TestWithParam<OrderCase> {};

// Checks all six operators against one expected sign, then the ordering operators with the sides
// exchanged. The table holds only -1 and 0, so the exchanged half is what covers a left side that
// comes later.
TEST_P(GCharCodeOrderTest, AllOperatorsAgree)
{
    const GCharCode left = CodeOf(GetParam().left);
    const GCharCode right = CodeOf(GetParam().right);
    const int expected = GetParam().expected;
    EXPECT_EQ(left == right, expected == 0);
    EXPECT_EQ(left != right, expected != 0);
    EXPECT_EQ(left < right, expected < 0);
    EXPECT_EQ(left <= right, expected <= 0);
    EXPECT_EQ(left > right, expected > 0);
    EXPECT_EQ(left >= right, expected >= 0);
    // The same pair the other way round.
    EXPECT_EQ(right < left, expected > 0);
    EXPECT_EQ(right <= left, expected >= 0);
    EXPECT_EQ(right > left, expected < 0);
    EXPECT_EQ(right >= left, expected <= 0);
}

// Length is compared before bytes, so {0xFF} comes before {0x00, 0x00}, although its first byte is
// larger. Within one length the first differing byte decides, compared as unsigned.
// LongCodeAfterShort uses the wrapping run FF 00 01 and so on, whose high first byte must not
// outweigh its shorter length.
INSTANTIATE_TEST_SUITE_P(
    Pairs, GCharCodeOrderTest,
    testing::Values(OrderCase{"ShorterCodeFirst", {0xFF}, {0x00, 0x00}, -1},
                    OrderCase{"SameLengthNumericOrder", {0x00, 0x01}, {0x00, 0x02}, -1},
                    OrderCase{"BytesUnsigned", {0x7F}, {0x80}, -1},
                    OrderCase{"FirstDifferenceDecides", {0x01, 0xFF, 0xFF}, {0x02, 0x00, 0x00}, -1},
                    OrderCase{"EmptyBeforeAnything", {}, {0x00}, -1},
                    OrderCase{"EmptyEqualsEmpty", {}, {}, 0},
                    OrderCase{"EqualBytes", {0x81, 0x40}, {0x81, 0x40}, 0},
                    OrderCase{"LongCodesLastByte", Sequence(8, 1), Sequence(8, 1), 0},
                    OrderCase{"LongCodesDiffer", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 9}, -1},
                    OrderCase{"LongCodeAfterShort", Sequence(7, 0xFF), Sequence(8, 0), -1}),
    [](const testing::TestParamInfo<OrderCase>& inInfo) { return std::string(inInfo.param.name); });

// ---------------------------------------------------------------------------
// Allocated codes

TEST(GCharCodeStorage, LongCodeCopiedAssignedAndClearedReturnsItsBlocks)
{
    const ByteList eight = Sequence(8, 0x61);
    std::set<const void*> blocks;
    {
        GCharCode original = CodeOf(eight);
        GCharCode copy(original);
        EXPECT_EQ(ByteListOf(copy), eight);
        EXPECT_NE(copy.Get(), original.Get());
        // Both addresses are noted while the objects still own their blocks, because after the
        // scope ends there is no object left to ask.
        blocks = {original.Get(), copy.Get()};

        // Assigning through a reference to the same object makes a self-assignment. Freeing the
        // old block before copying from it would lose the bytes.
        const GCharCode& same = original;
        original = same;
        EXPECT_EQ(ByteListOf(original), eight);

        copy = original;
        EXPECT_EQ(ByteListOf(copy), eight);
        copy.Clear();
        EXPECT_EQ(copy.GetLength(), 0);
        // A second Clear on an already empty code must not free the block again. A double free
        // would show up in the block check after the scope.
        copy.Clear();
        EXPECT_EQ(ByteListOf(original), eight);
    }
    ExpectBlocksReturned(8, blocks);
}

// Moves one object from an allocated code to a one-byte code, then to a larger block and back to
// eight bytes. Each step must free the old block under its old size. The set may end up with one
// address or two, since the allocator can hand the first eight-byte block out again.
TEST(GCharCodeStorage, ChangingBetweenInlineAndAllocatedReturnsBlocks)
{
    std::set<const void*> blocks;
    {
        GCharCode code = CodeOf(Sequence(8, 1));
        blocks.insert(code.Get());
        code.Set(0x41u, 1);
        EXPECT_EQ(ByteListOf(code), ByteList({0x41}));
        code.Set(Sequence(200, 0).data(), 200);
        EXPECT_EQ(ByteListOf(code), Sequence(200, 0));
        const void* big = code.Get();
        code.Set(Sequence(8, 2).data(), 8);
        blocks.insert(code.Get());
        EXPECT_EQ(ByteListOf(code), Sequence(8, 2));
        // Can run while the code is still alive, because the last Set already gave up the 200-byte
        // block. The pointer is only compared as an address and is not read through.
        ExpectBlocksReturned(200, {big});
    }
    ExpectBlocksReturned(8, blocks);
}

// The source lies inside the code's own storage, so the bytes must be taken before that storage is
// freed or overwritten. From 10..1B, skipping 2 and taking 9 gives 12..1A, then 13..1A, then
// 18..1A. The short code covers the same overlap: 1..6 becomes 2..5.
TEST(GCharCodeStorage, SetFromOwnBytes)
{
    GCharCode longCode = CodeOf(Sequence(12, 0x10));
    longCode.Set(longCode.Get() + 2, 9);
    EXPECT_EQ(ByteListOf(longCode), Sequence(9, 0x12));
    longCode.Set(longCode.Get() + 1, 8);
    EXPECT_EQ(ByteListOf(longCode), Sequence(8, 0x13));
    longCode.Set(longCode.Get() + 5, 3);
    EXPECT_EQ(ByteListOf(longCode), Sequence(3, 0x18));

    GCharCode shortCode = CodeOf(Sequence(6, 1));
    shortCode.Set(shortCode.Get() + 1, 4);
    EXPECT_EQ(ByteListOf(shortCode), Sequence(4, 2));
}

// 255 is the largest length a code can have. The copy must keep every byte and the full length,
// and its numeric value is 0 because it is longer than four bytes.
TEST(GCharCodeStorage, LongestCode)
{
    const ByteList longest = Sequence(255, 0);
    GCharCode code = CodeOf(longest);
    EXPECT_EQ(code.GetLength(), 255);
    GCharCode copy;
    copy = code;
    EXPECT_EQ(ByteListOf(copy), longest);
    EXPECT_EQ(static_cast<uint32_t>(copy), 0u);
}

// ---------------------------------------------------------------------------
// Buffer byte swaps

TEST(GBufferSupportSwap, SwapsUnitsOfBorrowedTextInAnOwnedCopy)
{
    // A named array lets the test look at the source text after each swap. The buffer only borrows
    // it, so a swap has to make its own copy before writing.
    static const char cText[] = "abcd";
    GBuffer text;
    text.SetFromStatic(cText);
    GBufferSupport::SwapBigEndian(text);
    EXPECT_EQ(ByteListOf(text), ByteList({'b', 'a', 'd', 'c'}));
    EXPECT_STREQ(cText, "abcd");

    // Borrows the text again, because the first swap left the buffer with its own, already swapped
    // copy.
    text.SetFromStatic(cText);
    GBufferSupport::SwapUnicodeBytes(text);
    EXPECT_EQ(ByteListOf(text), ByteList({'b', 'a', 'd', 'c'}));
    EXPECT_STREQ(cText, "abcd");
}

TEST(GBufferSupportSwap, OddLastByte)
{
    // SwapBigEndian swaps whole units only.
    GBuffer text = BufferOf(ByteList{1, 2, 3});
    GBufferSupport::SwapBigEndian(text);
    EXPECT_EQ(ByteListOf(text), ByteList({2, 1, 3}));

    // SwapUnicodeBytes pairs an odd last byte with the terminator after it.
    text = BufferOf(ByteList{1, 2, 3});
    GBufferSupport::SwapUnicodeBytes(text);
    EXPECT_EQ(ByteListOf(text), ByteList({2, 1, 0}));
    // The length stays 3 even though a byte past the content took part in the swap.
    EXPECT_EQ(text.GetLength(), 3);
}

TEST(GBufferSupportSwap, EmptyBuffers)
{
    GBuffer empty;
    GBufferSupport::SwapBigEndian(empty);
    GBufferSupport::SwapUnicodeBytes(empty);
    EXPECT_EQ(empty.GetLength(), 0);
}

// ---------------------------------------------------------------------------
// Ranges

struct CountCase {
    const char* name;
    uint32_t low;
    uint32_t high;
    int32_t length;
    int32_t count;
};

// The count is high - low + 1 in 32 bits, after both values are cut to the range's length.
class GCharCodeRangeCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(GCharCodeRangeCountTest, Count)
{
    const GCharCodeRange range(GetParam().low, GetParam().high, GetParam().length);
    EXPECT_EQ(range.GetCount(), GetParam().count);
}

// ShiftJisLeadRows counts plain numbers: 0x9FFC - 0x8140 + 1 is 7869, whether or not each value is
// a valid character. A high below low goes negative, as 3 - 5 + 1 is -1. The whole four-byte space
// wraps to 0, so a count of 0 does not prove that a range is empty.
INSTANTIATE_TEST_SUITE_P(
    Ranges, GCharCodeRangeCountTest,
    testing::Values(CountCase{"PrintableAscii", 0x20, 0x7E, 1, 95},
                    CountCase{"ShiftJisLeadRows", 0x8140, 0x9FFC, 2, 7869},
                    CountCase{"SingleCode", 0x41, 0x41, 1, 1},
                    CountCase{"ThreeBytes", 0x010000, 0x01FFFF, 3, 65536},
                    CountCase{"ValuesCutToLength", 0x1220, 0x347E, 1, 95},
                    CountCase{"HighBelowLow", 5, 3, 1, -1},
                    CountCase{"WholeFourByteSpaceWraps", 0, 0xFFFFFFFF, 4, 0},
                    CountCase{"LengthZeroIsEmpty", 1, 2, 0, 0},
                    CountCase{"InvalidLengthIsEmpty", 1, 2, 5, 0}),
    [](const testing::TestParamInfo<CountCase>& inInfo) { return std::string(inInfo.param.name); });

// A range of five-byte codes is valid and keeps its length, but its codes have no numeric value,
// so its count is 0.
TEST(GCharCodeRange, LongCodesHaveNoCount)
{
    const ByteList low = Sequence(5, 0);
    const ByteList high = Sequence(5, 1);
    const GCharCodeRange range(low.data(), high.data(), 5);
    EXPECT_EQ(range.GetLength(), 5);
    EXPECT_EQ(range.GetCount(), 0);
}

// Builds the same range from numbers, codes, buffers and raw bytes and compares each with the
// first. Reading low and high back into one code also shows that the second read replaces the
// first.
TEST(GCharCodeRange, MakingRanges)
{
    GCharCodeRange fromValues(0x8140u, 0x9FFCu, 2);
    EXPECT_EQ(LowOf(fromValues), ByteList({0x81, 0x40}));
    EXPECT_EQ(HighOf(fromValues), ByteList({0x9F, 0xFC}));

    const GCharCodeRange fromCodes(CodeOf({0x81, 0x40}), CodeOf({0x9F, 0xFC}));
    EXPECT_TRUE(fromCodes == fromValues);
    const GCharCodeRange fromBuffers(BufferOf(ByteList{0x81, 0x40}), BufferOf(ByteList{0x9F, 0xFC}));
    EXPECT_TRUE(fromBuffers == fromValues);
    const unsigned char low[] = {0x81, 0x40};
    const unsigned char high[] = {0x9F, 0xFC};
    EXPECT_TRUE(GCharCodeRange(low, high, 2) == fromValues);

    GCharCode code;
    fromValues.GetLow(code);
    EXPECT_EQ(ByteListOf(code), ByteList({0x81, 0x40}));
    fromValues.GetHigh(code);
    EXPECT_EQ(ByteListOf(code), ByteList({0x9F, 0xFC}));

    // Length 0 empties, lengths above 4 leave the range alone.
    fromValues.Set(1u, 2u, 5);
    EXPECT_EQ(LowOf(fromValues), ByteList({0x81, 0x40}));
    fromValues.Set(1u, 2u, 0);
    EXPECT_EQ(fromValues.GetLength(), 0);
    fromValues.GetLow(code);
    EXPECT_EQ(code.GetLength(), 0);
}

// Every setter here starts from a filled one-byte range, so a setter that ignored bad input and
// kept the old codes would fail. The result must equal a default range, not merely report length
// 0.
TEST(GCharCodeRange, RefusedInputGivesEmptyRange)
{
    const ByteList many(256, 1);
    const unsigned char two[] = {1, 2};
    struct Case {
        const char* name;
        std::function<void(GCharCodeRange&)> set;
    } cases[] = {
        {"CodesOfDifferentLengths", [](GCharCodeRange& r) { r.Set(CodeOf({1}), CodeOf({1, 2})); }},
        {"BuffersOfDifferentLengths", [](GCharCodeRange& r) { r.Set(BufferOf(ByteList{1, 2}), BufferOf(ByteList{1})); }},
        {"EmptyCodes", [](GCharCodeRange& r) { r.Set(GCharCode(), GCharCode()); }},
        {"BytesLengthZero", [&](GCharCodeRange& r) { r.Set(two, two, 0); }},
        {"BytesLengthTooLong", [&](GCharCodeRange& r) { r.Set(many.data(), many.data(), 256); }},
        {"NoHighBytes", [&](GCharCodeRange& r) { r.Set(two, nullptr, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GCharCodeRange range(0x10u, 0x20u, 1);
        c.set(range);
        EXPECT_EQ(range.GetLength(), 0);
        EXPECT_EQ(range.GetCount(), 0);
        EXPECT_TRUE(range == GCharCodeRange());
    }
}

// Equality takes in low, high and the length. The same numbers at length 2 are the bytes 00 20 and
// 00 7E, so they do not equal the one-byte range.
TEST(GCharCodeRange, Equality)
{
    EXPECT_TRUE(GCharCodeRange() == GCharCodeRange());
    EXPECT_FALSE(GCharCodeRange() != GCharCodeRange());
    const GCharCodeRange range(0x20u, 0x7Eu, 1);
    EXPECT_TRUE(range == GCharCodeRange(0x20u, 0x7Eu, 1));
    EXPECT_TRUE(range != GCharCodeRange(0x20u, 0x7Fu, 1));
    EXPECT_TRUE(range != GCharCodeRange(0x21u, 0x7Eu, 1));
    EXPECT_TRUE(range != GCharCodeRange(0x20u, 0x7Eu, 2));
    EXPECT_TRUE(range != GCharCodeRange());
}

TEST(GCharCodeRange, SetLowAndHigh)
{
    // An empty range takes the first code's length.
    GCharCodeRange range;
    range.SetLow(CodeOf({0x81, 0x40}));
    EXPECT_EQ(range.GetLength(), 2);
    EXPECT_EQ(LowOf(range), ByteList({0x81, 0x40}));
    range.SetHigh(BufferOf(ByteList{0x9F, 0xFC}));
    EXPECT_TRUE(range == GCharCodeRange(0x8140u, 0x9FFCu, 2));

    const unsigned char high[] = {0x90, 0x00};
    // A code of the range's current length replaces only its own side, so low must keep its bytes.
    range.SetHigh(high, 2);
    EXPECT_EQ(HighOf(range), ByteList({0x90, 0x00}));
    EXPECT_EQ(LowOf(range), ByteList({0x81, 0x40}));

    // High first on an empty range, here with allocated codes.
    GCharCodeRange longRange;
    longRange.SetHigh(CodeOf(Sequence(6, 0x20)));
    longRange.SetLow(Sequence(6, 0x10).data(), 6);
    EXPECT_EQ(LowOf(longRange), Sequence(6, 0x10));
    EXPECT_EQ(HighOf(longRange), Sequence(6, 0x20));

    // A code of another length reshapes the range; the other code is zero
    // until it is set.
    longRange.SetLow(CodeOf({0x41}));
    EXPECT_EQ(longRange.GetLength(), 1);
    EXPECT_EQ(LowOf(longRange), ByteList({0x41}));
    EXPECT_EQ(HighOf(longRange), ByteList({0x00}));
    longRange.SetHigh(CodeOf({0x5A}));
    // With high set to 0x5A and low still at 0x41, the count is 0x5A - 0x41 + 1 = 26. This shows
    // that setting high at the same length kept the new low.
    EXPECT_EQ(longRange.GetCount(), 26);

    // An empty code empties the range.
    longRange.SetHigh(GCharCode());
    EXPECT_EQ(longRange.GetLength(), 0);
}

// Low and high share one block, with high right after low, so four-byte codes need blocks of 8
// bytes and the address from GetLow stands for the whole block.
TEST(GCharCodeRangeStorage, CopiesOwnTheirBytesAndReturnThem)
{
    const ByteList low = Sequence(4, 0x10);
    const ByteList high = Sequence(4, 0x20);
    std::set<const void*> blocks;
    {
        GCharCodeRange original(low.data(), high.data(), 4);
        GCharCodeRange copy(original);
        EXPECT_TRUE(copy == original);
        EXPECT_NE(copy.GetLow(), original.GetLow());
        blocks = {original.GetLow(), copy.GetLow()};

        const GCharCodeRange& same = original;
        original = same;
        EXPECT_EQ(LowOf(original), low);
        EXPECT_EQ(HighOf(original), high);

        // Low and high exchanged through the range's own bytes.
        original.Set(original.GetHigh(), original.GetLow(), 4);
        EXPECT_EQ(LowOf(original), high);
        EXPECT_EQ(HighOf(original), low);
        blocks.insert(original.GetLow());

        copy.Set(0x20u, 0x7Eu, 1);
        EXPECT_EQ(copy.GetCount(), 95);
    }
    // The three blocks are the original's first, the copy's, and the one the original took for the
    // exchange. The last is distinct only if it was allocated before the old one was freed.
    ASSERT_EQ(blocks.size(), 3u);
    ExpectBlocksReturned(8, blocks);
}

// Compares addresses with the bounds of the object itself to show that codes up to the internal
// limit need no block. The end checks allow equality because they compare the position just past
// the last byte.
TEST(GCharCodeStorage, ShortCodesLiveInsideTheObject)
{
    const GCharCode code = CodeOf(Sequence(GCharCode::cMaxInternalCharCodeLength, 1));
    const auto* codeObject = reinterpret_cast<const unsigned char*>(&code);
    EXPECT_GE(code.Get(), codeObject);
    EXPECT_LE(code.Get() + code.GetLength(), codeObject + sizeof code);

    const ByteList low = Sequence(GCharCodeRange::cMaxInternalCharCodeLength, 0x10);
    const ByteList high = Sequence(GCharCodeRange::cMaxInternalCharCodeLength, 0x20);
    // The literal 3 needs the range's internal limit to be at least 3, since both lists are only
    // that long.
    const GCharCodeRange range(low.data(), high.data(), 3);
    const auto* rangeObject = reinterpret_cast<const unsigned char*>(&range);
    EXPECT_GE(range.GetLow(), rangeObject);
    EXPECT_EQ(range.GetHigh(), range.GetLow() + 3);
    EXPECT_LE(range.GetHigh() + 3, rangeObject + sizeof range);
    // High follows low directly, and the bytes 10 11 12 and 20 21 22 read as three-byte numbers,
    // so the count is 0x101010 + 1 = 1052689.
    EXPECT_EQ(range.GetCount(), 0x202122 - 0x101112 + 1);
}

}  // namespace GCharCodeTestLocal
}  // namespace
