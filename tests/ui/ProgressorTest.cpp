// The progress window and the progress centre: the thousandth rule of the
// determinate bar (also for maxima beyond 32-bit products), the cycling bar,
// placement, a size that fits the text and the bar at each display setting,
// the 0.05 s tick, and a cancel that stops work once.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "core/GException.h"
#include "core/GProgress.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/DisplaySettings.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/TimerClock.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIProgressor.h"
#include "ui/GQUIUndetermentProgressCenter.h"

namespace {

class ProgressorTest : public UiTest::LayerTest {
protected:
    void TearDown() override
    {
        GProgressCenter::SetInstance(nullptr);
        UiTest::LayerTest::TearDown();
    }
    static QProgressBar* Bar(GQUIProgressor* inWindow) { return inWindow->findChild<QProgressBar*>(); }

    GTestSupport::TimerClock fClock{100};
};

TEST(ProgressorNextUpdateTest, NextThousandthOfTheRange)
{
    const struct {
        int32_t Value, Maximum;
        int64_t Next;
    } cases[] = {
        {-1, 5000, 5},
        {6, 5000, 10},
        {4999, 5000, 5000},
        {1, 3000000, 3000},
        {2999999, 3000000, 3000000},
        {2000000000, 2100000000, 2001300000},
        {5, 0, 0},
        {5, -1, 0},
        {-1, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GQUIProgressor::ComputeNextUpdateValue(c.Value, c.Maximum), c.Next) << c.Value << "/" << c.Maximum;
}

TEST_F(ProgressorTest, DeterminateBarMovesOncePerThousandth)
{
    GQUIProgressor window(false, GString("Exporting"));
    window.SetMaximum(5000);
    EXPECT_EQ(window.GetNextUpdateValue(), 5);
    EXPECT_EQ(Bar(&window)->maximum(), 5000);
    const int before = Bar(&window)->value();
    for (int32_t v = 1; v <= 5; ++v) {
        window.SetValue(v);
        EXPECT_EQ(Bar(&window)->value(), before) << v;
    }
    window.SetValue(6);
    EXPECT_EQ(Bar(&window)->value(), 6);
    EXPECT_EQ(window.GetNextUpdateValue(), 10);
    window.SetText(GString("Page 3 of 12"));
    EXPECT_EQ(window.findChild<QLabel*>()->text(), QStringLiteral("Page 3 of 12"));
    window.SetValue(2500);
    UiTest::SavePicture(&window, QStringLiteral("progress-window"));

    // A maximum far beyond two million keeps the bar moving forward.
    window.SetMaximum(2100000000);
    window.ForceValue(2000000000);
    EXPECT_EQ(Bar(&window)->value(), 2000000000);
    EXPECT_EQ(window.GetNextUpdateValue(), 2001300000);
    window.SetMaximum(0);
    window.ForceValue(7);
    EXPECT_EQ(window.GetNextUpdateValue(), 0);
}

// Work that reaches its maximum fills the bar, whatever the range: the last
// thousandth is no step of its own.
TEST_F(ProgressorTest, BarIsFullWhenTheValueReachesTheMaximum)
{
    for (const int32_t maximum : {1, 7, 999, 1000, 2000, 5000, 3000000}) {
        GQUIProgressor window(false, GString("Exporting"));
        window.SetMaximum(maximum);
        for (const int32_t value : {maximum / 2, maximum - 1, maximum})
            window.SetValue(value);
        EXPECT_EQ(Bar(&window)->value(), maximum) << maximum;
        EXPECT_EQ(Bar(&window)->text(), QStringLiteral("100%")) << maximum;
        if (maximum == 2000)
            UiTest::SavePicture(&window, QStringLiteral("progress-window-full"));
    }
}

TEST_F(ProgressorTest, IndeterminateBarCycles)
{
    GQUIProgressor window(true, GString("Working"));
    EXPECT_FALSE(Bar(&window)->isTextVisible());
    std::vector<int> shown;
    for (int i = 0; i < 101; ++i) {
        window.ForceValue(1);
        shown.push_back(Bar(&window)->value());
        if (i == 40)
            UiTest::SavePicture(&window, QStringLiteral("progress-window-indeterminate"));
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(shown[i], i);
    EXPECT_EQ(shown[100], 0);
}

// The application's font at a point size for the scope.
class ApplicationFontScope {
public:
    explicit ApplicationFontScope(int inPoints) : fSaved(QApplication::font())
    {
        QFont font = fSaved;
        font.setPointSize(inPoints);
        QApplication::setFont(font);
    }
    ~ApplicationFontScope() { QApplication::setFont(fSaved); }
    ApplicationFontScope(const ApplicationFontScope&) = delete;
    ApplicationFontScope& operator=(const ApplicationFontScope&) = delete;

private:
    const QFont fSaved;
};

// What the text line above the bar needs in the window's font, with the
// layout's margins and spacing: each the least its layout gives it (its
// size hints as its size policy and its minimum size say: the empty text
// line is one line high, the bar never lower than its size hint).
QSize NeededForTextAndBar(const GQUIProgressor& inWindow)
{
    QLayout* layout = inWindow.layout();
    const auto least = [layout](QWidget* inWidget) { return layout->itemAt(layout->indexOf(inWidget))->minimumSize(); };
    const QSize text = least(inWindow.findChild<QLabel*>());
    const QSize bar = least(inWindow.findChild<QProgressBar*>());
    const QMargins margins = layout->contentsMargins();
    return QSize(qMax(text.width(), bar.width()) + margins.left() + margins.right(),
                 text.height() + layout->spacing() + bar.height() + margins.top() + margins.bottom());
}

// With the platform's usual 9-point font the window is 250 x 70 pixels,
// or as large as its text and bar need where a font's lines are taller.
TEST_F(ProgressorTest, FixedSizeNearTheLowerRightCornerAndNoStoredGeometry)
{
    QCursor::setPos(10, 10);
    const ApplicationFontScope font(9);
    {
        GQUIProgressor window(false, GString("Exporting"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isModal());
        const QSize size = QSize(250, 70).expandedTo(NeededForTextAndBar(window));
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        const QRect r = QGuiApplication::primaryScreen()->geometry();  // the cursor's screen
        EXPECT_EQ(window.pos(), QPoint(r.right() - size.width() - 30, r.bottom() - size.height() - 120));
        EXPECT_EQ(UiTest::CountHooks("modeless-opened"), 1);
    }
    EXPECT_EQ(UiTest::CountHooks("modeless-closed"), 1);
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    EXPECT_TRUE(settings.allKeys().filter(QStringLiteral("GQUIProgressor")).isEmpty());
}

// Run at each display setting by ProgressorAtEachSetting, and in the
// program's own run at its own.
class ProgressorDisplay : public ProgressorTest {
protected:
    // The bar is at least as high as it needs and its text fits in it.
    static void ExpectBarWhole(const QProgressBar* inBar)
    {
        SCOPED_TRACE(inBar->text().toStdString());
        EXPECT_GE(inBar->height(), inBar->minimumSizeHint().height());
        EXPECT_GE(inBar->width(), inBar->minimumSizeHint().width());
        EXPECT_LE(inBar->fontMetrics().height(), inBar->height());
        EXPECT_LE(inBar->fontMetrics().horizontalAdvance(inBar->text()), inBar->width());
        GTestSupport::ExpectInWindow(inBar, "bar");
    }
};

// The text line and the bar show whole in a window no smaller than
// 250 x 70.
TEST_F(ProgressorDisplay, TextAndBarShowWhole)
{
    GQUIProgressor window(false, GString("Exporting"));
    window.SetMaximum(12);
    window.SetValue(3);
    window.SetText(GString("Page 3 of 12"));
    EXPECT_EQ(Bar(&window)->text(), QStringLiteral("25%"));
    GTestSupport::ExpectTextShownWhole(window.findChild<QLabel*>());
    ExpectBarWhole(Bar(&window));
    EXPECT_GE(window.width(), 250);
    EXPECT_GE(window.height(), 70);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    UiTest::SavePicture(&window, QStringLiteral("progress-window-") + GTestSupport::CurrentDisplaySetting().Name);
}

// A text longer than the window widens it, its lower right corner staying
// where it was; a text wider than the screen makes it as wide as the
// screen, and no wider.
TEST_F(ProgressorDisplay, ALongerTextWidensTheWindowFromItsLowerRightCorner)
{
    GQUIProgressor window(false, GString("Exporting"));
    window.SetText(GString("Page 3 of 12"));
    const QPoint corner = window.geometry().bottomRight();
    const int width = window.width();
    // Wider than the window in its font, however narrow the font's letters.
    QString longer = QStringLiteral("Page 3 of 12: Brochure");
    while (window.fontMetrics().horizontalAdvance(longer) <= width)
        longer += QStringLiteral(", autumn");
    window.SetText(GQStringSupport::ToGString(longer, true));
    EXPECT_GT(window.width(), width);
    EXPECT_EQ(window.geometry().bottomRight(), corner);
    GTestSupport::ExpectTextShownWhole(window.findChild<QLabel*>());
    ExpectBarWhole(Bar(&window));

    window.SetText(GQStringSupport::ToGString(GTestSupport::TextWithScreenWideWord(), true));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry().width(), area.width());
    ExpectBarWhole(Bar(&window));
}

class ProgressorAtEachSetting : public testing::TestWithParam<GTestSupport::DisplaySetting> {};

TEST_P(ProgressorAtEachSetting, TextAndBarWhole)
{
    EXPECT_EQ(0, GTestSupport::RunTestsAt(GetParam(), "ProgressorDisplay.*"));
}

INSTANTIATE_TEST_SUITE_P(Display, ProgressorAtEachSetting, testing::ValuesIn(GTestSupport::DisplaySettings()),
                         GTestSupport::DisplaySettingName);

TEST_F(ProgressorTest, CentreTicksAtMostEveryFiftyMilliseconds)
{
    auto* centre = new GQUIUndetermentProgressCenter;
    GProgressCenter::SetInstance(centre);
    centre->Stop();  // no progressor: nothing happens
    auto* window = new GQUIProgressor(true, GString("Working"));
    centre->SetProgressor(window);
    fClock.Advance(0.06);
    centre->Stop();
    centre->Stop();
    EXPECT_EQ(Bar(window)->value(), 0);
    fClock.Advance(0.03);
    centre->Stop();
    EXPECT_EQ(Bar(window)->value(), 0);
    fClock.Advance(0.03);
    centre->Stop();
    EXPECT_EQ(Bar(window)->value(), 1);
}

TEST_F(ProgressorTest, AbortRequestThrowsOnce)
{
    GQUIUndetermentProgressCenter centre;
    EXPECT_NO_THROW(centre.ThrowIfAborted());
    centre.RequestAbort();
    EXPECT_THROW(centre.ThrowIfAborted(), GAbortException);
    EXPECT_NO_THROW(centre.ThrowIfAborted());
    EXPECT_NO_THROW(centre.Start(1.0));
}

// Work reports its steps through the framework's progress scopes; a click
// on a cancel button stops it at the next step.
TEST_F(ProgressorTest, WorkReportingThroughTheCentreStopsAtACancelClick)
{
    auto* centre = new GQUIUndetermentProgressCenter;
    GProgressCenter::SetInstance(centre);
    auto* window = new GQUIProgressor(true, GString("Working"));
    centre->SetProgressor(window);
    window->SetText(GString("Counting"));
    QPushButton cancel(QStringLiteral("Cancel"));
    QObject::connect(&cancel, &QPushButton::clicked, [centre]() { centre->RequestAbort(); });
    cancel.show();

    int done = 0;
    bool aborted = false;
    try {
        for (int step = 0; step < 1000; ++step) {
            GProgress progress(1.0);
            fClock.Advance(0.06);
            ++done;
            if (step == 20)
                QTest::mouseClick(&cancel, Qt::LeftButton);
        }
    } catch (const GAbortException&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(done, 21);
    EXPECT_EQ(Bar(window)->value(), 20);
    EXPECT_NO_THROW(GProgress(1.0));
}

}  // namespace
