// The arrow button view: button states over the range, real clicks on the
// four buttons, Return and editing-finished in the entry, the clamped
// position and a moving maximum. The arrow pictures are drawn into a private
// artwork folder.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/GFileSystemBase.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIArrowButtonView.h"

namespace {

// A 12 x 12 arrow pointing left or right, with a bar at its tip for first and last.
void SaveArrow(const QString& inFile, bool inRight, bool inBar)
{
    QPixmap picture(12, 12);
    // A new pixmap has undefined content, so it is cleared before the arrow is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    // The left arrow mirrors the right one in the 12 pixels: the tip moves from 10 to 12 - 10 = 2,
    // the back from 3 to 12 - 3 = 9.
    const int tip = inRight ? 10 : 2, back = inRight ? 3 : 9;
    painter.drawPolygon(QPolygon({QPoint(back, 1), QPoint(tip, 6), QPoint(back, 11)}));
    if (inBar)
        painter.drawRect(inRight ? 10 : 0, 1, 2, 10);
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    picture.save(inFile);
}

class ArrowButtonViewTest : public UiTest::ArtworkTest {
protected:
    void SetUp() override
    {
        // The base class comes first, as the pictures go into its artwork folder. They must be in
        // place before a test makes its view.
        UiTest::ArtworkTest::SetUp();
        SaveArrow(QDir(fArtwork).filePath(QStringLiteral("Tix_first.png")), false, true);
        SaveArrow(QDir(fArtwork).filePath(QStringLiteral("Tix_prev.png")), false, false);
        SaveArrow(QDir(fArtwork).filePath(QStringLiteral("Tix_next.png")), true, false);
        SaveArrow(QDir(fArtwork).filePath(QStringLiteral("Tix_last.png")), true, true);
    }
    void TearDown() override
    {
        // The window goes before the base class cleans up, so no view is left when the artwork is
        // taken down.
        fWindow.reset();
        UiTest::ArtworkTest::TearDown();
    }
    // A shown and active window holding a view and a second focusable entry.
    GQUIArrowButtonView* MakeView(int inMinimum, int inMaximum)
    {
        // The window owns the view and the entry once the layout has taken them in. Pointers from
        // an earlier call end here with the old window, and the current ones with TearDown.
        fWindow.reset(new QWidget);
        auto* view = new GQUIArrowButtonView(nullptr, inMinimum, inMaximum);
        fOther = new QLineEdit;
        auto* layout = new QVBoxLayout(fWindow.get());
        layout->addWidget(view);
        layout->addWidget(fOther);
        fWindow->show();
        QApplication::setActiveWindow(fWindow.get());
        // Focus changes are delivered to an active window, and the test that tabs out of the entry
        // depends on them.
        EXPECT_TRUE(QTest::qWaitForWindowActive(fWindow.get()));
        return view;
    }
    // One digit per button in the order first, previous, next, last, with 1 for enabled. At the
    // start of a range this reads "0011", at its end "1100" and in between "1111".
    static QString States(GQUIArrowButtonView* inView)
    {
        QString states;
        for (QToolButton* button : {inView->GetFirstButton(), inView->GetPreviousButton(), inView->GetNextButton(),
                                    inView->GetLastButton()})
            states += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }
    std::unique_ptr<QWidget> fWindow;
    QLineEdit* fOther = nullptr;
};

TEST_F(ArrowButtonViewTest, ButtonsStepThroughTheRange)
{
    GQUIArrowButtonView* view = MakeView(1, 10);
    EXPECT_EQ(view->GetPositionEntry()->text(), QStringLiteral("1"));
    EXPECT_EQ(States(view), QStringLiteral("0011"));
    EXPECT_EQ(view->GetPositionEntry()->width(), 30);  // two characters and one more, 10 pixels each
    const QList<QLabel*> labels = view->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text() + labels[1]->text(), QStringLiteral("of10"));
    EXPECT_FALSE(view->GetNextButton()->icon().isNull());
    GTestSupport::ExpectTextsShownWhole(view->window());
    UiTest::SavePicture(view, QStringLiteral("arrow-button-view"));

