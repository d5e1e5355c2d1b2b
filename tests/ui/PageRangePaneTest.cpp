// The page range pane, its scope record and the pane holder: offered range
// selections and their order, enabled states following the selection,
// choices made with the keyboard and the mouse and the signals they give,
// programmatic scopes, a disabled pane, and exchanging panes in the holder.
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUINumericSpinBoxes.h"
#include "ui/GQUIPageRangePane.h"
#include "ui/GQUIPaneHolder.h"

namespace {

// Drives the pane with keys, clicks and SetScope, and compares three views of the outcome: the
// numbers in its scope record, a string of enabled states, and the counts of two signals. Range
// selections are bits, 1 for the current page, 2 for the user selection, 4 for pages and 8 for the
// complete document, while apply selections are positions in their box. Range option 0 takes a
// count from the current page and 1 takes the typed range text. The fixture gives each test a
// fresh, shown pane with spies at zero. The last test stands apart and follows the ownership of
// panes swapped in a holder.
class PageRangePaneTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the pane is built on what it starts; TearDown undoes
        // the steps in reverse.
        UiTest::LayerTest::SetUp();
        fPane.reset(new GQUIPageRangePane);
        fPane->show();
        // If this fails, the spies are never made and the test body is skipped. TearDown still
        // runs, and resetting the empty pointers does nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fPane.get()));
        fSelections.reset(new QSignalSpy(fPane.get(), &GQUIPageRangePane::SelectionChanged));
        fModifications.reset(new QSignalSpy(fPane.get(), &GQUIPageRangePane::PageRangeModified));
    }
    void TearDown() override
    {
        // The spies are connected to the pane, so they go before it, and the pane goes before the
        // base fixture is torn down.
        fSelections.reset();
        fModifications.reset();
        fPane.reset();
        UiTest::LayerTest::TearDown();
    }
    // Which of apply box, from-current button, range button, count entry,
    // from-current label, range text entry, example label are enabled.
    QString Enabled() const
    {
        const QWidget* widgets[] = {fPane->GetApplyComboBox(),   fPane->GetFromCurrentButton(),
                                    fPane->GetRangeButton(),     fPane->GetCountEntry(),
                                    fPane->GetFromCurrentLabel(), fPane->GetRangeTextEntry(),
                                    fPane->GetRangeExampleLabel()};
        QString shown;
        // isEnabled is also false when a parent is disabled, so under a disabled pane every place
        // reads '.', whatever the widget's own setting.
        for (const QWidget* widget : widgets)
            shown += widget->isEnabled() ? QLatin1Char('x') : QLatin1Char('.');
        return shown;
    }
    // Range selection, apply selection, range option and count.
    using Values = std::vector<int>;
    Values Scope() const
    {
        // This refers to the pane's own record, not a copy; only the four numbers are copied out.
        // The range text is checked separately.
        GQUIScope& scope = fPane->GetScope();
        return {scope.GetRangeSelection(), scope.GetApplySelection(), scope.GetRangeOption(),
                scope.GetFromCurrentCount()};
    }
    std::unique_ptr<GQUIPageRangePane> fPane;
    std::unique_ptr<QSignalSpy> fSelections;
    std::unique_ptr<QSignalSpy> fModifications;
};

TEST_F(PageRangePaneTest, ScopeStoresWhatItIsGiven)
{
    GQUIScope scope(4, 1, 1, GString("1-3"), 5);
    int32_t range = 0, apply = 0, option = 0, count = 0;
    GString text;
    scope.Get(range, apply, option, text, count);
    EXPECT_EQ(Values({range, apply, option, count}), Values({4, 1, 1, 5}));
    EXPECT_EQ(text, GString("1-3"));
    // The record does no range checks: an unknown selection of 99 and a negative count come back
    // exactly as stored.
    scope.Set(99, -1, 7, GString("x"), -3);
    EXPECT_EQ(scope.GetRangeSelection(), 99);
    EXPECT_EQ(scope.GetApplySelection(), -1);
    EXPECT_EQ(scope.GetRangeOption(), 7);
    EXPECT_EQ(scope.GetRangeText(), GString("x"));
    EXPECT_EQ(scope.GetFromCurrentCount(), -3);
}

