// The host simulator playing the host for the whole plug-in linked into the
// test program: the host connects to the plug-in's GetPlugIn and takes its
// implementations.
#pragma once

#include "tests/plugin/host/PluginHostTestSupport.h"

PLUGIN_DECL IPlugIn* GetPlugIn();

class PluginTest : public PluginHostTest {
protected:
    IPlugIn* PlugInObject() override { return GetPlugIn(); }
};
