// Byte streams: the base Skip, the memory in- and out-streams and the
// buffering decorators.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GBufferedOutStreamDecorator.h"
#include "io/GInStream.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "tests/io/GStreamTestSupport.h"
#include "tests/support/BufferText.h"

namespace {
namespace GStreamTestLocal {

using GStreamTestSupport::ReadText;
using GStreamTestSupport::RecordingOutStream;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;

// An in-stream of inLength bytes of 'x' that records every Read request and
// asks nothing of memory beyond the chunk it delivers. Only the base Skip.
class CountingInStream : public GInStream {
public:
    // outDeleted may be null. Otherwise it must outlive the stream, because the destructor writes
    // through it.
    explicit CountingInStream(int64_t inLength, bool* outDeleted = nullptr)
        : fLength(inLength), fDeleted(outDeleted)
    {
    }
    ~CountingInStream() override
    {
        if (fDeleted != nullptr)
            *fDeleted = true;
    }

    GInStream* CreateClone() const override
    {
        // The clone gets the length and position but not the deletion flag, so destroying a clone
        // cannot be taken for destroying the original. Its request list starts empty.
        CountingInStream* clone = new CountingInStream(fLength);
        clone->fPosition = fPosition;
        return clone;
    }
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override
    {
        // Recorded before the end is checked, so a request that delivers nothing is in the list
        // too.
        fRequests.push_back(inMaxCount);
        // Computed in 64 bits because the length may exceed 32 bits; the result is no larger than
        // inMaxCount, so the casts below are lossless. A request of zero lands in the same branch
        // as the end of the data.
        const int64_t count = std::min<int64_t>(inMaxCount, fLength - fPosition);
        if (count <= 0) {
            outBuffer.Clear();
            return -1;
        }
        outBuffer.SetLength(static_cast<int32_t>(count));
        // The letter depends on the position alone: offset 0 gives 'a' and offset 30 gives 'e' (30
        // % 26 = 4). A test can therefore tell from one byte where the stream stands.
        for (int32_t i = 0; i < count; ++i)
            outBuffer.GetWritePtr()[i] = static_cast<unsigned char>('a' + (fPosition + i) % 26);
        fPosition += count;
        return static_cast<int32_t>(count);
    }
    void Reset() override
    {
        // Goes back to the start but keeps the recorded requests.
        ++fResets;
        fPosition = 0;
    }

