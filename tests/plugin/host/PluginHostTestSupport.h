// A host simulator playing the host for the plug-in code linked into the test
// program (connected to the SDK's plug-in object), with its framework running; every test ends with the host's rules
// kept and every host object's references balanced.
#pragma once

#include <gtest/gtest.h>

#include "core/GBasicFrameworkCoreLayer.h"
#include "shim/hostsim/SimHost.h"

class PluginHostTest : public testing::Test {
protected:
    // The plug-in object the host connects to: the SDK's own here, with the
    // implementations this program links (the plug-in's when it links them).
    virtual IPlugIn* PlugInObject() { return &PlugIn::GetInstance(); }

    void SetUp() override { fHost.Adopt(PlugInObject()); }

    void TearDown() override
    {
        fHost.Unload();
        std::string breaches;
        for (const std::string& breach : fHost.GetLog().Breaches())
            breaches += breach + "\n";
        EXPECT_TRUE(breaches.empty()) << breaches;
        std::string unbalanced;
        for (const std::string& object : fHost.UnbalancedObjects())
            unbalanced += object + "\n";
        EXPECT_TRUE(unbalanced.empty()) << unbalanced;
    }

    GBasicFrameworkCoreLayer fCore;
    SimHost fHost;
};
