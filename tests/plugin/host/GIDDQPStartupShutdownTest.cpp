// The startup service's QueryInterface, reference counting and shut-down.
#include "plugin/host/GIDDQPStartupShutdown.h"
#include "shim/host/HostIDs.h"
#include "tests/plugin/host/PluginHostTestSupport.h"

TEST_F(PluginHostTest, StartupServiceAnswersItsOwnInterfaceWithItsBoss)
{
    SimPlainObject boss(fHost, "Boss", IID_IMEASUREMENTSYSTEM);
    GIDDQPStartupShutdown service(&boss);

    IPMUnknown* answer = service.QueryInterface(IID_ISTARTUPSHUTDOWN);
    EXPECT_EQ(static_cast<IPMUnknown*>(&boss), answer);
    EXPECT_EQ(2, boss.GetRefCount());
    answer->Release();

    // Any other id: exactly what the boss answers.
    answer = service.QueryInterface(IID_IMEASUREMENTSYSTEM);
    EXPECT_EQ(static_cast<IPMUnknown*>(&boss), answer);
    answer->Release();
    EXPECT_EQ(nullptr, service.QueryInterface(IID_IDOCUMENT));
    EXPECT_EQ(1, boss.GetRefCount());

    // Reference counting goes to the boss.
    service.AddRef();
    EXPECT_EQ(2, boss.GetRefCount());
    service.Release();
    EXPECT_EQ(1, boss.GetRefCount());

    const size_t calls = fHost.GetLog().Calls().size();
    service.Shutdown();
    EXPECT_EQ(calls, fHost.GetLog().Calls().size());
}

TEST(StartupService, WithoutBossAnswersNothing)
{
    GIDDQPStartupShutdown service(nullptr);
    EXPECT_EQ(nullptr, service.QueryInterface(IID_ISTARTUPSHUTDOWN));
    EXPECT_EQ(nullptr, service.QueryInterface(IID_IDOCUMENT));
    service.AddRef();
    service.Release();
    service.Startup();  // no host: nothing to add to
}
