/*
 * Tests a dialog that lists named groups and lets the user add, duplicate, rename and remove them.
 * The dialog reaches its data through virtual hooks, which are implemented here by a store in
 * memory that can be told to fail or to refresh the list in the middle of a call. Tests fill the
 * store, call UpdateUI() so that the list shows it, and then work the dialog with mouse and keys.
 * They compare what the list shows with what the hooks were asked to do.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "tests/support/LayoutChecks.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXDatabaseGroupListDlg.h"
#include "widgets/custom/GDUXMessageBox.h"

namespace {

// A store in memory: key -> name, with read-only keys and hooks that may fail.
class MemoryGroupDlg : public GDUXDatabaseGroupListDlg {
public:
    MemoryGroupDlg() : GDUXDatabaseGroupListDlg("Presets", "print") {}

    // The keys in the order in which they are handed to the dialog. A key must be here as well as
    // in Names for its group to be listed with a name.
    QStringList Order;
    QMap<QString, QString> Names;
    QStringList ReadOnly;
    // Makes creating, deleting and renaming report failure without changing the store.
    bool Fail = false;
    // Makes CreateGroup() call UpdateUI() while the dialog is still waiting for its result.
    bool RefreshInsideHooks = false;
    // Starts at 100 to stay clear of the small numbers that one of the tests uses as keys.
    int NextKey = 100;
    // Records each new name passed to SetGroupName(), also when the call then fails.
    QStringList Renames;

    // Changes only the store. The list does not show the group until UpdateUI() is called.
    void Add(const QString& inKey, const QString& inName, bool inReadOnly = false)
    {
        Order << inKey;
        Names[inKey] = inName;
        if (inReadOnly)
            ReadOnly << inKey;
    }
    // Reads the texts from the list itself and not from the store, so a list that was not brought
    // up to date is noticed.
    QStringList Shown() const
    {
        QStringList texts;
        for (int i = 0; i < GetList()->topLevelItemCount(); ++i)
            texts << GetList()->topLevelItem(i)->text(0);
        return texts;
    }

protected:
    void GetGroupKeys(QStringList& outKeys) override { outKeys = Order; }
    QString GetGroupName(QString inKey) override { return Names.value(inKey); }
    bool IsGroupReadOnly(const QString& inKey) override { return ReadOnly.contains(inKey); }
    bool CreateGroup(const QString& inName, QString& outKey) override
    {
        // Comes before the store changes, so a list rebuilt at this point would not yet contain
        // the new group.
        if (RefreshInsideHooks)
            UpdateUI();
        if (Fail)
            return false;
        outKey = QString::number(NextKey++);
        Add(outKey, inName);
        return true;
    }
    bool DeleteGroup(const QString& inKey) override
    {
        if (Fail)
            return false;
        Order.removeAll(inKey);
        Names.remove(inKey);
        return true;
    }
    bool DuplicateGroup(const QString&, const QString& inNewName, QString& outKey) override
    {
        // The source key is ignored because groups have no contents here. A copy is just a new
        // group with the given name, and it fails under the same flag.
        return CreateGroup(inNewName, outKey);
    }
    bool SetGroupName(const QString& inKey, const QString& inNewName, QString& outKey) override
    {
        Renames << inNewName;
        if (Fail)
            return false;
        Names[inKey] = inNewName;
        // The key stays the same when a group is renamed, although the hook would allow a new one.
        outKey = inKey;
        return true;
    }
};

void ClickItem(MemoryGroupDlg& ioDialog, int inRow)
{
    QTreeWidget* list = ioDialog.GetList();
    // The click goes to the viewport, because that is the widget whose coordinates the item
    // rectangles use.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->topLevelItem(inRow)).center());
}

// Types a name into the open in-place editor and commits it.
void TypeIntoEditor(MemoryGroupDlg& ioDialog, const QString& inName)
{
    QApplication::processEvents();
    auto* editor = ioDialog.GetList()->findChild<QLineEdit*>();
    // A failed check leaves only this helper; the calling test goes on.
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, inName);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void CloseEditor(MemoryGroupDlg& ioDialog)
{
    QApplication::processEvents();
    // An editor need not be open, so this can follow any action that may have started one. Escape
    // keeps the proposed name.
    if (auto* editor = ioDialog.GetList()->findChild<QLineEdit*>())
        QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
}

// Chooses "Duplicate" in the actions button's menu for the item of the row.
void DuplicateByMenu(MemoryGroupDlg& ioDialog, int inRow)
{
    ClickItem(ioDialog, inRow);
    QToolButton* actions = ioDialog.GetActionsButton();
    // Queued before the click, since the open menu keeps control until it is closed. One Down
    // reaches the first entry.
    QTimer::singleShot(0, [actions] {
        QWindow* menu = actions->menu()->windowHandle();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(actions, Qt::LeftButton);
}

class GroupListDialog : public testing::Test {
protected:
    void SetUp() override
    {
        fDialog.resize(300, 300);
        fDialog.show();
        // If the window does not appear, the body of the test is not run at all.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fDialog));
    }
    MemoryGroupDlg fDialog;
};

TEST_F(GroupListDialog, ListsReadOnlyGroupsFirstAndLocksThem)
{
    fDialog.Add("w1", "Writable one");
    fDialog.Add("r1", "Factory", true);
    fDialog.Add("w2", "Writable two");
    fDialog.UpdateUI();
    // "Factory" was added second but comes first, as it is read-only. The other two keep their
    // order.
    EXPECT_EQ(fDialog.Shown(), QStringList({"Factory", "Writable one", "Writable two"}));
    QTreeWidgetItem* factory = fDialog.GetList()->topLevelItem(0);
    EXPECT_EQ(factory->toolTip(0), "Read only");
    EXPECT_EQ(factory->foreground(0).color(), QColor(112, 112, 112));
    EXPECT_FALSE(factory->flags() & Qt::ItemIsEditable);

    ClickItem(fDialog, 0);
    EXPECT_EQ(fDialog.GetCurrentGroupKey(), "r1");
    EXPECT_FALSE(fDialog.GetRemoveButton()->isEnabled());
    EXPECT_FALSE(fDialog.GetRenameAction()->isEnabled());
    // Neither the button, the action nor the rename key may offer a way to change a read-only
    // group.
    QTest::keyClick(fDialog.GetList(), Qt::Key_F2);
    EXPECT_EQ(fDialog.GetList()->findChild<QLineEdit*>(), nullptr);
    GTestSupport::SavePicture(&fDialog, "group-list-dialog");

    ClickItem(fDialog, 2);
    EXPECT_TRUE(fDialog.GetRemoveButton()->isEnabled());
    // Refreshing must keep the chosen group, which is found again by its key.
    fDialog.RefreshUI();
    EXPECT_EQ(fDialog.GetCurrentGroupKey(), "w2");
}

TEST_F(GroupListDialog, AddProposesUniqueNamesAndDuplicateNumbersFromOne)
{
    fDialog.Add("a", "Untitled");
    fDialog.Add("b", "Untitled (1)");
    fDialog.UpdateUI();
    QSignalSpy changed(&fDialog, &GDUXDatabaseGroupListDlg::DataChanged);
    // "Untitled" and "Untitled (1)" are taken, so the proposal is "Untitled (2)". Closing the
    // editor with Escape keeps it.
    QTest::mouseClick(fDialog.GetAddButton(), Qt::LeftButton);
    CloseEditor(fDialog);
    EXPECT_EQ(fDialog.Shown().last(), "Untitled (2)");
    EXPECT_EQ(changed.count(), 1);

    MemoryGroupDlg other;
    other.Add("b", "Untitled (1)");
    other.UpdateUI();
    QString name;
    // Starts from an empty name. Only "Untitled (1)" is in use, so the plain name is free and gets
    // no number.
    other.MakeUniqueName(name);
    EXPECT_EQ(name, "Untitled");

    QString copy;
    // The number in the source name is treated as part of the name. A new one is added from 1
    // instead of counting on to "Untitled (2)".
    fDialog.DuplicateGroupByName("Untitled (1)", copy);
    EXPECT_EQ(copy, "Untitled (1) (1)");
    EXPECT_NE(fDialog.GetList()->findChild<QLineEdit*>(), nullptr);
    CloseEditor(fDialog);

    // When the store refuses, the list must not keep a row for a group that does not exist.
    fDialog.Fail = true;
    const int count = fDialog.GetList()->topLevelItemCount();
    QTest::mouseClick(fDialog.GetAddButton(), Qt::LeftButton);
    EXPECT_EQ(fDialog.GetList()->topLevelItemCount(), count);
}

TEST_F(GroupListDialog, CopiesKeepTheNameAsTyped)
{
    // Percent signs and placeholders in a name are the user's text.
    struct Case {
        QStringList names;  // listed; the last is duplicated
        QString copy;
    };
    // Filling a pattern in two steps would spoil such names: "%1 (%2)" given "Rate %1" becomes
    // "Rate %1 (%2)", and the number would then replace the user's %1. In the fourth case "(1)" is
    // taken, so the copy gets "(2)".
    const Case cases[] = {
        {{"Rate %1"}, "Rate %1 (1)"},
        {{"50% off"}, "50% off (1)"},
        {{"Rate %0"}, "Rate %0 (1)"},
        {{"Rate %1 (1)", "Rate %1"}, "Rate %1 (2)"},
        {{"%1%2"}, "%1%2 (1)"},
    };
    for (const Case& c : cases) {
        MemoryGroupDlg dialog;
        for (int i = 0; i < c.names.size(); ++i)
            dialog.Add(QString::number(i), c.names[i]);
        dialog.UpdateUI();
        dialog.resize(300, 300);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        DuplicateByMenu(dialog, c.names.size() - 1);
        CloseEditor(dialog);
        // Compared as standard strings so that a failed check prints readable text.
        EXPECT_EQ(dialog.Shown().last().toStdString(), c.copy.toStdString());
    }
}

TEST_F(GroupListDialog, HooksThatRefreshDoNotRebuildTheListMeanwhile)
{
    fDialog.Add("a", "First");
    fDialog.UpdateUI();
    ClickItem(fDialog, 0);
    // Keeps the address of the item. A rebuilt list would hold new items, so the same address
    // afterwards shows that the refresh inside the hook was held back.
    QTreeWidgetItem* before = fDialog.GetList()->topLevelItem(0);
    fDialog.RefreshInsideHooks = true;
    QTest::mouseClick(fDialog.GetAddButton(), Qt::LeftButton);
    CloseEditor(fDialog);
    EXPECT_EQ(fDialog.GetList()->topLevelItem(0), before);
    EXPECT_EQ(fDialog.Shown(), QStringList({"First", "Untitled"}));
}

TEST_F(GroupListDialog, NameClashRestoresTheOldNameAndCanBeSilenced)
{
    fDialog.Add("a", "Alpha");
    fDialog.Add("b", "Beta");
    fDialog.UpdateUI();
    ClickItem(fDialog, 1);

    int messages = 0;
    GTestSupport::WhenModal([this, &messages](QWidget* inModal) {
        ++messages;
        GTestSupport::ExpectTextsShownWhole(inModal);
        GTestSupport::SavePicture(inModal, "group-list-name-taken");
        GDUXMessageBox* box = fDialog.GetMessageBox();
        // Clicks near the corner, because the middle of a wide check box can lie beyond its label,
        // where a click has no effect.
        QTest::mouseClick(box->GetCheckBox(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(box->GetButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::keyClick(fDialog.GetList(), Qt::Key_F2);
    TypeIntoEditor(fDialog, "Alpha");
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(fDialog.Shown(), QStringList({"Alpha", "Beta"}));
    // The clash is found before the store is asked, so the hook has seen no new name.
    EXPECT_TRUE(fDialog.Renames.isEmpty());

    // The same clash again, now with the box ticked: the old name must come back without a
    // message.
    QTest::keyClick(fDialog.GetList(), Qt::Key_F2);
    TypeIntoEditor(fDialog, "Alpha");
    EXPECT_EQ(fDialog.Shown(), QStringList({"Alpha", "Beta"}));

    QTest::keyClick(fDialog.GetList(), Qt::Key_F2);
    TypeIntoEditor(fDialog, "Gamma");
    // Holds only the accepted name, so neither of the two clashes reached the store.
    EXPECT_EQ(fDialog.Renames, QStringList("Gamma"));
    EXPECT_EQ(fDialog.Names["b"], "Gamma");

    fDialog.Fail = true;
    // This time the name is free but the store refuses it, and the list must go back to "Gamma".
    fDialog.SetCurrentGroupName("Delta");
    EXPECT_EQ(fDialog.Shown(), QStringList({"Alpha", "Gamma"}));
}

TEST_F(GroupListDialog, RemovalNeedsOkAndASuccessfulDelete)
{
    fDialog.Add("a", "Alpha");
    fDialog.Add("b", "Beta");
    fDialog.UpdateUI();
    ClickItem(fDialog, 0);
    // Each round has a single reason to keep the group. With Cancel the store would agree to
    // delete, and with Ok it refuses.
    for (const auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
        GTestSupport::WhenModal([this, button](QWidget*) {
            QTest::mouseClick(fDialog.GetMessageBox()->GetButtonBox()->button(button), Qt::LeftButton);
        });
        fDialog.Fail = button == QDialogButtonBox::Ok;
        QTest::mouseClick(fDialog.GetRemoveButton(), Qt::LeftButton);
        EXPECT_EQ(fDialog.Shown(), QStringList({"Alpha", "Beta"}));
    }
    fDialog.Fail = false;
    // The answer is prepared before the click on the remove button, as the message box blocks
    // until it is closed.
    GTestSupport::WhenModal([this](QWidget*) {
        QTest::mouseClick(fDialog.GetMessageBox()->GetButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(fDialog.GetRemoveButton(), Qt::LeftButton);
    EXPECT_EQ(fDialog.Shown(), QStringList("Beta"));
}

}  // namespace
