/*
 * Tests the clock-shaped progress widget and the colour picker button on real, exposed windows.
 * The clock is fed values, partly from worker threads, and its fraction, running state, hand angle
 * and painted pixels are read back. The picker is driven through its menu and its colour dialog
 * while a signal spy counts changes, which separates choices made by a user from colours set by
 * code. Menu and dialog block the click that opens them, so their key presses are queued
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXClockProgressor.h"
#include "widgets/custom/GDUXColorPickerButton.h"

TEST(ClockProgressor, FractionOnlyGrowsAndCompletionStopsTheTick)
{
    GDUXClockProgressor clock;
    EXPECT_EQ(clock.minimumSizeHint(), QSize(28, 28));
    clock.resize(64, 64);
    clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clock));

    clock.SetMaximum(200);
    clock.Start();
    // Progress comes from a worker thread, as a reporter would send it.
    std::thread worker([&clock] {
        // 50 of 200 gives 0.25. The forced 20 would give 0.1, a step back, so it must leave the
        // fraction unchanged.
        clock.SetValue(50);
        clock.ForceValue(20);
    });
    // Joining first makes sure both values have been sent before the fraction is read.
    worker.join();
    EXPECT_DOUBLE_EQ(clock.GetFraction(), 0.25);
    EXPECT_TRUE(clock.IsRunning());
    // The angle moves through the event loop, which this macro keeps running while it waits; a
    // plain check here would see no tick.
    QTRY_VERIFY_WITH_TIMEOUT(clock.GetAngle() >= 15, GTestSupport::cChildDeadlineMilliseconds);
    EXPECT_EQ(clock.GetAngle() % 15, 0);
    GTestSupport::SavePicture(&clock, "clock-progressor-quarter");
    const QImage quarter = clock.grab().toImage();
    // Green between twelve and three o'clock, not between six and nine.
    const auto isGreen = [&quarter](int inX, int inY) {
        const QColor colour(quarter.pixel(inX, inY));
        return colour.green() > 150 && colour.red() < 120;
    };
    // The centre of the 64 by 64 widget is (32, 32). So (40, 22) lies in the upper right quarter,
    // which is filled at 0.25, while (22, 40) and (40, 40) lie in the lower left and lower right
    // ones.
    EXPECT_TRUE(isGreen(40, 22));
    EXPECT_FALSE(isGreen(22, 40));
    EXPECT_FALSE(isGreen(40, 40));

    std::thread finisher([&clock] { clock.SetValue(400); });
    finisher.join();
    // 400 of 200 is capped at 1.0, and reaching the end stops the clock without a separate call.
    EXPECT_DOUBLE_EQ(clock.GetFraction(), 1.0);
    EXPECT_FALSE(clock.IsRunning());
    GTestSupport::SavePicture(&clock, "clock-progressor-full");
}

TEST(ClockProgressor, ZeroMaximumCountsOnlyPositiveValuesAsComplete)
{
    GDUXClockProgressor clock;
    clock.SetMaximum(0);
    clock.ForceValue(0);
    // With a maximum of 0 there is no ratio to form: 0 and -3 count as nothing done, and 5 counts
    // as complete.
    clock.ForceValue(-3);
    EXPECT_DOUBLE_EQ(clock.GetFraction(), 0.0);
    clock.ForceValue(5);
    EXPECT_DOUBLE_EQ(clock.GetFraction(), 1.0);
}

TEST(ColorPickerButton, PaintsTheBarAndEmitsOnlyForUserChoices)
{
    GDUXColorPickerButton button;
    QSignalSpy changed(&button, &GDUXColorPickerButton::ColorSelectionChanged);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const QImage black = button.GetLetterPicture().toImage();
    EXPECT_EQ(QColor(black.pixel(25, 56)), QColor(Qt::black));
    EXPECT_EQ(QColor(black.pixel(25, 68)), QColor(Qt::black));

    button.SetColor(Qt::red);
    const QImage red = button.GetLetterPicture().toImage();
    // The colour bar covers rows 56 to 68 at the sampled column. Row 55, checked below, lies just
    // above it and must keep its own colour.
    for (const int row : {56, 60, 68})
        EXPECT_EQ(QColor(red.pixel(25, row)), QColor(Qt::red)) << row;
    EXPECT_NE(QColor(red.pixel(25, 55)), QColor(Qt::red));
    // SetColor repaints the bar but stays silent, so code that sets a colour does not trigger its
    // own change handler.
    EXPECT_EQ(changed.count(), 0);
    GTestSupport::SavePicture(&button, "color-picker-button");

    // The menu: "Dark Green" is the third entry.
    QMenu* menu = button.GetMenu();
    ASSERT_EQ(menu->actions().size(), 11);
    EXPECT_EQ(menu->actions()[9]->isSeparator(), true);
    // Queued before the click because the open menu holds up mouseClick until an entry is chosen.
    // Three Down keys move from no selection to the third entry.
    QTimer::singleShot(0, [menu] {
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(button.GetArrowButton(), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(button.GetColor(), QColor(Qt::darkGreen));
}

TEST(ColorPickerButton, DialogCancelKeepsTheColourAndChoosingTheSameStillEmits)
{
    GDUXColorPickerButton button;
    button.SetColor(Qt::blue);
    QSignalSpy changed(&button, &GDUXColorPickerButton::ColorSelectionChanged);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    GTestSupport::WhenModal([](QWidget* inModal) {
        // A failed ASSERT leaves just this handler, not the test around it.
        ASSERT_NE(qobject_cast<QColorDialog*>(inModal), nullptr);
        QTest::keyClick(inModal, Qt::Key_Escape);
    });
    QTest::mouseClick(button.GetMainButton(), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(button.GetColor(), QColor(Qt::blue));

    // Return accepts the dialog with the blue it opened with. The signal is still expected, since
    // it reports a choice made and not a colour that differs.
    GTestSupport::WhenModal([](QWidget* inModal) {
        GTestSupport::SavePicture(inModal, "color-dialog");
        QTest::keyClick(inModal, Qt::Key_Return);
    });
    QTest::mouseClick(button.GetMainButton(), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(button.GetColor(), QColor(Qt::blue));
}
