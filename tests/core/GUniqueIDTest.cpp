// Unique ids: the 16-byte layout from a fixed clock, the node from the
// adapter list or random bytes, the clock sequence, the hexadecimal form;
// and unique numbers.
#include "core/GUniqueID.h"
#include "core/GUniqueNumber.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace {
namespace GUniqueIDTestLocal {

// Installs a clock and an adapter list in the Windows layer for one test and
// restores the settings afterwards.
class UniqueIDSettingsScope {
public:
    UniqueIDSettingsScope(uint64_t inFixedClock, const std::vector<Win32Shim::NetworkAdapter>& inAdapters)
        : fSaved(Win32Shim::GetSettings())
    {
        Win32Shim::Settings settings = fSaved;
        settings.FixedClock = inFixedClock;
        settings.NetworkAdapters = inAdapters;
        Win32Shim::SetSettings(settings);
    }
    ~UniqueIDSettingsScope() { Win32Shim::SetSettings(fSaved); }

    void SetClock(uint64_t inFixedClock)
    {
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        settings.FixedClock = inFixedClock;
        Win32Shim::SetSettings(settings);
    }

private:
    Win32Shim::Settings fSaved;
};

Win32Shim::NetworkAdapter Adapter(UINT inType, std::vector<BYTE> inAddress)
{
    Win32Shim::NetworkAdapter adapter;
    adapter.Name = "{test}";
    adapter.Type = inType;
    adapter.Address = std::move(inAddress);
    return adapter;
}

std::string ToHex(const GBuffer& inBytes)
{
    static const char cDigits[] = "0123456789abcdef";
    std::string hex;
    for (int32_t i = 0; i < inBytes.GetLength(); ++i) {
        hex += cDigits[inBytes[i] >> 4];
        hex += cDigits[inBytes[i] & 0x0F];
    }
    return hex;
}

// The clock sequence as an id shows it: the top bit of byte 8 is always set,
// so 15 of its 16 bits are visible.
uint32_t SequenceOf(const GBuffer& inID)
{
    return (uint32_t(inID[8]) << 8 | inID[9]) & 0x7FFF;
}

// The C library generator's next values after srand(inSeed), replayed so
// that the tests know what the generator hands the constructor without
// depending on one library's sequence. The first generator of a process
// seeds the C library generator itself: one is made before the seed is set.
std::vector<int> RandAfterSeed(unsigned inSeed, int inCount)
{
    const GUniqueID seedsTheProcess;
    std::srand(inSeed);
    std::vector<int> values;
    for (int i = 0; i < inCount; ++i)
        values.push_back(std::rand());
    std::srand(inSeed);
    return values;
}

const uint64_t cSomeClock = 132000000000000000ull;  // a file time in 2019

// The timestamp layout, pinned for two clocks: a timestamp of distinct bytes,
// and 1 January 1970 (the well-known prefix 13814000-1dd2-11b2 of time-based
// ids made at that instant).
struct TimestampCase {
    const char* fName;
    uint64_t fFileTime;
    const char* fTimestampHex;  // bytes 0-7
};

class GUniqueIDTimestamp : public testing::TestWithParam<TimestampCase> {};

TEST_P(GUniqueIDTimestamp, FollowsTheLayout)
{
    const TimestampCase& c = GetParam();
    UniqueIDSettingsScope scope(c.fFileTime, {Adapter(MIB_IF_TYPE_ETHERNET, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})});
    const std::vector<int> rand = RandAfterSeed(4711, 1);
    GUniqueID generator;
    GBuffer id("something before");
    generator.GetBin(id);

    ASSERT_EQ(id.GetLength(), 16);
    const uint32_t sequence = uint32_t(rand[0]) & 0xFFFF;
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02x%02x", ((sequence >> 8) & 0xFF) | 0x80, sequence & 0xFF);
    EXPECT_EQ(ToHex(id), std::string(c.fTimestampHex) + tail + "801a2b3c4d5e");
}

INSTANTIATE_TEST_SUITE_P(Clocks, GUniqueIDTimestamp,
                         testing::Values(TimestampCase{"DistinctBytes", 76237337216486895ull, "89abcdef45671123"},
                                         TimestampCase{"UnixEpoch", 116444736000000000ull, "138140001dd211b2"}),
                         [](const testing::TestParamInfo<TimestampCase>& inInfo) { return inInfo.param.fName; });

// The node: the first Ethernet or wireless adapter's address cut to six
// bytes, else six random bytes; the top bit of the first byte always set.
struct NodeCase {
    const char* fName;
    std::vector<Win32Shim::NetworkAdapter> fAdapters;
    const char* fNodeHex;  // null: random
};

