// A test whose framework runs for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include "core/GBasicFrameworkCoreLayer.h"

class FrameworkFixture : public testing::Test {
protected:
    GBasicFrameworkCoreLayer fFramework;
};
