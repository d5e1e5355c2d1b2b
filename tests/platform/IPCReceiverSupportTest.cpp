// A receiver's last unregistration, shared by the framework's messaging and
// the printer-processor link: the ids go the last first, a failure is
// recorded and the rest still go, and a manager gone meanwhile ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GErrorReporter.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GIPCReceiverSupport.h"
#include "tests/platform/IPCTestSupport.h"

namespace {
namespace IPCReceiverSupportTestLocal {

struct Receiver {};

// Records each unregistration; throws for one id.
class RecordingManager {
public:
    explicit RecordingManager(int32_t inFailingID) : fFailingID(inFailingID) {}
    void Unregister(int32_t inMessageID, Receiver*)
    {
        fUnregistered.push_back(inMessageID);
        if (inMessageID == fFailingID)
            throw GSimpleException(GMessageIDs::cGeneralException);
    }
    std::vector<int32_t> fUnregistered;

private:
    int32_t fFailingID;
};

class CountingReporter : public GErrorReporter {
public:
    explicit CountingReporter(int& outCount) : fCount(outCount) {}
    void Report(const GString&) const override { ++fCount; }

private:
    int& fCount;
};

class IPCReceiverSupportTest : public IPCTestSupport::FrameworkSuite {
protected:
    void SetUp() override
    {
        GErrorReporter::SetInstance(new CountingReporter(fReported));
        fIDs.Append(5);
        fIDs.Append(7);
        fIDs.Append(9);
    }
    void TearDown() override { GErrorReporter::SetInstance(nullptr); }

    int fReported = 0;
    GTable<int32_t> fIDs;
    Receiver fReceiver;
};

TEST_F(IPCReceiverSupportTest, EveryIdGoesTheLastFirstAndAFailureIsRecordedNotThrown)
{
    RecordingManager manager(7);
    GIPCReceiverSupport::UnregisterAll(&fReceiver, fIDs, [&] { return &manager; });
    EXPECT_EQ(manager.fUnregistered, (std::vector<int32_t>{9, 7, 5}));
    EXPECT_EQ(fReported, 1);
}

TEST_F(IPCReceiverSupportTest, AManagerGoneMeanwhileEndsTheUnregistering)
{
    RecordingManager manager(0);
    int asked = 0;
    GIPCReceiverSupport::UnregisterAll(&fReceiver, fIDs, [&]() -> RecordingManager* {
        return ++asked == 1 ? &manager : nullptr;
    });
    EXPECT_EQ(manager.fUnregistered, std::vector<int32_t>{9});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(fReported, 0);
}

}  // namespace IPCReceiverSupportTestLocal
}  // namespace