class GUniqueIDNode : public testing::TestWithParam<NodeCase> {};

TEST_P(GUniqueIDNode, ComesFromTheAdaptersOrRandomBytes)
{
    const NodeCase& c = GetParam();
    UniqueIDSettingsScope scope(cSomeClock, c.fAdapters);
    const std::vector<int> rand = RandAfterSeed(99, 7);
    GUniqueID generator;
    GBuffer id;
    generator.GetBin(id);
    ASSERT_EQ(id.GetLength(), 16);

    std::string node;
    uint32_t sequence;
    if (c.fNodeHex != nullptr) {
        node = c.fNodeHex;
        sequence = uint32_t(rand[0]) & 0xFFFF;
    } else {
        GBuffer bytes;
        for (int i = 0; i < 6; ++i)
            bytes += static_cast<unsigned char>(rand[i] & 0xFF);
        bytes[0] = static_cast<unsigned char>(bytes[0] | 0x80);
        node = ToHex(bytes);
        sequence = uint32_t(rand[6]) & 0xFFFF;
    }
    EXPECT_EQ(ToHex(id).substr(20), node);
    EXPECT_GE(id[10], 0x80);
    EXPECT_EQ(SequenceOf(id), sequence & 0x7FFF);
    EXPECT_EQ(id[8] & 0x80, 0x80);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, GUniqueIDNode,
    testing::Values(
        NodeCase{"NoAdapter", {}, nullptr},
        NodeCase{"Ethernet", {Adapter(MIB_IF_TYPE_ETHERNET, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})}, "801a2b3c4d5e"},
        NodeCase{"TopBitAlreadySet", {Adapter(MIB_IF_TYPE_ETHERNET, {0xF0, 1, 2, 3, 4, 5})}, "f00102030405"},
        NodeCase{"FirstOfSeveral",
                 {Adapter(MIB_IF_TYPE_ETHERNET, {0x02, 0, 0, 0, 0, 1}), Adapter(MIB_IF_TYPE_ETHERNET, {0x04, 0, 0, 0, 0, 2})},
                 "820000000001"},
        NodeCase{"SkipsOtherKinds",
                 {Adapter(MIB_IF_TYPE_LOOPBACK, {0x06, 0, 0, 0, 0, 3}), Adapter(MIB_IF_TYPE_PPP, {0x08, 0, 0, 0, 0, 4}),
                  Adapter(IF_TYPE_IEEE80211, {0x0A, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF})},
                 "8abbccddeeff"},
        NodeCase{"OnlyOtherKinds", {Adapter(MIB_IF_TYPE_LOOPBACK, {0x06, 0, 0, 0, 0, 3})}, nullptr},
        NodeCase{"LongAddressCut", {Adapter(MIB_IF_TYPE_ETHERNET, {1, 2, 3, 4, 5, 6, 7, 8})}, "810203040506"}),
    [](const testing::TestParamInfo<NodeCase>& inInfo) { return inInfo.param.fName; });

