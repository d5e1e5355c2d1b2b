// The illegal-value combo controller: the two layouts of the combo box,
// separators for empty values, tool tips on legal values in both layouts,
// and rebuilding without selection signals.
#include <QComboBox>
#include <QListView>
#include <QSignalSpy>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIIllegalValueSavePopup.h"

namespace {

// The items as texts, a separator as "--".
// Texts need the framework running.
class IllegalValuePopup : public UiTest::LayerTest {};

// An empty text is kept as an empty entry of the table; that is how the tests below ask for a
// separator among the values.
GTable<GString> StringTableOf(std::initializer_list<const char*> inTexts)
{
    GTable<GString> values;
    for (const char* text : inTexts)
        values.Append(GString(text));
    return values;
}

TEST_F(IllegalValuePopup, NewControllerShowsTheBlankIllegalEntry)
{
    QComboBox combo;
    GQUIIllegalValueSavePopup popup(&combo);
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({QStringLiteral(" ")}));
    EXPECT_EQ(combo.currentIndex(), 0);
    // Row 0 of the combo box is the illegal entry, which is no value, so the controller answers -1
    // although the combo box has a current item.
    EXPECT_EQ(popup.GetSelectedIndex(), -1);
    EXPECT_EQ(popup.GetValueCount(), 0);
    // The static_cast relies on the combo box using a QListView as its popup view; it is not
    // checked at run time.
    EXPECT_TRUE(static_cast<QListView*>(combo.view())->uniformItemSizes());
}

TEST_F(IllegalValuePopup, SelectingALegalValueDropsTheIllegalEntry)
{
    QComboBox combo;
    combo.resize(160, combo.sizeHint().height());
    GQUIIllegalValueSavePopup popup(&combo);
    // Connected before the first change to the texts or values, so the count of 0 at the end
    // covers each rebuild in this test.
    QSignalSpy indexChanged(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    popup.SetIllegalValue("Letter (old)");
    popup.AddValues(StringTableOf({"A", "B", "C"}));
    // With the illegal entry shown, value i sits in row i + 2, after the entry and its separator:
    // "A" is value 0 in row 2.
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({"Letter (old)", "--", "A", "B", "C"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(popup.GetSelectedIndex(), -1);
    UiTest::SavePicture(&combo, QStringLiteral("illegal-value-combo"));

    // Without the two leading rows, value indices and combo rows are the same, so value 1 is "B"
    // in row 1.
    popup.SetSelectedIndex(1);
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({"A", "B", "C"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("B"));
    EXPECT_EQ(popup.GetSelectedIndex(), 1);
    popup.AddValue("D");  // keeps the selection
    EXPECT_EQ(combo.currentText(), QStringLiteral("B"));
    popup.SetIllegalValue("Legal now");  // not shown: nothing to rebuild
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({"A", "B", "C", "D"}));

    // Selecting -1 brings the illegal entry back, with the text that was set while it was hidden.
    popup.SetSelectedIndex(-1);
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({"Legal now", "--", "A", "B", "C", "D"}));
    EXPECT_EQ(popup.GetSelectedIndex(), -1);
    // GetSelectedIndex gives -1 here just as it does for the illegal entry; only the combo box's
    // own index tells the two states apart.
    popup.SetSelectedIndex(7);  // beyond the values: no current item
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(popup.GetSelectedIndex(), -1);

    // With no values left the illegal entry returns alone, without a separator below it.
    popup.RemoveAllValues();
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({"Legal now"}));
    EXPECT_EQ(indexChanged.count(), 0);  // rebuilding selects silently
}

TEST_F(IllegalValuePopup, EmptyValuesAreSeparatorsWithAnIndex)
{
    QComboBox combo;
    GQUIIllegalValueSavePopup popup(&combo);
    popup.AddValues(StringTableOf({"A", "B", "", "C"}));
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({" ", "--", "A", "B", "--", "C"}));
    // The empty value counts: A is 0, B is 1, the separator is 2 and C is 3.
    popup.SetSelectedIndex(3);
    EXPECT_EQ(UiTest::ComboItems(combo), QStringList({"A", "B", "--", "C"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("C"));
    EXPECT_EQ(popup.GetSelectedIndex(), 3);
}

TEST_F(IllegalValuePopup, ToolTipsFollowTheirValue)
{
    QComboBox combo;
    GQUIIllegalValueSavePopup popup(&combo);
    popup.AddValues(StringTableOf({"A", "", "B"}));
    popup.SetValueToolTip(0, "First value");
    // The call is accepted, but row 3, the separator, must show no tool tip.
    popup.SetValueToolTip(1, "On a separator");
    const QString first = combo.itemData(2, Qt::ToolTipRole).toString();
    EXPECT_TRUE(first.contains(QStringLiteral("First value"))) << first.toStdString();
    EXPECT_FALSE(combo.itemData(3, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(combo.itemData(4, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(combo.itemData(0, Qt::ToolTipRole).isValid());  // the illegal entry has none
    // Dropping the illegal entry moves value 0 from row 2 to row 0, and its tool tip has to move
    // with it.
    popup.SetSelectedIndex(2);
    EXPECT_EQ(combo.itemData(0, Qt::ToolTipRole).toString(), first);
    EXPECT_FALSE(combo.itemData(2, Qt::ToolTipRole).isValid());
    popup.SetValueToolTip(0, "");  // an empty tool tip shows none
    EXPECT_FALSE(combo.itemData(0, Qt::ToolTipRole).isValid());
    EXPECT_EQ(combo.currentText(), QStringLiteral("B"));
}

}  // namespace
