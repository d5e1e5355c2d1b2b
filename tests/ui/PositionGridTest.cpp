// The position grids: the button-to-position table, checked buttons read
// back from their pictures, anchor clicks, and the editable grid's entries
// typed into as a user does (values in points), with and without the lock.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/GUnitSupport.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIEditPositionGrid.h"
#include "ui/GQUIPositionGrid.h"
#include "ui/GQUIPreferenceBridge.h"
#include "ui/GQUIUnitSpinBox.h"

namespace {

// Each picture is one solid colour, so a single pixel tells which state a button or the lock is
// painted in.
const QColor cOffColor(200, 200, 200);
const QColor cOnColor(20, 40, 160);
// Part of the picture file names, in button order: row by row from the top left.
const char* const cAnchorNames[] = {"TopLef", "Top", "TopRig", "Lef", "Cen", "Rig", "BotLef", "Bot", "BotRig"};

class PositionGridTest : public UiTest::ArtworkTest {
protected:
    void SetUp() override
    {
        UiTest::ArtworkTest::SetUp();
        // With points as the unit, typed numbers equal the rectangle's coordinates and need no
        // conversion in the expectations.
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cPoints);
        // The lock state is shared through the bridge and read by a grid when it is built, so it
        // must be set before a test creates one.
        GQUIPreferenceBridge::SetPositionGridLocked(true);
        for (const char* name : cAnchorNames) {
            const QString base = QStringLiteral("DrawmendUI_Anc") + QLatin1String(name);
            MakePicture(base + QStringLiteral(".png"), QSize(12, 12), cOffColor);
            MakePicture(base + QStringLiteral("_On.png"), QSize(12, 12), cOnColor);
        }
        MakePicture(QStringLiteral("Tix_Unlock20x20.png"), QSize(20, 20), cOffColor);
        MakePicture(QStringLiteral("Tix_Lock20x20.png"), QSize(20, 20), cOnColor);
    }
    void TearDown() override
    {
        // The bridge outlives the test; a lock left open here would reach later tests, among them
        // the one that expects its settings to start as true.
        GQUIPreferenceBridge::SetPositionGridLocked(true);
        UiTest::ArtworkTest::TearDown();
    }
    // The nine buttons lie side by side as a 3 x 3 grid: button i at row
    // i / 3 and column i % 3, each a button's size from the first.
    static void ExpectAGridOfNine(QToolButton* const* inButtons)
    {
        const QRect first = inButtons[0]->geometry();
        for (int i = 0; i < 9; ++i) {
            // Button 5, for example, lies two widths to the right and one height down.
            const QPoint step(i % 3 * first.width(), i / 3 * first.height());
            EXPECT_EQ(inButtons[i]->geometry(), first.translated(step)) << "button " << i;
        }
    }
    // The checked buttons as their painted pictures show them.
    static QString ShownChecked(QWidget* inGrid, QToolButton* const* inButtons)
    {
        // Reads the rendered picture rather than isChecked(), so a button whose state and icon
        // disagree is noticed. The result has one character per button, "x" for the checked
        // picture.
        const QImage image = inGrid->grab().toImage();
        QString shown;
        for (int i = 0; i < 9; ++i) {
            const QPoint centre = inButtons[i]->geometry().center();
            shown += image.pixelColor(centre) == cOnColor ? QLatin1Char('x') : QLatin1Char('.');
        }
        return shown;
    }
};

TEST(AnchorButtons, IndexToPosition)
{
    // Indexed by button: button 2, the top right, stands for position 4, and position 4 leads back
    // to button 2.
    const int positions[] = {2, 6, 4, 5, 0, 7, 1, 8, 3};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(GQUIAnchorButtons::GetPosition(i), positions[i]) << i;
        EXPECT_EQ(GQUIAnchorButtons::GetIndex(positions[i]), i);
    }
    // Positions outside 0 to 8 have no button.
    EXPECT_EQ(GQUIAnchorButtons::GetIndex(9), int(GQUIAnchorButtons::cNoButton));
    EXPECT_EQ(GQUIAnchorButtons::GetIndex(-1), int(GQUIAnchorButtons::cNoButton));
}

