// Every in-stream class over a source of five bytes, asked for the largest
// maximum counts a read takes: each delivers its bytes in the first read, and
// nothing after them. A stream must not set aside room for the whole maximum
// (or one more), which the buffer refuses as "Out of memory".
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GTable.h"
#include "io/GAddZeroes.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GDecryptInStream.h"
#include "io/GEncryptOutStream.h"
#include "io/GFileInStream.h"
#include "io/GHexDecode.h"
#include "io/GHexEncode.h"
#include "io/GInStreamConnector.h"
#include "io/GMacResource.h"
#include "io/GMacResourceInStream.h"
#include "io/GMemoryInStream.h"
#include "io/GPaddedInStream.h"
#include "io/GPartialInStream.h"
#include "io/GReadAheadStream.h"
#include "io/GUTF8Encoding.h"
#include "platform/GForkBase.h"
#include "tests/io/GResourceForkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GPlatformStringTestBase.h"
#include "tests/support/StreamText.h"

namespace {
namespace GInStreamLargeMaximumTestLocal {

using GResourceForkTestSupport::ResourceForkBytes;
using GTestSupport::MemoryStreamOf;

// Runs one check over a table of factories, each building a different in-stream and stating the
// text it must deliver. The table is crossed with two maximum counts, and every pair becomes a
// test of its own. A factory gets the test's folder, which only the file-based ones use, and
// returns a raw pointer that the test takes over. The helpers prepare sources in the form certain
// streams expect, such as scrambled bytes or a resource segment.
const std::string cFive = "hello";

// A file of the test's folder holding the bytes; its path.
GPathName FileOf(const std::string& inFolder, const std::string& inBytes)
{
    // The name is fixed, so a second call with the same folder would replace the first source;
    // each factory calls this at most once.
    const std::string path = inFolder + "/source.bin";
    GTestSupport::WriteContent(path, inBytes);
    return GTestSupport::PathOf(path);
}

// The five bytes as the scrambling filter writes them.
std::string Scrambled(const std::string& inBytes)
{
    std::string scrambled = inBytes;
    // Scrambles each byte on its own, with no state carried between bytes. The cast to unsigned
    // char keeps bytes from 0x80 up from turning negative where char is signed.
    for (char& c : scrambled)
        c = static_cast<char>(GEncryptOutStream::ScrambleByte(static_cast<unsigned char>(c)));
    return scrambled;
}

// A 'POST' segment: its kind, a pad byte and the body.
std::string Post(int inKind, const std::string& inBody)
{
    // Built from counted strings because the pad is a zero byte, which a plain literal would lose.
    // An empty body gives a segment of exactly two bytes.
    return std::string(1, static_cast<char>(inKind)) + std::string(1, '\0') + inBody;
}

// Holds a factory rather than a stream, so each test gets a fresh one at its first byte.
struct StreamCase {
    const char* fName;
    // The stream under test, made in the test's folder; owned by the caller.
    std::function<GInStream*(const std::string& inFolder)> fMake;
    // What it delivers over its five-byte source.
    std::string fDelivers;
};

// Googletest finds this through the namespace of its argument, so it must stay beside StreamCase.
// Failures then show the case's name instead of a dump of the object.
void PrintTo(const StreamCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

// Must stay below cFive: both are initialized at run time in the order they stand, and the rows
// copy its text. Where a stream adds bytes, the expected text includes them: padding to 8 gives
// "hello...", and the hex encoder gives two digits for each byte and a closing ">", 11 characters
// in all.
const StreamCase cStreams[] = {
    {"Memory", [](const std::string&) { return MemoryStreamOf(cFive); }, cFive},
    {"File", [](const std::string& f) { return new GFileInStream(FileOf(f, cFive)); }, cFive},
    {"Fork", [](const std::string& f) { return GFork(FileOf(f, cFive)).CreateInStream(); }, cFive},
    {"BufferedDecorator", [](const std::string&) { return new GBufferedInStreamDecorator(MemoryStreamOf(cFive), 4); },
     cFive},
    {"TextReader",
     [](const std::string&) { return new GBin2TextStream(MemoryStreamOf(cFive), GUTF8Encoding::GetInstance()); },
     cFive},
    {"Padded", [](const std::string&) { return new GPaddedInStream(MemoryStreamOf(cFive), 8, '.'); }, cFive + "..."},
    {"Partial", [](const std::string&) { return new GPartialInStream(MemoryStreamOf(cFive), 0, -1); }, cFive},
    {"AddZeroes", [](const std::string&) { return new GAddZeroes(MemoryStreamOf(cFive), 2, 0); }, cFive + "00"},
    {"Connector",
     [](const std::string&) {
         // Splitting the source into "hel" and "lo" makes the one read cross from member to
         // member; a connector that stopped at the first member's end would return 3 and fail.
         GTable<GInStream*> members;
         members.Append(MemoryStreamOf("hel"));
         members.Append(MemoryStreamOf("lo"));
         return new GInStreamConnector(members, true);
     },
     cFive},
    {"HexDecode", [](const std::string&) { return new GHexDecode(MemoryStreamOf("68656c6c6f")); }, cFive},
    {"HexEncode", [](const std::string&) { return new GHexEncode(MemoryStreamOf(cFive), true); }, "68656c6c6f>"},
    {"Decrypt", [](const std::string&) { return new GDecryptInStream(MemoryStreamOf(Scrambled(cFive))); }, cFive},
    {"ReadAhead", [](const std::string&) { return new GReadAheadStream(MemoryStreamOf(cFive), 4, 2); }, cFive},
    {"MacResource",
     [](const std::string& f) {
         // The same bytes serve twice: from memory to look up the resource, and from a file that
         // the stream under test reads.
         const std::string fork = ResourceForkBytes({{"TEXT", 128, cFive, ""}});
         GMacResource resource(MemoryStreamOf(fork));
         return new GMacResourceInStream(GFork(FileOf(f, fork)), resource.GetData(GMacResource::MakeCode("TEXT"), 128));
     },
     cFive},
    {"MacResourcePost",
     [](const std::string&) {
         // The segment's body is empty, so the five bytes delivered have to come from the memory
         // stream passed as the first argument.
         GMacResource resource(MemoryStreamOf(ResourceForkBytes({{"POST", 501, Post(4, ""), ""}})));
         return new GMacResourcePostInStream(MemoryStreamOf(cFive), resource);
     },
     cFive},
};

class GInStreamLargeMaximumTest : public GStringTestSupport::GPlatformStringTestBase,
                                  public testing::WithParamInterface<std::tuple<StreamCase, int32_t>> {};

TEST_P(GInStreamLargeMaximumTest, DeliversTheBytesInOneRead)
{
    const StreamCase& stream = std::get<0>(GetParam());
    const int32_t maximum = std::get<1>(GetParam());
    // Takes ownership of the factory's stream, so it is deleted even when an assertion leaves the
    // test early.
    GAutoPtr<GInStream> in(stream.fMake(GTestSupport::TestFolder()));
    ASSERT_NE(in.Get(), nullptr);

    GBuffer out;
    EXPECT_EQ(in->Read(out, maximum), static_cast<int32_t>(stream.fDelivers.size()));
    EXPECT_EQ(GTestSupport::StringOf(out), stream.fDelivers);
    // Accepts 0 as well as a negative result, so the end may be reported either way, as long as
    // the buffer comes back empty.
    EXPECT_LT(in->Read(out, maximum), 1);
    EXPECT_TRUE(out.IsEmpty());
}

// INT32_MAX overflows a signed 32-bit count if a stream adds one to it; INT32_MAX - 1 still allows
// that one, which leaves a different, huge request to get wrong.
INSTANTIATE_TEST_SUITE_P(Streams, GInStreamLargeMaximumTest,
                         testing::Combine(testing::ValuesIn(cStreams), testing::Values(INT32_MAX, INT32_MAX - 1)),
                         [](const testing::TestParamInfo<std::tuple<StreamCase, int32_t>>& inInfo) {
                             // Joins both parameters into the test's name, for example
                             // "Memory_Max2147483647", which keeps the two runs of a stream apart.
                             return std::string(std::get<0>(inInfo.param).fName) + "_Max" +
                                    std::to_string(std::get<1>(inInfo.param));
                         });

}  // namespace GInStreamLargeMaximumTestLocal
}  // namespace