    // Created after the view, so it counts what the clicks cause and nothing from the setup.
    QSignalSpy changed(view, &GQUIArrowButtonView::ValueChanged);
    struct Step {
        QToolButton* Button;
        const char* Text;
        const char* States;
    } steps[] = {
        {view->GetNextButton(), "2", "1111"},     {view->GetLastButton(), "10", "1100"},
        {view->GetPreviousButton(), "9", "1111"}, {view->GetFirstButton(), "1", "0011"},
    };
    int emitted = 0;
    // The steps build on one another: 1 to 2, to 10, back to 9 and to 1. Their order cannot be
    // changed without changing the expected texts. Each click has to report exactly once.
    for (const Step& step : steps) {
        QTest::mouseClick(step.Button, Qt::LeftButton);
        EXPECT_EQ(view->GetPositionEntry()->text(), QLatin1String(step.Text));
        EXPECT_EQ(States(view), QLatin1String(step.States)) << step.Text;
        EXPECT_EQ(changed.count(), ++emitted);
    }
    // A disabled button does nothing.
    QTest::mouseClick(view->GetPreviousButton(), Qt::LeftButton);
    EXPECT_EQ(view->GetPosition(), 1);
    EXPECT_EQ(changed.count(), emitted);
}

TEST_F(ArrowButtonViewTest, EqualBoundsDisableEveryButton)
{
    GQUIArrowButtonView* view = MakeView(5, 5);
    // With equal bounds the position is first and last at the same time, so both pairs of buttons
    // are off.
    EXPECT_EQ(States(view), QStringLiteral("0000"));
    EXPECT_EQ(view->GetPosition(), 5);
}

TEST_F(ArrowButtonViewTest, PositionIsClampedToTheRange)
{
    GQUIArrowButtonView* view = MakeView(3, 10);
    QSignalSpy changed(view, &GQUIArrowButtonView::ValueChanged);
    view->SetPosition(25);  // shown as it is
    EXPECT_EQ(view->GetPositionEntry()->text(), QStringLiteral("25"));
    // The entry keeps the 25 while GetPosition limits it to 10. The clamping happens on reading,
    // and the buttons follow the limited value.
    EXPECT_EQ(view->GetPosition(), 10);
    EXPECT_EQ(States(view), QStringLiteral("1100"));
    view->SetPosition(-4);
    EXPECT_EQ(view->GetPosition(), 3);
    view->GetPositionEntry()->clear();
    EXPECT_EQ(view->GetPosition(), 3);  // no number reads as 0, below the range
    // The two SetPosition calls reported. Clearing the entry directly did not.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ArrowButtonViewTest, ReturnAndLeavingTheEntryReportOnce)
{
    GQUIArrowButtonView* view = MakeView(1, 10);
    QLineEdit* entry = view->GetPositionEntry();
    QSignalSpy changed(view, &GQUIArrowButtonView::ValueChanged);
    QSignalSpy returnPressed(entry, &QLineEdit::returnPressed);
    entry->setFocus();
    // Selected so that the typed digit replaces the "1" that is already there.
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("4"));
    // Typing alone reports nothing; the report comes with Return or on leaving the entry.
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(returnPressed.count(), 0);  // consumed by the view
    EXPECT_EQ(view->GetPosition(), 4);
    EXPECT_EQ(States(view), QStringLiteral("1111"));
    QTest::keyClick(entry, Qt::Key_Enter);
    // Enter reports again although the number is still 4, so the key counts here and not a change
    // of value.
    EXPECT_EQ(changed.count(), 2);

    // Typing and tabbing away: one report from the editing-finished signal.
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("10"));
    QTest::keyClick(entry, Qt::Key_Tab);
    EXPECT_TRUE(fOther->hasFocus());
    // One more than before: leaving the entry must not report twice.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(view->GetPosition(), 10);
    EXPECT_EQ(States(view), QStringLiteral("1100"));
}

TEST_F(ArrowButtonViewTest, MovingTheMaximum)
{
    GQUIArrowButtonView* view = MakeView(1, 10);
    // Set before the spy exists, so this report does not enter the counts below.
    view->SetPosition(8);
    QSignalSpy changed(view, &GQUIArrowButtonView::ValueChanged);

    view->SetMaximum(20);  // the position stays inside: no report
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(view->GetPositionEntry()->text(), QStringLiteral("8"));
    EXPECT_EQ(States(view), QStringLiteral("1111"));

    // Position 8 lies beyond the new end, so it drops to 5, and this change is reported once.
    view->SetMaximum(5);  // the position follows the end
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view->GetPositionEntry()->text(), QStringLiteral("5"));
    EXPECT_EQ(States(view), QStringLiteral("1100"));

    view->SetMaximum(1000);  // a longer maximum widens the entry
    // Four digits and one spare character at 10 pixels each make 50.
    EXPECT_EQ(view->GetPositionEntry()->width(), 50);
    EXPECT_EQ(view->findChildren<QLabel*>()[1]->text(), QStringLiteral("1000"));

    // The range from 1 to 0 holds no number, so the entry is emptied and no button has anywhere to
    // go.
    view->SetMaximum(0);  // below the minimum: no position
    EXPECT_TRUE(view->GetPositionEntry()->text().isEmpty());
    EXPECT_EQ(States(view), QStringLiteral("0000"));
}

}  // namespace
