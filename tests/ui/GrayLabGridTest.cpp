// The grey and Lab slider grids: labels and ramp directions read from the
// painted slider, the Lab mapping onto changeable a and b ranges (expected
// entries worked out as min + x |max - min|), typing, and silent setters.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUIGrayColoredSliderGrid.h"
#include "ui/GQUILabColoredSliderGrid.h"

namespace {

class GrayLabGridTest : public UiTest::LayerTest {
protected:
    // The inner line edit is read because a spin box always has a numeric value, even when its
    // entry is shown empty.
    static QString Text(QDoubleSpinBox* inEntry) { return inEntry->findChild<QLineEdit*>()->text(); }
    // The window must already be shown, or the wait for activation fails. That ASSERT_TRUE leaves
    // only this helper; the calling test goes on.
    static void Type(QDoubleSpinBox* inEntry, const QString& inText)
    {
        QLineEdit* edit = inEntry->findChild<QLineEdit*>();
        // Real focus, as a user's click gives: a cleared entry refills at focus-in.
        inEntry->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(inEntry->window()));
        inEntry->setFocus();
        // Selecting everything makes the typed text replace the old entry instead of being
        // inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, inText);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Grey level at the left (under the value-0 handle, filled with column
    // 0's colour) and right end of a slider's ramp.
    static int LeftGray(QWidget* inSlider) { return qRed(inSlider->grab().toImage().pixel(7, 8)); }
    static int RightGray(QWidget* inSlider)
    {
        // The sample lies near the right edge and in row 2, away from the handle, which is at the
        // left while the value is 0.
        return qRed(inSlider->grab().toImage().pixel(inSlider->width() - 2, 2));
    }
};

TEST_F(GrayLabGridTest, GrayLabelAndRampDirection)
{
    // An empty label is shown as "Brightness". In mode 0 the label decides the direction, while
    // modes 1 and 2 run black to white and white to black in the cases here. The unlisted mode 7
    // behaves like mode 0.
    const struct {
        const char* Label;
        int Mode;
        const char* Shown;
        bool WhiteToBlack;
    } cases[] = {{"", 0, "Brightness", false}, {"K", 0, "K", true},   {"", 1, "Brightness", false},
                 {"K", 1, "K", false},          {"", 2, "Brightness", true}, {"", 7, "Brightness", false}};
    for (const auto& c : cases) {
        GQUIGrayColoredSliderGrid grid(nullptr, GString(c.Label), c.Mode);
        grid.resize(250, 30);
        grid.show();
        EXPECT_EQ(grid.GetLabel()->text(), QLatin1String(c.Shown));
        const int left = LeftGray(grid.GetSlider());
        const int right = RightGray(grid.GetSlider());
        EXPECT_EQ(left, c.WhiteToBlack ? 255 : 0) << c.Label << c.Mode;
        // The right sample is just short of the ramp's end, so it may differ a little from pure
        // black or white.
        EXPECT_EQ(right > 240 || right < 15, true);
        EXPECT_EQ(right < 128, c.WhiteToBlack) << c.Label << c.Mode;
        if (c.Mode == 0 && *c.Label)
            UiTest::SavePicture(&grid, QStringLiteral("gray-slider-grid"));
    }
}

TEST_F(GrayLabGridTest, GrayEntryAndSliderFollowEachOther)
{
    GQUIGrayColoredSliderGrid grid(nullptr, GString(), 0);
    grid.show();
    QSignalSpy spy(&grid, &GQUIGrayColoredSliderGrid::ValueChanged);
    // The entry shows a percentage of the 0 to 1 value, so 0.25 reads 25.00. Neither SetValue nor
    // Clear emits ValueChanged.
    grid.SetValue(0.25);
    EXPECT_EQ(Text(grid.GetEntry()), QStringLiteral("25.00"));
    EXPECT_EQ(grid.GetValue(), 0.25);
    grid.Clear();
    EXPECT_TRUE(Text(grid.GetEntry()).isEmpty());
    EXPECT_EQ(spy.count(), 0);
    Type(grid.GetEntry(), QStringLiteral("80"));
    // One signal for the finished entry, not one each for "8" and "80".
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(grid.GetSlider()->GetValue(), 0.8);
    // Setting the inner slider, unlike the grid's own SetValue, does emit the grid's signal.
    grid.GetSlider()->SetValue(0.5);
    EXPECT_EQ(Text(grid.GetEntry()), QStringLiteral("50.00"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(GrayLabGridTest, LabMapsOntoTheEntryRanges)
{
    GQUILabColoredSliderGrid grid;
    grid.resize(250, 100);
    grid.show();
    QSignalSpy spy(&grid, &GQUILabColoredSliderGrid::ValueChanged);
    // L runs from 0 to 100, while a and b start at -128 to 127: -128 + 0.5 * 255 = -0.5.
    grid.SetValue(0.5, 0.5, 0.5);
    EXPECT_EQ(Text(grid.GetEntry(0)), QStringLiteral("50.00"));
    EXPECT_EQ(Text(grid.GetEntry(1)), QStringLiteral("-0.50"));
    EXPECT_EQ(Text(grid.GetEntry(2)), QStringLiteral("-0.50"));
    UiTest::SavePicture(&grid, QStringLiteral("lab-slider-grid"));

    grid.SetAMinimum(-100);
    grid.SetAMaximum(100);
    EXPECT_EQ(grid.GetAMinimum(), -100.0);
    EXPECT_EQ(grid.GetAMaximum(), 100.0);
    EXPECT_EQ(Text(grid.GetEntry(1)), QStringLiteral("-0.50"));  // the range alone rewrites nothing
    // With the new range, -100 + 0.75 * 200 = 50.
    grid.SetValue(0.5, 0.75, 0.5);
    EXPECT_EQ(Text(grid.GetEntry(1)), QStringLiteral("50.00"));

    grid.SetBMinimum(-10);
    grid.SetBMaximum(10);
    EXPECT_EQ(grid.GetBMinimum(), -10.0);
    EXPECT_EQ(grid.GetBMaximum(), 10.0);
    // Typing maps the other way: (5 + 10) / 20 = 0.75 for b, while a keeps its value.
    Type(grid.GetEntry(2), QStringLiteral("5"));
    double l, a, b;
    grid.GetValue(l, a, b);
    EXPECT_DOUBLE_EQ(b, 0.75);
    EXPECT_EQ(a, 0.75);
    EXPECT_EQ(spy.count(), 1);

    grid.SetAMinimum(-128);
    grid.SetAMaximum(127);
    // The top of the range gives exactly (127 + 128) / 255 = 1, and L is untouched. Changing the
    // ranges emitted nothing, so only the two typed entries are counted.
    Type(grid.GetEntry(1), QStringLiteral("127"));
    grid.GetValue(l, a, b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(l, 0.5);
    EXPECT_EQ(spy.count(), 2);  // SetValue emits nothing
}

TEST_F(GrayLabGridTest, LabClearEmptiesAndRefillsOnTyping)
{
    GQUILabColoredSliderGrid grid;
    grid.show();
    grid.SetValue(0.3, 0.6, 0.9);
    grid.Clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Text(grid.GetEntry(i)).isEmpty());
    // Typing in one entry refills the other two with their minimum, not with the values held
    // before Clear, which for 0.6 would read 25.00.
    Type(grid.GetEntry(0), QStringLiteral("10"));
    EXPECT_EQ(Text(grid.GetEntry(1)), QStringLiteral("-128.00"));
    EXPECT_EQ(Text(grid.GetEntry(2)), QStringLiteral("-128.00"));
}

}  // namespace