TEST(GUniqueIDTest, SameTickStepsTheClockSequenceOnly)
{
    UniqueIDSettingsScope scope(cSomeClock, {});
    GUniqueID generator;
    GBuffer first;
    GBuffer second;
    generator.GetBin(first);
    generator.GetBin(second);

    for (int i = 0; i < 16; ++i) {
        if (i != 8 && i != 9) {
            EXPECT_EQ(first[i], second[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(SequenceOf(second), (SequenceOf(first) + 1) & 0x7FFF);
    EXPECT_EQ(second[8] & 0x80, 0x80);
}

TEST(GUniqueIDTest, ClockMovesOnOrBack)
{
    UniqueIDSettingsScope scope(cSomeClock, {});
    GUniqueID generator;
    GBuffer first;
    GBuffer later;
    GBuffer back;
    generator.GetBin(first);
    scope.SetClock(cSomeClock + 1);
    generator.GetBin(later);
    // A later tick keeps the sequence.
    EXPECT_EQ(SequenceOf(later), SequenceOf(first));
    EXPECT_NE(ToHex(later).substr(0, 16), ToHex(first).substr(0, 16));

    // A clock set back would repeat a timestamp: the sequence steps on, so
    // the id made at the first tick again differs from the first one.
    scope.SetClock(cSomeClock);
    generator.GetBin(back);
    EXPECT_EQ(ToHex(back).substr(0, 16), ToHex(first).substr(0, 16));
    EXPECT_EQ(SequenceOf(back), (SequenceOf(first) + 1) & 0x7FFF);
    EXPECT_NE(ToHex(back), ToHex(first));
}

TEST(GUniqueIDTest, HexFormWithTheRealClock)
{
    GUniqueID generator;
    GBuffer previous;
    for (int round = 0; round < 50; ++round) {
        GBuffer hex("old");
        generator.GetHex(hex);
        ASSERT_EQ(hex.GetLength(), 32);
        const std::string text(static_cast<const char*>(hex), 32);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        EXPECT_EQ(text[12], '1') << text;
        EXPECT_GE(text[16], '8') << text;
        EXPECT_NE(text, std::string(static_cast<const char*>(previous), previous.GetLength()));
        previous = hex;
    }
}

TEST(GUniqueIDTest, HexIsTheNextBinaryIdInDigits)
{
    UniqueIDSettingsScope scope(76237337216486895ull, {Adapter(MIB_IF_TYPE_ETHERNET, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})});
    GUniqueID generator;
    GBuffer bin;
    GBuffer hex;
    generator.GetBin(bin);
    generator.GetHex(hex);
    // Same tick: the hex id is the binary one with the sequence one higher.
    const uint32_t sequence = ((uint32_t(bin[8]) << 8 | bin[9]) + 1) & 0xFFFF;
    bin[8] = static_cast<unsigned char>((sequence >> 8) | 0x80);
    bin[9] = static_cast<unsigned char>(sequence);
    EXPECT_EQ(std::string(static_cast<const char*>(hex), hex.GetLength()), ToHex(bin));
}

// Makes one id with the clock fixed at one tick and no adapter, and writes it
// in hexadecimal to the file named by the argument.
G_TEST_CHILD(GUniqueIDOfItsOwnProcess)
{
    UniqueIDSettingsScope scope(cSomeClock, {});
    GUniqueID generator;
    GBuffer id;
    generator.GetBin(id);
    std::ofstream(inArguments.at(0)) << ToHex(id);
    return 0;
}

// Processes that read the clock in the same tick (a clock that steps by
// milliseconds) make ids that differ only in the random clock sequence and
// node: those must differ between processes.
TEST(GUniqueIDTest, ProcessesDrawDifferentRandomParts)
{
    std::vector<std::string> files;
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i) {
        files.push_back(GTestSupport::PrivateRootFolder() + "/unique-id-" + std::to_string(i) + ".txt");
        std::remove(files.back().c_str());
        children.push_back(GTestSupport::StartChild("GUniqueIDOfItsOwnProcess", {files.back()}));
    }
    GTestSupport::ChildScope scope(children);
    ASSERT_EQ(GTestSupport::WaitChildren(children), std::vector<int>(children.size(), 0));

    std::vector<std::string> ids;
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string id;
        in >> id;
        ASSERT_EQ(id.size(), 32u) << file;
        ids.push_back(id);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            EXPECT_EQ(ids[i].substr(0, 16), ids[j].substr(0, 16)) << "the same tick";
            EXPECT_NE(ids[i].substr(16), ids[j].substr(16)) << ids[i] << " " << ids[j];
            EXPECT_NE(ids[i].substr(20), ids[j].substr(20)) << "random nodes " << ids[i] << " " << ids[j];
        }
    }
}

// A process's first unique number is 0, the next 1.
G_TEST_CHILD(GUniqueNumberFirstInProcess)
{
    (void)inArguments;
    GUniqueNumber first;
    GUniqueNumber second;
    return uint32_t(first) == 0 && uint32_t(second) == 1 ? 0 : 1;
}

TEST(GUniqueNumberTest, CountsFromZeroPerProcess)
{
    EXPECT_EQ(GTestSupport::RunChild("GUniqueNumberFirstInProcess"), 0);
}

TEST(GUniqueNumberTest, EachTakesTheNextNumberAndWrapsAt32Bits)
{
    const uint32_t saved = GUniqueNumber::sInstanceCount;
    GUniqueNumber a;
    GUniqueNumber b;
    EXPECT_EQ(uint32_t(a), saved);
    EXPECT_EQ(uint32_t(b), saved + 1);
    EXPECT_EQ(uint32_t(a), saved);  // a number keeps its value

    GUniqueNumber::sInstanceCount = 0xFFFFFFFFu;
    GUniqueNumber last;
    GUniqueNumber wrapped;
    EXPECT_EQ(uint32_t(last), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(wrapped), 0u);
    GUniqueNumber::sInstanceCount = saved + 2;
}

}  // namespace GUniqueIDTestLocal
}  // namespace
