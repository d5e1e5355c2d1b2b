// The preference bridge: four shared settings, all true at first; every
// setter notifies the observers once, also without a change.
#include <gtest/gtest.h>

#include "core/GObserver.h"
#include "tests/support/CountingObserver.h"
#include "ui/GQUIPreferenceBridge.h"

namespace {

TEST(PreferenceBridgeTest, SettersStoreAndNotifyEveryTime)
{
    GQUIPreferenceBridge* bridge = GQUIPreferenceBridge::GetInstance();
    ASSERT_EQ(bridge, GQUIPreferenceBridge::GetInstance());
    // These hold only if earlier tests in the same process have put the shared settings back to
    // true.
    EXPECT_TRUE(bridge->fRGBInPercent);
    EXPECT_TRUE(bridge->fSecondSetting);
    EXPECT_TRUE(bridge->fThirdSetting);
    EXPECT_TRUE(bridge->fPositionGridLocked);

    GTestSupport::CountingObserver observer;
    bridge->Attach(&observer, 0);
    // Pairs each static setter with the member it must change, so one loop covers them all.
    const struct {
        void (*Setter)(bool);
        bool GQUIPreferenceBridge::*Field;
    } settings[] = {
        {&GQUIPreferenceBridge::SetRGBInPercent, &GQUIPreferenceBridge::fRGBInPercent},
        {&GQUIPreferenceBridge::SetSecondSetting, &GQUIPreferenceBridge::fSecondSetting},
        {&GQUIPreferenceBridge::SetThirdSetting, &GQUIPreferenceBridge::fThirdSetting},
        {&GQUIPreferenceBridge::SetPositionGridLocked, &GQUIPreferenceBridge::fPositionGridLocked},
    };
    // Running total over all settings: each one adds three notifications, so the second setting's
    // first check expects 4.
    int expected = 0;
    for (const auto& setting : settings) {
        setting.Setter(true);  // unchanged: still one notification
        EXPECT_EQ(observer.fCount, ++expected);
        setting.Setter(false);
        EXPECT_FALSE(bridge->*setting.Field);
        EXPECT_EQ(observer.fCount, ++expected);
        // Also restores the initial value, since the bridge is shared with other tests.
        setting.Setter(true);
        EXPECT_TRUE(bridge->*setting.Field);
        ++expected;
    }
    EXPECT_EQ(observer.fLastSubject, bridge);
    // The observer is a local variable and the bridge outlives it, so it must be detached before
    // the test returns.
    bridge->Detach(&observer);
}

}  // namespace
