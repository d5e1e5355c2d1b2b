// The CMYK slider grid and the compact CMYK entry: ramps read back from the
// painted sliders (expected colours worked out by a script from
// r = 1 - ((1 - k) c + k)), typing and dragging, blocked refreshes, the
// unchanged-value shortcut and the cleared state.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICMYKColoredSliderGrid.h"
#include "ui/GQUIColoredSlider.h"

namespace {

class CMYKGridTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        fGrid.reset(new GQUICMYKColoredSliderGrid);
        fGrid->resize(300, 120);
        fGrid->show();
    }
    void TearDown() override
    {
        fGrid.reset();
        UiTest::LayerTest::TearDown();
    }
    // Ramp column 0 of an ink's slider: at value 0 the handle sits there and
    // is filled with that column's colour.
    QRgb FirstColumn(int inInk) const
    {
        GQUIColoredSlider* slider = fGrid->GetSlider(inInk);
        const QPoint at = slider->GetValue() == 0.0 ? QPoint(7, 8) : QPoint(5, 2);
        return slider->grab().toImage().pixel(at);
    }
    QRgb LastColumn(int inInk) const
    {
        QWidget* slider = fGrid->GetSlider(inInk);
        return slider->grab().toImage().pixel(slider->width() - 2, 2);
    }
    QString EntryText(int inInk) const { return fGrid->GetEntry(inInk)->findChild<QLineEdit*>()->text(); }
    void Type(int inInk, const QString& inText)
    {
        QLineEdit* edit = fGrid->GetEntry(inInk)->findChild<QLineEdit*>();
        fGrid->GetEntry(inInk)->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, inText);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    std::unique_ptr<GQUICMYKColoredSliderGrid> fGrid;
};

TEST_F(CMYKGridTest, NewGridRampsFromWhiteToEachInk)
{
    const QRgb inks[] = {qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(0, 0, 0)};
    for (int ink = 0; ink < 4; ++ink) {
        EXPECT_EQ(EntryText(ink), QStringLiteral("0.00"));
        EXPECT_EQ(FirstColumn(ink), qRgb(255, 255, 255)) << ink;
        // The last column stops one step short of the pure ink.
        const QRgb last = LastColumn(ink);
        EXPECT_LE(qAbs(qRed(last) - qRed(inks[ink])), 3) << ink;
        EXPECT_LE(qAbs(qGreen(last) - qGreen(inks[ink])), 3) << ink;
        EXPECT_LE(qAbs(qBlue(last) - qBlue(inks[ink])), 3) << ink;
    }
    UiTest::SavePicture(fGrid.get(), QStringLiteral("cmyk-slider-grid"));
}

TEST_F(CMYKGridTest, TypingMagentaRecoloursTheOtherRamps)
{
    QSignalSpy spy(fGrid.get(), &GQUICMYKColoredSliderGrid::ValueChanged);
    Type(GQUICMYKColoredSliderGrid::cMagenta, QStringLiteral("50"));
    EXPECT_EQ(spy.count(), 1);
    double c, m, y, k;
    fGrid->GetValue(c, m, y, k);
    EXPECT_EQ(m, 0.5);
    EXPECT_EQ(c + y + k, 0.0);
    EXPECT_EQ(EntryText(GQUICMYKColoredSliderGrid::cMagenta), QStringLiteral("50.00"));
    for (int ink : {0, 2, 3})
        EXPECT_EQ(FirstColumn(ink), qRgb(255, 127, 255)) << ink;
}

