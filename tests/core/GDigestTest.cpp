// GMD4Digester against the RFC 1320 test suite, GRandom's one-time seeding
// (in fresh child processes: the flag is process-wide) and GRandom::rand_r.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMD4Digester.h"
#include "core/GRandom.h"
#include "io/GInStream.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace GDigestTestLocal {

std::string Hex(const unsigned char* inBytes, size_t inCount)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < inCount; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", inBytes[i]);
        text += digits;
    }
    return text;
}

std::string DigestOf(const std::string& inMessage)
{
    GMD4Digester digester;
    digester.Update(reinterpret_cast<const unsigned char*>(inMessage.data()), static_cast<uint32_t>(inMessage.size()));
    unsigned char digest[16];
    digester.Finalize(digest);
    return Hex(digest, 16);
}

// The message fed in pieces of the given sizes (cycled), some of them empty.
std::string DigestInPieces(const std::string& inMessage, const std::vector<size_t>& inSizes)
{
    GMD4Digester digester;
    size_t done = 0;
    for (size_t k = 0; done < inMessage.size(); ++k) {
        const size_t size = std::min(inSizes[k % inSizes.size()], inMessage.size() - done);
        digester.Update(reinterpret_cast<const unsigned char*>(inMessage.data()) + done, static_cast<uint32_t>(size));
        done += size;
    }
    unsigned char digest[16];
    digester.Finalize(digest);
    return Hex(digest, 16);
}

struct DigestCase {
    std::string fMessage;
    const char* fDigest;
};

// RFC 1320, appendix A.5, then messages ending at the padding boundaries
// (55 and 56 bytes), at a block end and over many blocks.
const DigestCase cDigestCases[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
    {std::string(55, 'a'), "c889c81dd86c4d2e025778944ea02881"},
    {std::string(56, 'a'), "d5f9a9e9257077a5f08b0b92f348b0ad"},
    {std::string(64, 'a'), "52f5076fabd22680234a3fa9f9dc5732"},
    {std::string(1000, 'a'), "5f1bf26a8067c9159b91f1440f7c9e8a"},
};

TEST(GMD4DigesterTest, PublishedAndBoundaryDigests)
{
    for (const DigestCase& c : cDigestCases) {
        SCOPED_TRACE("message of " + std::to_string(c.fMessage.size()) + " bytes");
        EXPECT_EQ(c.fDigest, DigestOf(c.fMessage));
    }
}

TEST(GMD4DigesterTest, PiecesGiveTheDigestOfTheWhole)
{
    const std::vector<std::vector<size_t>> splits = {
        {1}, {0, 3}, {63}, {64}, {65}, {7, 0, 120, 1}, {55, 1, 8}, {200},
    };
    for (const DigestCase& c : cDigestCases) {
        for (const std::vector<size_t>& sizes : splits) {
            SCOPED_TRACE("message of " + std::to_string(c.fMessage.size()) + " bytes, first piece "
                         + std::to_string(sizes[0]));
            EXPECT_EQ(c.fDigest, DigestInPieces(c.fMessage, sizes));
        }
    }
}

TEST(GMD4DigesterTest, BufferUpdateAndCopies)
{
    // A buffer digests as its bytes; an empty buffer adds nothing.
    GMD4Digester digester;
    digester.Update(GBuffer("message "));
    digester.Update(GBuffer());

    // A copy taken mid-message continues on its own.
    GMD4Digester copy(digester);
    digester.Update(GBuffer("digest"));
    copy.Update(GBuffer("digest"));
    unsigned char first[16];
    unsigned char second[16];
    digester.Finalize(first);
    copy.Finalize(second);
    EXPECT_EQ("d9130a8164549fe818874806e1c7014b", Hex(first, 16));
    EXPECT_EQ("d9130a8164549fe818874806e1c7014b", Hex(second, 16));

    // Assigning a new digester starts a new message.
    digester = GMD4Digester();
    digester.Update(GBuffer("abc"));
    digester.Finalize(first);
    EXPECT_EQ("a448017aaf21d8525fc10ae87aa6729d", Hex(first, 16));
}

