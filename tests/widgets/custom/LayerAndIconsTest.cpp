/*
 * Checks that the custom widget layer counts its own starts while bringing the layer beneath it up
 * once, and that the registered icon bundle serves its four pictures at their expected sizes.
 */
#include <gtest/gtest.h>

#include <QPixmap>

#include "ui/GQUILayer.h"
#include "widgets/custom/GDUXIconBundle.h"
#include "widgets/custom/GDUXLayer.h"

TEST(CustomWidgetLayer, CountsStartsAndBringsTheLayerUpOnce)
{
    // The lower count is compared with its value on entry, so the test holds whatever that value
    // is.
    const int32_t before = GQUILayer::GetStartCount();
    EXPECT_EQ(GDUXLayer::Finalize(), 0);
    EXPECT_EQ(GQUILayer::GetStartCount(), before);

    EXPECT_TRUE(GDUXLayer::Initialize());
    EXPECT_TRUE(GDUXLayer::Initialize());
    EXPECT_EQ(GQUILayer::GetStartCount(), before + 1);
    EXPECT_EQ(GDUXLayer::Finalize(), 1);
    // One of the two starts is still open here, so the lower layer must stay up until the second
    // Finalize.
    EXPECT_EQ(GQUILayer::GetStartCount(), before + 1);
    EXPECT_EQ(GDUXLayer::Finalize(), 0);
    EXPECT_EQ(GQUILayer::GetStartCount(), before);
}

TEST(CustomWidgetIcons, BundleHoldsTheFourPicturesAndNoApplicationIcons)
{
    const struct {
        const char* Path;
        QSize Size;
    } pictures[] = {
        {":/DUXIcons/Images/ColorButtonLetter.png", QSize(50, 70)},
        {":/DUXIcons/Images/ColorButtonArrow.png", QSize(75, 75)},
        {":/DUXIcons/Images/proj_lock.png", QSize(32, 32)},
        {":/DUXIcons/Images/proj_unlock.png", QSize(32, 32)},
    };
    GDUXIconBundle::Register();
    for (const auto& picture : pictures)
        EXPECT_EQ(QPixmap(picture.Path).size(), picture.Size) << picture.Path;
    EXPECT_TRUE(QPixmap(":/Icons/Images/add.png").isNull());
}
