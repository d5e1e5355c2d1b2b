/*
 * Drives a button with a dropdown menu, and a tree view built from a row of such buttons, the way
 * a user does: a click on the arrow, then the keyboard. The rows of the button's model, its list
 * of actions and its menu have to stay in step, so the tests change the model and then compare all
 * three. In the tree view each choice sets one level of the path and drops the levels after it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXDropdownButton.h"
#include "widgets/custom/GDUXLinearTreeView.h"

namespace {
// Lists the texts in the order of the button's own actions. The tests compare that order with the
// menu's separately.
QStringList ActionTexts(const GDUXDropdownButton& inButton)
{
    QStringList texts;
    for (const QAction* action : inButton.GetActions())
        texts << action->text();
    return texts;
}

// Opens the button's menu with a click on its arrow and chooses the row with the keyboard.
void ChooseRow(GDUXDropdownButton* ioButton, int inRow)
{
    QMenu* menu = ioButton->GetMenu();
    // Opening the menu does not return until the menu is closed, so the keys must be queued before
    // the click. The timer fires in the event loop that the open menu runs.
    QTimer::singleShot(0, [menu, inRow] {
        // The window is asked for only when the timer fires, as a menu has none before it is first
        // shown.
        QWindow* keys = menu->windowHandle();
        // One more key press than the row number: the first Down goes to row 0, so row 2 takes
        // three.
        for (int i = 0; i <= inRow; ++i)
            QTest::keyClick(keys, Qt::Key_Down);
        QTest::keyClick(keys, Qt::Key_Return);
    });
    QToolButton* arrow = ioButton->GetArrowButton();
    // The menu part of a split button lies at its right edge.
    QTest::mousePress(arrow, Qt::LeftButton, Qt::NoModifier, QPoint(arrow->width() - 2, arrow->height() / 2));
    QTest::mouseRelease(arrow, Qt::LeftButton, Qt::NoModifier, QPoint(arrow->width() - 2, arrow->height() / 2));
}
}  // namespace

TEST(DropdownButton, MenuFollowsTheRowsOfItsModel)
{
    GDUXDropdownButton button("Level", QStringList());
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Without rows there is nothing to choose, so the arrow stays hidden until the first item is
    // added.
    EXPECT_FALSE(button.GetArrowButton()->isVisible());
    button.AddItem("zero", 10);
    EXPECT_TRUE(button.GetArrowButton()->isVisible());
    EXPECT_EQ(button.GetItemCount(), 1);
    EXPECT_EQ(button.GetItemData(0, Qt::DisplayRole).toString(), "zero");
    // Only row 0 exists. Reading a row that is out of range gives an invalid value and writing to
    // one returns false.
    EXPECT_FALSE(button.GetItemData(5).isValid());
    EXPECT_FALSE(button.SetItemData(5, "x", Qt::DisplayRole));
    button.AddItem("one");

    QAbstractItemModel* model = button.GetModel();
    ASSERT_NE(model, nullptr);
    // Inserts rows 2 to 4 without any text. Their actions exist at once, and the texts set
    // afterwards must reach them.
    model->insertRows(2, 3);
    EXPECT_EQ(button.GetItemCount(), 5);
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(button.GetActions()[row], button.GetMenu()->actions()[row]);
    for (int row = 2; row <= 4; ++row)
        model->setData(model->index(row, 0), QString("new %1").arg(row));
    EXPECT_EQ(ActionTexts(button), QStringList({"zero", "one", "new 2", "new 3", "new 4"}));

    // With an unchanged row and no roles named, this signal must change nothing.
    emit model->dataChanged(model->index(0, 0), model->index(0, 0), QVector<int>());
    // Blocking the signals lets row 1 change without the button hearing of it. They have to be
    // unblocked before the signal is sent by hand, or it would be lost as well. That signal names
    // no roles, and the test expects the action to keep its text "one" although the model now
    // holds another.
    model->blockSignals(true);
    model->setData(model->index(1, 0), "hidden change");
    model->blockSignals(false);
    emit model->dataChanged(model->index(1, 0), model->index(1, 0), QVector<int>());
    EXPECT_EQ(ActionTexts(button)[1], "one");

    QSignalSpy chosen(&button, &GDUXDropdownButton::ChildSelected);
    ChooseRow(&button, 2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 2);
    EXPECT_EQ(button.GetSelectedIndex(), 2);
    GTestSupport::SavePicture(&button, "dropdown-button");

    // Remembers the action itself, not its text. Removing row 0 and then two more rows leaves "new
    // 3" and "new 4", and the first must still be the same object, so the remaining actions are
    // kept and not built anew.
    QAction* third = button.GetActions()[3];
    EXPECT_TRUE(button.RemoveItem(0));
    model->removeRows(0, 2);
    EXPECT_EQ(button.GetItemCount(), 2);
    EXPECT_EQ(button.GetActions()[0], third);
}

TEST(DropdownButton, OwnModelKeepsItemDataAndRowOrder)
{
    GDUXDropdownButton button("Level", {"A", "B"});
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.AddItem("C", 42);
    EXPECT_EQ(button.GetItemData(2, Qt::UserRole), QVariant(42));
    EXPECT_EQ(button.GetActions()[2]->data(), QVariant(42));
    // Without a role the value goes to the item's data, and from there to the data of its action.
    // The text is not touched: the row still reads "A" in the list below.
    EXPECT_TRUE(button.SetItemData(0, "first"));
    EXPECT_EQ(button.GetItemData(0).toString(), "first");
    EXPECT_EQ(button.GetActions()[0]->data().toString(), "first");
    button.AddItem("D");

    // A row put between others takes its place in the menu as in the list.
    QAbstractItemModel* model = button.GetModel();
    ASSERT_TRUE(model->insertRow(1));
    model->setData(model->index(1, 0), "X");
    EXPECT_EQ(ActionTexts(button), QStringList({"A", "X", "B", "C", "D"}));
    EXPECT_EQ(button.GetMenu()->actions(), button.GetActions());
    // Inserting at the front moves every later row by two, so this fails if new actions are simply
    // added at the end of the menu.
    ASSERT_TRUE(model->insertRows(0, 2));
    model->setData(model->index(0, 0), "P");
    model->setData(model->index(1, 0), "Q");
    EXPECT_EQ(ActionTexts(button), QStringList({"P", "Q", "A", "X", "B", "C", "D"}));
    EXPECT_EQ(button.GetMenu()->actions(), button.GetActions());

    // The user picks the fourth entry of the menu: it is the fourth row, X.
    QSignalSpy chosen(&button, &GDUXDropdownButton::ChildSelected);
    // The order is now P, Q, A, X, so row 3 is X. An index remembered from the time X was inserted
    // would be 1.
    ChooseRow(&button, 3);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 3);
    EXPECT_EQ(model->index(3, 0).data().toString(), "X");
}

TEST(LinearTreeView, ChoosingInAnEarlierButtonCutsThePath)
{
    // A leads to A1 and A2, and A1 to A1x, so there are enough levels to cut the path in the
    // middle.
    const GDUXTextTreeNode root{"root",
                                {{"A", {{"A1", {{"A1x", {{"A1x-deep", {}}}}}}, {"A2", {}}}}, {"B", {{"B1", {}}}}}};
    GDUXLinearTreeView view(root);
    QSignalSpy changed(&view, &GDUXLinearTreeView::PathChanged);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.GetButtons().size(), 1);
    EXPECT_EQ(ActionTexts(*view.GetButtons()[0]), QStringList({"A", "B"}));

    // Each choice adds a button for the children of the chosen node, which is why the next line
    // can use the button with the next index.
    ChooseRow(view.GetButtons()[0], 0);
    ChooseRow(view.GetButtons()[1], 0);
    ChooseRow(view.GetButtons()[2], 0);
    QStringList path;
    view.GetPath(path);
    // The path starts with "Root", which is not the text of the root node: that is written in
    // lower case.
    EXPECT_EQ(path, QStringList({"Root", "A", "A1", "A1x"}));
    QApplication::processEvents();
    GTestSupport::SavePicture(&view, "linear-tree-view");

    // Chooses A2 in the second button while the path goes one level deeper. A1 is replaced and A1x
    // dropped.
    ChooseRow(view.GetButtons()[1], 1);
    // The list still holds the earlier path, so GetPath() has to replace its contents and not add
    // to them.
    view.GetPath(path);
    EXPECT_EQ(path, QStringList({"Root", "A", "A2"}));
    // One signal for each of the four choices. Cutting off the deeper level does not add another.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(view.GetCurrentIndex().data().toString(), "A2");

    // Resetting to level 0 removes the leading "Root" as well and leaves no current index.
    view.ResetPath(0);
    view.GetPath(path);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(view.GetCurrentIndex().isValid());
}