// An in-stream over a text that records the count of every Read request.
class RecordingInStream : public GInStream {
public:
    explicit RecordingInStream(const std::string& inContent) : fContent(inContent) {}
    GInStream* CreateClone() const override { return nullptr; }
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override
    {
        fRequests.push_back(inMaxCount);
        const size_t count = std::min(static_cast<size_t>(std::max(inMaxCount, 0)), fContent.size() - fPosition);
        if (count == 0) {
            outBuffer.Clear();
            return -1;
        }
        outBuffer = GBuffer(reinterpret_cast<const unsigned char*>(fContent.data()) + fPosition,
                            static_cast<int32_t>(count));
        fPosition += count;
        return static_cast<int32_t>(count);
    }
    void Reset() override { fPosition = 0; }

    std::vector<int32_t> fRequests;

private:
    std::string fContent;
    size_t fPosition = 0;
};

TEST(GMD4DigesterTest, AStreamDigestsLikeItsContent)
{
    // 2.5 MiB of varied bytes: read as 1 MiB, 1 MiB, 0.5 MiB, then the end.
    std::string content(5 * 0x80000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
    RecordingInStream stream(content);
    GMD4Digester digester;
    digester.Update(stream);
    unsigned char digest[16];
    digester.Finalize(digest);
    EXPECT_EQ(Hex(digest, 16), DigestOf(content));
    EXPECT_EQ(stream.fRequests, std::vector<int32_t>(4, 0x100000));

    // An empty stream adds nothing.
    RecordingInStream empty("");
    GMD4Digester nothing;
    nothing.Update(empty);
    nothing.Finalize(digest);
    EXPECT_EQ(Hex(digest, 16), "31d6cfe0d16ae931b73c59d7e0c089c0");
    EXPECT_EQ(empty.fRequests.size(), 1u);
}

TEST(GRandomTest, RandRIsTheStatedCongruentialGenerator)
{
    uint32_t state = 0;
    EXPECT_EQ(0u, GRandom::rand_r(&state));
    EXPECT_EQ(12345u, state);
    EXPECT_EQ(21468u, GRandom::rand_r(&state));
    EXPECT_EQ(3554416254u, state);

    // The state wraps modulo 2^32 and results stay within 0 .. 32767.
    state = 0xFFFFFFFFu;
    const uint32_t expectedState = 0xFFFFFFFFu * 1103515245u + 12345u;
    EXPECT_EQ((expectedState >> 16) & 0x7FFF, GRandom::rand_r(&state));
    EXPECT_EQ(expectedState, state);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LE(GRandom::rand_r(&state), 32767u);
}

// The C library generator was seeded with inSeed when its next value is the
// first value after srand(inSeed).
bool SeededWith(uint32_t inSeed)
{
    const int next = std::rand();
    std::srand(inSeed);
    return next == std::rand();
}

// InitFirst seeds a fresh process; Init afterwards does nothing; a second
// InitFirst throws 40270.
G_TEST_CHILD(RandomInitFirst)
{
    (void)inArguments;
    GRandom::InitFirst(4242);
    if (!SeededWith(4242))
        return 1;
    std::srand(55);
    const int expected = std::rand();
    std::srand(55);
    GRandom::Init(99);
    GRandom::Init();
    if (std::rand() != expected)
        return 2;
    try {
        GRandom::InitFirst(7);
        return 3;
    } catch (const GSimpleException& e) {
        return e.GetExceptionID() == 40270 ? 0 : 4;
    }
}

// Init with a seed seeds a fresh process once; InitFirst afterwards throws.
G_TEST_CHILD(RandomInitThenInitFirst)
{
    (void)inArguments;
    GRandom::Init(777);
    if (!SeededWith(777))
        return 1;
    std::srand(55);
    const int expected = std::rand();
    std::srand(55);
    GRandom::Init(778);
    if (std::rand() != expected)
        return 2;
    try {
        GRandom::InitFirst(1);
        return 3;
    } catch (const GSimpleException& e) {
        return e.GetExceptionID() == 40270 ? 0 : 4;
    }
}

// Init without a seed counts as seeding: InitFirst afterwards throws.
G_TEST_CHILD(RandomInitByTime)
{
    (void)inArguments;
    GRandom::Init();
    try {
        GRandom::InitFirst(1);
        return 3;
    } catch (const GSimpleException& e) {
        return e.GetExceptionID() == 40270 ? 0 : 4;
    }
}

TEST(GRandomTest, SeedsOncePerProcess)
{
    EXPECT_EQ(0, GTestSupport::RunChild("RandomInitFirst"));
    EXPECT_EQ(0, GTestSupport::RunChild("RandomInitThenInitFirst"));
    EXPECT_EQ(0, GTestSupport::RunChild("RandomInitByTime"));
}

}  // namespace GDigestTestLocal
}  // namespace