TEST_F(CMYKGridTest, SetValueRefreshesSilentlyWithIndependentColours)
{
    QSignalSpy spy(fGrid.get(), &GQUICMYKColoredSliderGrid::ValueChanged);
    fGrid->SetValue(0.2, 0.4, 0.1, 0.3);
    EXPECT_EQ(spy.count(), 0);
    const QRgb expected[] = {qRgb(178, 107, 160), qRgb(142, 178, 160), qRgb(142, 107, 178), qRgb(204, 153, 229)};
    const char* texts[] = {"20.00", "40.00", "10.00", "30.00"};
    for (int ink = 0; ink < 4; ++ink) {
        EXPECT_EQ(FirstColumn(ink), expected[ink]) << ink;
        EXPECT_EQ(EntryText(ink), QLatin1String(texts[ink]));
    }

    fGrid->SetValue(1.5, 0, 0, 0);
    EXPECT_EQ(EntryText(0), QStringLiteral("100.00"));
    EXPECT_EQ(fGrid->GetSlider(0)->GetValue(), 1.0);
    double c, m, y, k;
    fGrid->GetValue(c, m, y, k);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(CMYKGridTest, UnchangedValueIsSkippedUnlessCleared)
{
    fGrid->SetValue(0.5, 0, 0, 0);
    // Put a different text in an entry without telling the grid.
    {
        QSignalBlocker blocker(fGrid->GetEntry(1));
        fGrid->GetEntry(1)->setValue(77);
    }
    fGrid->SetValue(0.5, 0, 0, 0);
    EXPECT_EQ(EntryText(1), QStringLiteral("77.00"));  // nothing refreshed

    fGrid->Clear();
    for (int ink = 0; ink < 4; ++ink)
        EXPECT_TRUE(EntryText(ink).isEmpty());
    fGrid->SetValue(0, 0, 0, 0);  // same colour, but the fields are empty
    for (int ink = 0; ink < 4; ++ink)
        EXPECT_EQ(EntryText(ink), QStringLiteral("0.00"));
}

TEST_F(CMYKGridTest, DraggingBlackUpdatesLive)
{
    GQUIColoredSlider* black = fGrid->GetSlider(GQUICMYKColoredSliderGrid::cBlack);
    QWindow* window = fGrid->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fGrid.get()));
    const QPoint origin = black->mapTo(fGrid.get(), QPoint(0, 0));
    QSignalSpy spy(fGrid.get(), &GQUICMYKColoredSliderGrid::ValueChanged);
    QTest::mousePress(window, Qt::LeftButton, {}, origin + QPoint(5, 8));
    QTest::mouseMove(window, origin + QPoint(black->width() / 2, 8));
    EXPECT_TRUE(fGrid->IsDragging());
    QTest::mouseMove(window, origin + QPoint(black->width() + 30, 8));
    EXPECT_EQ(EntryText(GQUICMYKColoredSliderGrid::cBlack), QStringLiteral("100.00"));
    EXPECT_EQ(FirstColumn(0), qRgb(0, 0, 0));  // the other ramps went black
    QTest::mouseRelease(window, Qt::LeftButton, {}, origin + QPoint(black->width() + 30, 8));
    EXPECT_FALSE(fGrid->IsDragging());
    EXPECT_EQ(spy.count(), 4);  // press, two moves, release: no echo from the refreshes
}

TEST_F(CMYKGridTest, CompactEntryReportsOnlyFinishedEdits)
{
    GQUICMYKColorEntry entry;
    entry.show();
    QSignalSpy spy(&entry, &GQUICMYKColorEntry::ValueChanged);
    entry.SetValue(0.123456, 0, 0, 1.4);
    EXPECT_EQ(entry.GetEntry(0)->findChild<QLineEdit*>()->text(), QStringLiteral("12.35"));
    EXPECT_EQ(entry.GetEntry(3)->value(), 100.0);
    EXPECT_EQ(spy.count(), 0);
    QLineEdit* edit = entry.GetEntry(1)->findChild<QLineEdit*>();
    entry.GetEntry(1)->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("40"));
    EXPECT_EQ(spy.count(), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 1);
    double c, m, y, k;
    entry.GetValue(c, m, y, k);
    EXPECT_DOUBLE_EQ(m, 0.4);
    UiTest::SavePicture(&entry, QStringLiteral("cmyk-color-entry"));
}

// An entry that has the focus finishes its editing while the line is being
// destroyed; the line must not report that as a change of its own.
TEST_F(CMYKGridTest, CompactEntryGoingAwayWithTheFocusReportsNothing)
{
    QWidget window;
    auto* entry = new GQUICMYKColorEntry(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int reports = 0;
    QObject counter;
    QObject::connect(entry, &GQUICMYKColorEntry::ValueChanged, &counter, [&reports] { ++reports; });
    entry->GetEntry(2)->setFocus();
    QTest::keyClicks(entry->GetEntry(2)->findChild<QLineEdit*>(), QStringLiteral("7"));
    reports = 0;  // the focus move itself finished the first entry's editing
    delete entry;
    EXPECT_EQ(reports, 0);
}

}  // namespace
