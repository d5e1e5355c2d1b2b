// Resource forks built byte by byte in the tests (big-endian): the header and
// the map, types and resources, names, the iterators, truncated forks, one
// resource's data as a stream, and 'POST' resources joined into a font
// program.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GDict.h"
#include "io/GMacResource.h"
#include "io/GMacResourceInStream.h"
#include "io/GMacResourceIterators.h"
#include "io/GMemoryInStream.h"
#include "platform/GForkBase.h"
#include "tests/io/GResourceForkTestSupport.h"
#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/StreamText.h"

namespace {
namespace GMacResourceTestLocal {

using GResourceForkTestSupport::ForkResource;
using GResourceForkTestSupport::ResourceForkBytes;
using GTestSupport::MemoryStreamOf;
using GTestSupport::ReadAll;
using GTestSupport::StringOf;
using GTestSupport::ThrownID;

// Encodings for resource names and a folder for fork files.
class GMacResourceTest : public GStringFileTestSupport::StringFileTestBase {};

// Two types with three resources in all, chosen for the edge cases: an empty name, a negative id,
// and data with zero bytes, which needs the explicit length 3 because a plain literal would stop
// at its first zero. The offsets and cuts in the tests below are worked out from these lengths, so
// a change here moves them too.
const std::vector<ForkResource> cSample = {
    {"TEXT", 128, "0123456789", "Hello"},
    {"TEXT", 129, "abc", ""},
    {"ICON", -5, std::string("\0\1\2", 3), "Bild"},
};

TEST_F(GMacResourceTest, TypesAndResources)
{
    GMacResource fork(MemoryStreamOf(ResourceForkBytes(cSample)));
    EXPECT_EQ(fork.GetNumTypeItems(), 2);
    const GMacResourceType text = fork.GetType(GMacResource::MakeCode("TEXT"));
    EXPECT_EQ(text.GetNumResources(), 2);
    EXPECT_EQ(text, fork.GetTypeAtIndex(0));

    const GMacResourceData hello = fork.GetData(text, 128);
    EXPECT_EQ(StringOf(hello.GetName()), "Hello");
    EXPECT_EQ(hello.GetLength(), 10u);
    // Counted from the start of the fork: 16 header bytes, then the 4 bytes that store the first
    // resource's length. The offset points at the data itself, and the length of 10 leaves those 4
    // bytes out.
    EXPECT_EQ(hello.GetOffset(), 16u + 4u);
    const GMacResourceData unnamed = fork.GetData(GMacResource::MakeCode("TEXT"), 129);
    EXPECT_EQ(unnamed.GetName().GetLength(), 0);
    EXPECT_EQ(unnamed.GetLength(), 3u);
    // Ids are signed 16-bit numbers in the fork; read without the sign, -5 would come back as
    // 65531.
    EXPECT_EQ(fork.GetData(GMacResource::MakeCode("ICON"), -5).GetResourceID(), -5);
    EXPECT_EQ(StringOf(fork.GetDataAtIndex(GMacResource::MakeCode("ICON"), 0).GetName()), "Bild");
    // Missing types and ids give empty objects.
    EXPECT_EQ(fork.GetType(GMacResource::MakeCode("NONE")), GMacResourceType());
    EXPECT_EQ(fork.GetData(text, 130), GMacResourceData());
    // An index past the end throws, unlike an unknown type or id: with two types, 2 is the first
    // index out of range.
    EXPECT_EQ(ThrownID([&] { fork.GetTypeAtIndex(2); }), 2453);

    GMacResource copy(fork);
    EXPECT_TRUE(copy == fork);
}

TEST_F(GMacResourceTest, Iterators)
{
    // Both data iterators and the type iterator work on this one stream, which is declared first
    // and so destroyed after them.
    GAutoPtr<GMemoryInStream> stream(MemoryStreamOf(ResourceForkBytes(cSample)));
    GMacResourceTypeIterator types(*stream);
    // Holds the number of resources of each type, not the type codes: 2 for TEXT, 1 for ICON.
    std::vector<uint32_t> codes;
    while (types.Next())
        codes.push_back(types.GetResourceType().GetNumResources());
    EXPECT_EQ(codes, (std::vector<uint32_t>{2, 1}));

    GMacResourceDataIterator texts(*stream, GMacResource::MakeCode("TEXT"));
    ASSERT_TRUE(texts.Next());
    GAutoPtr<GInStream> data(texts.CreateData());
    ASSERT_NE(data.Get(), nullptr);
    // The 3 does not limit the total, as all ten bytes come back. The fork goes on right behind
    // them with the next resource, so the stream has to stop by itself.
    EXPECT_EQ(ReadAll(*data, 3), "0123456789");  // exactly the resource's 10 bytes
    ASSERT_TRUE(texts.Next());
    EXPECT_EQ(texts.GetResourceData().GetResourceID(), 129);
    EXPECT_FALSE(texts.Next());
    // Reset also works after Next has returned false, and puts the iterator before the first
    // resource, so Next must be called again before anything is read.
    texts.Reset();
    ASSERT_TRUE(texts.Next());
    EXPECT_EQ(texts.GetResourceData().GetResourceID(), 128);

    GMacResourceDataIterator none(*stream, GMacResource::MakeCode("NONE"));
    EXPECT_FALSE(none.Next());
    // With no current resource there is no stream, so callers must expect null.
    EXPECT_EQ(none.CreateData(), nullptr);
}

TEST_F(GMacResourceTest, MapWithoutTypes)
{
    GMacResourceTypeIterator types(MemoryStreamOf(ResourceForkBytes(cSample, true)));
    EXPECT_FALSE(types.Next());
}

TEST_F(GMacResourceTest, TruncatedForksFailEveryTime)
{
    const std::string whole = ResourceForkBytes(cSample);
    // One byte less than the 16-byte header. Making the object does not throw; the fork is read on
    // first use.
    GMacResource shortHeader(MemoryStreamOf(whole.substr(0, 15)));
    EXPECT_EQ(ThrownID([&] { shortHeader.GetHeader(); }), 2453);
    // Asked a second time on purpose: a failed read must not leave a half-filled header that the
    // next call would return as good.
    EXPECT_EQ(ThrownID([&] { shortHeader.GetHeader(); }), 2453);

    // The map follows the data: 16 header bytes, then 10, 3 and 3 bytes of data, each with a
    // 4-byte length, which makes 44.
    const uint32_t mapOffset = 16 + 10 + 4 + 3 + 4 + 3 + 4;
    // The fixed part of the map takes 28 bytes, so 27 cut off its last one while the header stays
    // whole.
    GMacResource cutInMap(MemoryStreamOf(whole.substr(0, mapOffset + 27)));
    EXPECT_NO_THROW(cutInMap.GetHeader());
    EXPECT_EQ(ThrownID([&] { cutInMap.GetMap(); }), 2453);
    EXPECT_EQ(ThrownID([&] { cutInMap.GetMap(); }), 2453);
    EXPECT_EQ(ThrownID([&] { GMacResourceTypeIterator(MemoryStreamOf(whole.substr(0, mapOffset + 27))).Next(); }), 2453);

    // A reference list cut short.
    GMacResource cutInList(MemoryStreamOf(whole.substr(0, mapOffset + 28 + 2 + 16 + 5)));
    // The cut lies behind the map's 28 bytes, the 2-byte type count and two type entries of 8
    // bytes, 5 bytes into the first 12-byte reference. The types can be read, but the search for
    // id 128 cannot.
    EXPECT_EQ(ThrownID([&] { cutInList.GetData(GMacResource::MakeCode("TEXT"), 128); }), 2453);
}

TEST_F(GMacResourceTest, ParamsRoundTrip)
{
    GMacResourceData data;
    data.SetResourceID(-12);
    data.SetOffset(300);
    data.SetLength(42);
    GBuffer name;
    // The length is given in bytes: each accented letter is one byte in Mac Roman, so the name has
    // 6.
    name.AppendByteArray(reinterpret_cast<const unsigned char*>("R\x8Esum\x8E"), 6);  // "Résumé" in Mac Roman
    data.SetName(name);
    GDict<GString, GString> params;
    data.GetParams(params);
    EXPECT_EQ(GStringTestSupport::Text(*params.Find(GString("MacResourceName"))), u"R\u00e9sum\u00e9");
    EXPECT_EQ(GTestSupport::AsciiOf(*params.Find(GString("MacResourceID"))), "-12");
    GMacResourceData back;
    back.SetParams(params);
    // The offset 300 and the length 42 are not looked up in the dictionary above; they only take
    // part in this round trip.
    EXPECT_EQ(back, data);
}

// Builds the data of one 'POST' resource: the kind in the first byte, a zero byte, then the body.
// Post(1, "ab") gives the four bytes 01 00 61 62.
std::string Post(int inKind, const std::string& inBody)
{
    return std::string(1, static_cast<char>(inKind)) + std::string(1, '\0') + inBody;
}

TEST_F(GMacResourceTest, PostResourcesJoinIntoTheFontProgram)
{
    // 502 stands before 501 on purpose: the stream follows the ids, not the order in the fork.
    // Kinds 1 and 2 add their bodies without the two leading bytes, kind 0 is skipped, and kind 5
    // ends the program, so 506 is not reached.
    const std::string fork = ResourceForkBytes({
        {"POST", 502, Post(2, std::string("\x80\x01\0", 3)), ""},
        {"POST", 501, Post(1, "%!FontType1\r"), ""},
        {"POST", 503, Post(0, "a comment"), ""},
        {"POST", 504, Post(1, "eexec\r"), ""},
        {"POST", 505, Post(5, ""), ""},
        {"POST", 506, Post(1, "never read"), ""},
    });
    GMacResource resource(MemoryStreamOf(fork));
    GMacResourcePostInStream stream(MemoryStreamOf("data fork"), resource);
    GBuffer out;
    ASSERT_EQ(stream.Read(out, 4), 4);
    // Cloned after 4 bytes, so that the clone has to take over the position too.
    GAutoPtr<GInStream> clone(stream.CreateClone());
    // 12 + 3 + 6 = 21 bytes; the length is needed because the text holds a zero byte.
    const std::string expected = std::string("%!FontType1\r\x80\x01\0eexec\r", 21);
    EXPECT_EQ(StringOf(out) + ReadAll(stream, 3), expected);
    EXPECT_EQ(stream.Read(out, 10), -1);
    // The original is at its end by now, yet the clone goes on from byte 4: the two positions are
    // independent.
    EXPECT_EQ(ReadAll(*clone, 100), expected.substr(4));
    stream.Reset();
    EXPECT_EQ(ReadAll(stream, 100), expected);
}

TEST_F(GMacResourceTest, PostSegmentOfKindFourHandsOverToTheDataFork)
{
    const std::string fork = ResourceForkBytes({{"POST", 501, Post(1, "head "), ""}, {"POST", 502, Post(4, ""), ""},
                                   {"POST", 503, Post(1, "not read"), ""}});
    GMacResource resource(MemoryStreamOf(fork));
    GMacResourcePostInStream stream(MemoryStreamOf("the data fork"), resource);
    // Kind 4 ends the resources and the whole data fork follows, so 503 is left out. Reading with
    // 4 makes the change after the 5 bytes of "head " fall inside a read.
    EXPECT_EQ(ReadAll(stream, 4), "head the data fork");
}

TEST_F(GMacResourceTest, ResourceStreamOverAFileFork)
{
    const std::string path = fFolder + "/font";
    GTestSupport::WriteContent(path, ResourceForkBytes(cSample));
    const GFork fork(GTestSupport::PathOf(path));
    GAutoPtr<GInStream> forkStream(fork.CreateInStream());
    GMacResource resource(*forkStream);
    // The stream gets only the fork and the resource's place in it. "abc" lies between two other
    // resources, so both a wrong start and a wrong length would show.
    GMacResourceInStream data(fork, resource.GetData(GMacResource::MakeCode("TEXT"), 129));
    EXPECT_EQ(ReadAll(data, 100), "abc");
}

}  // namespace GMacResourceTestLocal
}  // namespace
