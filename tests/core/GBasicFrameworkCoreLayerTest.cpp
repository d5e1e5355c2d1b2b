/*
 * Pins down the order in which the framework's start-up and shut-down steps run, how nested starts
 * are counted, and what happens when a step throws. The fixture installs an observer that appends
 * each reported step name to a shared log and can throw at a chosen name; the tests compare that
 * log with two expected lists. Each fixture test needs a count of zero to begin with, and the
 * teardown winds it back to zero. The log keeps growing until it is cleared, so tests clear it
 * just before the call they study. The last test covers the registrar base class on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GAllocator.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "io/GStringPool.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/CheckingBuild.h"

namespace {
namespace GBasicFrameworkCoreLayerTestLocal {

std::vector<std::string> sSteps;
std::string sThrowAt;
// Read only when sThrowAt matches, and any value other than 1 gives std::runtime_error. SetUp does
// not reset it, so a test that sets sThrowAt sets this as well.
int sThrowKind = 0;  // 1: GSimpleException, 2: std::runtime_error

// The name is logged before the throw, so a failing step still appears in sSteps. The shut-down
// tests can therefore expect the complete list even when a step fails, and the roll-back test can
// locate the failed step. An empty sThrowAt matches none of the expected names, which turns
// throwing off.
void RecordStep(const char* inName)
{
    sSteps.push_back(inName);
    if (sThrowAt == inName) {
        if (sThrowKind == 1)
            throw GSimpleException(40003);
        throw std::runtime_error("step failed");
    }
}

// Compared as a whole, so adding, dropping or moving a reported step means changing this list too.
const std::vector<std::string> cStartUpOrder = {
    "PSystem::Initialize",
    "PlatformLayer::Initialize",
    "GUnicodeEncoding::Initialize",
    "GInStreamTokenizer::Initialize",
    "GSignalBase::Initialize",
    "GStringPoolSupport::Initialize",
    "InitializeSingletons",
    "GAllocatorIdler::SetInstance",
    "GASCIIEncoding::SetInstance",
    "GMacRomanEncoding::SetInstance",
    "GPDFDocEncoding::SetInstance",
    "GUnicodeEncoding::SetInstance",
    "GMacExpertEncoding::SetInstance",
    "GStandardEncoding::SetInstance",
    "GUTF8Encoding::SetInstance",
    "GWinAnsiEncoding::SetInstance",
    "GProgressCenter::SetInstance",
    "GTrace::SetInstance",
    "InitializeStrings",
    "GStringPool::Initialize",
    "GLanguageInfoCache::SetInstance",
    "GDateTime::Initialize",
    "GUnitSupport::Initialize",
    "GException::Initialize",
    "CoreStringTable",
    "GPreferences::Initialize",
    "GFileType::Initialize",
    "GIdleTimeManager::Initialize",
    "GShMemID::Initialize",
    "GIPCManager::Initialize",
    "GUserMessageHandler::Initialize",
};

// Not a plain mirror of the start-up list: GPreferences::Finalize comes before the idle-time and
// file-type steps, although those started after it. Some start-up steps, such as
// GDateTime::Initialize, have no counterpart here, and RemoveAllSpecialPaths has none there.
const std::vector<std::string> cShutDownOrder = {
    "GUserMessageHandler::Finalize",
    "GIPCManager::Finalize",
    "GShMemID::Finalize",
    "GPreferences::Finalize",
    "GIdleTimeManager::Finalize",
    "GFileType::Finalize",
    "GFileSystemBase::RemoveAllSpecialPaths",
    "GAllocatorIdler::SetInstance(nullptr)",
    "GStringPoolSupport::Finalize",
    "GSignalBase::Finalize",
    "GInStreamTokenizer::Finalize",
    "GLanguageInfoCache::SetInstance(nullptr)",
    "GStringPool::Finalize",
    "FinalizeSingletons",
    "GTrace::SetInstance(nullptr)",
    "GProgressCenter::SetInstance(nullptr)",
    "GUnicodeEncoding::Finalize",
    "GWinAnsiEncoding::SetInstance(nullptr)",
    "GUTF8Encoding::SetInstance(nullptr)",
    "GUnicodeEncoding::SetInstance(nullptr)",
    "GStandardEncoding::SetInstance(nullptr)",
    "GPDFDocEncoding::SetInstance(nullptr)",
    "GMacRomanEncoding::SetInstance(nullptr)",
    "GMacExpertEncoding::SetInstance(nullptr)",
    "GASCIIEncoding::SetInstance(nullptr)",
    "PlatformLayer::Finalize",
    "PSystem::Finalize",
};

class GBasicFrameworkCoreLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A count left above zero would make the next Initialize a nested one that logs nothing,
        // so the test stops here instead of failing later in a confusing way.
        ASSERT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
        sSteps.clear();
        sThrowAt.clear();
        GBasicFrameworkCoreLayer::SetStepObserver(&RecordStep);
    }
    void TearDown() override
    {
        // The observer goes first, so a throw still armed in sThrowAt cannot escape from the loop
        // below. The loop then undoes however many starts the test left open.
        GBasicFrameworkCoreLayer::SetStepObserver(nullptr);
        while (GBasicFrameworkCoreLayer::sInitialized > 0)
            GBasicFrameworkCoreLayer::Finalize();
    }
};

TEST_F(GBasicFrameworkCoreLayerTest, OnlyTheFirstStartAndTheLastStopRunTheSequences)
{
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(sSteps, cStartUpOrder);
    sSteps.clear();

    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 2);
    EXPECT_TRUE(sSteps.empty());

    // An inner Finalize tears nothing down but still gives free blocks back.
    GAllocator& allocator = GAllocator::GetInstance();
    // Allocating and freeing one block gives the allocator something to hand back, which the inner
    // Finalize must then show as a higher ArrayReleases count.
    allocator.Free(allocator.Alloc(1500), 1500);
    const uint64_t releasedBefore = HostRuntime::GetCounters().ArrayReleases;
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(sSteps.empty());
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 1);
    if (!GTestSupport::cHeapBlocks) {  // else the allocator holds no free blocks
        EXPECT_GT(HostRuntime::GetCounters().ArrayReleases, releasedBefore);
    }

    // The second Finalize takes the count from 1 to 0, and only that change runs the shut-down
    // steps.
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_EQ(sSteps, cShutDownOrder);
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
    EXPECT_EQ(GASCIIEncoding::GetInstance(), nullptr);
    EXPECT_EQ(GUnicodeEncoding::GetInstance(), nullptr);
    EXPECT_EQ(GWinAnsiEncoding::GetInstance(), nullptr);

    // A later start runs the whole sequence again.
    sSteps.clear();
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(sSteps, cStartUpOrder);
}

TEST_F(GBasicFrameworkCoreLayerTest, StartUpInstallsTheEncodings)
{
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    ASSERT_NE(GASCIIEncoding::GetInstance(), nullptr);
    ASSERT_NE(GUnicodeEncoding::GetInstance(), nullptr);
    ASSERT_NE(GUTF8Encoding::GetInstance(), nullptr);
    EXPECT_EQ(GUTF8Encoding::GetInstance()->GetASCIIDescription(), GBuffer("UTF-8Encoding"));

    // WinAnsi "\xE9" through the Unicode hub to UTF-8.
    GBuffer eAcute;
    // 0xE9 is U+00E9 in WinAnsi. Its bits 11101001 are split by UTF-8 into 11000011 10101001, the
    // bytes C3 A9 expected below.
    eAcute += static_cast<unsigned char>(0xE9);
    GBuffer utf8;
    EXPECT_EQ(GUTF8Encoding::GetInstance()->ConvertFrom(eAcute, GWinAnsiEncoding::GetInstance(), utf8), 1);
    EXPECT_EQ(utf8, GBuffer("\xC3\xA9"));

    GString language;
    EXPECT_TRUE(GStringPool::GetString(GString("enUS"), 921032, language));
    EXPECT_EQ(language, GString("English"));
}

TEST_F(GBasicFrameworkCoreLayerTest, FinalizeWithoutInitializeKeepsTheCountAtZero)
{
    // An unmatched Finalize must not push the count to -1, or the next Initialize would bring it
    // only to 0.
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
    EXPECT_TRUE(sSteps.empty());
}

TEST_F(GBasicFrameworkCoreLayerTest, ScopeHolderStartsAndStops)
{
    {
        GBasicFrameworkCoreLayer holder;
        EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 1);
        GBasicFrameworkCoreLayer copy(holder);  // copying does not count
        EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 1);
        // Drops the start-up steps so that the log holds only what the two destructors cause.
        sSteps.clear();
    }
    // The copy is destroyed first, then the holder. Together they must leave the shut-down
    // sequence in the log exactly once.
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
    EXPECT_EQ(sSteps, cShutDownOrder);
}

TEST_F(GBasicFrameworkCoreLayerTest, FailedPreferenceFlushDoesNotStopTheShutDown)
{
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    sSteps.clear();
    // The observer throws a GSimpleException in the middle of the sequence. Finalize has to absorb
    // it and still run the steps that follow, which the full list proves.
    sThrowAt = "GPreferences::Finalize";
    sThrowKind = 1;
    EXPECT_NO_THROW(GBasicFrameworkCoreLayer::Finalize());
    EXPECT_EQ(sSteps, cShutDownOrder);
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
}

TEST_F(GBasicFrameworkCoreLayerTest, OtherShutDownFailuresPropagate)
{
    // The last step fails, so every service is torn down before the failure
    // reaches the caller and later tests start from a stopped framework.
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    sSteps.clear();
    sThrowAt = "PSystem::Finalize";
    sThrowKind = 1;
    // The same exception type that is absorbed at the preferences step must reach the caller from
    // this one, with the count already at 0.
    EXPECT_THROW(GBasicFrameworkCoreLayer::Finalize(), GSimpleException);
    EXPECT_EQ(sSteps, cShutDownOrder);
    EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
}

// A start-up that throws is rolled back: the steps run so far are undone in
// shut-down order, the count returns to 0, and the next start retries.
TEST_F(GBasicFrameworkCoreLayerTest, ThrowingStartUpRollsBack)
{
    // Cuts out the run from FinalizeSingletons up to, but not including, PlatformLayer::Finalize:
    // the singleton step, the trace, progress and Unicode steps and the eight encoding resets.
    // Both cases below expect this block, even the one that fails before InitializeSingletons was
    // reached.
    const std::vector<std::string> singletonsReleased(
        std::find(cShutDownOrder.begin(), cShutDownOrder.end(), "FinalizeSingletons"),
        std::find(cShutDownOrder.begin(), cShutDownOrder.end(), "PlatformLayer::Finalize"));
    // The first list is taken by value, so it can be extended and returned without touching the
    // caller's.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b,
                   const std::vector<std::string>& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // The undone list starts just after the failed step. GSignalBase::Finalize is expected
    // although GSignalBase::Initialize itself threw. The second case fails later, so it also
    // undoes the allocator idler and the string pool support, but not GStringPool, whose start
    // comes after GTrace.
    struct Case {
        const char* throwAt;
        int kind;
        std::vector<std::string> undone;
    } cases[] = {
        {"GSignalBase::Initialize", 2,
         join({"GFileSystemBase::RemoveAllSpecialPaths", "GSignalBase::Finalize",
               "GInStreamTokenizer::Finalize"},
              singletonsReleased, {"PlatformLayer::Finalize", "PSystem::Finalize"})},
        {"GTrace::SetInstance", 1,
         join({"GFileSystemBase::RemoveAllSpecialPaths", "GAllocatorIdler::SetInstance(nullptr)",
               "GStringPoolSupport::Finalize", "GSignalBase::Finalize",
               "GInStreamTokenizer::Finalize"},
              singletonsReleased, {"PlatformLayer::Finalize", "PSystem::Finalize"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throwAt);
        sSteps.clear();
        sThrowAt = c.throwAt;
        sThrowKind = c.kind;
        if (c.kind == 1)
            EXPECT_THROW(GBasicFrameworkCoreLayer::Initialize(), GSimpleException);
        else
            EXPECT_THROW(GBasicFrameworkCoreLayer::Initialize(), std::runtime_error);
        EXPECT_EQ(GBasicFrameworkCoreLayer::sInitialized, 0);
        const auto failedAt = std::find(sSteps.begin(), sSteps.end(), c.throwAt);
        // Guards the failedAt + 1 below, which would step past the end if the name had never been
        // logged.
        ASSERT_NE(failedAt, sSteps.end());
        EXPECT_EQ(std::vector<std::string>(failedAt + 1, sSteps.end()), c.undone);

        // Disarms the throw so that the retry can run to its end and be compared with the full
        // list.
        sThrowAt.clear();
        sSteps.clear();
        EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        EXPECT_EQ(sSteps, cStartUpOrder);
        // Back to a count of 0, so the next case again begins with a first start.
        GBasicFrameworkCoreLayer::Finalize();
    }
}

// Gives the two pure-call hooks empty bodies and opens a way to set the first flag, so the flag
// logic can be tested without registering anything.
class TestRegistrar : public GBasicRegistrarBase {
public:
    explicit TestRegistrar(bool inFlag) : GBasicRegistrarBase(inFlag) {}
    void SetFirstFlag() { fFirstFlag = true; }
    void Register() override {}
    void UnRegister() override {}
};

TEST(GBasicRegistrarBaseTest, FlagsFollowTheConstructorAndTestInitialize)
{
    TestRegistrar on(true);
    EXPECT_FALSE(on.GetFirstFlag());
    EXPECT_FALSE(on.GetSecondFlag());
    // TestInitialize raises the second flag only once the first is set: this call changes nothing,
    // the one after SetFirstFlag does.
    GBasicRegistrarBase::TestInitialize(on);
    EXPECT_FALSE(on.GetSecondFlag());
    on.SetFirstFlag();
    GBasicRegistrarBase::TestInitialize(on);
    EXPECT_TRUE(on.GetSecondFlag());

    // With false the second flag is up from construction, without TestInitialize.
    TestRegistrar off(false);
    EXPECT_TRUE(off.GetSecondFlag());
    TestRegistrar copy(on);
    EXPECT_TRUE(copy.GetFirstFlag());
    EXPECT_TRUE(copy.GetSecondFlag());
}

}  // namespace GBasicFrameworkCoreLayerTestLocal
}  // namespace
