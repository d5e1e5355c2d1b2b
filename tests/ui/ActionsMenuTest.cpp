// The actions menu button: its link look, its instant menu and its width.
#include <QMenu>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIActionsMenu.h"

namespace {

using ActionsMenuTest = UiTest::LayerTest;

TEST_F(ActionsMenuTest, LooksLikeALinkAndOpensItsMenuAtOnce)
{
    QWidget window;
    auto* button = new GQUIActionsMenu(&window);
    EXPECT_EQ(button->text(), QStringLiteral("Actions"));
    EXPECT_TRUE(button->font().underline());
    // A palette keeps its colours separately for each group, so the link colour has to hold in an
    // inactive window and on a disabled button as well.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(button->palette().color(group, QPalette::ButtonText), QColor(123, 90, 255)) << group;
    EXPECT_EQ(button->iconSize(), QSize(10, 10));
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button->styleSheet(),
              QStringLiteral("QToolButton { border: none } QToolButton::menu-indicator { "
                             "height:10;width:10;subcontrol-position: right center; }"));
    EXPECT_EQ(button->minimumSizeHint(), button->sizeHint() + QSize(10, 0));

    QMenu menu;
    QAction* rename = menu.addAction(QStringLiteral("Rename"));
    button->setMenu(&menu);
    window.show();
    UiTest::SavePicture(button, QStringLiteral("actions-menu"));
    bool triggered = false;
    QObject::connect(rename, &QAction::triggered, [&triggered]() { triggered = true; });
    // Queued before the click on the button, because an instant popup runs its own event loop
    // inside that click. The timer fires in that loop and picks the entry, which closes the menu
    // and lets the click return. Without it the test would hang on the open menu.
    QTimer::singleShot(0, [&menu, rename]() {
        EXPECT_TRUE(menu.isVisible());
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(rename).center());
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // Can be checked straight away, since the click returns after the menu has closed.
    EXPECT_TRUE(triggered);
}

}  // namespace