TEST_F(PositionGridTest, SetPositionChecksItsButton)
{
    GQUIPositionGrid grid;
    grid.show();
    QToolButton* buttons[9];
    for (int i = 0; i < 9; ++i)
        buttons[i] = grid.GetAnchorButton(i);
    // A new grid starts at position 1, which the table above puts on button 6, the bottom left.
    EXPECT_EQ(grid.GetPosition(), 1);
    EXPECT_EQ(ShownChecked(&grid, buttons), QStringLiteral("......x.."));
    EXPECT_EQ(buttons[0]->maximumSize(), QSize(12, 12));  // as large as its picture
    ExpectAGridOfNine(buttons);
    UiTest::SavePicture(&grid, QStringLiteral("position-grid"));

    QSignalSpy spy(&grid, &GQUIPositionGrid::PositionGridChanged);
    grid.SetPosition(4);
    EXPECT_EQ(ShownChecked(&grid, buttons), QStringLiteral("..x......"));
    // Position 9 is stored as given, but no button matches it, so all nine show unchecked.
    grid.SetPosition(9);
    EXPECT_EQ(grid.GetPosition(), 9);
    EXPECT_EQ(ShownChecked(&grid, buttons), QStringLiteral("........."));
    // Setting the position from code does not signal; only clicks do, as the next test shows.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PositionGridTest, ClickPicksTheAnchorEvenWhenChecked)
{
    GQUIPositionGrid grid;
    grid.show();
    QSignalSpy spy(&grid, &GQUIPositionGrid::PositionGridChanged);
    QTest::mouseClick(grid.GetAnchorButton(4), Qt::LeftButton);
    EXPECT_EQ(grid.GetPosition(), 0);
    EXPECT_EQ(spy.count(), 1);
    // Clicking the checked button signals again and leaves it checked. The editable grid differs:
    // there a second click removes the anchor.
    QTest::mouseClick(grid.GetAnchorButton(4), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(grid.GetAnchorButton(4)->isChecked());
    EXPECT_FALSE(grid.GetAnchorButton(6)->isChecked());
    QTest::mouseClick(grid.GetAnchorButton(8), Qt::LeftButton);
    EXPECT_EQ(grid.GetPosition(), 3);
    EXPECT_FALSE(grid.GetAnchorButton(4)->isChecked());
}

class EditPositionGridTest : public PositionGridTest {
protected:
    void SetUp() override
    {
        PositionGridTest::SetUp();
        fGrid.reset(new GQUIEditPositionGrid);
        fGrid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fGrid.get()));
        // Minimum x and y, then maximum x and y: a rectangle 100 wide and 50 high, the starting
        // point of the tests below.
        fGrid->SetRect(GRectBase<double>(10, 20, 110, 70));
    }
    void TearDown() override
    {
        // The grid goes first, while the pictures and the bridge state it was built with are still
        // in place.
        fGrid.reset();
        PositionGridTest::TearDown();
    }
    void Type(GQUIUnitSpinBox* inEntry, const QString& inText)
    {
        // The entry gets the focus before the typing, as it would from a user.
        inEntry->setFocus();
        UiTest::TypeIntoSpinBox(inEntry, inText);
    }
    void ClickAnchor(int inIndex) { QTest::mouseClick(fGrid->GetAnchorButton(inIndex), Qt::LeftButton); }
    using Values = std::vector<double>;
    // X, Y, W, H as the entries hold them.
    Values Shown() const
    {
        return {fGrid->GetXEntry()->value(), fGrid->GetYEntry()->value(), fGrid->GetWidthEntry()->value(),
                fGrid->GetHeightEntry()->value()};
    }
    // Minimum corner, then maximum corner, in the order the rectangle's constructor takes them.
    static Values Corners(const GRectBase<double>& inRect)
    {
        return {inRect.GetMinX(), inRect.GetMinY(), inRect.GetMaxX(), inRect.GetMaxY()};
    }
    std::unique_ptr<GQUIEditPositionGrid> fGrid;
};