    int64_t fLength;
    int64_t fPosition = 0;
    int32_t fResets = 0;
    std::vector<int32_t> fRequests;
    // Null when nobody wants to know; otherwise the caller's flag, which this class does not own.
    bool* fDeleted;
};

// ---- Base Skip -------------------------------------------------------------------

TEST(GInStreamSkip, ReadsChunksOfAtMostOneMiBUntilTheDataEnds)
{
    const int32_t mib = 0x100000;
    CountingInStream stream(mib * 5 / 2);
    // A short delivery does not end the skip; a read that delivers nothing does. The result is
    // what was passed over, 2,621,440 bytes, not the 3 MiB asked for.
    EXPECT_EQ(stream.Skip(int64_t(3) * mib), int64_t(mib) * 5 / 2);
    // 1 MiB, 1 MiB, then 1 MiB asked and 0.5 MiB delivered, then the last
    // 0.5 MiB asked and nothing delivered.
    EXPECT_EQ(stream.fRequests, (std::vector<int32_t>{mib, mib, mib, mib / 2}));
}

TEST(GInStreamSkip, StopsAtTheCountAndAsksOnlyForWhatIsLeft)
{
    CountingInStream stream(100);
    EXPECT_EQ(stream.Skip(30), 30);
    // One request of exactly 30: once the count is reached there is no further read to look for
    // the end.
    EXPECT_EQ(stream.fRequests, std::vector<int32_t>{30});
    EXPECT_EQ(ReadText(stream, 1), "e");  // byte 30
}

TEST(GInStreamSkip, ZeroOrNegativeCountReadsNothing)
{
    CountingInStream stream(100);
    EXPECT_EQ(stream.Skip(0), 0);
    EXPECT_EQ(stream.Skip(-5), 0);
    // The source is not even asked, so such a call has no effect on it.
    EXPECT_TRUE(stream.fRequests.empty());
}

// ---- Memory in-stream ------------------------------------------------------------

// A stream borrows the buffer it reads, so a temporary buffer is refused at
// compile time: it would be gone before the first read.
static_assert(std::is_constructible<GMemoryInStream, const GBuffer&>::value, "a buffer that outlives the stream");
// A plain GBuffer as the argument type stands for an rvalue, which is how a temporary arrives.
static_assert(!std::is_constructible<GMemoryInStream, GBuffer>::value, "no temporary buffer");

TEST(GMemoryInStream, EmptyBufferReadsNothing)
{
    const GBuffer empty;
    GMemoryInStream stream(empty);
    GBuffer out = BufferOf("old");
    // The end is reported as -1, not 0, and the old content is removed. Skip, in contrast, reports
    // 0 at the end.
    EXPECT_EQ(stream.Read(out, 10), -1);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(stream.Skip(10), 0);
    EXPECT_EQ(stream.GetLength(), 0);
}

TEST(GMemoryInStream, ReadReplacesTheBufferAndStopsAtTheEnd)
{
    const GBuffer data = BufferOf("abcdef");
    GMemoryInStream stream(data);
    GBuffer out = BufferOf("previous content");
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(StringOf(out), "abcd");
    EXPECT_EQ(stream.Read(out, 10), 2);
    EXPECT_EQ(StringOf(out), "ef");
    // Done twice, with the buffer refilled each time, to show that the end can be met repeatedly
    // and empties the buffer on each occasion.
    for (int i = 0; i < 2; ++i) {
        out = BufferOf("x");
        EXPECT_EQ(stream.Read(out, 10), -1);
        EXPECT_EQ(out.GetLength(), 0);
    }
}

TEST(GMemoryInStream, ReadOfZeroEmptiesTheBufferWithoutMoving)
{
    const GBuffer data = BufferOf("abc");
    GMemoryInStream stream(data);
    GBuffer out = BufferOf("x");
    // The result is the same -1 as at the end of the data, so after asking for zero bytes a caller
    // cannot conclude that the stream is finished.
    EXPECT_EQ(stream.Read(out, 0), -1);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(ReadText(stream, 3), "abc");
}

TEST(GMemoryInStream, SkipStopsAtTheEnd)
{
    const GBuffer data = BufferOf("abcdef");
    GMemoryInStream stream(data);
    EXPECT_EQ(stream.Skip(2), 2);
    // A negative count does not move back: the next skip passes over 4 bytes, from offset 2 to 6,
    // and not 5.
    EXPECT_EQ(stream.Skip(-1), 0);
    EXPECT_EQ(stream.Skip(100), 4);
    EXPECT_EQ(stream.Skip(1), 0);
}

TEST(GMemoryInStream, UnreadGoesBackNoFurtherThanTheStart)
{
    const GBuffer data = BufferOf("0123456789abc");
    GMemoryInStream stream(data);
    ReadText(stream, 10);
    // From offset 10 back to 7. Reading three bytes returns to 10, so the request for 25 below can
    // give back just 10.
    EXPECT_EQ(stream.Unread(3), 3);
    EXPECT_EQ(ReadText(stream, 3), "789");
    EXPECT_EQ(stream.Unread(25), 10);
    EXPECT_EQ(ReadText(stream, 2), "01");
}

TEST(GMemoryInStream, RollBackReturnsToTheMarkOnce)
{
    const GBuffer data = BufferOf("0123456789abc");
    GMemoryInStream stream(data);
    ReadText(stream, 2);
    EXPECT_EQ(stream.RollBack(), -1);
    // The mark is at offset 2. Reading 7 bytes leads to 9 and RollBack returns the distance, 7. It
    // also uses up the mark, so the second call gives -1.
    stream.SetRollBackPoint();
    EXPECT_EQ(ReadText(stream, 7), "2345678");
    EXPECT_EQ(stream.RollBack(), 7);
    EXPECT_EQ(ReadText(stream, 7), "2345678");
    EXPECT_EQ(stream.RollBack(), -1);

    stream.SetRollBackPoint();
    stream.Reset();  // clears the mark too
    EXPECT_EQ(stream.RollBack(), -1);
    EXPECT_EQ(ReadText(stream, 1), "0");
}

TEST(GMemoryInStream, CloneKeepsItsOwnCopyPositionAndMark)
{
    // Not const, because the test replaces the content while the stream is borrowing it.
    GBuffer data = BufferOf("abcdefgh");
    GMemoryInStream stream(data);
    ReadText(stream, 2);
    stream.SetRollBackPoint();
    ReadText(stream, 2);
    // The caller owns the clone, and the smart pointer frees it even if the assertion below ends
    // the test.
    std::unique_ptr<GInStream> clone(stream.CreateClone());
    ASSERT_NE(clone, nullptr);
    data = BufferOf("ABCDEFGH");  // the borrowed buffer changes afterwards

    EXPECT_EQ(ReadText(*clone, 2), "ef");
    // The clone has read on from 4 to 6 and inherited the mark at 2, so it goes back 4 bytes and
    // then has six left to read.
    EXPECT_EQ(static_cast<GMemoryInStream&>(*clone).RollBack(), 4);
    EXPECT_EQ(ReadText(*clone, 8), "cdefgh");
    EXPECT_EQ(ReadText(stream, 2), "EF");  // the original reads the buffer in place
}

TEST(GMemoryInStream, OwnsABufferGivenByPointer)
{
    // Given a pointer, the stream takes over the buffer, so there is no delete here. The reference
    // form used elsewhere borrows.
    GMemoryInStream stream(new GBuffer(BufferOf("owned")));
    EXPECT_EQ(stream.GetLength(), 5);
    EXPECT_EQ(ReadText(stream, 10), "owned");
}

// ---- Memory out-stream ---------------------------------------------------------

TEST(GMemoryOutStream, AppendsEveryWriteToTheTarget)
{
    GBuffer target = BufferOf(">");
    {
        GMemoryOutStream stream(target);
        EXPECT_EQ(stream.Write(BufferOf("ab")), 2);
        EXPECT_EQ(stream.Write(GBuffer()), 0);
        EXPECT_EQ(stream.Write(BufferOf("cde")), 3);
        // The target holds ">abcde" at this point. The bytes to append must be fixed before the
        // buffer grows, or the write would read from memory it is changing.
        EXPECT_EQ(stream.Write(target), 6);  // its own target: the bytes as they were
        // Skip makes no gap in the target, and Reset and Flush after it leave the bytes already
        // written in place.
        EXPECT_EQ(stream.Skip(4), 0);
        stream.Reset();
        stream.Flush();
    }
    EXPECT_EQ(StringOf(target), ">abcde>abcde");
}

// ---- Buffered in-stream decorator ---------------------------------------------------

// Over "abcdefghij" with blocks of 4: [abcd][efgh][ij].
class GBufferedInStreamDecoratorTest : public testing::Test {
protected:
    // The declaration order matters: the source borrows the buffer and the decorator borrows the
    // source, so each must be constructed before, and destroyed after, the one that uses it.
    GBuffer fData = BufferOf("abcdefghij");
    GMemoryInStream fSource{fData};
    GBufferedInStreamDecorator fStream{fSource, 4};
};

TEST_F(GBufferedInStreamDecoratorTest, UnreadReachesBackIntoThePreviousBlock)
{
    EXPECT_EQ(ReadText(fStream, 6), "abcdef");
    // Two bytes of the second block and three of the first: the position goes from 6 to 1.
    EXPECT_EQ(fStream.Unread(5), 5);
    EXPECT_EQ(ReadText(fStream, 5), "bcdef");
    EXPECT_EQ(ReadText(fStream, 10), "ghij");
    EXPECT_EQ(ReadText(fStream, 10), "");
}

TEST_F(GBufferedInStreamDecoratorTest, UnreadIsLimitedToTheCurrentAndPreviousBlock)
{
    EXPECT_EQ(ReadText(fStream, 9), "abcdefghi");
    EXPECT_EQ(fStream.Unread(9), 5);  // "i" and the block "efgh"
    EXPECT_EQ(fStream.Unread(1), 0);  // already in the previous block
    // The read crosses from the previous block back into the current one, so stepping back must
    // not discard "ij", which the source has already delivered.
    EXPECT_EQ(ReadText(fStream, 10), "efghij");
}

TEST_F(GBufferedInStreamDecoratorTest, RollBackPushesBackWhatWasReadSinceTheMark)
{
    ReadText(fStream, 3);
    EXPECT_EQ(fStream.RollBack(), -1);
    fStream.SetRollBackPoint();
    // 0 means that there was a mark but nothing to give back, while -1 means no mark. The mark is
    // set again because RollBack uses it up.
    EXPECT_EQ(fStream.RollBack(), 0);
    fStream.SetRollBackPoint();
    EXPECT_EQ(ReadText(fStream, 3), "def");
    EXPECT_EQ(fStream.RollBack(), 3);
    EXPECT_EQ(ReadText(fStream, 3), "def");
    EXPECT_EQ(fStream.RollBack(), -1);
}

TEST_F(GBufferedInStreamDecoratorTest, UnreadBeyondTheMarkDropsIt)
{
    ReadText(fStream, 2);
    fStream.SetRollBackPoint();
    ReadText(fStream, 1);
    // The mark is at 2 and the position goes from 3 back to 1, in front of it, so there is no
    // longer a stretch since the mark to push back.
    EXPECT_EQ(fStream.Unread(2), 2);
    EXPECT_EQ(fStream.RollBack(), -1);
    EXPECT_EQ(ReadText(fStream, 2), "bc");
}

TEST_F(GBufferedInStreamDecoratorTest, ReadOfZeroDeliversNothingAndDoesNotMove)
{
    ReadText(fStream, 2);
    GBuffer out = BufferOf("x");
    // Same answer as the memory stream gives for zero bytes, so the two can stand in for each
    // other here.
    EXPECT_EQ(fStream.Read(out, 0), -1);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(ReadText(fStream, 1), "c");
}

TEST_F(GBufferedInStreamDecoratorTest, ResetStartsOverFromTheSource)
{
    ReadText(fStream, 7);
    fStream.SetRollBackPoint();
    // The decorator reads whole blocks, so the source stands further on than offset 7. Dropping
    // the held blocks is not enough; the source has to start over as well.
    fStream.Reset();
    EXPECT_EQ(fStream.RollBack(), -1);
    EXPECT_EQ(ReadText(fStream, 10), "abcdefghij");
}

TEST_F(GBufferedInStreamDecoratorTest, SkipReadsThroughTheBlocks)
{
    // Seven bytes reach into the second block, and the rest of that block must still be delivered.
    EXPECT_EQ(fStream.Skip(7), 7);
    EXPECT_EQ(ReadText(fStream, 10), "hij");
    EXPECT_EQ(fStream.Skip(5), 0);
}

TEST_F(GBufferedInStreamDecoratorTest, CloneReadsOnIndependently)
{
    ReadText(fStream, 5);
    // Leaves the position at 3, inside the previous block, while "efgh" is the current one. The
    // clone therefore needs both blocks and the position, not just the source.
    fStream.Unread(2);
    std::unique_ptr<GInStream> clone(fStream.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(ReadText(*clone, 10), "defghij");
    EXPECT_EQ(ReadText(fStream, 3), "def");
    // The clone stands at the end and takes back "ij" and the "h" of the block before it; the
    // original stays at 6 meanwhile.
    EXPECT_EQ(static_cast<GBufferedInStreamDecorator&>(*clone).Unread(3), 3);
    EXPECT_EQ(ReadText(*clone, 10), "hij");
    EXPECT_EQ(ReadText(fStream, 10), "ghij");
}

TEST(GBufferedInStreamDecorator, AsksTheSourceForWholeBlocksOnly)
{
    CountingInStream source(10);
    GBufferedInStreamDecorator stream(source, 4);
    for (int i = 0; i < 10; ++i)
        ReadText(stream, 1);
    EXPECT_EQ(ReadText(stream, 1), "");
    // The blocks deliver 4, 4 and 2 bytes; the fourth request finds the end. Reading byte by byte
    // costs no extra requests.
    EXPECT_EQ(source.fRequests, (std::vector<int32_t>{4, 4, 4, 4}));
}

TEST(GBufferedInStreamDecorator, EmptySourceDeliversNothing)
{
    const GBuffer empty;
    GMemoryInStream source(empty);
    GBufferedInStreamDecorator stream(source, 1024);
    GBuffer out;
    EXPECT_EQ(stream.Read(out, 10), -1);
    // Nothing was delivered, so nothing can be given back, and the next read reports the end
    // again.
    EXPECT_EQ(stream.Unread(3), 0);
    EXPECT_EQ(stream.Read(out, 10), -1);
}

TEST(GBufferedInStreamDecorator, HugeMaximumOverAShortSourceDeliversWhatThereIs)
{
    // Ownership is nested: the decorator owns the memory stream, which owns the buffer.
    GBufferedInStreamDecorator stream(new GMemoryInStream(new GBuffer(BufferOf("short"))), 1024);
    GBuffer out;
    // The maximum is an upper bound, not a size to reserve: space for it would be about 2 GiB for
    // five bytes.
    EXPECT_EQ(stream.Read(out, INT32_MAX), 5);
    EXPECT_EQ(StringOf(out), "short");
}

TEST(GBufferedInStreamDecorator, OwnsASourceGivenByPointer)
{
    bool deleted = false;
    {
        GBufferedInStreamDecorator stream(new CountingInStream(3, &deleted), 2);
        EXPECT_EQ(ReadText(stream, 5), "abc");
    }
    EXPECT_TRUE(deleted);

    deleted = false;
    // The flag is set when this stream goes out of scope at the end of the test, so it must still
    // be false once the decorator alone is gone.
    CountingInStream borrowed(3, &deleted);
    { GBufferedInStreamDecorator stream(borrowed, 2); }
    EXPECT_FALSE(deleted);
}

// ---- Buffered out-stream decorator --------------------------------------------------

TEST(GBufferedOutStreamDecorator, CollectsWritesUntilTheBlockIsReached)
{
    RecordingOutStream target;
    GBufferedOutStreamDecorator stream(target, 10);
    EXPECT_EQ(stream.Write(BufferOf("1234")), 4);
    EXPECT_EQ(stream.Write(BufferOf("56789")), 5);
    EXPECT_TRUE(target.fWrites.empty());
    EXPECT_EQ(stream.GetPendingLength(), 9);
    // 9 held bytes plus 3 pass the block size of 10. All 12 go on as a single write; they are not
    // cut at 10.
    EXPECT_EQ(stream.Write(BufferOf("abc")), 3);
    EXPECT_EQ(target.fWrites, std::vector<std::string>{"123456789abc"});
    EXPECT_EQ(stream.GetPendingLength(), 0);

    // A whole block with nothing held goes straight through.
    EXPECT_EQ(stream.Write(BufferOf("abcdefghijklmnopqrst")), 20);
    EXPECT_EQ(target.fWrites.size(), 2u);
    EXPECT_EQ(target.fWrites[1], "abcdefghijklmnopqrst");
}

TEST(GBufferedOutStreamDecorator, FlushHandsOnWhatIsHeldAndFlushesTheTarget)
{
    RecordingOutStream target;
    GBufferedOutStreamDecorator stream(target, 10);
    // With nothing held, no empty write reaches the target, yet the flush itself is passed on.
    stream.Flush();
    EXPECT_TRUE(target.fWrites.empty());
    EXPECT_EQ(target.fFlushes, 1);
    stream.Write(BufferOf("xy"));
    stream.Flush();
    EXPECT_EQ(target.fWrites, std::vector<std::string>{"xy"});
    EXPECT_EQ(target.fFlushes, 2);
}

TEST(GBufferedOutStreamDecorator, DestructorWritesWhatIsHeldAndDeletesAnOwnedTarget)
{
    bool deleted = false;
    // Handed over by pointer, so the owning decorator deletes it. After the inner scope the test
    // may look at the flag but not at the target.
    RecordingOutStream* target = new RecordingOutStream(&deleted);
    RecordingOutStream borrowed;
    {
        GBufferedOutStreamDecorator owning(target, 10);
        GBufferedOutStreamDecorator borrowing(borrowed, 10);
        owning.Write(BufferOf("abc"));
        borrowing.Write(BufferOf("def"));
        EXPECT_TRUE(target->fWrites.empty());
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(borrowed.fWrites, std::vector<std::string>{"def"});
    // Destruction also flushes the target once, after handing on the held bytes.
    EXPECT_EQ(borrowed.fFlushes, 1);
}

TEST(GBufferedOutStreamDecorator, FailingTargetKeepsTheBytesAndDestructionDoesNotThrow)
{
    RecordingOutStream target;
    {
        GBufferedOutStreamDecorator stream(target, 10);
        stream.Write(BufferOf("abc"));
        target.fFailWrites = true;
        EXPECT_THROW(stream.Flush(), GSimpleException);
        // The bytes stay held when the write fails, so a later Flush could try again.
        EXPECT_EQ(stream.GetPendingLength(), 3);
    }  // the held bytes cannot be written: dropped without throwing
    EXPECT_TRUE(target.fWrites.empty());
}

}  // namespace GStreamTestLocal
}  // namespace
