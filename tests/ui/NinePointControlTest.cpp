// The nine-point anchor control: the bit and position table, the painted
// geometry read back from pixels, and drags with the real mouse (the cursor
// set before each move, as the control measures with the cursor position)
// that snap to allowed pairs and commit at the release.
#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUINinePointControl.h"

namespace {

using Control = GQUINinePointControl;

TEST(NinePointControl, BitsAndPositions)
{
    const int bits[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    const int positions[] = {0, 1, 8, 3, 2, 6, 4, 5, 7};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Control::GetBitForPosition(positions[i]), bits[i]);
        EXPECT_EQ(static_cast<int>(Control::GetPositionForBit(bits[i])), positions[i]);
    }
    EXPECT_EQ(Control::GetBitForPosition(9), 16);
    EXPECT_EQ(Control::GetBitForPosition(-1), 16);
    const GTable<GPositionSupport::Position> corners = Control::GetPositionsForMask(2 | 8 | 16 | 64);
    ASSERT_EQ(corners.GetCount(), 4);
    EXPECT_EQ(corners[0], GPositionSupport::cMinXMinY);
    EXPECT_EQ(corners[3], GPositionSupport::cMaxXMaxY);
}

class NinePointDragTest : public testing::Test {
protected:
    void Make(int inFrameMask, int inObjectMask, int inFrame, int inObject, bool inLinked)
    {
        fControl.reset(new Control(nullptr, inFrameMask, inObjectMask, inFrame, inObject, inLinked));
        fControl->resize(100, 100);
        fControl->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fControl.get()));
        fControl->grab();  // the mouse works with the geometry of the last paint
    }
    void Drag(QPoint inFrom, QPoint inTo)
    {
        QWindow* window = fControl->windowHandle();
        QCursor::setPos(fControl->mapToGlobal(inFrom));
        QTest::mousePress(window, Qt::LeftButton, {}, inFrom);
        const QPoint step = (inTo - inFrom) / 4;
        QPoint at = inFrom;
        for (int i = 0; i < 4; ++i) {
            at = (i == 3) ? inTo : at + step;
            QCursor::setPos(fControl->mapToGlobal(at));
            QTest::mouseMove(window, at);
            fControl->grab();
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, inTo);
    }
    std::pair<int, int> Value() const
    {
        int frame = 0, object = 0;
        fControl->GetValue(frame, object);
        return {frame, object};
    }
    std::unique_ptr<Control> fControl;
};

TEST_F(NinePointDragTest, PaintsTheCentredBox)
{
    Make(511, 511, 1, 1, false);
    const QImage image = fControl->grab().toImage();
    EXPECT_EQ(image.pixel(49, 49), QColor(Qt::gray).rgb());  // the dot on the anchor point
    EXPECT_EQ(image.pixel(40, 45), QColor(Qt::darkBlue).rgb());  // left edge of the 18-pixel box
    EXPECT_EQ(image.pixel(58, 45), QColor(Qt::darkBlue).rgb());  // right edge
    EXPECT_EQ(image.pixel(25, 30), qRgb(50, 50, 50));  // the inner square 25..74
    EXPECT_EQ(image.pixel(2, 30), qRgb(0, 0, 0));      // the outer frame
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    UiTest::SavePicture(fControl.get(), QStringLiteral("nine-point-control"));

    fControl->setEnabled(false);
    EXPECT_EQ(fControl->grab().toImage().pixel(10, 10), QColor(Qt::lightGray).rgb());
}

TEST_F(NinePointDragTest, DragSnapsAndCommitsAtRelease)
{
    Make(511, 511, 1, 1, false);
    QSignalSpy spy(fControl.get(), &Control::ValueChanged);
    // The box's top-left (40, 40) onto the inner square's top-left (25, 25).
    QWindow* window = fControl->windowHandle();
    QCursor::setPos(fControl->mapToGlobal(QPoint(49, 49)));
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(49, 49));
    QCursor::setPos(fControl->mapToGlobal(QPoint(34, 34)));
    QTest::mouseMove(window, QPoint(34, 34));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(Value(), std::make_pair(1, 1));  // not yet committed
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(34, 34));
    EXPECT_EQ(Value(), std::make_pair(2, 2));
    EXPECT_EQ(spy.count(), 1);
    UiTest::SavePicture(fControl.get(), QStringLiteral("nine-point-control-top-left"));

    // A drag that stays on the same pair emits nothing.
    fControl->grab();
    Drag(QPoint(30, 30), QPoint(31, 31));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(NinePointDragTest, MasksAndLinkingLimitThePairs)
{
    Make(2 | 8 | 16 | 64, 511, 2, 2, false);  // frame corners only
    Drag(QPoint(30, 30), QPoint(55, 30));     // towards the top centre
    int frame = Value().first;
    EXPECT_TRUE(frame == 2 || frame == 8 || frame == 16 || frame == 64) << frame;

    Make(0, 511, 1, 1, false);  // nothing allowed
    Drag(QPoint(49, 49), QPoint(15, 15));
    EXPECT_EQ(Value(), std::make_pair(1, 1));
    fControl->SetValue(64, 4);
    EXPECT_EQ(Value(), std::make_pair(64, 4));

    Make(511, 511, 1, 1, true);  // linked: 30-pixel box, equal pairs only
    Drag(QPoint(49, 49), QPoint(20, 20));
    EXPECT_EQ(Value().first, Value().second);
    EXPECT_NE(Value().first, 1);
    UiTest::SavePicture(fControl.get(), QStringLiteral("nine-point-control-linked"));
}

TEST_F(NinePointDragTest, NeverPaintedControlIgnoresDrags)
{
    fControl.reset(new Control(nullptr, 511, 511, 1, 1, false));
    QSignalSpy spy(fControl.get(), &Control::ValueChanged);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(49, 49), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fControl.get(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fControl.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fControl.get(), &release);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(Value(), std::make_pair(1, 1));
}

}  // namespace
