// The Windows platform layer's counted start-up and shut-down: what the first
// start-up installs and in which order, what the last shut-down removes, COM
// on the calling thread, and a start-up that fails half-way.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/GBufferSupport.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "platform/win32/PWinPlatformLayer.h"
#include "shim/Win32ShimSystem.h"

namespace {
namespace PlatformLayerTestLocal {

std::vector<std::string> sSteps;
std::string sFailingStep;

void RecordStep(const char* inName)
{
    sSteps.push_back(inName);
    if (sFailingStep == inName)
        throw std::bad_alloc();
}

const std::vector<std::string> cStartUp = {
    "GPlatformEncodingFactory::SetInstance", "GFileType::SetFileTypeImp", "GProcessInfo::SetInstance",
    "GSystemInfo::SetInstance",              "GBufferSupport::SetLineEnding", "CoInitializeEx",
};

const std::vector<std::string> cShutDown = {
    "CoUninitialize",
    "GSystemInfo::SetInstance(nullptr)",
    "GProcessInfo::SetInstance(nullptr)",
    "GPlatformEncodingFactory::SetInstance(nullptr)",
    "GFileType::SetFileTypeImp(nullptr)",
};

// Starts from a stopped platform layer with the line end of a fresh process
// (none) and puts the line end back afterwards.
class PlatformLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, PWinPlatformLayer::sInitialized);
        ASSERT_EQ(nullptr, GPlatformEncodingFactory::GetInstance());
        fNeedsCR = GBufferSupport::sLineEndingNeedsCR;
        fNeedsLF = GBufferSupport::sLineEndingNeedsLF;
        GBufferSupport::SetLineEnding(false, true);
        sSteps.clear();
        sFailingStep.clear();
        PWinPlatformLayer::SetStepObserver(&RecordStep);
    }
    void TearDown() override
    {
        PWinPlatformLayer::SetStepObserver(nullptr);
        while (PWinPlatformLayer::sInitialized > 0)
            PWinPlatformLayer::Finalize();
        GBufferSupport::SetLineEnding(fNeedsCR, fNeedsLF);
    }

    bool fNeedsCR = false;
    bool fNeedsLF = false;
};

TEST_F(PlatformLayerTest, FirstStartUpInstallsAndLastShutDownRemovesInOrder)
{
    EXPECT_TRUE(PWinPlatformLayer::Initialize());
    EXPECT_EQ(cStartUp, sSteps);
    EXPECT_NE(nullptr, dynamic_cast<PWinPlatformEncodingFactory*>(GPlatformEncodingFactory::GetInstance()));
    EXPECT_TRUE(GBufferSupport::sLineEndingNeedsCR);
    EXPECT_TRUE(GBufferSupport::sLineEndingNeedsLF);
    EXPECT_TRUE(Win32Shim::IsComInitializedOnThisThread());

    sSteps.clear();
    PWinPlatformLayer::Finalize();
    EXPECT_EQ(cShutDown, sSteps);
    EXPECT_EQ(0, PWinPlatformLayer::sInitialized);
    EXPECT_EQ(nullptr, GPlatformEncodingFactory::GetInstance());
    EXPECT_FALSE(Win32Shim::IsComInitializedOnThisThread());
    // The platform line end stays.
    EXPECT_TRUE(GBufferSupport::sLineEndingNeedsCR);
}

TEST_F(PlatformLayerTest, OnlyTheOutermostPairStartsAndStops)
{
    ASSERT_TRUE(PWinPlatformLayer::Initialize());
    GPlatformEncodingFactory* const factory = GPlatformEncodingFactory::GetInstance();
    sSteps.clear();
    EXPECT_TRUE(PWinPlatformLayer::Initialize());
    EXPECT_TRUE(PWinPlatformLayer::Initialize());
    EXPECT_EQ(3, PWinPlatformLayer::sInitialized);
    PWinPlatformLayer::Finalize();
    PWinPlatformLayer::Finalize();
    EXPECT_TRUE(sSteps.empty());
    EXPECT_EQ(factory, GPlatformEncodingFactory::GetInstance());
    EXPECT_TRUE(Win32Shim::IsComInitializedOnThisThread());

    PWinPlatformLayer::Finalize();
    EXPECT_EQ(cShutDown, sSteps);
    EXPECT_EQ(nullptr, GPlatformEncodingFactory::GetInstance());
}

TEST_F(PlatformLayerTest, AnUnmatchedShutDownDoesNothingAndTheCountStaysAtZero)
{
    PWinPlatformLayer::Finalize();
    PWinPlatformLayer::Finalize();
    EXPECT_TRUE(sSteps.empty());
    EXPECT_EQ(0, PWinPlatformLayer::sInitialized);

    // The next start-up is a first one again, and one shut-down ends it.
    EXPECT_TRUE(PWinPlatformLayer::Initialize());
    EXPECT_EQ(cStartUp, sSteps);
    sSteps.clear();
    PWinPlatformLayer::Finalize();
    EXPECT_EQ(cShutDown, sSteps);
}

// COM initialised by the caller in the same model: the start-up's call counts
// (S_FALSE) and the shut-down undoes only that one.
TEST_F(PlatformLayerTest, ComOfTheCallerInTheSameModelStays)
{
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_TRUE(PWinPlatformLayer::Initialize());
    PWinPlatformLayer::Finalize();
    EXPECT_TRUE(Win32Shim::IsComInitializedOnThisThread());
    CoUninitialize();
    EXPECT_FALSE(Win32Shim::IsComInitializedOnThisThread());
}

// COM initialised by the caller in the other model: the start-up's call fails
// and the shut-down must not undo the caller's.
TEST_F(PlatformLayerTest, ComOfTheCallerInTheOtherModelStays)
{
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ASSERT_TRUE(PWinPlatformLayer::Initialize());
    PWinPlatformLayer::Finalize();
    EXPECT_TRUE(Win32Shim::IsComInitializedOnThisThread());
    CoUninitialize();
    EXPECT_FALSE(Win32Shim::IsComInitializedOnThisThread());
}

// A step that throws: the steps before it are undone, in shut-down order, and
// the count is restored, so the next start-up is a first one.
TEST_F(PlatformLayerTest, AStartUpThatThrowsIsUndone)
{
    sFailingStep = "CoInitializeEx";
    EXPECT_THROW(PWinPlatformLayer::Initialize(), std::bad_alloc);
    const std::vector<std::string> expected = {
        "GPlatformEncodingFactory::SetInstance",
        "GFileType::SetFileTypeImp",
        "GProcessInfo::SetInstance",
        "GSystemInfo::SetInstance",
        "GBufferSupport::SetLineEnding",
        "CoInitializeEx",
        // undone: everything but COM, which never started
        "GSystemInfo::SetInstance(nullptr)",
        "GProcessInfo::SetInstance(nullptr)",
        "GPlatformEncodingFactory::SetInstance(nullptr)",
        "GFileType::SetFileTypeImp(nullptr)",
    };
    EXPECT_EQ(expected, sSteps);
    EXPECT_EQ(0, PWinPlatformLayer::sInitialized);
    EXPECT_EQ(nullptr, GPlatformEncodingFactory::GetInstance());
    EXPECT_FALSE(Win32Shim::IsComInitializedOnThisThread());

    sFailingStep.clear();
    sSteps.clear();
    EXPECT_TRUE(PWinPlatformLayer::Initialize());
    EXPECT_EQ(cStartUp, sSteps);
}

}  // namespace PlatformLayerTestLocal
}  // namespace
