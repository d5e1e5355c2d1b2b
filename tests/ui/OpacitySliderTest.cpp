// The opacity slider and grid: checkerboard columns read back from the
// painted strip (expected greys worked out by a script from
// trunc((1 - i / n) x maximum)), unclamped setter, real clicks and drags,
// and the grid's entry, Clear and silent setter.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIOpacitySlider.h"

namespace {

class OpacitySliderTest : public UiTest::LayerTest {};

// A 100 x 24 slider: ramp area x 5..98 (94 columns), y 5..22.
TEST_F(OpacitySliderTest, CheckerboardFadesToBlack)
{
    GQUIOpacitySlider slider;
    slider.resize(100, 24);
    slider.SetValue(1.0);  // handle over the right end
    QImage image = slider.grab().toImage();
    const struct {
        int Column, Row, Gray;
    } left[] = {{0, 0, 255}, {5, 5, 241}, {6, 0, 117}, {0, 6, 125}, {6, 6, 238}, {47, 0, 62}};
    for (const auto& c : left)
        EXPECT_EQ(qRed(image.pixel(5 + c.Column, 5 + c.Row)), c.Gray) << c.Column << "," << c.Row;
    UiTest::SavePicture(&slider, QStringLiteral("opacity-slider"));

    slider.SetValue(0.0);
    image = slider.grab().toImage();
    EXPECT_EQ(qRed(image.pixel(5 + 93, 5 + 0)), 1);  // dark square
    EXPECT_EQ(qRed(image.pixel(5 + 93, 5 + 6)), 2);  // light square
}

TEST_F(OpacitySliderTest, TooSmallPaintsWhite)
{
    GQUIOpacitySlider slider;
    slider.setMinimumSize(0, 0);
    slider.resize(100, 16);
    const QImage image = slider.grab().toImage();
    for (int x = 0; x < 100; x += 7)
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

TEST_F(OpacitySliderTest, SetValueDoesNotClampAndMouseSetsTheValue)
{
    GQUIOpacitySlider slider;
    slider.resize(100, 24);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy spy(&slider, &GQUIOpacitySlider::ValueChanged);
    slider.SetValue(1.5);
    EXPECT_EQ(slider.GetValue(), 1.5);
    EXPECT_EQ(spy.last()[0].toDouble(), 1.5);

    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_DOUBLE_EQ(slider.GetValue(), 0.5);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 4));  // above the strip
    EXPECT_DOUBLE_EQ(slider.GetValue(), 0.5);

    spy.clear();
    QWindow* window = slider.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 12));
    QTest::mouseMove(window, QPoint(-30, 12));
    EXPECT_EQ(slider.GetValue(), 0.0);
    QTest::mouseMove(window, QPoint(130, 12));
    EXPECT_EQ(slider.GetValue(), 1.0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(130, 12));
    EXPECT_EQ(spy.count(), 3);  // press and two moves; nothing at release
}

TEST_F(OpacitySliderTest, GridEntryClearAndSetValue)
{
    GQUIOpacitySliderGrid grid;
    grid.resize(250, 30);
    grid.show();
    QSignalSpy spy(&grid, &GQUIOpacitySliderGrid::ValueChanged);
    QLineEdit* edit = grid.GetEntry()->findChild<QLineEdit*>();
    grid.SetValue(0.25);
    EXPECT_EQ(edit->text(), QStringLiteral("25.00"));
    EXPECT_EQ(grid.GetSlider()->GetValue(), 0.25);
    grid.Clear();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(grid.GetValue(), 1.0);
    EXPECT_EQ(grid.GetSlider()->GetValue(), 1.0);
    EXPECT_EQ(spy.count(), 0);

    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.GetEntry()->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("50"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toDouble(), 0.5);
    EXPECT_EQ(grid.GetSlider()->GetValue(), 0.5);
    UiTest::SavePicture(&grid, QStringLiteral("opacity-slider-grid"));

    grid.GetSlider()->SetValue(1.5);  // the slider itself does not clamp
    EXPECT_EQ(grid.GetValue(), 1.5);
    EXPECT_EQ(grid.GetEntry()->value(), 100.0);
}

}  // namespace
