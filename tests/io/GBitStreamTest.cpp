// Bit fields written and read most significant bit first: byte layouts,
// whole blocks sent while writing, 64-bit fields, the end of the data, and
// the masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "io/GBitReader.h"
#include "io/GBitUtils.h"
#include "io/GBitWriter.h"
#include "io/GMemoryInStream.h"
#include "io/GOutStream.h"
#include "tests/io/GStreamTestSupport.h"
#include "tests/support/FileTestSupport.h"

namespace {
namespace GBitStreamTestLocal {

using GStreamTestSupport::RecordingOutStream;
using GTestSupport::ThrownID;

// Checks the bit writer by the bytes that reach a recording stream, and the bit reader by the
// values it takes from literal bytes. Written runs a callable on a fresh writer and returns what
// arrived, and the writer's destructor takes part in that by sending the unfinished tail. Other
// tests pin when blocks are sent, what a failed read leaves in its output, and which counts throw.
template <class Write>
std::string Written(Write inWrite)
{
    RecordingOutStream target;
    {
        // The inner scope destroys the writer before All() is read; without it the last bytes
        // would still be in the writer.
        GBitWriter writer(target);
        inWrite(writer);
    }
    return target.All();
}

TEST(GBitStreamTest, WrittenBytes)
{
    // 5 in three bits is 101 and 1 in five bits is 00001, together 10100001 or 0xA1.
    EXPECT_EQ(Written([](GBitWriter& w) {
                  w.WriteNBits(uint32_t(5), 3);
                  w.WriteNBits(uint32_t(1), 5);
              }),
              "\xA1");
    // The 12 bits end in the middle of the second byte; the boundary call fills its low half with
    // zeros, giving 0xC0.
    EXPECT_EQ(Written([](GBitWriter& w) {
                  w.WriteNBits(uint32_t(0xABC), 12);
                  w.NextByteBoundary();
                  w.WriteNBits(uint32_t(0xFF), 8);
              }),
              "\xAB\xC0\xFF");
    EXPECT_EQ(Written([](GBitWriter& w) { w.WriteNIdenticalBits(1, 40); }), std::string(5, '\xFF'));
    // 37 bits come before the final one, so it is the sixth bit of the fifth byte, 0x04. The
    // expected string needs an explicit length because it contains zero bytes.
    EXPECT_EQ(Written([](GBitWriter& w) {
                  w.WriteNIdenticalBits(1, 3);
                  w.WriteNIdenticalBits(0, 34);
                  w.WriteNIdenticalBits(1, 1);
              }),
              std::string("\xE0\0\0\0\x04", 5));
    EXPECT_EQ(Written([](GBitWriter& w) { w.WriteNBits(uint64_t(0x0102030405ull), 40); }),
              "\x01\x02\x03\x04\x05");
    EXPECT_EQ(Written([](GBitWriter&) {}), "");
    // Only the low bits of the value count.
    EXPECT_EQ(Written([](GBitWriter& w) { w.WriteNBits(uint32_t(0xFFFFFFF0), 4); }), std::string("\0", 1));
}

TEST(GBitStreamTest, FullBlocksGoOutWhileWriting)
{
    RecordingOutStream target;
    {
        GBitWriter writer(target);
        // 8192 bits are exactly 1024 bytes, one block. It is sent only when another bit needs
        // room.
        writer.WriteNIdenticalBits(1, 8192);
        EXPECT_TRUE(target.fWrites.empty());  // the block is full, not yet sent
        writer.WriteNBits(uint32_t(1), 1);
        ASSERT_EQ(target.fWrites.size(), 1u);
        EXPECT_EQ(target.fWrites[0], std::string(1024, '\xFF'));
    }
    // The destructor sends the single remaining bit, padded with zeros to 0x80.
    ASSERT_EQ(target.fWrites.size(), 2u);
    EXPECT_EQ(target.fWrites[1], "\x80");
}

TEST(GBitStreamTest, ReadBack)
{
    GBuffer bytes;
    // The fields read below take 3, 5, 40 and 2 bits; the last one gets the top two bits of 0xF0,
    // which are 3.
    bytes.AppendByteArray(reinterpret_cast<const unsigned char*>("\xA1\x01\x02\x03\x04\x05\xF0"), 7);
    GMemoryInStream source(bytes);
    GBitReader reader(source);
    uint32_t value = 0;
    ASSERT_TRUE(reader.ReadNBits(3, value));
    EXPECT_EQ(value, 5u);
    ASSERT_TRUE(reader.ReadNBits(5, value));
    EXPECT_EQ(value, 1u);
    uint64_t wide = 0;
    ASSERT_TRUE(reader.ReadNBits(40, wide));
    EXPECT_EQ(wide, 0x0102030405ull);
    ASSERT_TRUE(reader.ReadNBits(2, value));
    EXPECT_EQ(value, 3u);
    reader.NextByteBoundary();
    // The source ends: the bits read so far stay in their places.
    EXPECT_FALSE(reader.ReadNBits(1, value));
    EXPECT_FALSE(reader.ReadNBits(8, value));
}

TEST(GBitStreamTest, PartialFieldAtTheEnd)
{
    GBuffer bytes;
    bytes.AppendByteArray(reinterpret_cast<const unsigned char*>("\xFF"), 1);
    GMemoryInStream source(bytes);
    GBitReader reader(source);
    uint32_t value = 0;
    // Only 8 of the 12 bits exist. They keep the high places of the field and the missing four
    // read as zero, so the result is 0xFF0 although the call returns false.
    EXPECT_FALSE(reader.ReadNBits(12, value));
    EXPECT_EQ(value, 0xFF0u);
    EXPECT_FALSE(reader.ReadNBits(1, value));
}

TEST(GBitStreamTest, EmptySourceStaysAtItsEnd)
{
    const GBuffer empty;
    GMemoryInStream source(empty);
    GBitReader reader(source);
    // Starts at 7 so that the zero expected below proves the failed read overwrote it.
    uint32_t value = 7;
    EXPECT_FALSE(reader.ReadNBits(8, value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(reader.ReadNBits(8, value));
}

TEST(GBitStreamTest, CountsBeyondTheFieldSizeAreRejected)
{
    const GBuffer empty;
    GMemoryInStream source(empty);
    GBitReader reader(source);
    RecordingOutStream target;
    GBitWriter writer(target);
    uint32_t narrow = 0;
    uint64_t wide = 0;
    // The limit follows the type of the value, 32 or 64 bits. The source is empty, so the
    // exception also shows that the count is checked before the end of the data is reported.
    EXPECT_EQ(ThrownID([&] { reader.ReadNBits(33, narrow); }), 40017);
    EXPECT_EQ(ThrownID([&] { reader.ReadNBits(65, wide); }), 40017);
    EXPECT_EQ(ThrownID([&] { writer.WriteNBits(uint32_t(1), 33); }), 40017);
    EXPECT_EQ(ThrownID([&] { writer.WriteNBits(uint64_t(1), 65); }), 40017);
}

TEST(GBitStreamTest, Masks)
{
    EXPECT_EQ(GBitUtils::Mask(0), 0u);
    EXPECT_EQ(GBitUtils::Mask(5), 0x1Fu);
    // The full width is an edge case, as shifting a 32-bit value by 32 is undefined in C++.
    EXPECT_EQ(GBitUtils::Mask(32), 0xFFFFFFFFu);
    EXPECT_EQ(GBitUtils::RangeValue(0xB5, 8, 3), 5u);
    EXPECT_EQ(GBitUtils::RangeValue(0x1B5, 8, 8), 0xB5u);  // bits above the width are dropped
    EXPECT_EQ(GBitUtils::RangeValue(0xFFFFFFFF, 32, 0), 0u);
}

}  // namespace GBitStreamTestLocal
}  // namespace
