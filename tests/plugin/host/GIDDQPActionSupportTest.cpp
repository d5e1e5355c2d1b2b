// The host queries and hooks of the action component: the host's unit, and
// the modal-dialog tokens of nested windows.
#include <string>
#include <vector>

#include "plugin/host/GIDDQPActionSupport.h"
#include "plugin/host/GIDDQPHostHooks.h"
#include "tests/plugin/host/PluginHostTestSupport.h"

// These tests check how the host's unit is read and translated, and how modal windows are reported
// to the host. The unit table is checked without a host; the tests on PluginHostTest set up the
// simulated host, call the plug-in's function and compare the host's call log in order. That
// fixture's TearDown then unloads the host and fails on broken host rules or unbalanced
// references. The last test has no host at all.
TEST(HostUnits, MapToTheFrameworksUnitCodes)
{
    const struct {
        ClassID Host;
        int32_t Code;
    } cases[] = {{4609, 0}, {4610, 1}, {4611, 2}, {4612, 2}, {4613, 4}, {4614, 3}, {0, 0}, {4615, 0}, {9999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.Code, HostUnitToUnitCode(c.Host)) << c.Host;
}

TEST_F(PluginHostTest, TheHostUnitIsReadWithTheMeasurementSystemHeld)
{
    fHost.SetHorizontalUnit(4614);
    EXPECT_EQ(3, GetHostMeasurementUnit());
    // 4611 and 4610 are interface ids in this trace, not units. The unit is the 4614 that comes
    // back last, which maps to 3.
    EXPECT_EQ((std::vector<std::string>{"QueryInterface(4611)", "QueryPreferences(4610)", "GetHorizontalUnit(-> 4614)"}),
              fHost.GetLog().Trace({"QueryInterface", "QueryPreferences", "GetHorizontalUnit"}));
}

TEST_F(PluginHostTest, NestedModalWindowsHandEveryTokenBack)
{
    GIDDQPHostHooks::ModalOpened(1);
    GIDDQPHostHooks::ModalOpened(2);
    EXPECT_EQ(2, GIDDQPHostHooks::GetOpenCount());
    GIDDQPHostHooks::ModalClosed(2);
    // Window 1 is still open, so the host has to stay modal until its token 1000 is returned as
    // well.
    EXPECT_TRUE(fHost.GetModalDialogUtils().IsModal());
    GIDDQPHostHooks::ModalClosed(1);
    EXPECT_FALSE(fHost.GetModalDialogUtils().IsModal());
    EXPECT_EQ(0, GIDDQPHostHooks::GetOpenCount());
    EXPECT_EQ((std::vector<std::string>{"ModalDialogOpened(-> 1000)", "ModalDialogOpened(-> 1001)",
                                        "ModalDialogClosed(1001)", "ModalDialogClosed(1000)"}),
              fHost.GetLog().Trace({"ModalDialogOpened", "ModalDialogClosed"}));
    // A close without an open hands nothing back.
    GIDDQPHostHooks::ModalClosed(3);
    EXPECT_TRUE(fHost.GetLog().CallsOf("ModalDialogClosed").size() == 2);
}

TEST(HostHooks, WithoutAHostNoTokenIsHandedBack)
{
    GIDDQPHostHooks::ModalOpened(1);
    EXPECT_EQ(1, GIDDQPHostHooks::GetOpenCount());
    GIDDQPHostHooks::ModalClosed(1);
    EXPECT_EQ(0, GIDDQPHostHooks::GetOpenCount());
    EXPECT_EQ(nullptr, GIDDQPHostHooks::GetHostWindow());
}
