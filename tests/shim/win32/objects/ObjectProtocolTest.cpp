// The messages between the layer's programs and the object service: what
// one side writes the other reads as it was, and anything that is not
// exactly a message of this version is refused whole; the line a starting
// service reports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "ObjectProtocol.h"

namespace ObjectProtocolTests {

namespace {

using namespace Win32Shim::ObjectService;

using Bytes = std::vector<unsigned char>;

// Values chosen to show a narrowed field or a miscounted name: the size needs more than 32 bits,
// and the name has 13 characters but 14 bytes in UTF-8.
OpenRequest SomeOpen()
{
    OpenRequest open;
    open.ObjectKind = Kind::Mapping;
    open.Flags = cCreate | cForEveryUser | cCommit | cWrite;
    open.Protection = PAGE_READWRITE;
    open.Session = 0x7FFFFFFE;
    open.Size = (uint64_t(1) << 40) + 3;
    open.Name = "Sch\xC3\xB6ne Grenze";
    return open;
}

// The encoder writes into a buffer of cMaxMessage bytes and returns how many it used; the vector
// is then cut to that length, so its size is the message's size.
Bytes Encoded(const std::function<size_t(unsigned char*)>& inEncode)
{
    Bytes bytes(cMaxMessage);
    bytes.resize(inEncode(bytes.data()));
    return bytes;
}

// The default argument gives the valid message that the spoilt rows start from.
Bytes OpenBytes(const OpenRequest& inOpen = SomeOpen())
{
    return Encoded([&](unsigned char* outBytes) { return EncodeOpen(inOpen, outBytes); });
}

// Overwrites four bytes in the host's byte order and does not grow the vector, so the caller keeps
// inOffset + 4 within its size. memcpy puts no demand on alignment.
void Put32(Bytes& ioBytes, size_t inOffset, uint32_t inValue)
{
    std::memcpy(ioBytes.data() + inOffset, &inValue, sizeof inValue);
}

// Gives the verdict alone; the decoded request is dropped.
bool Decodes(const Bytes& inBytes)
{
    Request request;
    return DecodeRequest(inBytes.data(), inBytes.size(), request);
}

TEST(ObjectProtocol, WhatOneSideWritesTheOtherReadsAsItWas)
{
    const OpenRequest open = SomeOpen();
    // One Request serves the decodes below, so each of them also has to replace what the one
    // before left in the fields it checks.
    Request request;
    const Bytes opening = OpenBytes(open);
    ASSERT_TRUE(DecodeRequest(opening.data(), opening.size(), request));
    EXPECT_EQ(Type::Open, request.RequestType);
    EXPECT_EQ(open.ObjectKind, request.Open.ObjectKind);
    EXPECT_EQ(open.Flags, request.Open.Flags);
    EXPECT_EQ(open.Protection, request.Open.Protection);
    EXPECT_EQ(open.Session, request.Open.Session);
    EXPECT_EQ(open.Size, request.Open.Size);
    EXPECT_EQ(open.Name, request.Open.Name);

    // The longest name there is.
    OpenRequest longest = open;
    // The upper edge of a name's length: cMaxName bytes are taken, and the row ANameTooLong has
    // one byte more refused.
    longest.Name.assign(cMaxName, 'n');
    const Bytes longBytes = OpenBytes(longest);
    EXPECT_LE(longBytes.size(), cMaxMessage);
    ASSERT_TRUE(DecodeRequest(longBytes.data(), longBytes.size(), request));
    EXPECT_EQ(longest.Name, request.Open.Name);

    // The two ends of the 32-bit range and a plain value; INFINITE is 0xFFFFFFFF and has to pass
    // as a number like the others.
    for (uint32_t milliseconds : {0u, 1u, uint32_t(INFINITE)}) {
        const Bytes acquire = Encoded([&](unsigned char* outBytes) { return EncodeAcquire(milliseconds, outBytes); });
        ASSERT_TRUE(DecodeRequest(acquire.data(), acquire.size(), request));
        EXPECT_EQ(Type::Acquire, request.RequestType);
        EXPECT_EQ(milliseconds, request.Milliseconds);
    }
    for (bool abandoned : {false, true}) {
        const Bytes release = Encoded([&](unsigned char* outBytes) { return EncodeRelease(abandoned, outBytes); });
        ASSERT_TRUE(DecodeRequest(release.data(), release.size(), request));
        EXPECT_EQ(Type::Release, request.RequestType);
        EXPECT_EQ(abandoned, request.Abandoned);
    }

    // Neighbouring fields get different values, so two swapped in the layout would show. The size,
    // 2^33, would read as 0 if it were cut to 32 bits.
    Reply reply;
    reply.Error = ERROR_NOT_ENOUGH_QUOTA;
    reply.Result = WAIT_ABANDONED;
    reply.ObjectKind = Kind::Mapping;
    reply.Protection = PAGE_READONLY;
    reply.Size = uint64_t(1) << 33;
    reply.Maker = 65534;
    // The whole mask of reply flags is accepted here; the refusal test below goes one past it.
    reply.Flags = cReplyFlags;
    const Bytes replying = Encoded([&](unsigned char* outBytes) { return EncodeReply(reply, outBytes); });
    Reply read;
    ASSERT_TRUE(DecodeReply(replying.data(), replying.size(), read));
    EXPECT_EQ(reply.Error, read.Error);
    EXPECT_EQ(reply.Result, read.Result);
    EXPECT_EQ(reply.ObjectKind, read.ObjectKind);
    EXPECT_EQ(reply.Protection, read.Protection);
    EXPECT_EQ(reply.Size, read.Size);
    EXPECT_EQ(reply.Maker, read.Maker);
    EXPECT_EQ(reply.Flags, read.Flags);
    // Neither side takes the other's messages.
    EXPECT_FALSE(DecodeReply(opening.data(), opening.size(), read));
    EXPECT_FALSE(Decodes(replying));
}

// A message of a request spoilt: the bytes of a valid Open (offsets: magic
// 0, version 4, type 8, kind 12, flags 16, protection 20, session 24, size
// 28, name length 36, name 40), or another request's.
struct Spoilt {
    // Becomes part of the test's name, so it has to be unique among the rows and made of letters
    // and digits.
    const char* Name;
    // A function, so the bytes are built when the test runs and not while the table is
    // initialised.
    std::function<Bytes()> Make;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the object's bytes.
void PrintTo(const Spoilt& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// Changes one 32-bit field of a valid Open, so a refusal can be put down to that field.
Bytes OpenWith(size_t inOffset, uint32_t inValue)
{
    Bytes bytes = OpenBytes();
    Put32(bytes, inOffset, inValue);
    return bytes;
}

// Cuts the old name off at offset 40, appends the new one and corrects the length at 36. For
// "a\0b" that gives 43 bytes and length 3: the two agree, so the name itself has to be the reason
// for a refusal.
Bytes OpenNamed(const std::string& inName)
{
    Bytes bytes = OpenBytes();
    bytes.resize(40);
    bytes.insert(bytes.end(), inName.begin(), inName.end());
    Put32(bytes, 36, static_cast<uint32_t>(inName.size()));
    return bytes;
}

// The rows overwrite one header field, change the message's length or rebuild its name. The three
// at the end do the same to an Acquire or a Release.
const Spoilt cSpoilt[] = {
    {"Nothing", [] { return Bytes(); }},
    {"AnotherMagic", [] { return OpenWith(0, cMagic ^ 1); }},
    {"AnotherVersion", [] { return OpenWith(4, cVersion + 1); }},
    {"NoType", [] { return OpenWith(8, 0); }},
    {"AnUnknownType", [] { return OpenWith(8, 4); }},
    {"AReplyAsARequest", [] { return OpenWith(8, static_cast<uint32_t>(Type::Reply)); }},
    {"NoKind", [] { return OpenWith(12, 0); }},
    {"AnUnknownKind", [] { return OpenWith(12, 3); }},
    {"AnUnknownFlag", [] { return OpenWith(16, cOpenFlags + 1); }},
    {"TheHighestFlag", [] { return OpenWith(16, cCreate | 0x80000000u); }},
    {"OneByteShort",
     [] {
         Bytes bytes = OpenBytes();
         // The length field still says 14 while 13 bytes of the name are left.
         bytes.pop_back();
         return bytes;
     }},
    {"OneByteLong",
     [] {
         Bytes bytes = OpenBytes();
         // The extra byte lies beyond the stated name; it has to cause a refusal, not be ignored.
         bytes.push_back('x');
         return bytes;
     }},
    {"CutInItsHead",
     [] {
         Bytes bytes = OpenBytes();
         // Ten bytes end in the middle of the type field, which covers offsets 8 to 11, so the
         // size has to be checked before the fields are read.
         bytes.resize(10);
         return bytes;
     }},
    {"CutBeforeItsName",
     [] {
         Bytes bytes = OpenBytes();
         // The head is complete, but the 14 bytes it promises are absent.
         bytes.resize(40);
         return bytes;
     }},
    {"ANameLongerThanItsBytes", [] { return OpenWith(36, 0xFFFFFFFFu); }},
    {"AnEmptyName", [] { return OpenNamed(""); }},
    {"ANameTooLong", [] { return OpenNamed(std::string(cMaxName + 1, 'n')); }},
    {"ANameWithANul", [] { return OpenNamed(std::string("a\0b", 3)); }},
    {"ANameThatIsANul", [] { return OpenNamed(std::string(1, '\0')); }},
    {"AWaitWithoutItsTime",
     [] {
         Bytes bytes = Encoded([](unsigned char* outBytes) { return EncodeAcquire(5, outBytes); });
         bytes.pop_back();
         return bytes;
     }},
    {"AWaitTooLong",
     [] {
         Bytes bytes = Encoded([](unsigned char* outBytes) { return EncodeAcquire(5, outBytes); });
         bytes.push_back(0);
         return bytes;
     }},
    {"AReleaseNeitherAbandonedNorNot",
     [] {
         Bytes bytes = Encoded([](unsigned char* outBytes) { return EncodeRelease(true, outBytes); });
         // The flag of a Release is a 32-bit value at offset 12. It stands for a bool, so 2 is
         // refused and not read as true.
         Put32(bytes, 12, 2);
         return bytes;
     }},
};

class ObjectProtocolRefusals : public testing::TestWithParam<Spoilt> {};

TEST_P(ObjectProtocolRefusals, ARequestNotExactlyAsLaidOutIsRefused)
{
    EXPECT_FALSE(Decodes(GetParam().Make()));
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjectProtocolRefusals, testing::ValuesIn(cSpoilt),
                         [](const testing::TestParamInfo<Spoilt>& inInfo) { return inInfo.param.Name; });

TEST(ObjectProtocol, AReplyNotExactlyAsLaidOutIsRefused)
{
    Reply reply;
    reply.ObjectKind = Kind::Mutex;
    const Bytes sound = Encoded([&](unsigned char* outBytes) { return EncodeReply(reply, outBytes); });
    Reply read;
    // The unspoilt reply has to decode first; otherwise the refusals below would prove nothing
    // about the spoilt field.
    ASSERT_TRUE(DecodeReply(sound.data(), sound.size(), read));
    // Offsets: type 8, kind 20, flags 40.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> spoilers = {
        {"magic", [](Bytes& ioBytes) { Put32(ioBytes, 0, 0); }},
        {"version", [](Bytes& ioBytes) { Put32(ioBytes, 4, cVersion + 1); }},
        {"type", [](Bytes& ioBytes) { Put32(ioBytes, 8, static_cast<uint32_t>(Type::Open)); }},
        {"kind", [](Bytes& ioBytes) { Put32(ioBytes, 20, 7); }},
        {"flags", [](Bytes& ioBytes) { Put32(ioBytes, 40, cReplyFlags + 1); }},
        {"short", [](Bytes& ioBytes) { ioBytes.pop_back(); }},
        {"long", [](Bytes& ioBytes) { ioBytes.push_back(0); }},
    };
    for (const auto& spoiler : spoilers) {
        // A fresh copy for each spoiler, so that the changes do not add up.
        Bytes bytes = sound;
        spoiler.second(bytes);
        EXPECT_FALSE(DecodeReply(bytes.data(), bytes.size(), read)) << spoiler.first;
    }
}

TEST(ObjectProtocol, TheStartReportLineSaysTheOutcomeAndItsTextOnOneLine)
{
    const std::vector<std::pair<StartOutcome, std::string>> outcomes = {
        {StartOutcome::Ready, ""},
        {StartOutcome::Running, ""},
        {StartOutcome::EarlierHeld, "objects/u1000/Local\\x"},
        {StartOutcome::EarlierUnlooked, "objects/u1001"},
        {StartOutcome::Failed, "objects.sock: Permission denied"},
    };
    for (const auto& outcome : outcomes) {
        const std::string line = ReportLine(outcome.first, outcome.second);
        // Both variables start with something the reader has to replace: "left" must become empty
        // for Ready and Running, and Failed must become the row's outcome.
        StartOutcome read = StartOutcome::Failed;
        std::string text = "left";
        ASSERT_TRUE(ReadReportLine(line, read, text)) << line;
        EXPECT_EQ(outcome.first, read) << line;
        EXPECT_EQ(outcome.second, text) << line;
    }
    // A text over several lines stays on the report's one line.
    const std::string line = ReportLine(StartOutcome::Failed, "one\ntwo\n");
    // The first line break is also the last character, so those inside the text did not survive as
    // line breaks.
    EXPECT_EQ(line.size() - 1, line.find('\n'));
    // Starts as another outcome than the one expected, so a reader that leaves it alone is
    // noticed.
    StartOutcome read = StartOutcome::Ready;
    std::string text;
    EXPECT_TRUE(ReadReportLine(line, read, text));
    EXPECT_EQ(StartOutcome::Failed, read);
    // What a service cut short or another program wrote is no report.
    for (const char* other : {"", "ready", "\n", "readiness\n", "started\n", " ready\n"})
        EXPECT_FALSE(ReadReportLine(other, read, text)) << other;
}

}  // namespace

}  // namespace ObjectProtocolTests
