// The cross list box (marks toggled by double-click) and the checkable row
// (presses on its controls turn its button on).
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICrossListBox.h"
#include "ui/GQUICustomCheckableWidget.h"

namespace {

// Drives the list box and the checkable row with real mouse events on shown widgets, then reads
// back their marks, current index and button state. A spy on the list box counts how often marks
// change, so ignored requests show up as an unchanged count. The row test depends on call order,
// because the button must be set before controls are added.
class CrossListBoxTest : public UiTest::LayerTest {
protected:
    static void DoubleClick(GQUICrossListBox* inBox, int inIndex)
    {
        // The rectangle is in viewport coordinates, so the events go to the viewport and not to
        // the box itself. The plain click comes first, as in a user's double-click.
        const QRect r = inBox->visualItemRect(inBox->topLevelItem(inIndex));
        QTest::mouseClick(inBox->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(inBox->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
};

TEST_F(CrossListBoxTest, DoubleClicksToggleTheMark)
{
    GQUICrossListBox box;
    EXPECT_TRUE(box.isHeaderHidden() || box.header()->isHidden());
    EXPECT_EQ(box.columnWidth(0), 20);
    EXPECT_EQ(box.GetCurrentIndex(), -1);
    EXPECT_FALSE(box.IsCurrentMarked());
    box.SetCurrentMarked(true);  // no current entry: nothing happens
    box.AddEntry(GString("Cyan"), true);
    box.AddEntry(GString("Magenta"), false);
    box.AddEntry(GString("Yellow"), false);
    box.resize(200, 120);
    box.show();
    // The spy starts after the entries are added, so adding Cyan already marked is not counted.
    // The two double-clicks on Magenta give the count of 2.
    QSignalSpy changes(&box, &GQUICrossListBox::CrossStateChanged);
    DoubleClick(&box, 1);
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    EXPECT_TRUE(box.IsCurrentMarked());
    EXPECT_EQ(box.topLevelItem(1)->text(0), QStringLiteral("+"));
    UiTest::SavePicture(&box, QStringLiteral("cross-list-box"));
    DoubleClick(&box, 1);
    EXPECT_FALSE(box.IsCurrentMarked());
    EXPECT_EQ(changes.count(), 2);

    // Cyan was added marked. With crossing off, the double-click still makes row 0 current, but
    // neither it nor the direct call clears the mark or emits a signal.
    box.SetCrossable(false);
    DoubleClick(&box, 0);
    box.SetCurrentMarked(false);
    EXPECT_TRUE(box.IsCurrentMarked());
    EXPECT_EQ(changes.count(), 2);
    box.SetCrossable(true);
    box.SetCurrentIndex(2);
    // Marking from code emits the signal just as a double-click does, which takes the count from 2
    // to 3.
    box.SetCurrentMarked(true);
    EXPECT_EQ(box.topLevelItem(2)->text(0), QStringLiteral("+"));
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(CrossListBoxTest, PressesOnTheRowsControlsSetItsButton)
{
    GQUICustomCheckableWidget row;
    QLineEdit early;
    row.AddControl(&early);  // before the button: ignored
    auto* check = new QCheckBox(QStringLiteral("Scale to"));
    row.SetButton(check);
    QCheckBox second(QStringLiteral("Other"));
    // The first button stays; a second one is ignored.
    row.SetButton(&second);
    EXPECT_EQ(row.GetButton(), check);
    auto* entry = new QLineEdit;
    auto* label = new QLabel(QStringLiteral("percent"));
    row.AddControl(entry);
    row.AddControl(label);
    EXPECT_EQ(row.layout()->count(), 4);  // button, entry, label, stretch
    EXPECT_EQ(row.layout()->indexOf(&early), -1);
    row.show();

    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(check->isChecked());
    // A press on the entry only turns the button on, so pressing again leaves it checked.
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(check->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);  // a label passes the press on: toggles
    EXPECT_FALSE(check->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(check->isChecked());
    UiTest::SavePicture(&row, QStringLiteral("checkable-row"));

    GQUICustomCheckableWidget empty;
    empty.show();
    QTest::mouseClick(&empty, Qt::LeftButton);  // no button: nothing happens
}

}  // namespace
