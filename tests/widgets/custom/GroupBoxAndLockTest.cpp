/*
 * Checks a group box with a clickable title line and a tool button that shows a padlock. The box
 * tests send clicks, keys and tool tip events to the title and to the contents, and expect a
 * reaction only from a title that is shown. With the tie switched on, the checked state also
 * enables or disables the layout of the contents. The button's tests compare its icon and tool tip
 * after each click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXLineGroupBox.h"
#include "widgets/custom/GDUXLockToolButton.h"

namespace {
// A shown window that holds one group box with a line edit inside. The window owns both as child
// widgets, so nothing has to be deleted by hand.
struct GroupBoxWindow {
    GroupBoxWindow(bool inTie, const QString& inText = "Options") : Box(new GDUXLineGroupBox(&Window, inText, inTie))
    {
        auto* outer = new QVBoxLayout(&Window);
        outer->addWidget(Box);
        auto* inner = new QVBoxLayout(Box);
        Edit = new QLineEdit("grouped");
        inner->addWidget(Edit);
        Window.resize(260, 90);
        Window.show();
    }
    // Must stay declared before Box: members are constructed in this order, and the box takes the
    // window as its parent.
    QWidget Window;
    GDUXLineGroupBox* Box;
    QLineEdit* Edit;
};
}  // namespace

TEST(LineGroupBox, TitleTogglesAndTiesTheLayout)
{
    GroupBoxWindow ui(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.Window));
    // The title's height is kept free above the contents, and 8 pixels to their left.
    EXPECT_EQ(ui.Box->contentsMargins(), QMargins(8, ui.Box->GetTitleSize().height(), 0, 0));
    GTestSupport::SavePicture(&ui.Window, "line-group-box");
    // A point 8 pixels from the left and half way down the title, so it follows the font's height.
    const QPoint title(8, ui.Box->GetTitleSize().height() / 2);
    QTest::mouseClick(ui.Box, Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_TRUE(ui.Box->isChecked());
    EXPECT_TRUE(ui.Box->layout()->isEnabled());
    QTest::mouseClick(ui.Box, Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_FALSE(ui.Box->isChecked());
    EXPECT_FALSE(ui.Box->layout()->isEnabled());
    // The tie acts on the layout alone. The edit inside can still be used while the layout is
    // disabled.
    EXPECT_TRUE(ui.Edit->isEnabled());
    // A click on the contents is no click on the title.
    QTest::mouseClick(ui.Box, Qt::LeftButton, Qt::NoModifier, QPoint(120, ui.Box->height() - 5));
    EXPECT_FALSE(ui.Box->isChecked());

    // Taken before the flag is set, since the flag reduces the size hint to that of the title.
    const QSize withContents = ui.Box->sizeHint();
    ui.Box->SetFlags(GDUXLineGroupBox::kIgnoreContents);
    EXPECT_EQ(ui.Box->sizeHint(), ui.Box->GetTitleSize());
    EXPECT_GT(withContents.height(), ui.Box->sizeHint().height());
}

TEST(LineGroupBox, HiddenTitleIgnoresClicksAndSpace)
{
    GroupBoxWindow ui(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.Window));
    ui.Box->SetFlags(GDUXLineGroupBox::kHideTitle);
    EXPECT_EQ(ui.Box->contentsMargins().top(), 0);
    // With a shown title this point would lie on it. The click and the Space key that follows must
    // both leave the state alone.
    QTest::mouseClick(ui.Box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 5));
    ui.Box->setFocus();
    QTest::keyClick(ui.Box, Qt::Key_Space);
    EXPECT_FALSE(ui.Box->isChecked());
    // Showing the title again leaves the top margin at 0 in this box, which is made without the
    // tie. The tied box above keeps the title's height free.
    ui.Box->SetFlags(0);
    EXPECT_EQ(ui.Box->contentsMargins().top(), 0);
}

TEST(LineGroupBox, HiddenTitleIgnoresItsKeysAndMnemonic)
{
    // Keys reach the window as the user types them; the mnemonic Alt+O
    // toggles a shown title, and neither it nor Space changes a hidden one.
    // A mnemonic clicks with a short animation: the button goes down at once
    // and toggles when the animation ends.
    GroupBoxWindow ui(true, "&Options");
    // Shortcuts reach only the active window, so the test has to wait for that and not just for
    // the window to be shown.
    ui.Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.Window));
    QWindow* window = ui.Window.windowHandle();
    ui.Edit->setFocus();
    QTest::keyClick(window, Qt::Key_O, Qt::AltModifier);
    // The click ends only after the animation, so the state is polled. An immediate check would
    // still see the box unchecked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.Box->isChecked(); }, GTestSupport::cChildDeadlineMilliseconds)) << "the mnemonic works";
    EXPECT_TRUE(ui.Box->layout()->isEnabled());
    // Space goes to the widget with the focus. The edit had it before, so this step also shows
    // that the mnemonic moved the focus to the box.
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_FALSE(ui.Box->isChecked());

    ui.Box->SetFlags(GDUXLineGroupBox::kHideTitle);
    // The mnemonic is tried twice on the hidden title, first with the focus in the edit and then,
    // further down, with the focus on the box itself.
    ui.Edit->setFocus();
    QTest::keyClick(window, Qt::Key_O, Qt::AltModifier);
    // An animated click toggles late, so an unchecked box alone would prove nothing at this
    // moment. A click that has begun shows at once in the pressed state.
    EXPECT_FALSE(ui.Box->isDown()) << "no click begun";
    EXPECT_FALSE(ui.Box->isChecked());
    ui.Box->setFocus();
    QTest::keyClick(window, Qt::Key_Space);
    // Select has no character of its own.
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Select, QString(), Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(ui.Box->isDown()) << "no click begun";
    EXPECT_FALSE(ui.Box->isChecked());
    EXPECT_FALSE(ui.Box->layout()->isEnabled());
}

TEST(LineGroupBox, ToolTipShowsOnlyOverTheTitle)
{
    GroupBoxWindow ui(false);
    ui.Box->setToolTip("About these options");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.Window));
    const QPoint overContents(120, ui.Box->height() - 5);
    // The event is sent directly, with the position given both in the box and on the screen, so
    // the test need not wait for the pointer to rest.
    QHelpEvent contents(QEvent::ToolTip, overContents, ui.Box->mapToGlobal(overContents));
    QApplication::sendEvent(ui.Box, &contents);
    EXPECT_FALSE(QToolTip::isVisible());
    const QPoint overTitle(10, 5);
    QHelpEvent title(QEvent::ToolTip, overTitle, ui.Box->mapToGlobal(overTitle));
    QApplication::sendEvent(ui.Box, &title);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "About these options");
    // The tip belongs to the whole application and would otherwise still be visible in later
    // tests.
    QToolTip::hideText();
}

TEST(LockToolButton, ClicksToggleThePadlockAndTheTip)
{
    GDUXLockToolButton button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    EXPECT_EQ(button.GetIconPath(), ":/DUXIcons/Images/proj_unlock.png");
    // The tip tells what the next click will do, not the present state, so the unlocked button
    // speaks of preventing changes.
    EXPECT_EQ(button.toolTip(), "Click to prevent further changes for selected project.");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(button.GetIconPath(), ":/DUXIcons/Images/proj_lock.png");
    EXPECT_EQ(button.toolTip(), "Click to make changes for selected project.");
    // The path alone does not show that the picture can be loaded. A pixmap that is not null does.
    EXPECT_FALSE(button.icon().pixmap(32, QIcon::Active, QIcon::On).isNull());
    GTestSupport::SavePicture(&button, "lock-button-locked");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.GetIconPath(), ":/DUXIcons/Images/proj_unlock.png");
    EXPECT_EQ(button.toolTip(), "Click to prevent further changes for selected project.");
}
