#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>

#include <windows.h>

#include "core/GASCIIEncoding.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GString.h"
#include "platform/win32/PWin32SemaphoreImp.h"

namespace {
namespace SemaphoreTestLocal {

// The error texts are strings: the framework runs for these tests.
class PWin32SemaphoreImpTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    static void TearDownTestSuite() { GBasicFrameworkCoreLayer::Finalize(); }
};

// Runs inAction and returns the text of the 2450 exception it throws, which
// is also the exception's description.
template <class Action>
std::string CustomErrorTextOf(Action inAction)
{
    try {
        inAction();
    } catch (const GCustomException& e) {
        EXPECT_EQ(e.GetExceptionID(), 2450);
        const GString* text = e.GetCustomText();
        if (text == nullptr) {
            ADD_FAILURE() << "no text of its own";
            return std::string();
        }
        EXPECT_TRUE(e.GetDescription() == *text);
        GBuffer bytes;
        text->GetBuffer(bytes, GASCIIEncoding::GetInstance());
        return std::string(reinterpret_cast<const char*>(bytes.GetPtr()), static_cast<size_t>(bytes.GetLength()));
    }
    ADD_FAILURE() << "no exception";
    return std::string();
}

TEST_F(PWin32SemaphoreImpTest, CountsDownAndUpToOneAboveTheInitialCount)
{
    PWin32SemaphoreImp semaphore(2);
    EXPECT_TRUE(semaphore.TryToWait());
    EXPECT_TRUE(semaphore.TryToWait());
    EXPECT_FALSE(semaphore.TryToWait());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryToWait());
    EXPECT_FALSE(semaphore.TryToWait());

    // The maximum is 3: three signals fit, the fourth is refused.
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_EQ(CustomErrorTextOf([&] { semaphore.Signal(); }), "298");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(semaphore.Wait(), DWORD(WAIT_OBJECT_0)) << i;
    EXPECT_FALSE(semaphore.TryToWait());
}

TEST_F(PWin32SemaphoreImpTest, SignalReleasesAWaitingThread)
{
    PWin32SemaphoreImp semaphore(0);
    auto waiter = std::async(std::launch::async, [&] { return semaphore.Wait(); });
    semaphore.Signal();
    EXPECT_EQ(waiter.get(), DWORD(WAIT_OBJECT_0));
    EXPECT_FALSE(semaphore.TryToWait());
}

TEST_F(PWin32SemaphoreImpTest, CountsTheSystemRefusesThrow40204)
{
    for (int32_t count : {-1, INT32_MAX}) {
        try {
            PWin32SemaphoreImp semaphore(count);
            ADD_FAILURE() << "made with " << count;
        } catch (const GSimpleException& e) {
            EXPECT_EQ(e.GetExceptionID(), 40204) << count;
        }
    }
    PWin32SemaphoreImp largest(INT32_MAX - 1);
    EXPECT_TRUE(largest.TryToWait());
}

// The semaphore's handle is taken from under it (the layer hands a closed
// handle's slot to the next object made): waits and signals then fail.
TEST_F(PWin32SemaphoreImpTest, FailedWaitsAndSignalsThrowTheSystemError)
{
    HANDLE next = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    ASSERT_TRUE(CloseHandle(next));
    PWin32SemaphoreImp semaphore(0);
    ASSERT_TRUE(ReleaseSemaphore(next, 1, nullptr));
    ASSERT_TRUE(semaphore.TryToWait()) << "the semaphore did not get the closed handle";

    ASSERT_TRUE(CloseHandle(next));
    EXPECT_EQ(CustomErrorTextOf([&] { semaphore.Wait(); }), "6");
    EXPECT_EQ(CustomErrorTextOf([&] { semaphore.Signal(); }), "6");
    EXPECT_FALSE(semaphore.TryToWait());
}

}  // namespace SemaphoreTestLocal
}  // namespace
