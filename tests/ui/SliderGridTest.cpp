// The slider grid (scales, snapping, decimals, the doubled change signal)
// and the slider synchroniser (power curve, busy guard, out-of-range and
// empty-range entries, once-per-text finish, Up and Down keys).
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "tests/support/PendingTimers.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUISliderGrid.h"
#include "ui/GQUISliderSynchronizer.h"

namespace {

// A row count of 0 is a legal grid: the layout exists but holds no item.
TEST(SliderGrid, EmptyGridHasNoRows)
{
    GQUISliderGrid grid(nullptr, 0);
    EXPECT_EQ(grid.GetRowCount(), 0u);
    EXPECT_EQ(grid.layout()->count(), 0);
}

// The third argument of SetRange counts slider positions per entry unit, so the slider ends at
// range times steps: 100 x 19 = 1900. The pairs 1 and 2, and 19 and 20, stand on either side of a
// change in the number of decimals.
TEST(SliderGrid, DecimalsFollowTheStepCount)
{
    GQUISliderGrid grid(nullptr, 1);
    const struct {
        int Steps, Decimals, SliderMax;
    } cases[] = {{1, 0, 100}, {2, 1, 200}, {10, 1, 1000}, {19, 1, 1900}, {20, 2, 2000}, {100, 2, 10000}, {1000, 3, 100000}};
    for (const auto& c : cases) {
        grid.SetRange(0, 100, c.Steps, 0);
        EXPECT_EQ(grid.GetEntry(0)->decimals(), c.Decimals) << c.Steps;
        EXPECT_EQ(grid.GetSlider(0)->maximum(), c.SliderMax) << c.Steps;
    }
}

TEST(SliderGrid, SetValueClampsAndSnapsDown)
{
    // No SetRange here: the test relies on the range a new row starts with, 0..100 with one
    // position per unit. That is why the position can be compared with the shown value itself.
    GQUISliderGrid grid(nullptr, 2);
    const struct {
        double In, Shown;
    } cases[] = {{42.7, 42}, {120, 100}, {-5, 0}, {0, 0}};
    for (const auto& c : cases) {
        grid.SetValue(c.In, 1);
        EXPECT_EQ(grid.GetEntry(1)->value(), c.Shown) << c.In;
        EXPECT_EQ(grid.GetSlider(1)->value(), static_cast<int>(c.Shown)) << c.In;
    }
    EXPECT_EQ(grid.GetEntry(0)->value(), 0.0);  // the other row is untouched
}

TEST(SliderGrid, ValueScaleAndEntryScaleDiffer)
{
    GQUISliderGrid grid(nullptr, 1);
    grid.SetRange(0, 100, 100, 0);
    // SetRange set both scales to 0..100; this narrows only the outer one. 0.5 is then shown as
    // 50, which at 100 steps per unit is position 5000, and GetValue maps back to 0.5.
    grid.SetValueRange(0, 1, 0);
    grid.SetValue(0.5, 0);
    EXPECT_EQ(grid.GetEntry(0)->text(), QStringLiteral("50.00"));
    EXPECT_EQ(grid.GetSlider(0)->value(), 5000);
    EXPECT_DOUBLE_EQ(grid.GetValue(0), 0.5);
    grid.SetEntryRange(0, 255, 0);
    grid.SetValue(1.0, 0);
    EXPECT_EQ(grid.GetEntry(0)->value(), 255.0);
    EXPECT_DOUBLE_EQ(grid.GetValue(0), 1.0);
}

TEST(SliderGrid, RangeEndingOnAStepReachesIt)
{
    // 0.29 x 100 comes out just below 29.
    GQUISliderGrid grid(nullptr, 1);
    // Cutting the product off plainly would make the maximum 28 and leave the upper bound out of
    // the slider's reach.
    grid.SetRange(0, 0.29, 100, 0);
    EXPECT_EQ(grid.GetSlider(0)->maximum(), 29);
    grid.SetValue(0.29, 0);
    EXPECT_EQ(grid.GetEntry(0)->value(), 0.29);
    EXPECT_EQ(grid.GetSlider(0)->value(), 29);
}

// With equal bounds the share of the range would be 0 / 0. The row must show its entry minimum, 5,
// and give back its value minimum, 2, whatever was set.
TEST(SliderGrid, EqualBoundsGiveTheValueMinimumInsteadOfDividingByZero)
{
    GQUISliderGrid grid(nullptr, 1);
    grid.SetRange(5, 5, 1, 0);
    grid.SetValueRange(2, 2, 0);
    grid.SetValue(7, 0);
    EXPECT_EQ(grid.GetEntry(0)->value(), 5.0);
    EXPECT_EQ(grid.GetValue(0), 2.0);
}

TEST(SliderGrid, UserChangesEmitTheRow)
{
    GQUISliderGrid grid(nullptr, 2);
    // Two steps per unit: the row moves in halves over positions 0..20, so one press of the right
    // arrow gives 0.5.
    grid.SetRange(0, 10, 2, 1);
    grid.show();
    QSignalSpy spy(&grid, &GQUISliderGrid::SliderGridChanged);
    // A slider move that changes the entry: entry handler, then slider handler.
    grid.GetSlider(1)->setFocus();
    QTest::keyClick(grid.GetSlider(1), Qt::Key_Right);
    // An assertion, because the next line reads the first emission and must not run on an empty
    // list.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(grid.GetEntry(1)->value(), 0.5);

    // Typing between two steps snaps down and the slider follows.
    spy.clear();
    QLineEdit* edit = grid.GetEntry(1)->findChild<QLineEdit*>();
    edit->selectAll();
    // 3.7 x 2 = 7.4, cut to position 7, which is 3.5 in the entry.
    QTest::keyClicks(edit, QStringLiteral("3.7"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.GetEntry(1)->value(), 3.5);
    EXPECT_EQ(grid.GetSlider(1)->value(), 7);
    // How often the signal comes while text is typed is left open; what counts is that each
    // emission names row 1.
    EXPECT_GE(spy.count(), 1);
    for (const auto& args : spy)
        EXPECT_EQ(args[0].toInt(), 1);
    UiTest::SavePicture(&grid, QStringLiteral("slider-grid"));
}

// A row as the colour wheel's saturation and brightness: values 0..1 shown
// as 0..100 in hundredths, driven through its window.
class PercentRowTest : public testing::Test {
protected:
    PercentRowTest() : fGrid(nullptr, 1)
    {
        // The order matters: SetRange sets the entry's scale too, so called second it would put
        // the entry back to 0..1. The 100 steps then count per shown unit, which gives 100 x 100 =
        // 10000 positions for values 0..1.
        fGrid.SetRange(0, 1, 100, 0);
        fGrid.SetEntryRange(0, 100, 0);
        fGrid.show();
    }
    // Typing and focus need an active window. The wait stands here and not in the constructor
    // because a fatal assertion returns from its function, which a constructor does not allow.
    void SetUp() override
    {
        fGrid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fGrid));
    }
    QString Shown() const { return fGrid.GetEntry(0)->findChild<QLineEdit*>()->text(); }
    // Replaces the entry's text as a user does and presses Return.
    void Type(const QString& inText)
    {
        fGrid.GetEntry(0)->setFocus();
        UiTest::ReplaceThroughWindow(fGrid.windowHandle(), inText);
    }
    GQUISliderGrid fGrid;
};