TEST_F(PageRangePaneTest, NewPaneOffersThreeSelectionsAndShowsTheCompleteDocument)
{
    // Complete document, all pages, counting from the current page, count 2.
    EXPECT_EQ(Scope(), Values({8, 2, 0, 2}));
    EXPECT_TRUE(fPane->GetScope().GetRangeText().IsEmpty());
    EXPECT_EQ(UiTest::ComboItems(*fPane->GetRangeComboBox()),
              QStringList({QStringLiteral("Current page"), QStringLiteral("Pages"), QStringLiteral("Complete document")}));
    EXPECT_EQ(fPane->GetRangeComboBox()->currentText(), QStringLiteral("Complete document"));
    EXPECT_EQ(UiTest::ComboItems(*fPane->GetApplyComboBox()), QStringList({QStringLiteral("Odd pages only"),
                                                             QStringLiteral("Even pages only"),
                                                             QStringLiteral("All pages")}));
    EXPECT_EQ(fPane->GetApplyComboBox()->currentText(), QStringLiteral("All pages"));
    EXPECT_EQ(Enabled(), QStringLiteral("x......"));
    EXPECT_EQ(fPane->GetCountEntry()->value(), 2);
    // The scope already holds range option 0, yet neither radio button is checked until Pages is
    // chosen.
    EXPECT_FALSE(fPane->GetFromCurrentButton()->isChecked());
    EXPECT_FALSE(fPane->GetRangeButton()->isChecked());
    EXPECT_EQ(fPane->GetFromCurrentLabel()->text(), QStringLiteral("pages from current page"));
    EXPECT_EQ(fPane->GetRangeExampleLabel()->text(), QStringLiteral("(eg: 1-10,15,20-)"));
    const QString tip = QStringLiteral("Add pages or intervals (e.g. 1-10,15,20-).\n"
                                       "Add R to count from the back (e.g. R3-R1 for the last 3 pages).");
    EXPECT_EQ(fPane->GetRangeTextEntry()->toolTip(), tip);
    EXPECT_EQ(fPane->GetRangeExampleLabel()->toolTip(), tip);
    UiTest::SavePicture(fPane.get(), QStringLiteral("page-range-pane"));
}

