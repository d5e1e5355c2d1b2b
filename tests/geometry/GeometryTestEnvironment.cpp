// The framework started once for the whole program: the text forms convert
// through its encodings.
#include <gtest/gtest.h>

#include "core/GBasicFrameworkCoreLayer.h"

namespace {

class GeometryTestEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }
};

const testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new GeometryTestEnvironment);

}  // namespace