// Cut off plainly, a typed 0.29 would jump back to 0.28 on Return. Position 29 of 10000 is the
// value 0.0029.
TEST_F(PercentRowTest, TypedStepsAreKept)
{
    // Each of these times 100 comes out just below its whole step.
    const struct {
        const char* Typed;
        int Position;
    } cases[] = {{"0.29", 29}, {"0.57", 57}, {"2.01", 201}, {"1.13", 113}};
    for (const auto& c : cases) {
        Type(QString::fromLatin1(c.Typed));
        EXPECT_EQ(Shown(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(fGrid.GetSlider(0)->value(), c.Position) << c.Typed;
        EXPECT_DOUBLE_EQ(fGrid.GetValue(0), c.Position / 10000.0) << c.Typed;
    }
}

TEST_F(PercentRowTest, ValuesOnStepsStayAndBetweenStepsSnapDown)
{
    // Both sides of the rounding: 0.58 is step 5800 and must stay, while 0.0029999 is 29.999 steps
    // and must still go down to 29. An allowance for floating-point error therefore has to stay
    // below a thousandth of a step.
    const struct {
        double Value;
        const char* Shown;
        int Position;
    } cases[] = {
        {0.58, "58.00", 5800}, {0.57, "57.00", 5700}, {0.0029, "0.29", 29},
        {0.00295, "0.29", 29}, {0.0029999, "0.29", 29}, {0.12345, "12.34", 1234},
    };
    for (const auto& c : cases) {
        fGrid.SetValue(c.Value, 0);
        EXPECT_EQ(Shown(), QString::fromLatin1(c.Shown)) << c.Value;
        EXPECT_EQ(fGrid.GetSlider(0)->value(), c.Position) << c.Value;
    }
    fGrid.SetValue(0.58, 0);
    EXPECT_DOUBLE_EQ(fGrid.GetValue(0), 0.58);
}

// Slider and entry drive each other, so a step that the entry snaps down would pull the slider
// back and the arrow key would stick there, at 29 for example. The assertion stops at the first
// such step.
TEST_F(PercentRowTest, RightArrowWalksEveryStep)
{
    fGrid.GetSlider(0)->setFocus();
    for (int press = 1; press <= 120; ++press) {
        QTest::keyClick(fGrid.windowHandle(), Qt::Key_Right);
        ASSERT_EQ(fGrid.GetSlider(0)->value(), press);
    }
    EXPECT_EQ(Shown(), QStringLiteral("1.20"));
    EXPECT_DOUBLE_EQ(fGrid.GetValue(0), 0.012);
}

class SliderGridLayerTest : public UiTest::LayerTest {};

TEST_F(SliderGridLayerTest, LabelsAndClearRow)
{
    GQUISliderGrid grid(nullptr, 1);
    grid.SetLabelText(GString("Hue"), 0);
    grid.SetUnitText(GString("%"), 0);
    EXPECT_EQ(grid.GetLabel(0)->text(), QStringLiteral("Hue"));
    EXPECT_EQ(grid.GetUnitLabel(0)->text(), QStringLiteral("%"));
    grid.SetValue(40, 0);
    grid.ClearRow(0);
    // Clearing leaves the slider at position 1, not at its minimum 0. The empty text is looked up
    // in the inner line edit, since a spin box always has a number as its value.
    EXPECT_EQ(grid.GetSlider(0)->value(), 1);
    EXPECT_TRUE(grid.GetEntry(0)->findChild<QLineEdit*>()->text().isEmpty());
}

class SynchronizerTest : public testing::Test {
protected:
    SynchronizerTest() : fSlider(new QSlider(Qt::Horizontal)), fEdit(new QLineEdit)
    {
        // Slider and edit are made without a parent; adding them to this layout makes them
        // children of fWindow, which deletes them.
        auto* layout = new QVBoxLayout(&fWindow);
        layout->addWidget(fSlider);
        layout->addWidget(fEdit);
        fSync = new GQUISliderSynchronizer(fSlider, fEdit);
        fWindow.show();
    }
    // Changes the text key by key, passing through the empty text, and does not press Return, so
    // editing is not finished by this alone.
    void Type(const QString& inText)
    {
        fEdit->setFocus();
        fEdit->selectAll();
        QTest::keyClick(fEdit, Qt::Key_Backspace);
        QTest::keyClicks(fEdit, inText);
    }
    QWidget fWindow;
    QSlider* fSlider;
    QLineEdit* fEdit;
    GQUISliderSynchronizer* fSync;
};

TEST_F(SynchronizerTest, PowerCurveBothWays)
{
    EXPECT_EQ(fSlider->maximum(), 1000);
    fSync->SetPower(2);
    QSignalSpy changed(fSync, &GQUISliderSynchronizer::valueChanged);
    // Half way with power 2: 0.5 x 0.5 x 255 = 63.75, shown as 64.
    fSlider->setValue(500);
    EXPECT_EQ(fEdit->text(), QStringLiteral("64"));
    EXPECT_EQ(changed.count(), 1);
    Type(QStringLiteral("100"));
    EXPECT_EQ(fSlider->value(), 626);  // trunc(sqrt(100/255) x 1000 + 0.5)
    EXPECT_EQ(fEdit->text(), QStringLiteral("100"));  // the busy guard keeps the typed text
    fEdit->setText(QStringLiteral("64"));
    // The way back is not exact: sqrt(64/255) x 1000 = 500.98, so the text that position 500 gave
    // leads to 501.
    EXPECT_EQ(fSlider->value(), 501);
}

TEST_F(SynchronizerTest, OutOfRangeAndNonNumbersGiveDefinedPositions)
{
    fSync->SetPower(2.5);
    fSync->SetRange(10, 20);
    // Moves the slider off 0 first, so that the 0 expected below is a real change.
    fSlider->setValue(700);
    fEdit->setText(QStringLiteral("abc"));  // reads as 0, below the minimum
    EXPECT_EQ(fSlider->value(), 0);
    // The entry has to be limited to the range before the root is taken: (-3 - 10) / 10 is
    // negative, and a fractional power of a negative number is not a number.
    fEdit->setText(QStringLiteral("-3"));
    EXPECT_EQ(fSync->GetEntryPosition(), 0);
    fEdit->setText(QStringLiteral("500"));
    EXPECT_EQ(fSync->GetEntryPosition(), 1000);
    fSync->SetRange(7, 7);
    fEdit->setText(QStringLiteral("9"));
    EXPECT_EQ(fSync->GetEntryPosition(), 0);
    EXPECT_EQ(fSync->GetSliderText(), QStringLiteral("7"));
}

// A refused power leaves the earlier one, 2, in force, hence 64 and 501 as before. NaN needs its
// own care, as it compares false with 0 either way. The entry 0 is tried because a negative
// exponent would make it infinite.
TEST_F(SynchronizerTest, PowersOfZeroOrBelowAreRefused)
{
    fSync->SetPower(2);
    for (double power : {0.0, -1.0, -0.5, std::nan("")}) {
        fSync->SetPower(power);
        fSlider->setValue(500);
        EXPECT_EQ(fSync->GetSliderText(), QStringLiteral("64")) << power;
        fEdit->setText(QStringLiteral("64"));
        EXPECT_EQ(fSync->GetEntryPosition(), 501) << power;
        fEdit->setText(QStringLiteral("0"));
        EXPECT_EQ(fSync->GetEntryPosition(), 0) << power;
    }
}

TEST_F(SynchronizerTest, ValueFinishedOncePerText)
{
    QSignalSpy finished(fSync, &GQUISliderSynchronizer::valueFinished);
    Type(QStringLiteral("42"));
    QTest::keyClick(fEdit, Qt::Key_Return);  // end of editing
    EXPECT_EQ(finished.count(), 1);
    // Emitted by hand in place of a mouse drag; the text is still 42, already reported.
    Q_EMIT fSlider->sliderReleased();  // another trigger, same text
    ASSERT_TRUE(GTestSupport::RunOutTimerOf(fSync, GQUISliderSynchronizer::cFinishDelay));
    EXPECT_EQ(finished.count(), 1);  // the timer fired too, still once
    // No Return this time, so the timer is what reports 43.
    Type(QStringLiteral("43"));
    ASSERT_TRUE(GTestSupport::RunOutTimerOf(fSync, GQUISliderSynchronizer::cFinishDelay));
    EXPECT_EQ(finished.count(), 2);  // the finish timer reports the new text
}

TEST_F(SynchronizerTest, UpAndDownStepTheSlider)
{
    fSlider->setSingleStep(10);
    fSlider->setValue(100);
    fEdit->setFocus();
    QTest::keyClick(fEdit, Qt::Key_Up);
    EXPECT_EQ(fSlider->value(), 110);
    QTest::keyClick(fEdit, Qt::Key_Down);
    QTest::keyClick(fEdit, Qt::Key_Down);
    EXPECT_EQ(fSlider->value(), 90);
    // Arrows with Shift or Control must not step the slider: it stays at 90, where a plain Up
    // would give 100.
    QTest::keyClick(fEdit, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(fEdit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(fSlider->value(), 90);
    EXPECT_EQ(fEdit->text(), QStringLiteral("23"));  // 90/1000 x 255 = 22.95
    UiTest::SavePicture(&fWindow, QStringLiteral("slider-synchronizer"));
}

}  // namespace