TEST_F(EditPositionGridTest, AnchorDecidesThePointShown)
{
    QSignalSpy spy(fGrid.get(), &GQUIEditPositionGrid::PositionGridChanged);
    EXPECT_EQ(Shown(), Values({10, 20, 100, 50}));
    EXPECT_EQ(fGrid->GetXEntry()->findChild<QLineEdit*>()->text(), QStringLiteral("10 pt"));
    QToolButton* buttons[9];
    for (int i = 0; i < 9; ++i) {
        buttons[i] = fGrid->GetAnchorButton(i);
        EXPECT_EQ(buttons[i]->focusPolicy(), Qt::ClickFocus);
        EXPECT_EQ(buttons[i]->iconSize(), QSize(12, 12));
    }
    EXPECT_EQ(ShownChecked(fGrid.get(), buttons), QStringLiteral("......x.."));
    ExpectAGridOfNine(buttons);
    GTestSupport::ExpectTextsShownWhole(fGrid.get());
    EXPECT_EQ(fGrid->GetLockButton()->maximumSize(), QSize(20, 20));
    // The lock starts closed, so its button shows the lock picture, which was made in the "on"
    // colour.
    EXPECT_EQ(fGrid->grab().toImage().pixelColor(fGrid->GetLockButton()->geometry().center()), cOnColor);
    UiTest::SavePicture(fGrid.get(), QStringLiteral("edit-position-grid"));

    // Every anchor's point of (10, 20, 110, 70), y growing upwards.
    const double points[9][2] = {{10, 70}, {60, 70}, {110, 70}, {10, 45}, {60, 45},
                                 {110, 45}, {10, 20}, {60, 20}, {110, 20}};
    for (int i = 0; i < 9; ++i) {
        // Each click lands on a button that is not checked at that moment; clicking the checked
        // one would remove the anchor instead.
        ClickAnchor(i);
        EXPECT_EQ(Shown(), Values({points[i][0], points[i][1], 100, 50})) << i;
    }
    ClickAnchor(4);
    EXPECT_EQ(Shown(), Values({60, 45, 100, 50}));
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({10, 20, 110, 70}));
    // Choosing an anchor changes only which point is shown. The rectangle stays the same, so
    // nothing is signalled.
    EXPECT_EQ(spy.count(), 0);
    UiTest::SavePicture(fGrid.get(), QStringLiteral("edit-position-grid-centre"));
}