TEST_F(PageRangePaneTest, RangeOptionsChooseAndOrderTheItems)
{
    // The items follow a fixed order, not the order of their bits: the user selection, bit 2,
    // stands before the current page, bit 1. 15 is 1 + 2 + 4 + 8 and offers all four; 0 leaves the
    // box empty.
    const struct {
        int Options;
        QStringList Items;
    } cases[] = {
        {15, {"User selection", "Current page", "Pages", "Complete document"}},
        {8, {"Complete document"}},
        {2 | 4, {"User selection", "Pages"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        fPane->SetRangeOptions(c.Options);
        EXPECT_EQ(UiTest::ComboItems(*fPane->GetRangeComboBox()), c.Items) << c.Options;
    }
    // The last two rows, 2 | 4 and 0, do not offer selection 8, yet the scope must still hold it
    // here for the box to return to it.
    fPane->SetRangeOptions(15);
    // Refilled, the box starts on its first item; the update moves it back
    // to the scope's selection, which the range slot stores again.
    EXPECT_EQ(fPane->GetRangeComboBox()->currentText(), QStringLiteral("Complete document"));
    EXPECT_EQ(Scope(), Values({8, 2, 0, 2}));
}

TEST_F(PageRangePaneTest, ChoosingPagesOffersTheCountThenTheRangeText)
{
    QTest::keyClick(fPane->GetRangeComboBox(), Qt::Key_Up);  // "Pages"
    EXPECT_EQ(fPane->GetRangeComboBox()->currentText(), QStringLiteral("Pages"));
    EXPECT_EQ(Scope(), Values({4, 2, 0, 2}));
    // Once from the from-current button checked inside the update, once from
    // the range selection.
    EXPECT_EQ(fSelections->count(), 2);
    EXPECT_TRUE(fPane->GetFromCurrentButton()->isChecked());
    // With option 0 only the range text entry is off; its example label stays enabled.
    EXPECT_EQ(Enabled(), QStringLiteral("xxxxx.x"));
    GTestSupport::ExpectTextsShownWhole(fPane.get());
    UiTest::SavePicture(fPane.get(), QStringLiteral("page-range-pane-pages"));

    // Switching the option swaps just two places in the string: the count entry goes off and the
    // range text entry comes on.
    QTest::mouseClick(fPane->GetRangeButton(), Qt::LeftButton);
    EXPECT_EQ(Scope(), Values({4, 2, 1, 2}));
    // One click toggles both radio buttons but adds a single signal, from 2 to 3.
    EXPECT_EQ(fSelections->count(), 3);
    EXPECT_FALSE(fPane->GetFromCurrentButton()->isChecked());
    EXPECT_EQ(Enabled(), QStringLiteral("xxx.xxx"));
    // Each key reaches the scope at once, with no Return or focus change: three keys, three
    // modifications.
    QTest::keyClicks(fPane->GetRangeTextEntry(), QStringLiteral("1-3"));
    EXPECT_EQ(fPane->GetScope().GetRangeText(), GString("1-3"));
    EXPECT_EQ(fModifications->count(), 3);  // one for every change of the text

    QTest::mouseClick(fPane->GetFromCurrentButton(), Qt::LeftButton);
    EXPECT_EQ(fSelections->count(), 4);
    // The step from 2 to 3 is one modification, the fourth in all, and gives no selection signal.
    QTest::keyClick(fPane->GetCountEntry(), Qt::Key_Up);
    EXPECT_EQ(Scope(), Values({4, 2, 0, 3}));
    EXPECT_EQ(fModifications->count(), 4);
    UiTest::SavePicture(fPane.get(), QStringLiteral("page-range-pane-count"));

    // The user selection is not offered, so the item above Pages is the current page. Choosing it
    // switches off even the apply box, which every other choice in this test leaves on.
    QTest::keyClick(fPane->GetRangeComboBox(), Qt::Key_Up);  // "Current page"
    EXPECT_EQ(Scope()[0], 1);
    EXPECT_EQ(Enabled(), QStringLiteral("......."));
}

TEST_F(PageRangePaneTest, ApplySelectionFromTheOnlyRangeItem)
{
    fPane->SetRangeOptions(8);
    QTest::keyClick(fPane->GetApplyComboBox(), Qt::Key_Up);
    EXPECT_EQ(fPane->GetApplyComboBox()->currentText(), QStringLiteral("Even pages only"));
    EXPECT_EQ(Scope(), Values({8, 1, 0, 2}));
    // The spy has run since before the refill, so the refill and the key together give one signal.
    EXPECT_EQ(fSelections->count(), 1);
}

TEST_F(PageRangePaneTest, SetScopeShowsTheRecord)
{
    // These are the values of a new pane, so nothing changes and neither signal may come.
    fPane->SetScope(GQUIScope(8, 2, 0, GString(), 2));  // what is shown already
    EXPECT_EQ(fSelections->count(), 0);
    EXPECT_EQ(fModifications->count(), 0);

    fPane->SetScope(GQUIScope(4, 0, 1, GString("2-5"), 7));
    EXPECT_EQ(fPane->GetRangeComboBox()->currentText(), QStringLiteral("Pages"));
    EXPECT_EQ(fPane->GetApplyComboBox()->currentText(), QStringLiteral("Odd pages only"));
    EXPECT_TRUE(fPane->GetRangeButton()->isChecked());
    EXPECT_EQ(fPane->GetCountEntry()->value(), 7);
    EXPECT_EQ(fPane->GetRangeTextEntry()->text(), QStringLiteral("2-5"));
    EXPECT_EQ(Enabled(), QStringLiteral("xxx.xxx"));
    EXPECT_EQ(Scope(), Values({4, 0, 1, 7}));

    // The box shows no item for 5, but the scope keeps the number it was given and does not take
    // over the -1.
    fPane->SetScope(GQUIScope(4, 5, 1, GString("2-5"), 7));  // no such apply selection
    EXPECT_EQ(fPane->GetApplyComboBox()->currentIndex(), -1);
    EXPECT_EQ(Scope()[1], 5);

    // Box and scope now disagree: the box still shows Pages while the scope holds 2. The enabled
    // states follow the scope, since Pages with option 1 would read "xxx.xxx".
    fPane->SetScope(GQUIScope(2, 2, 1, GString("2-5"), 7));  // not offered: the item stays
    EXPECT_EQ(fPane->GetRangeComboBox()->currentText(), QStringLiteral("Pages"));
    EXPECT_EQ(Enabled(), QStringLiteral("......."));

    // Writing into the record does not reach the widgets.
    fPane->GetScope().SetFromCurrentCount(9);
    EXPECT_EQ(fPane->GetCountEntry()->value(), 7);
}

TEST_F(PageRangePaneTest, DisabledPaneChangesValuesButNoEnabledState)
{
    fPane->setEnabled(false);
    fPane->SetScope(GQUIScope(4, 1, 1, GString("7"), 3));
    EXPECT_EQ(fPane->GetRangeComboBox()->currentText(), QStringLiteral("Pages"));
    EXPECT_TRUE(fPane->GetRangeButton()->isChecked());
    EXPECT_EQ(fPane->GetRangeTextEntry()->text(), QStringLiteral("7"));
    // Needed before Enabled() can tell anything, as a disabled parent makes all seven widgets read
    // as disabled.
    fPane->setEnabled(true);
    // An update of the enabled states would have given "xxx.xxx" for this scope.
    EXPECT_EQ(Enabled(), QStringLiteral("x......"));  // as the new pane left them
    UiTest::SavePicture(fPane.get(), QStringLiteral("page-range-pane-was-disabled"));
}

TEST(PaneHolder, ExchangesPanes)
{
    GQUIPaneHolder holder;
    holder.resize(200, 100);
    holder.show();
    ASSERT_NE(holder.GetPane(), nullptr);
    // A QPointer turns null when its widget is deleted, which lets the checks below tell a pane
    // that was kept from one that was destroyed.
    QPointer<QWidget> first = holder.GetPane();

    QPointer<QWidget> second = new QLabel(QStringLiteral("second"));
    // With false the previous pane is hidden and taken out of the layout but stays alive, so it
    // can be set again later.
    holder.SetPane(second, false);
    EXPECT_EQ(holder.GetPane(), second.data());
    ASSERT_FALSE(first.isNull());  // kept, hidden
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(holder.layout()->count(), 1);
    EXPECT_EQ(holder.layout()->itemAt(0)->widget(), second.data());
    // A Qt layout shows a newly added child through a queued call, so visibility is checked only
    // after pending events have run.
    QApplication::processEvents();
    EXPECT_TRUE(second->isVisible());
    UiTest::SavePicture(&holder, QStringLiteral("pane-holder"));

    // Deleting the old pane without comparing first would destroy the very pane being set.
    holder.SetPane(second, true);  // the pane held already: nothing happens
    EXPECT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());

    holder.SetPane(first, true);
    // No events run in between, so the deletion has to be immediate; deleteLater would leave the
    // pointer set here.
    EXPECT_TRUE(second.isNull());  // deleted
    EXPECT_EQ(holder.GetPane(), first.data());
    EXPECT_TRUE(first->isHidden());  // showing it again is the caller's business
    EXPECT_EQ(holder.layout()->count(), 1);

    // A held pane deleted by its owner is forgotten, not touched again.
    delete first.data();
    // The holder must notice the deletion itself, or it would return a dangling pointer here and
    // delete it again in the SetPane call below.
    EXPECT_EQ(holder.GetPane(), nullptr);
    QPointer<QWidget> third = new QLabel(QStringLiteral("third"));
    holder.SetPane(third, true);
    EXPECT_EQ(holder.GetPane(), third.data());
    // The deleted pane left no item behind in the layout, so the third one is alone in it.
    EXPECT_EQ(holder.layout()->count(), 1);
}

}  // namespace
