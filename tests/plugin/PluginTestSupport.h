// The host simulator playing the host for the whole plug-in linked into the
// test program: the host connects to the plug-in's GetPlugIn and takes its
// implementations.
#pragma once

#include "plugin/GIDDQPActionComponent.h"
#include "tests/plugin/host/PluginHostTestSupport.h"

PLUGIN_DECL IPlugIn* GetPlugIn();

// Whether the plug-in is up in the host: the host holds its action
// component, started (a start that fails leaves the host a component that
// did not start).
inline bool IsPlugInStarted(SimHost& ioHost)
{
    return ioHost.HasActionComponent() &&
           static_cast<GIDDQPActionComponent*>(ioHost.GetActionComponent())->IsStarted();
}

class PluginTest : public PluginHostTest {
protected:
    IPlugIn* PlugInObject() override { return GetPlugIn(); }
};
