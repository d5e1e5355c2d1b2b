// The read-ahead stream: what it delivers for any ring size, Skip and Reset
// while the worker runs and after it finished, clones, a source slower than
// the reader, a source that fails part-way (the error reaches the reader)
// and a stream destroyed while its worker waits on a full ring.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "io/GMemoryInStream.h"
#include "io/GReadAheadStream.h"
#include "tests/support/PauseRecorder.h"
#include "tests/io/GStreamTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/StreamText.h"

namespace {
namespace GReadAheadStreamTestLocal {

using GStreamTestSupport::PatternBytes;
using GTestSupport::MemoryStreamOf;
using GTestSupport::ReadAll;
using GTestSupport::StringOf;

std::string PatternBytes(int inLength)
{
    std::string bytes;
    for (int i = 0; i < inLength; ++i)
        bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A source over bytes that can be slow (a short pause before each read),
// fail after a number of bytes, and tells whether a read is under way.
class TestSource : public GInStream {
public:
    explicit TestSource(const std::string& inBytes) : fBytes(inBytes) {}

    GInStream* CreateClone() const override
    {
        TestSource* clone = new TestSource(fBytes);
        clone->fPosition = fPosition;
        return clone;
    }

    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override
    {
        fInRead.store(true);
        ++fReads;
        if (fPauseMicroseconds > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(fPauseMicroseconds));
        outBuffer.Clear();
        size_t count = std::min(fBytes.size() - fPosition, static_cast<size_t>(std::max(inMaxCount, 0)));
        if (fFailAt >= 0 && fPosition + count > static_cast<size_t>(fFailAt)) {
            fInRead.store(false);
            throw GSimpleException(40073);
        }
        outBuffer.AppendByteArray(reinterpret_cast<const unsigned char*>(fBytes.data()) + fPosition,
                                  static_cast<int32_t>(count));
        fPosition += count;
        fInRead.store(false);
        return count > 0 ? static_cast<int32_t>(count) : -1;
    }

    void Reset() override { fPosition = 0; }

    std::string fBytes;
    size_t fPosition = 0;
    int fPauseMicroseconds = 0;
    long fFailAt = -1;
    std::atomic<bool> fInRead{false};
    std::atomic<int> fReads{0};
};

// The worker and the reader poll each other; their pauses are taken without
// sleeping, so a ring of small blocks costs no time.
class GReadAheadStreamTest : public testing::Test {
protected:
    GTestSupport::PauseRecorder fPolls;
};

TEST_F(GReadAheadStreamTest, ShortSourceInOneRead)
{
    GAutoPtr<GMemoryInStream> source(MemoryStreamOf("0123456789"));
    GReadAheadStream stream(*source, 4, 3);
    GBuffer out;
    EXPECT_EQ(stream.Read(out, 100), 10);
    EXPECT_EQ(StringOf(out), "0123456789");
    EXPECT_EQ(stream.Read(out, 100), 0);
    EXPECT_EQ(stream.Read(out, 100), 0);
}

TEST_F(GReadAheadStreamTest, EmptySource)
{
    GReadAheadStream stream(MemoryStreamOf(""), 4, 2);
    GBuffer out;
    EXPECT_EQ(stream.Read(out, 10), 0);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST_F(GReadAheadStreamTest, DeliversTheSourceUnchangedForAnyRing)
{
        const std::string bytes = PatternBytes(301);
    const struct {
        int32_t fBlockSize, fBlockCount, fChunk;
    } cases[] = {{1, 2, 1}, {3, 2, 1}, {4, 3, 5}, {7, 5, 3}, {64, 2, 1000}, {100, 4, 1}, {500, 2, 7}, {2, 1, 3}};
    for (const auto& c : cases) {
        GReadAheadStream stream(MemoryStreamOf(bytes), c.fBlockSize, c.fBlockCount);
        EXPECT_EQ(ReadAll(stream, c.fChunk), bytes) << c.fBlockSize << "x" << c.fBlockCount << " by " << c.fChunk;
    }
}

TEST_F(GReadAheadStreamTest, SourceSlowerThanTheReader)
{
    const std::string bytes = PatternBytes(400);
    TestSource source(bytes);
    source.fPauseMicroseconds = 300;
    GReadAheadStream stream(source, 16, 3);
    EXPECT_EQ(ReadAll(stream, 5), bytes);
}

TEST_F(GReadAheadStreamTest, SourceFailingPartWayReachesTheReader)
{
    const std::string bytes = PatternBytes(100);
    GAutoPtr<TestSource> source(new TestSource(bytes));
    source->fFailAt = 50;
    source->fPauseMicroseconds = 100;
    {
        GReadAheadStream stream(*source, 8, 3);
        std::string got;
        GBuffer chunk;
        const int32_t id = GTestSupport::ThrownID([&] {
            while (stream.Read(chunk, 3) > 0)
                got += StringOf(chunk);
        });
        EXPECT_EQ(id, 40073);
        // Every whole block read before the failure was delivered first.
        EXPECT_EQ(got, bytes.substr(0, 48));
        EXPECT_EQ(GTestSupport::ThrownID([&] { stream.Read(chunk, 3); }), 40073);
        EXPECT_EQ(GTestSupport::ThrownID([&] { stream.Skip(3); }), 40073);
    }
    EXPECT_FALSE(source->fInRead.load());
}

TEST_F(GReadAheadStreamTest, DestroyingWhileTheRingIsFullEndsTheWorker)
{
    TestSource source(PatternBytes(100000));
    int readsAtTheEnd = 0;
    {
        GReadAheadStream stream(source, 16, 2);
        GBuffer out;
        EXPECT_EQ(stream.Read(out, 1), 1);  // the worker has started and fills the ring
    }
    EXPECT_FALSE(source.fInRead.load());
    readsAtTheEnd = source.fReads.load();
    // The worker read no more than a full ring beyond the first block.
    EXPECT_LE(readsAtTheEnd, 4);
}

TEST_F(GReadAheadStreamTest, ResetAfterTheEndStartsAgain)
{
    const std::string bytes = PatternBytes(50);
    GReadAheadStream stream(MemoryStreamOf(bytes), 8, 2);
    EXPECT_EQ(ReadAll(stream, 9), bytes);
    stream.Reset();
    EXPECT_EQ(ReadAll(stream, 4), bytes);
    stream.Reset();
    EXPECT_EQ(ReadAll(stream, 50), bytes);
}

TEST_F(GReadAheadStreamTest, ResetWhileTheWorkerRuns)
{
    const std::string bytes = PatternBytes(5000);
    GReadAheadStream stream(MemoryStreamOf(bytes), 16, 3);
    GBuffer out;
    ASSERT_EQ(stream.Read(out, 20), 20);
    stream.Reset();
    EXPECT_EQ(ReadAll(stream, 33), bytes);
}

TEST_F(GReadAheadStreamTest, SkipPassesBufferedBytesThenTheSource)
{
    const std::string bytes = PatternBytes(5000);
    GReadAheadStream stream(MemoryStreamOf(bytes), 16, 3);
    GBuffer out;
    ASSERT_EQ(stream.Read(out, 5), 5);
    EXPECT_EQ(stream.Skip(10), 10);    // within the buffered blocks
    EXPECT_EQ(stream.Skip(2000), 2000);  // beyond them, in the source
    EXPECT_EQ(stream.Skip(0), 0);
    EXPECT_EQ(ReadAll(stream, 100), bytes.substr(2015));
    EXPECT_EQ(stream.Skip(10), 0);
}

TEST_F(GReadAheadStreamTest, CloneReadsOnFromWhereTheWorkerStands)
{
    const std::string bytes = PatternBytes(3000);
    GReadAheadStream stream(new TestSource(bytes), 16, 3);
    GBuffer out;
    ASSERT_EQ(stream.Read(out, 10), 10);
    GAutoPtr<GInStream> clone(stream.CreateClone());
    ASSERT_NE(clone.Get(), nullptr);
    const std::string rest = ReadAll(*clone, 64);
    ASSERT_GE(bytes.size() - rest.size(), 10u);
    EXPECT_EQ(rest, bytes.substr(bytes.size() - rest.size()));
    EXPECT_EQ(ReadAll(stream, 64), bytes.substr(10));
}

}  // namespace GReadAheadStreamTestLocal
}  // namespace