TEST_F(EditPositionGridTest, TypedPointMovesTheRectangle)
{
    ClickAnchor(2);  // top right
    QSignalSpy spy(fGrid.get(), &GQUIEditPositionGrid::PositionGridChanged);
    Type(fGrid->GetXEntry(), QStringLiteral("200"));
    // The right edge goes from 110 to 200, so the left edge moves by the same 90, from 10 to 100;
    // the size is kept.
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({100, 20, 200, 70}));
    EXPECT_EQ(spy.count(), 1);
    Type(fGrid->GetYEntry(), QStringLiteral("10"));
    // The top edge goes from 70 to 10, a shift of -60, which takes the bottom edge from 20 to -40.
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({100, -40, 200, 10}));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(EditPositionGridTest, LockKeepsTheRatio)
{
    EXPECT_TRUE(fGrid->GetLockButton()->isChecked());
    QSignalSpy spy(fGrid.get(), &GQUIEditPositionGrid::PositionGridChanged);
    Type(fGrid->GetWidthEntry(), QStringLiteral("200"));
    // The ratio is 100 to 50, so a width of 200 brings a height of 100. The bottom left anchor
    // stays at (10, 20) and the far corner moves to (210, 120).
    EXPECT_EQ(Shown(), Values({10, 20, 200, 100}));
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({10, 20, 210, 120}));
    // Two entries changed, but the edit counts as one signal.
    EXPECT_EQ(spy.count(), 1);
    Type(fGrid->GetHeightEntry(), QStringLiteral("50"));  // the mirror image
    EXPECT_EQ(Shown(), Values({10, 20, 100, 50}));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(EditPositionGridTest, UnlockedSizeGrowsAroundTheAnchorAndReachesTheBridge)
{
    // The click must change the shared setting as well as the button.
    QTest::mouseClick(fGrid->GetLockButton(), Qt::LeftButton);
    EXPECT_FALSE(fGrid->GetLockButton()->isChecked());
    EXPECT_FALSE(GQUIPreferenceBridge::GetInstance()->fPositionGridLocked);
    ClickAnchor(2);  // top right stays at (110, 70)
    Type(fGrid->GetWidthEntry(), QStringLiteral("200"));
    EXPECT_EQ(Shown(), Values({110, 70, 200, 50}));
    // The right edge is held at 110, so the left edge becomes 110 - 200 = -90; unlocked, the
    // height stays 50.
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({-90, 20, 110, 70}));
    ClickAnchor(4);  // the centre: height grows both ways
    Type(fGrid->GetHeightEntry(), QStringLiteral("70"));
    // The centre's y is 45, and half of 70 on each side gives 10 and 80.
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({-90, 10, 110, 80}));

    // A grid built now takes the lock state from the bridge.
    GQUIEditPositionGrid other;
    EXPECT_FALSE(other.GetLockButton()->isChecked());
    UiTest::SavePicture(fGrid.get(), QStringLiteral("edit-position-grid-unlocked"));
}

TEST_F(EditPositionGridTest, UncheckedAnchorReadsTheLeftAndBottomEdges)
{
    ClickAnchor(2);  // top right: X 110, Y 70
    ClickAnchor(2);  // clicked again: no anchor
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(fGrid->GetAnchorButton(i)->isChecked()) << i;
    EXPECT_EQ(Shown(), Values({10, 70, 100, 50}));  // X the left edge, Y as it was
    QSignalSpy spy(fGrid.get(), &GQUIEditPositionGrid::PositionGridChanged);
    Type(fGrid->GetXEntry(), QStringLiteral("0"));
    // The width of 100 and height of 50 are kept, so the rectangle runs from 0 to 100 and from 70
    // to 120.
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({0, 70, 100, 120}));  // Y taken as the bottom edge
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(EditPositionGridTest, SizeStaysPositive)
{
    GQUIPreferenceBridge::SetPositionGridLocked(false);
    QTest::mouseClick(fGrid->GetLockButton(), Qt::LeftButton);
    Type(fGrid->GetWidthEntry(), QStringLiteral("-5"));
    // Negative and zero sizes are raised to the minimum size in the entry itself.
    EXPECT_DOUBLE_EQ(fGrid->GetWidthEntry()->value(), GQUIEditPositionGrid::cMinimumSize);
    Type(fGrid->GetHeightEntry(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(fGrid->GetHeightEntry()->value(), GQUIEditPositionGrid::cMinimumSize);
    // A rectangle without any extent: the entries show the minimum size, while the stored
    // rectangle does not change until it is rebuilt.
    fGrid->SetRect(GRectBase<double>(5, 5, 5, 5));
    EXPECT_DOUBLE_EQ(fGrid->GetWidthEntry()->value(), GQUIEditPositionGrid::cMinimumSize);
    EXPECT_EQ(Corners(fGrid->GetRect()), Values({5, 5, 5, 5}));  // the value is kept as given
    // Rebuilds the rectangle from the entries, so the raised width now reaches it: 5 plus the
    // minimum size. The tolerance is far smaller than that step, so an unchanged 5 would fail.
    fGrid->UpdateRect();
    EXPECT_NEAR(fGrid->GetRect().GetMaxX(), 5.0001, 1e-9);
}

}  // namespace
