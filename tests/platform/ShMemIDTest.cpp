// Kernel-object identifiers: validation of every constructor form, joining,
// the special identifiers of the start-up and the kind prefixes.
#include <gtest/gtest.h>

#include <string>

#include "core/GBuffer.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GShMemID.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/BufferText.h"

namespace {
namespace ShMemIDTestLocal {

using GTestSupport::StringOf;
using IPCTestSupport::ThrownID;

class ShMemIDTest : public IPCTestSupport::FrameworkSuite {
protected:
    void SetUp() override { GShMemID::Initialize(); }
};

struct IDCase {
    const char* fName;
    const char* fText;  // UTF-8
    bool fValid;
};

const IDCase cIDCases[] = {
    {"Empty", "", true},
    {"LettersDigitsUnderscore", "Abc_09", true},
    {"WholeAlphabet", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", true},
    {"Hyphen", "a-b", false},
    {"Space", "a b", false},
    {"Dot", "a.b", false},
    {"Backslash", "Session\\1", false},
    {"Slash", "a/b", false},
    {"Delete", "a\x7f", false},
    {"AccentedLetter", "caf\xc3\xa9", false},
};

class ShMemIDValidationTest : public ShMemIDTest, public testing::WithParamInterface<IDCase> {};

// The three constructor forms agree: the bytes are kept only when all are
// letters, digits or "_".
TEST_P(ShMemIDValidationTest, EveryFormAcceptsOnlyLettersDigitsAndUnderscore)
{
    const IDCase& row = GetParam();
    const int32_t expected = row.fValid ? 0 : GMessageIDs::cInvalidSharedMemoryID;
    GShMemID fromText, fromBuffer, fromString;
    EXPECT_EQ(expected, ThrownID([&] { fromText = GShMemID(row.fText); }));
    EXPECT_EQ(expected, ThrownID([&] { fromBuffer = GShMemID(GBuffer(row.fText)); }));
    EXPECT_EQ(expected, ThrownID([&] { fromString = GShMemID(GString(row.fText, GUTF8Encoding::GetInstance())); }));
    if (row.fValid) {
        EXPECT_EQ(row.fText, StringOf(fromText));
        EXPECT_EQ(row.fText, StringOf(fromBuffer));
        EXPECT_EQ(row.fText, StringOf(fromString));
        EXPECT_EQ(*row.fText == 0, fromString.IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ShMemIDValidationTest, testing::ValuesIn(cIDCases),
                         [](const testing::TestParamInfo<IDCase>& inInfo) { return std::string(inInfo.param.fName); });

// A text whose ASCII conversion would replace a character is refused, even
// when the replacement (the default character "@") is dropped or the
// character is one ASCII cannot hold below 7.
TEST_F(ShMemIDTest, TextOutsideAsciiIsRefusedNotConverted)
{
    const char16_t cControl[] = {u'a', 1, 0};
    GString control(reinterpret_cast<const unsigned char*>(cControl), 4, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(GMessageIDs::cInvalidSharedMemoryID, ThrownID([&] { GShMemID id(control); }));
    GString greek("\xce\xb1", GUTF8Encoding::GetInstance());
    EXPECT_EQ(GMessageIDs::cInvalidSharedMemoryID, ThrownID([&] { GShMemID id(greek); }));
}

// A byte string is read up to its first zero byte, like a C text.
TEST_F(ShMemIDTest, BufferEndsAtItsFirstZeroByte)
{
    const unsigned char cBytes[] = {'a', 'b', 0, '-', '-'};
    EXPECT_EQ("ab", StringOf(GShMemID(GBuffer(cBytes, 5))));
}

TEST_F(ShMemIDTest, JoiningIsPlainConcatenation)
{
    GShMemID id("P");
    id += GShMemID("4242");
    EXPECT_EQ("P4242", StringOf(id));
    EXPECT_EQ("P123", StringOf(GShMemID("P") + GShMemID("123")));
    EXPECT_EQ("PMQ", StringOf(GShMemID::GetSpecialID(1) + GShMemID::GetSpecialID(101)));
    EXPECT_EQ("abc", StringOf(GShMemID() + GShMemID("abc")));
    EXPECT_TRUE((GShMemID() + GShMemID()).IsEmpty());
}

TEST_F(ShMemIDTest, SpecialIdentifiersAreRegisteredByNumber)
{
    const struct {
        int32_t fNumber;
        const char* fID;
    } cSpecial[] = {{1, "P"},    {2, "G"},        {3, "M"}, {101, "MQ"}, {102, "PS"},
                    {201, "GIPC"}, {202, "GIPCTest"}, {0, ""}, {4, ""},    {-1, ""}, {203, ""}};
    for (const auto& row : cSpecial)
        EXPECT_EQ(row.fID, StringOf(GShMemID::GetSpecialID(row.fNumber))) << row.fNumber;
}

TEST_F(ShMemIDTest, FinalizeEmptiesTheSpecialIdentifiersAndInitializeRefillsThem)
{
    GShMemID::Finalize();
    EXPECT_TRUE(GShMemID::GetSpecialID(201).IsEmpty());
    EXPECT_TRUE(GShMemID::GetSpecialID(1).IsEmpty());
    GShMemID::Finalize();  // twice is harmless
    GShMemID::Initialize();
    GShMemID::Initialize();  // replaces, does not duplicate
    EXPECT_EQ("GIPC", StringOf(GShMemID::GetSpecialID(201)));
}

// The queue of process 4242 with registration number 17, as the peer names it.
TEST_F(ShMemIDTest, QueueIdentifierIsBuiltFromTheSpecialParts)
{
    const GShMemID queue = GShMemID::GetSpecialID(1) + GShMemID(GBuffer(int32_t(4242))) + GShMemID::GetSpecialID(101) +
        GShMemID(GBuffer(int32_t(17)));
    EXPECT_EQ("P4242MQ17", StringOf(queue));
}

TEST(GIPPrefix, NamesTheFourKinds)
{
    EXPECT_STREQ("OrvDef", GIPPrefix::GetPrefix(GIPPrefix::cDefault));
    EXPECT_STREQ("OrvMtx", GIPPrefix::GetPrefix(GIPPrefix::cMutex));
    EXPECT_STREQ("OrvShD", GIPPrefix::GetPrefix(GIPPrefix::cSharedData));
    EXPECT_STREQ("OrvShL", GIPPrefix::GetPrefix(GIPPrefix::cSharedLock));
    EXPECT_STREQ("", GIPPrefix::GetPrefix(static_cast<GIPPrefix::ID>(4)));
    EXPECT_STREQ("", GIPPrefix::GetPrefix(static_cast<GIPPrefix::ID>(-1)));
}

}  // namespace ShMemIDTestLocal
}  // namespace
