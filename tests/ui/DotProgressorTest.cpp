// The dot progressor: stage numbering, moving on and failing, the shared
// label for wide dots, stage data, and the dot's colours and blinking.
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/ChildProcess.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIDotProgressItem.h"
#include "ui/GQUIDotProgressor.h"

namespace {

// Checks the progressor through its stage data, its signals and the colours its dots really paint.
// Stages are added first and then made current one after another; each dot's state number selects
// its colour, and the progressor updates those states as it moves, fails or resets. Colour checks
// grab the widget's picture and take the commonest pixel near the dot's centre, so they test the
// painting and not just the stored state.
class DotProgressorTest : public UiTest::LayerTest {
protected:
    // The colour that most of the dot's middle shows: the stage's symbol
    // drawn on it covers less, however wide the font draws it.
    static QColor CentreColour(GQUIDotProgressItem* inDot)
    {
        const QImage picture = inDot->grab().toImage();
        // A dot showing its label has a text band below it. Taking the band off the height before
        // halving puts the sample at the centre of the dot, not of the whole widget.
        const int textBand = inDot->GetShowLabel() ? inDot->fontMetrics().height() + GQUIDotProgressItem::cLabelGap : 0;
        const QPoint centre(picture.width() / 2, (picture.height() - textBand) / 2);
        const int radius = 9;
        QHash<QRgb, int> counts;
        // Only pixels within the circle are counted, 253 of them for a radius of 9, so the corners
        // of the square never weigh in.
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x)
                if (x * x + y * y <= radius * radius)
                    ++counts[picture.pixel(centre + QPoint(x, y))];
        QRgb most = 0;
        // The hash gives 0 for a colour it does not hold, so the starting value loses to the first
        // colour found unless it was itself counted.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(most))
                most = it.key();
        return QColor(most);
    }
};

TEST_F(DotProgressorTest, StagesCountFromZeroForEveryOperation)
{
    GQUIDotProgressor progressor;
    // AddStage returns the number of stages so far, while the other calls take an index from zero.
    // The third stage returns 3 and is read back with index 2; index 3 is already out of range.
    EXPECT_EQ(progressor.AddStage(QLatin1Char('1'), QStringLiteral("Load"), 10), 1);
    EXPECT_EQ(progressor.AddStage(QLatin1Char('2'), QStringLiteral("Check"), 20), 2);
    EXPECT_EQ(progressor.AddStage(QLatin1Char('3'), QStringLiteral("Send"), 30), 3);
    EXPECT_EQ(progressor.GetData(0).toInt(), 10);
    EXPECT_EQ(progressor.GetLabel(0), QStringLiteral("Load"));
    EXPECT_EQ(progressor.GetData(2).toInt(), 30);
    EXPECT_FALSE(progressor.GetData(3).isValid());
    EXPECT_FALSE(progressor.GetData(-1).isValid());
    // Data given to AddStage is kept under the default role only, so asking for another role finds
    // nothing, here and in FindData below.
    EXPECT_FALSE(progressor.GetData(1, Qt::DisplayRole).isValid());
    EXPECT_EQ(progressor.GetLabel(3), QString());
    EXPECT_EQ(progressor.FindData(10), 0);
    EXPECT_EQ(progressor.FindData(30), 2);
    EXPECT_EQ(progressor.FindData(99), -1);
    EXPECT_EQ(progressor.FindData(10, Qt::DisplayRole), -1);
}

