// The list builder: which buttons are enabled, the items moved by the
// buttons, double-clicks and the Delete key, the setters that keep a text in
// one list only, and reordering the destination by dragging with the mouse.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIListBuilder.h"

namespace {

// Reads the rows from top to bottom, so comparing with ListOf checks the order as well as the
// texts.
QStringList RowTexts(QListWidget* inList)
{
    QStringList texts;
    for (int row = 0; row < inList->count(); ++row)
        texts << inList->item(row)->text();
    return texts;
}

// The comma-separated texts as a list.
QStringList ListOf(const char* inTexts)
{
    // Empty parts are skipped, so an empty argument gives an empty list and not a list with one
    // empty text.
    return QString::fromLatin1(inTexts).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Holds one shown builder at a time and records what it reports. SetUp makes one with ordering
// allowed; a test that needs the other kind calls Make again, which also starts a new record.
class ListBuilderTest : public UiTest::ArtworkTest {
protected:
    void SetUp() override
    {
        UiTest::ArtworkTest::SetUp();
        // The pictures have to exist before Make, as the builder's buttons take their icons from
        // them; a test below checks that the add button's icon isn't null.
        for (const char* picture : {"Tix_Right.png", "Tix_Swap.png", "Tix_Left.png", "Tix_Up.png", "Tix_down.png"})
            MakePicture(QString::fromLatin1(picture), QSize(16, 16), QColor(40, 120, 40));
        Make(true);
    }
    void TearDown() override
    {
        // The builder goes before the base class tears down what it was built on, and its
        // connection to fReports ends with it.
        fBuilder.reset();
        UiTest::ArtworkTest::TearDown();
    }
    void Make(bool inOrderingAllowed)
    {
        // The new builder is constructed before reset deletes the old one, so pointers to the old
        // lists and buttons are invalid after this call.
        fBuilder.reset(new GQUIListBuilder(nullptr, QStringLiteral("Available"), QStringLiteral("Chosen"),
                                           inOrderingAllowed));
        fBuilder->resize(360, 240);
        fBuilder->show();
        // ASSERT_TRUE returns from the function it stands in, which is why Make must return void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fBuilder.get()));
        fReports.clear();
        // The signal passes its list by reference; push_back stores a copy, so each report keeps
        // the state of its moment.
        QObject::connect(fBuilder.get(), &GQUIListBuilder::ValueChanged,
                [this](QStringList& inTexts) { fReports.push_back(inTexts); });
    }
    // Which of add, swap, remove, up, down are enabled.
    QString Enabled() const
    {
        QString shown;
        // The order here fixes the places in the result: "xxx.x" means that everything but up is
        // enabled.
        for (QPushButton* button : {fBuilder->GetAddButton(), fBuilder->GetSwapButton(), fBuilder->GetRemoveButton(),
                                    fBuilder->GetUpButton(), fBuilder->GetDownButton()})
            shown += button->isEnabled() ? QLatin1Char('x') : QLatin1Char('.');
        return shown;
    }
    QPoint RowCentre(QListWidget* inList, int inRow) const
    {
        // The row must exist, because item() gives null otherwise. The point is in viewport
        // coordinates, so clicks have to go to the viewport and not to the list.
        return inList->visualItemRect(inList->item(inRow)).center();
    }
    void Click(QPushButton* inButton) { QTest::mouseClick(inButton, Qt::LeftButton); }
    void DoubleClick(QListWidget* inList, int inRow)
    {
        // Taken before the clicks, since the double-click moves the item out of this list.
        const QPoint at = RowCentre(inList, inRow);
        // The single click first makes the row current, as it would be for a user.
        QTest::mouseClick(inList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(inList->viewport(), Qt::LeftButton, {}, at);
    }
    QListWidget* Source() const { return fBuilder->GetSourceList(); }
    QListWidget* Destination() const { return fBuilder->GetDestinationList(); }

    std::unique_ptr<GQUIListBuilder> fBuilder;
    // One entry for each ValueChanged since the last Make, each with the whole destination list at
    // that time.
    std::vector<QStringList> fReports;
};

TEST_F(ListBuilderTest, ButtonsFollowTheCurrentItems)
{
    Make(false);
    // isHidden tells whether the button itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(fBuilder->GetUpButton()->isHidden());
    EXPECT_TRUE(fBuilder->GetDownButton()->isHidden());
    EXPECT_EQ(Enabled(), QStringLiteral("....."));
    EXPECT_EQ(fBuilder->GetAddButton()->toolTip(), QStringLiteral("Add ->"));
    EXPECT_EQ(fBuilder->GetSwapButton()->toolTip(), QStringLiteral("<- Swap ->"));
    EXPECT_EQ(fBuilder->GetRemoveButton()->toolTip(), QStringLiteral("<- Remove"));
    EXPECT_FALSE(fBuilder->GetAddButton()->icon().isNull());

    Make(true);
    EXPECT_FALSE(fBuilder->GetUpButton()->isHidden());
    EXPECT_EQ(fBuilder->GetUpButton()->toolTip(), QStringLiteral("Move Up"));
    EXPECT_EQ(fBuilder->GetDownButton()->toolTip(), QStringLiteral("Move Down"));
    // Filling the source makes its first row current, which is enough for add; swap also needs a
    // current destination item.
    fBuilder->SetSourceItems(ListOf("A,B"));
    EXPECT_EQ(Enabled(), QStringLiteral("x...."));
    fBuilder->SetDestinationItems(ListOf("X,Y,Z"));
    EXPECT_EQ(Enabled(), QStringLiteral("xxx.x"));  // row 0 of three: down only
    fBuilder->SetCurrentDestinationItem(QStringLiteral("Y"));
    EXPECT_EQ(Enabled(), QStringLiteral("xxxxx"));
    fBuilder->SetCurrentDestinationItem(QStringLiteral("Z"));
    EXPECT_EQ(Enabled(), QStringLiteral("xxxx."));
    UiTest::SavePicture(fBuilder.get(), QStringLiteral("list-builder"));
    // The setters changed both lists and the current row, but none of that is reported.
    EXPECT_TRUE(fReports.empty());
}

TEST_F(ListBuilderTest, SettersKeepATextInOneList)
{
    fBuilder->SetSourceItems(ListOf("A,B,C"));
    // B leaves the source, because a text just put in the destination may not stay in the other
    // list: A,B,C becomes A,C.
    fBuilder->SetDestinationItems(ListOf("B"));
    EXPECT_EQ(RowTexts(Source()), ListOf("A,C"));
    EXPECT_EQ(RowTexts(Destination()), ListOf("B"));
    EXPECT_EQ(fBuilder->GetCurrentSourceText(), QStringLiteral("A"));
    EXPECT_EQ(fBuilder->GetCurrentDestinationText(), QStringLiteral("B"));

    fBuilder->SetSourceItems(ListOf("A,B"));  // the list set last keeps B
    EXPECT_EQ(RowTexts(Source()), ListOf("A,B"));
    EXPECT_TRUE(fBuilder->GetDestinationItems().isEmpty());
    EXPECT_EQ(fBuilder->GetCurrentDestinationText(), QString());
    EXPECT_TRUE(fReports.empty());

    // A text two items share is ambiguous and picks nothing.
    fBuilder->SetSourceItems(ListOf("A,B,B"));
    // Rows 1 and 2 both read B, so the current row stays 0, where SetSourceItems put it.
    fBuilder->SetCurrentSourceItem(QStringLiteral("B"));
    EXPECT_EQ(Source()->currentRow(), 0);
    fBuilder->SetCurrentSourceItem(QStringLiteral("b"));  // exact texts only
    EXPECT_EQ(Source()->currentRow(), 0);
}

TEST_F(ListBuilderTest, ButtonsMoveItemsAndReportTheDestination)
{
    fBuilder->SetSourceItems(ListOf("A,B,C"));
    fBuilder->SetCurrentSourceItem(QStringLiteral("B"));
    Click(fBuilder->GetAddButton());
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_EQ(fReports.back(), ListOf("B"));
    fBuilder->SetCurrentSourceItem(QStringLiteral("C"));
    Click(fBuilder->GetAddButton());
    EXPECT_EQ(fReports.back(), ListOf("B,C"));  // the new item at the end, current
    EXPECT_EQ(fBuilder->GetCurrentDestinationText(), QStringLiteral("C"));
    EXPECT_EQ(RowTexts(Source()), ListOf("A"));

    // C moves from row 1 to row 0 and stays current, so the down button can take the same item
    // back.
    Click(fBuilder->GetUpButton());
    EXPECT_EQ(fReports.back(), ListOf("C,B"));
    EXPECT_EQ(fBuilder->GetCurrentDestinationText(), QStringLiteral("C"));
    Click(fBuilder->GetDownButton());
    EXPECT_EQ(fReports.back(), ListOf("B,C"));

    Click(fBuilder->GetSwapButton());  // A (source row 0) for C (destination row 1)
    // Each item takes the row of the other: A lands in destination row 1 and C in source row 0,
    // and both are current there.
    EXPECT_EQ(fReports.back(), ListOf("B,A"));
    EXPECT_EQ(RowTexts(Source()), ListOf("C"));
    EXPECT_EQ(fBuilder->GetCurrentSourceText(), QStringLiteral("C"));
    EXPECT_EQ(fBuilder->GetCurrentDestinationText(), QStringLiteral("A"));

    Click(fBuilder->GetRemoveButton());
    EXPECT_EQ(fReports.back(), ListOf("B"));
    // A removed item goes to the end of the source, not back to its earlier place.
    EXPECT_EQ(RowTexts(Source()), ListOf("C,A"));
    EXPECT_EQ(fBuilder->GetCurrentSourceText(), QStringLiteral("A"));
    // Two adds, up, down, swap and remove: each click reported exactly once.
    EXPECT_EQ(fReports.size(), 6u);
    UiTest::SavePicture(fBuilder.get(), QStringLiteral("list-builder-moved"));

    // Unlike the setters, Clear does report, once and with an empty list, and it empties the
    // source too.
    fBuilder->Clear();
    EXPECT_EQ(fReports.size(), 7u);
    EXPECT_TRUE(fReports.back().isEmpty());
    EXPECT_EQ(Source()->count(), 0);
    EXPECT_EQ(Enabled(), QStringLiteral("....."));
}

TEST_F(ListBuilderTest, SwapWithoutCurrentItemsDoesNothing)
{
    fBuilder->SetSourceItems(ListOf("A"));
    // SetSourceItems had made A current; without a current source item, add and swap are disabled.
    Source()->setCurrentRow(-1);
    fBuilder->SetDestinationItems(ListOf("X"));
    // X is both the first and the last row, so it can move neither up nor down.
    EXPECT_EQ(Enabled(), QStringLiteral("..x.."));
    QTest::mouseClick(fBuilder->GetSwapButton(), Qt::LeftButton);  // disabled
    QTest::keyClick(Destination(), Qt::Key_Delete, Qt::ShiftModifier);  // not a plain Delete
    EXPECT_TRUE(fReports.empty());
    EXPECT_EQ(RowTexts(Destination()), ListOf("X"));
}

TEST_F(ListBuilderTest, MinimumCountOnlyGovernsTheRemoveButton)
{
    fBuilder->SetMinimumDestinationCount(1);
    fBuilder->SetSourceItems(ListOf("A,B"));
    fBuilder->SetDestinationItems(ListOf("X"));
    // Remove needs more items than the minimum, and one is not more than one.
    EXPECT_FALSE(fBuilder->GetRemoveButton()->isEnabled());
    // The double-click ignores the minimum and may empty the destination.
    DoubleClick(Destination(), 0);
    EXPECT_EQ(RowTexts(Source()), ListOf("A,B,X"));
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_TRUE(fReports.back().isEmpty());

    DoubleClick(Source(), 0);  // A added
    // With A gone, B has moved up to row 0, so the same row is clicked again.
    DoubleClick(Source(), 0);  // B added
    EXPECT_EQ(fReports.back(), ListOf("A,B"));
    EXPECT_TRUE(fBuilder->GetRemoveButton()->isEnabled());  // two items, more than one
    Destination()->setFocus();
    // B was added last and is current, so it is the one deleted; the source then reads X,B.
    QTest::keyClick(Destination(), Qt::Key_Delete);
    EXPECT_EQ(fReports.back(), ListOf("A"));
    EXPECT_FALSE(fBuilder->GetRemoveButton()->isEnabled());
    // Like the double-click, the Delete key works below the minimum: A goes although the remove
    // button is disabled.
    QTest::keyClick(Destination(), Qt::Key_Delete);
    EXPECT_TRUE(fReports.back().isEmpty());
    EXPECT_EQ(RowTexts(Source()), ListOf("X,B,A"));
}

TEST_F(ListBuilderTest, DraggingReordersTheDestination)
{
    Make(true);
    QListWidget* list = Destination();
    EXPECT_TRUE(list->dragEnabled());
    EXPECT_TRUE(list->viewport()->acceptDrops());
    EXPECT_EQ(list->defaultDropAction(), Qt::MoveAction);
    fBuilder->SetDestinationItems(ListOf("A,B,C"));
    // The offscreen platform ends every drag at once without a drop, so the
    // move a drop inside the list makes is done on its model directly.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    // Destination row 3 is counted before the move and means "before row 3", the end of the list,
    // so A,B,C becomes B,C,A. The one report shows that a move in the model counts as a change by
    // the user.
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_EQ(fReports.back(), ListOf("B,C,A"));
    EXPECT_EQ(fBuilder->GetDestinationItems(), ListOf("B,C,A"));

    Make(false);
    EXPECT_FALSE(Destination()->dragEnabled());
}

}  // namespace
