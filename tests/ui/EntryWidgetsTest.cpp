// Line edits, text-setting functions, the line widget and the collapsible
// frames and group.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QPointer>
#include <QStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"
#include "ui/GQUIExpandCollapseWidget.h"
#include "ui/GQUILineEdit.h"
#include "ui/GQUISupport.h"

namespace {

// A widget of a fixed size hint, to sit inside a line edit.
class FixedHint : public QWidget {
public:
    // The width given here is the number from which the padding and minimum-width checks below are
    // worked out. The height is the same 10 in each instance.
    explicit FixedHint(int inWidth) : fWidth(inWidth) {}
    QSize sizeHint() const override { return QSize(fWidth, 10); }

private:
    int fWidth;
};

TEST(LineEditWithWidgetsTest, PaddingFollowsTheVisibleWidgets)
{
    // Both inner widgets start hidden, so positioning them writes no style sheet at all. The edit
    // is never shown, and Qt holds back the resize event of such a widget, which is why the test
    // calls PositionWidgets itself.
    GQUILineEditWithWidgets edit(new FixedHint(16), new FixedHint(16));
    edit.resize(200, 24);
    edit.PositionWidgets();
    EXPECT_TRUE(edit.styleSheet().isEmpty());
    edit.SetRightWidgetVisible(true);
    // The whole string is compared, trailing space included. The hidden left widget counts as 0
    // and the right one as its hint of 16.
    EXPECT_EQ(edit.styleSheet(), QStringLiteral("QLineEdit { padding-left: 0px; padding-right: 16px; } "));
    EXPECT_TRUE(edit.IsLeftWidgetHidden());
    EXPECT_FALSE(edit.IsRightWidgetHidden());
}

TEST(LineEditWithWidgetsTest, LeftWidgetGivesWayDownToTwentyPixels)
{
    FixedHint* left = new FixedHint(40);
    GQUILineEditWithWidgets edit(left, new FixedHint(30));
    // The frame width depends on the running style, so it is measured and the expected sizes are
    // computed from it.
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    edit.show();
    edit.SetLeftWidgetVisible(true);
    edit.SetRightWidgetVisible(true);
    // 56 + 2 frames wide leaves 56 pixels for 40 + 30 + one frame.
    edit.resize(56 + 2 * frame, 24);
    // The hints and one frame need 70 + frame pixels where 56 are free, and the left widget alone
    // gives up the difference. With a frame of 2 that is 72 - 56 = 16, so it shrinks from 40 to 24
    // and the left padding follows it.
    const int expected = 40 - (70 + frame - 56);
    EXPECT_EQ(left->width(), qMax(20, expected));
    EXPECT_TRUE(edit.styleSheet().contains(QStringLiteral("padding-left: %1px").arg(qMax(20, expected))));
    // Now 40 - 2 * frame pixels are free, so the shortage is 30 + 3 * frame. Taking that from 40
    // would leave at most 10, and the lower limit of 20 applies instead.
    edit.resize(40, 24);
    EXPECT_EQ(left->width(), 20);

    // The minimum width counts the full hints, not the left widget's present 20 pixels: with
    // argument 3 and a frame of 2 it is 2 * 3 + 70 = 76. With argument 9 only the floor of 50
    // remains.
    EXPECT_GE(edit.GetMinimumWidth(3), 50);
    EXPECT_EQ(edit.GetMinimumWidth(9), 50);
    EXPECT_EQ(edit.GetMinimumWidth(3), qMax(50, 2 * (frame + 1) + 70));

    // A QPointer turns null when its object is destroyed. No event loop runs in between, so
    // SetLeftWidget deletes the old widget at once, and the pointer in left must not be used after
    // it.
    QPointer<QWidget> old = left;
    edit.SetLeftWidget(new FixedHint(10));
    EXPECT_TRUE(old.isNull());
}

TEST(LineWidgetTest, SizeHintAndLineWidth)
{
    GQUILineWidget line;
    EXPECT_EQ(line.sizeHint().height(), 3);
    // The height asked for is not simply the line width: a width of 4 asks for 5 rows.
    line.SetLineWidth(4);
    EXPECT_EQ(line.sizeHint().height(), 5);
    // A width of 0 is ignored by the setter, which keeps the 4, while the constructor replaces it
    // with 3.
    line.SetLineWidth(0);
    EXPECT_EQ(line.GetLineWidth(), 4);
    GQUILineWidget defaulted(0, Qt::red);
    EXPECT_EQ(defaulted.GetLineWidth(), 3);

    // A 3-pixel line lies one pixel below the top: rows 0 to 2, centred on 1.
    GQUILineWidget painted;
    // The widget is made taller than its hint to show that the line stays at the top. Centred in 8
    // rows, a 3-pixel line would reach row 5, which has to keep the background.
    painted.resize(20, 8);
    QImage picture = painted.grab().toImage();
    EXPECT_EQ(picture.pixelColor(10, 1), QColor(Qt::black));
    EXPECT_NE(picture.pixelColor(10, 5), QColor(Qt::black));
}

TEST(LineEditTest, CompleterPopupKeepsNavigationKeys)
{
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    GQUILineEdit* edit = new GQUILineEdit;
    QLineEdit* next = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(next);
    QCompleter* completer = new QCompleter(QStringList{QStringLiteral("apple"), QStringLiteral("apricot")}, edit);
    edit->setCompleter(completer);
    window.show();
    // Keyboard focus only takes effect inside the active window, so activation comes before
    // setFocus.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    QTest::keyClicks(edit, QStringLiteral("ap"));
    // Both words begin with "ap", so the popup has something to offer. The key checks that follow
    // mean nothing without it, hence the ASSERT.
    ASSERT_TRUE(completer->popup()->isVisible());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    // While the popup is up, Return must not count as the edit's own returnPressed. Once the popup
    // is hidden, the same key emits it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 0);
    completer->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
}

// The subclass adds nothing to LayerTest's set-up and only gives these tests a suite name of their
// own.
class TextSettingTest : public UiTest::LayerTest {};

TEST_F(TextSettingTest, EqualTextIsNotSetAgain)
{
    QLineEdit edit(QStringLiteral("same"));
    QSignalSpy changes(&edit, &QLineEdit::textChanged);
    // Both overloads, for GString and QString, have to leave an equal text alone.
    // QLineEdit::setText would also drop the selection and the undo history.
    GQUISupport::SetTextIfDifferent(&edit, GString("same"));
    GQUISupport::SetTextIfDifferent(&edit, QStringLiteral("same"));
    EXPECT_EQ(changes.count(), 0);
    GQUISupport::SetTextIfDifferent(&edit, GString("other"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("other"));
}

TEST_F(TextSettingTest, ClearFocusWithinOnlyTakesItFromTextEntries)
{
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLineEdit* edit = new QLineEdit;
    QPushButton* button = new QPushButton(QStringLiteral("Button"));
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    // The button comes first to show that focus on something other than a text entry survives the
    // call.
    button->setFocus();
    GQUISupport::ClearFocusWithin(&window);
    EXPECT_TRUE(button->hasFocus());
    edit->setFocus();
    GQUISupport::ClearFocusWithin(&window);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_TRUE(GQUISupport::IsTextEntry(edit));
    EXPECT_FALSE(GQUISupport::IsTextEntry(button));
}

TEST(CollapsibleFrameTest, DisplayFlagsDecideHeaderAndContent)
{
    GQUICollapsibleFrame frame(nullptr, QStringLiteral("Options"), QStringLiteral("Options..."), false, 7);
    QWidget* header = new QWidget;
    QWidget* content = new QWidget;
    frame.SetHeaderWidget(header);
    frame.SetContentWidget(content);
    // The frame is never shown, so isVisible would be false throughout; isHidden tells what each
    // widget was itself set to. With this flag the header stays while the frame is closed.
    frame.SetDisplayFlags(GQUICollapsibleFrame::cHeaderAlwaysShown);
    EXPECT_FALSE(header->isHidden());
    EXPECT_TRUE(content->isHidden());
    EXPECT_EQ(frame.GetTitleLabel()->text(), QStringLiteral("Options..."));
    frame.SetExpanded(true);
    EXPECT_FALSE(content->isHidden());
    EXPECT_EQ(frame.GetTitleLabel()->text(), QStringLiteral("Options"));

    // The new flags replace the old ones. The frame is still expanded, yet its content is hidden.
    frame.SetDisplayFlags(GQUICollapsibleFrame::cContentNeverShown);
    EXPECT_TRUE(content->isHidden());
    EXPECT_FALSE(header->isHidden());  // open, no header flag: shown with the state
    frame.SetDisplayFlags(GQUICollapsibleFrame::cHeaderHidden);
    EXPECT_TRUE(header->isHidden());
}

TEST(CollapsibleFrameTest, ClickOnAClosedFrameOpensItOnce)
{
    GQUICollapsibleFrame frame(nullptr, QStringLiteral("Open"), QStringLiteral("Closed"), false, 3);
    frame.SetContentWidget(new QLabel(QStringLiteral("Content of the pane")));
    frame.show();
    QSignalSpy changes(&frame, &GQUICollapsibleFrame::StateChanged);
    QTest::mouseClick(frame.GetButton(), Qt::LeftButton);
    // The ASSERT protects the reads of changes[0] below. The signal carries the frame's id, 3, and
    // then the new state.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 3);
    EXPECT_TRUE(changes[0][1].toBool());
    EXPECT_TRUE(frame.IsExpanded());
    UiTest::SavePicture(&frame, QStringLiteral("collapsible-frame"));
}

TEST(CollapsibleFrameTest, ButtonSignIsAMinusWhenOpenAndAPlusWhenClosed)
{
    GQUIExpandCollapseButton button(false);
    button.resize(24, 24);
    QImage closed = button.grab().toImage();
    button.SetExpanded(true);
    QImage open = button.grab().toImage();
    // The strokes cross at column 8, row 12. Pixel (8, 10) lies on the vertical stroke only, and
    // pixel (7, 12) on the horizontal one only.
    const int x0 = 4;
    const int m = 12;
    // The vertical stroke of the plus only while closed.
    EXPECT_NE(closed.pixelColor(x0 + 4, m - 2), open.pixelColor(x0 + 4, m - 2));
    // The horizontal stroke in both.
    EXPECT_EQ(closed.pixelColor(x0 + 3, m), open.pixelColor(x0 + 3, m));
}

TEST(CollapsibleGroupTest, SeparatorsBetweenClosedPanes)
{
    GQUICollapsibleGroup group;
    for (int id = 1; id <= 3; ++id)
        group.AddFrame(new GQUICollapsibleFrame(nullptr, QStringLiteral("Pane %1").arg(id),
                                                QStringLiteral("Pane %1").arg(id), false, id));
    group.show();
    // Separators are looked up by the id of the pane they precede. The first pane has nothing
    // before it, so its separator stays hidden.
    EXPECT_TRUE(group.GetSeparator(1)->isHidden());
    EXPECT_FALSE(group.GetSeparator(2)->isHidden());
    EXPECT_FALSE(group.GetSeparator(3)->isHidden());
    UiTest::SavePicture(&group, QStringLiteral("collapsible-group"));

    QSignalSpy changes(&group, &GQUICollapsibleGroup::ItemStateChanged);
    QTest::mouseClick(group.GetFrame(2)->GetButton(), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1);
    // Opening pane 2 hides the separators on both its sides, its own and that of pane 3. An id
    // that was never added yields nullptr.
    EXPECT_TRUE(group.GetSeparator(2)->isHidden());
    EXPECT_TRUE(group.GetSeparator(3)->isHidden());
    EXPECT_EQ(group.GetFrame(9), nullptr);
}

}  // namespace

namespace {

TEST(ExpandCollapseWidgetTest, ButtonTogglesTheContent)
{
    QLabel* content = new QLabel(QStringLiteral("Content"));
    GQUIExpandCollapseWidget pane(content, true, 3, false, QStringLiteral("Title"));
    pane.show();
    EXPECT_TRUE(content->isHidden());
    QSignalSpy changes(&pane, &GQUIExpandCollapseWidget::StateChanged);
    QTest::mouseClick(pane.GetButton(), Qt::LeftButton);
    EXPECT_FALSE(content->isHidden());
    EXPECT_TRUE(pane.IsExpanded());
    EXPECT_EQ(changes.count(), 1);
    UiTest::SavePicture(&pane, QStringLiteral("expand-collapse-widget"));
    // Unlike a silent setter, SetExpanded emits StateChanged just as a click does, so the count
    // rises to 2.
    pane.SetExpanded(false);
    EXPECT_TRUE(content->isHidden());
    EXPECT_EQ(changes.count(), 2);
}

TEST(FlatGroupBoxTest, SizeHintAddsTheHeaderAndTheFrame)
{
    GQUIFlatGroupBox box(QStringLiteral("Group"));
    (new QVBoxLayout(&box))->addWidget(new QCheckBox(QStringLiteral("Inside the group")));
    const QSize header = box.HeaderSize();
    EXPECT_GT(header.width(), box.fontMetrics().horizontalAdvance(QStringLiteral("Group")));
    const int lw = box.lineWidth();
    // The qualified call bypasses the box's own override and gives the plain widget's hint. The
    // box adds the header and a frame line above and below: with a line width of 1, a hint of 30
    // and a header of 16, the height is 48.
    EXPECT_EQ(box.sizeHint().height(), 2 * lw + box.QWidget::sizeHint().height() + header.height());
    // The top margin makes the layout start below the frame line and the header.
    EXPECT_EQ(box.contentsMargins().top(), lw + header.height());
    box.resize(box.sizeHint() + QSize(60, 40));
    UiTest::SavePicture(&box, QStringLiteral("flat-group-box"));
}

}  // namespace
