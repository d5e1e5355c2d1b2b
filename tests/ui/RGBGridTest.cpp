// The RGB slider grid: percent and 0..255 modes following the preference
// bridge, refreshes of every control but the edited one, ramps read back
// from the painted sliders, and silent setters.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUIPreferenceBridge.h"
#include "ui/GQUIRGBColoredSliderGrid.h"

namespace {

class RGBGridTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        GQUIPreferenceBridge::SetRGBInPercent(true);
        fGrid.reset(new GQUIRGBColoredSliderGrid);
        fGrid->resize(300, 100);
        fGrid->show();
    }
    void TearDown() override
    {
        fGrid.reset();
        GQUIPreferenceBridge::SetRGBInPercent(true);
        UiTest::LayerTest::TearDown();
    }
    QString Text(int inChannel) const { return fGrid->GetEntry(inChannel)->findChild<QLineEdit*>()->text(); }
    void Type(int inChannel, const QString& inText)
    {
        QDoubleSpinBox* entry = fGrid->GetEntry(inChannel);
        fGrid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fGrid.get()));
        entry->setFocus();
        QLineEdit* edit = entry->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, inText);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    std::unique_ptr<GQUIRGBColoredSliderGrid> fGrid;
};

TEST_F(RGBGridTest, BridgeSwitchesBetweenPercentAnd255)
{
    QSignalSpy spy(fGrid.get(), &GQUIRGBColoredSliderGrid::ValueChanged);
    EXPECT_EQ(fGrid->GetUnitLabel(0)->text(), QStringLiteral("%"));
    EXPECT_EQ(fGrid->GetEntry(0)->maximum(), 100.0);
    fGrid->SetValue(0.5, 0, 0);
    EXPECT_EQ(Text(0), QStringLiteral("50.00"));
    GQUIPreferenceBridge::SetRGBInPercent(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fGrid->GetUnitLabel(i)->text(), QStringLiteral("/255"));
        EXPECT_EQ(fGrid->GetEntry(i)->maximum(), 255.0);
    }
    EXPECT_EQ(Text(0), QStringLiteral("127.50"));
    EXPECT_EQ(spy.count(), 0);
    fGrid->layout()->activate();  // the longer unit texts and entries laid out before the picture
    UiTest::SavePicture(fGrid.get(), QStringLiteral("rgb-slider-grid-255"));

    // A grid made while the setting is off starts in 0..255.
    GQUIRGBColoredSliderGrid second;
    EXPECT_EQ(second.GetUnitLabel(2)->text(), QStringLiteral("/255"));
    Type(0, QStringLiteral("255"));
    double r, g, b;
    fGrid->GetValue(r, g, b);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(RGBGridTest, GreenEditRefreshesEverythingButItself)
{
    fGrid->SetValue(0.5, 0, 0.25);
    fGrid->Clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Text(i).isEmpty());
    fGrid->SetValue(0.5, 0, 0.25);
    QSignalSpy spy(fGrid.get(), &GQUIRGBColoredSliderGrid::ValueChanged);
    Type(1, QStringLiteral("40"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(Text(0), QStringLiteral("50.00"));
    EXPECT_EQ(Text(1), QStringLiteral("40.00"));
    EXPECT_EQ(Text(2), QStringLiteral("25.00"));
    EXPECT_DOUBLE_EQ(fGrid->GetSlider(1)->GetValue(), 0.4);
    // Red ramp now starts at (0, 0.4, 0.25): trunc(x 255) gives (0, 102, 63),
    // read at the left end above the handle (red is 0.5, handle mid-way).
    EXPECT_EQ(fGrid->GetSlider(0)->grab().toImage().pixel(5, 2), qRgb(0, 102, 63));
    // Blue ramp starts at (0.5, 0.4, 0): (127, 102, 0).
    EXPECT_EQ(fGrid->GetSlider(2)->grab().toImage().pixel(5, 2), qRgb(127, 102, 0));
    UiTest::SavePicture(fGrid.get(), QStringLiteral("rgb-slider-grid"));
}

TEST_F(RGBGridTest, TypingAfterClearRefillsTheOtherEntries)
{
    fGrid->SetValue(0.2, 0.3, 0.4);
    fGrid->Clear();
    Type(2, QStringLiteral("10"));
    EXPECT_EQ(Text(0), QStringLiteral("0.00"));
    EXPECT_EQ(Text(1), QStringLiteral("0.00"));
}

}  // namespace