TEST_F(DotProgressorTest, MovingOnFailingAndResetting)
{
    GQUIDotProgressor progressor;
    for (const char* label : {"Load", "Check", "Send"})
        progressor.AddStage(QLatin1Char(label[0]), QString::fromLatin1(label));
    QSignalSpy changes(&progressor, &GQUIDotProgressor::StageChanged);
    // Three stages have indices 0 to 2, so 3 is refused and no stage becomes current.
    EXPECT_FALSE(progressor.SetStage(3));
    EXPECT_TRUE(progressor.SetStage(0));
    EXPECT_EQ(progressor.GetItem(0)->GetState(), 1);
    EXPECT_TRUE(progressor.GetItem(0)->IsBlinking());
    // Setting the stage that is already current is refused and emits no signal.
    EXPECT_FALSE(progressor.SetStage(0));
    EXPECT_TRUE(progressor.SetStage(1));
    // Moving on puts the stage left behind into state 4, the dark green one, and ends its
    // blinking.
    EXPECT_EQ(progressor.GetItem(0)->GetState(), 4);
    EXPECT_FALSE(progressor.GetItem(0)->IsBlinking());
    EXPECT_EQ(progressor.GetSharedLabel()->text(), QStringLiteral("Check"));
    // State 3 marks the current stage as failed. From then on SetStage refuses to move, so stage 1
    // stays current and the count stays at the two successful moves.
    progressor.SetCurrentStageState(3);
    EXPECT_FALSE(progressor.SetStage(2));
    EXPECT_EQ(progressor.GetCurrentStage(), 1);
    EXPECT_EQ(progressor.GetItem(1)->GetState(), 3);
    EXPECT_EQ(changes.count(), 2);

    progressor.show();
    UiTest::SavePicture(&progressor, QStringLiteral("dot-progressor"));
    EXPECT_EQ(CentreColour(progressor.GetItem(0)), QColor(Qt::darkGreen));
    EXPECT_EQ(CentreColour(progressor.GetItem(1)), QColor(Qt::red));
    EXPECT_EQ(CentreColour(progressor.GetItem(2)), QColor(Qt::gray));

    // Reset emits one more change, returns every dot to state 0 and lifts the block left by the
    // failed stage, so stage 0 can be set again.
    progressor.Reset();
    EXPECT_EQ(progressor.GetCurrentStage(), -1);
    EXPECT_EQ(changes.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(progressor.GetItem(i)->GetState(), 0);
    EXPECT_TRUE(progressor.SetStage(0));
}

TEST_F(DotProgressorTest, AWideDotMovesLabelsIntoTheSharedLabel)
{
    GQUIDotProgressor progressor;
    progressor.AddStage(QLatin1Char('1'), QStringLiteral("A"));
    progressor.AddStage(QLatin1Char('2'), QStringLiteral("B"));
    auto* grid = qobject_cast<QGridLayout*>(progressor.layout());
    EXPECT_EQ(grid->horizontalSpacing(), 8);  // equal 32-pixel dots leave no gap
    EXPECT_FALSE(progressor.IsSharedLabelMode());
    EXPECT_TRUE(progressor.GetItem(0)->GetShowLabel());
    // One label that is too wide switches the whole row: the dots added earlier hide their labels
    // too, and each keeps its text as a tooltip.
    progressor.AddStage(QLatin1Char('3'), QStringLiteral("A label much too wide to fit under a single dot"));
    EXPECT_TRUE(progressor.IsSharedLabelMode());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(progressor.GetItem(i)->GetShowLabel());
    EXPECT_EQ(progressor.GetItem(0)->toolTip(), QStringLiteral("A"));
    EXPECT_EQ(progressor.GetItem(2)->toolTip(), QStringLiteral("A label much too wide to fit under a single dot"));
    progressor.show();
    EXPECT_TRUE(progressor.GetSharedLabel()->isVisible());
    progressor.SetStage(2);
    EXPECT_EQ(progressor.GetSharedLabel()->text(), progressor.GetLabel(2));
    progressor.adjustSize();
    UiTest::SavePicture(&progressor, QStringLiteral("dot-progressor-shared-label"));

    QWidget notAGrid;
    auto* other = new GQUIDotProgressor(&notAGrid);
    // The dots are placed in the progressor's own grid layout. With that layout gone, AddStage
    // adds nothing and returns -1.
    delete other->layout();
    EXPECT_EQ(other->AddStage(QLatin1Char('x'), QStringLiteral("x")), -1);
}

TEST_F(DotProgressorTest, DotStatesColoursAndBlinking)
{
    GQUIDotProgressItem dot(QLatin1Char('!'), QStringLiteral("Stage"));
    // The position in this array is the state number, from 0 for grey to 4 for dark green.
    const QColor colours[] = {Qt::gray, Qt::green, QColor(255, 140, 0), Qt::red, Qt::darkGreen};
    for (int state = 0; state < 5; ++state)
        EXPECT_EQ(dot.GetColour(state), colours[state]);
    // Each side is at least 32 pixels, so 10 by 10 becomes 32 by 32. The height comes first: 40,
    // 50 gives a dot 50 wide and 40 high.
    dot.SetDotSize(10, 10);
    EXPECT_EQ(dot.GetDotSize(), QSize(32, 32));
    dot.SetDotSize(40, 50);
    EXPECT_EQ(dot.GetDotSize(), QSize(50, 40));
    dot.SetDotSize(32, 32);
    dot.show();
    dot.SetState(2);
    EXPECT_EQ(CentreColour(&dot), QColor(255, 140, 0));
    dot.SetState(7);  // no such state
    EXPECT_EQ(dot.GetState(), 2);

    dot.SetState(1);
    EXPECT_TRUE(dot.IsBlinking());
    EXPECT_EQ(CentreColour(&dot), QColor(Qt::gray));  // the dark phase first
    // The blink changes phase while events are processed, so the green phase is polled for with a
    // deadline instead of being read once.
    QTRY_COMPARE_WITH_TIMEOUT(CentreColour(&dot), QColor(Qt::green), GTestSupport::cChildDeadlineMilliseconds);
    // Setting state 1 again while the dot blinks stops the blinking.
    dot.SetState(1);
    EXPECT_FALSE(dot.IsBlinking());
    UiTest::SavePicture(&dot, QStringLiteral("dot-progress-item"));

    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // The pictures are given in state order. Only the fourth is red, so a red centre in state 3
    // proves that the right one is drawn.
    GQUIDotProgressor pictures(blue, blue, blue, red, blue);
    pictures.AddStage(QChar(), QStringLiteral("Pictured"));
    pictures.SetStage(0);
    pictures.SetCurrentStageState(3);
    pictures.show();
    // A dot drawn from pictures has no colour of its own to report.
    EXPECT_FALSE(pictures.GetItem(0)->GetColour(0).isValid());
    EXPECT_EQ(CentreColour(pictures.GetItem(0)), QColor(Qt::red));
}

}  // namespace
