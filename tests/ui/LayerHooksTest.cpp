// Host hooks and the default parent.
#include <gtest/gtest.h>

#include "ui/GQUILayer.h"

TEST(LayerHooksTest, Placeholder) { EXPECT_EQ(GQUILayer::GetHostWindow(), nullptr); }
