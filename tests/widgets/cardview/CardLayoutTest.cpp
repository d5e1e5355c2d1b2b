/*
 * Checks card layouts against rectangles worked out by hand. A row of LayoutCases pairs item sizes
 * and an arrangement lambda with the expected rectangles. The TestCard built from it keeps the
 * lambda until setGeometry reaches arrangeItems, where the items are attached to the card's edges
 * or to each other; the test then reads back which items are visible and where. The tests after
 * the table cover a card laid out by another card's arrangement, the making of items by kind, and
 * the arithmetic of a single anchor.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "widgets/cardview/BaseCard.h"
#include "widgets/cardview/LayoutAnchor.h"
#include "widgets/cardview/ViewWidgetBase.h"

namespace {

using Items = std::vector<ViewWidgetBase*>;
using Arrangement = std::function<void(BaseCard&, const Items&)>;

// A card whose arrangement hook is given by the test.
class TestCard : public BaseCard {
public:
    // Every item is made with the same kind and then given the test's size, which replaces the
    // size that comes with the kind. The arrangement is only stored here; it runs when the card is
    // laid out.
    TestCard(const std::vector<QSizeF>& inSizes, Arrangement inArrange)
        : fArrange(std::move(inArrange))
    {
        for (const QSizeF& size : inSizes) {
            addItem(kButton, nullptr);
            item(itemCount() - 1)->setSize(float(size.width()), float(size.height()));
        }
    }
    Items items() const
    {
        Items list;
        for (int i = 0; i < itemCount(); ++i)
            list.push_back(item(i));
        return list;
    }
    void arrangeItems(QRect) override
    {
        // Counted even when no arrangement was given, so a test can tell whether the card was
        // asked at all.
        ++fArrangeCalls;
        if (fArrange)
            fArrange(*this, items());
    }
    int fArrangeCalls = 0;

private:
    Arrangement fArrange;
};

// Attaches an item at the top with margin 2 (the common vertical placement).
void AtTop(BaseCard& ioCard, ViewWidgetBase* inItem)
{
    // The margin 2 is above 1 and so in pixels; the null reference measures it from the card's own
    // top edge.
    ioCard.attachItem(inItem, 2, 2, nullptr);
}

using Expected = std::vector<std::optional<QRect>>;  // nullopt: hidden

// One row of the table. sizes and expected run in parallel by item index, so they need the same
// length. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct LayoutCase {
    const char* name;
    QRect card;
    std::vector<QSizeF> sizes;
    Arrangement arrange;
    Expected expected;
};

const QRect kCard(0, 0, 200, 30);

// Worked out by hand from the anchor rules: a margin or extent above 1 is in
// pixels, from -1 to 1 a fraction of the card; the far edge of a left (top)
// attached item is its left (top) edge plus its width (height); a limit is
// passed when the far edge goes more than 3 pixels beyond it horizontally, or
// less than 1 pixel inside it vertically.
const std::vector<LayoutCase>& LayoutCases()
{
    // Built once on first use and then kept, so references into the table stay valid for the whole
    // run.
    static const std::vector<LayoutCase> cases = {
        {"LeftAndRightShownThirdLimitedHidden", kCard, {{50, 15}, {60, 15}, {100, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i)
                 AtTop(c, item);
             // Sides are numbered 0 left, 1 right, 2 top and 3 bottom. The right item ends at 200
             // - 10 = 190 and so starts at 190 - 60 = 130; the third starts 5 after the first
             // one's end, at 60 + 5 = 65, and would end at 165.
             c.attachItem(i[0], 0, 10, nullptr);
             c.attachItem(i[1], 1, 10, nullptr);
             c.attachItem(i[2], 0, 5, i[0]);
             c.setHorizontalLimit(i[2], i[1]);  // 165 passes 130 by 35
         },
         {QRect(10, 2, 50, 15), QRect(130, 2, 60, 15), std::nullopt}},
        {"ForceShownIgnoresTheLimit", kCard, {{50, 15}, {60, 15}, {100, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i)
                 AtTop(c, item);
             c.attachItem(i[0], 0, 10, nullptr);
             c.attachItem(i[1], 1, 10, nullptr);
             c.attachItem(i[2], 0, 5, i[0]);
             c.setHorizontalLimit(i[2], i[1]);
             c.setForceShown(i[2], true);
         },
         {QRect(10, 2, 50, 15), QRect(130, 2, 60, 15), QRect(65, 2, 100, 15)}},
        {"OverlapOfThreePixelsPasses", kCard, {{50, 15}, {60, 15}, {68, 15}, {69, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i)
                 AtTop(c, item);
             c.attachItem(i[0], 0, 10, nullptr);
             c.attachItem(i[1], 1, 10, nullptr);
             c.attachItem(i[2], 0, 5, i[0]);  // right edge 133: 3 past 130
             c.setHorizontalLimit(i[2], i[1]);
             c.attachItem(i[3], 0, 5, i[0]);  // right edge 134: 4 past
             c.setHorizontalLimit(i[3], i[1]);
         },
         {QRect(10, 2, 50, 15), QRect(130, 2, 60, 15), QRect(65, 2, 68, 15), std::nullopt}},
        {"RightMarginZeroEndsAtTheCardEdge", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 1, 0, nullptr);
             c.attachItem(i[0], 2, 0, nullptr);
         },
         {QRect(150, 0, 50, 15)}},
        {"HalfMarginIsTheMiddle", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             // The margin places the left edge, so the item starts in the middle, at 0.5 * 200 =
             // 100, and is not centred.
             c.attachItem(i[0], 0, 0.5f, nullptr);
             AtTop(c, i[0]);
         },
         {QRect(100, 2, 50, 15)}},
        {"FractionalRightMargin", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 1, 0.25f, nullptr);  // right edge at 150
             AtTop(c, i[0]);
         },
         {QRect(100, 2, 50, 15)}},
        {"FillHeight", QRect(0, 0, 200, 40), {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 0, 10, nullptr);
             // Filling leaves 3 pixels above and below: 40 - 3 - 3 = 34.
             c.fillHeight(i[0]);
         },
         {QRect(10, 3, 50, 34)}},
        {"FillHeightKeepingProportions", QRect(0, 0, 200, 40), {{20, 10}},
         [](BaseCard& c, const Items& i) {
             // The 20x10 item is twice as wide as high, so a filled height of 34 widens it to 68.
             i[0]->setSizeMode(ViewWidgetBase::kSizeKeepProportions);
             c.attachItem(i[0], 0, 10, nullptr);
             c.fillHeight(i[0]);
         },
         {QRect(10, 3, 68, 34)}},
        {"BottomMustStayOnePixelInside", QRect(0, 0, 100, 20), {{20, 20}},
         [](BaseCard& c, const Items& i) {
             // The item would end at 20, and in a card 20 high the last edge allowed is 19.
             c.attachItem(i[0], 0, 0, nullptr);
             c.attachItem(i[0], 2, 0, nullptr);
         },
         {std::nullopt}},
        {"OnePixelHigherCardShowsIt", QRect(0, 0, 100, 21), {{20, 20}},
         [](BaseCard& c, const Items& i) {
             // One more pixel of card moves the last allowed edge to 20, just where the item ends.
             c.attachItem(i[0], 0, 0, nullptr);
             c.attachItem(i[0], 2, 0, nullptr);
         },
         {QRect(0, 0, 20, 20)}},
        {"AttachedHorizontallyOnlyIsHidden", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) { c.attachItem(i[0], 0, 10, nullptr); },
         {std::nullopt}},
        {"AttachedVerticallyOnlyIsHidden", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) { AtTop(c, i[0]); },
         {std::nullopt}},
        {"UnknownSideAttachesNothing", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             // Neither 4 nor -1 is a side, so only the top is attached and the item stays hidden
             // for want of a horizontal place.
             c.attachItem(i[0], 4, 10, nullptr);
             c.attachItem(i[0], -1, 10, nullptr);
             AtTop(c, i[0]);
         },
         {std::nullopt}},
        {"BottomAttached", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 0, 10, nullptr);
             // The bottom edge is at 30 - 2 = 28, so the top is at 28 - 15 = 13.
             c.attachItem(i[0], 3, 2, nullptr);
         },
         {QRect(10, 13, 50, 15)}},
        {"SecondRowBelowAnItemDoesNotFit", kCard, {{50, 15}, {50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 0, 10, nullptr);
             AtTop(c, i[0]);
             c.attachItem(i[1], 0, 10, nullptr);
             c.attachItem(i[1], 2, 2, i[0]);  // 19 to 34 in a 30-pixel card
         },
         {QRect(10, 2, 50, 15), std::nullopt}},
        {"CardAwayFromTheOrigin", QRect(50, 100, 200, 30), {{50, 15}, {60, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i)
                 AtTop(c, item);
             // Margins count from the card's own edges: 50 + 10 = 60 on the left, 250 - 10 - 60 =
             // 180 on the right, 100 + 2 = 102 from the top.
             c.attachItem(i[0], 0, 10, nullptr);
             c.attachItem(i[1], 1, 10, nullptr);
         },
         {QRect(60, 102, 50, 15), QRect(180, 102, 60, 15)}},
        {"RightAttachedBeforeAnotherItem", kCard, {{60, 15}, {40, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i)
                 AtTop(c, item);
             c.attachItem(i[0], 1, 10, nullptr);
             // A right margin with a reference counts back from that item's left edge: 130 - 5 =
             // 125, and 125 - 40 = 85.
             c.attachItem(i[1], 1, 5, i[0]);  // right edge 5 before 130
         },
         {QRect(130, 2, 60, 15), QRect(85, 2, 40, 15)}},
        // Width fill: at once 0 (nothing placed yet); the next pass sees the
        // item's left at 10 and the other item's left still at 0 (13); the last
        // pass sees 130: 130 - 10 - 3 = 117.
        {"FillWidthToTheNextItem", kCard, {{50, 15}, {60, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i)
                 AtTop(c, item);
             c.attachItem(i[0], 0, 10, nullptr);
             c.attachItem(i[1], 1, 10, nullptr);
             c.fillWidth(i[0], i[1]);
         },
         {QRect(10, 2, 117, 15), QRect(130, 2, 60, 15)}},
        {"FillWidthToTheCardEdgeFromTheRight", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             AtTop(c, i[0]);
             c.attachItem(i[0], 1, 20, nullptr);  // right edge 180
             c.fillWidth(i[0], nullptr);          // to the left edge: 180 - 0 - 3
         },
         {QRect(3, 2, 177, 15)}},
        {"NotWantedIsHidden", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 0, 10, nullptr);
             AtTop(c, i[0]);
             c.setItemWanted(i[0], false);
         },
         {std::nullopt}},
        {"ShownWithAndWithout", kCard, {{50, 15}, {50, 15}, {50, 15}, {50, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i) {
                 c.attachItem(item, 0, 10, nullptr);
                 AtTop(c, item);
             }
             // The chain has to settle over passes: item 3 is not wanted, so item 0 goes, then
             // item 1 may show and item 2 may not.
             c.setItemWanted(i[3], false);
             c.showOnlyWithout(i[1], i[0]);  // i[0] is shown
             c.showOnlyWith(i[2], i[0]);
             c.showOnlyWith(i[0], i[3]);     // i[3] is not wanted, decided in a later pass
         },
         {std::nullopt, QRect(10, 2, 50, 15), std::nullopt, std::nullopt}},
        {"HideWhileShownHidesTheDisplacedItem", kCard, {{50, 15}, {50, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i) {
                 c.attachItem(item, 0, 10, nullptr);
                 AtTop(c, item);
             }
             // The first argument is the item that displaces, the second the one that gives way.
             c.hideWhileShown(i[1], i[0]);
         },
         {std::nullopt, QRect(10, 2, 50, 15)}},
        // The displaced item comes later in the list: its own pass must not
        // show it again.
        {"HideWhileShownHidesALaterItem", kCard, {{50, 15}, {50, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i) {
                 c.attachItem(item, 0, 10, nullptr);
                 AtTop(c, item);
             }
             c.hideWhileShown(i[0], i[1]);
         },
         {QRect(10, 2, 50, 15), std::nullopt}},
        {"FillHeightAfterABottomAttach", QRect(0, 0, 200, 40), {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 0, 10, nullptr);
             c.attachItem(i[0], 3, 2, nullptr);
             // Filling replaces the bottom placement, which alone would put the top at 40 - 2 - 15
             // = 23.
             c.fillHeight(i[0]);
         },
         {QRect(10, 3, 50, 34)}},
        {"ReattachedToTheOtherSide", kCard, {{50, 15}},
         [](BaseCard& c, const Items& i) {
             c.attachItem(i[0], 0, 10, nullptr);
             // The second attach replaces the first instead of stretching the item between both
             // sides: 200 - 10 - 50 = 140.
             c.attachItem(i[0], 1, 10, nullptr);
             AtTop(c, i[0]);
         },
         {QRect(140, 2, 50, 15)}},
        {"CrowdedItemLeavesTheDisplacedItemAlone", kCard, {{50, 15}, {250, 15}},
         [](BaseCard& c, const Items& i) {
             for (ViewWidgetBase* item : i) {
                 c.attachItem(item, 0, 10, nullptr);
                 AtTop(c, item);
             }
             // Item 1 would end at 260 in a card 200 wide, so it is hidden itself and must not
             // push item 0 out.
             c.hideWhileShown(i[1], i[0]);
         },
         {QRect(10, 2, 50, 15), std::nullopt}},
    };
    return cases;
}

class CardLayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(CardLayoutTable, ItemsTakeTheirRectangles)
{
    const LayoutCase& c = GetParam();
    TestCard card(c.sizes, c.arrange);
    for (int i = 0; i < card.itemCount(); ++i)
        EXPECT_FALSE(card.item(i)->isVisible()) << "hidden until a layout pass shows it";

    // Without a pattern the card calls its own arrangement hook, once, and the later passes work
    // from what it attached.
    card.setGeometry(c.card, nullptr);
    EXPECT_EQ(c.card, card.geometry());
    EXPECT_EQ(1, card.fArrangeCalls);
    ASSERT_EQ(c.expected.size(), size_t(card.itemCount()));
    for (int i = 0; i < card.itemCount(); ++i) {
        const ViewWidgetBase* item = card.item(i);
        EXPECT_EQ(c.expected[i].has_value(), item->isVisible()) << "item " << i;
        if (c.expected[i]) {
            EXPECT_EQ(*c.expected[i], item->itemRect()) << "item " << i;
        }
        EXPECT_EQ(i, item->index());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CardLayoutTable, testing::ValuesIn(LayoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& inInfo) {
                             return std::string(inInfo.param.name);
                         });

TEST(BaseCard, PatternCardLendsItsArrangement)
{
    const LayoutCase& model = LayoutCases().front();
    TestCard pattern(model.sizes, model.arrange);
    pattern.setGeometry(QRect(0, 0, 200, 30), nullptr);

    // The copy has no arrangement of its own, so any placement it gets comes from the pattern.
    TestCard copy(model.sizes, nullptr);
    copy.setItemWanted(copy.item(1), false);
    copy.setGeometry(QRect(0, 40, 200, 30), &pattern);
    EXPECT_EQ(0, copy.fArrangeCalls) << "a card with a pattern does not arrange itself";
    EXPECT_TRUE(copy.item(0)->isVisible());
    EXPECT_EQ(QRect(10, 42, 50, 15), copy.item(0)->itemRect());
    EXPECT_FALSE(copy.item(1)->isVisible()) << "not wanted on this card";
    // An unwanted item is hidden but still gets its rectangle, 40 lower than on the pattern like
    // the others.
    EXPECT_EQ(QRect(130, 42, 60, 15), copy.item(1)->itemRect());
    EXPECT_FALSE(copy.item(2)->isVisible()) << "crowded on the pattern";

    TestCard other({{50, 15}}, nullptr);
    other.item(0)->setPosition(7, 7);
    EXPECT_FALSE(other.hasSameItemCount(&pattern));
    // One item against the pattern's three: the layout is refused and the position set by hand
    // stays.
    EXPECT_FALSE(other.layoutItems(QRect(0, 80, 200, 30), &pattern));
    EXPECT_EQ(QRect(7, 7, 50, 15), other.item(0)->itemRect());
}

TEST(BaseCard, AddItemMakesTheKindsWithTheirSizes)
{
    TestCard card({}, nullptr);
    // Kinds 5 and -1 make no item. They come last, so index and kind agree for the five that are
    // made.
    for (int kind : {0, 1, 2, 3, 4, 5, -1})
        card.addItem(kind, nullptr);
    ASSERT_EQ(5, card.itemCount());
    const QSize sizes[] = {{2, 2}, {50, 15}, {120, 20}, {150, 65}, {240, 18}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sizes[i], card.item(i)->size()) << "kind " << i;
        EXPECT_EQ(i, card.item(i)->index());
    }
    EXPECT_EQ(nullptr, card.item(5));
    EXPECT_TRUE(card.text().isEmpty());
    EXPECT_FALSE(card.hasFlag(0));

    // An item of another card is not one of this card's.
    TestCard stranger({{50, 15}}, nullptr);
    card.attachItem(stranger.item(0), 0, 10, nullptr);
    card.setItemWanted(nullptr, false);
    stranger.setGeometry(kCard, nullptr);
    EXPECT_FALSE(stranger.item(0)->isVisible());
}

TEST(LayoutAnchor, ValuesAboveOneArePixels)
{
    struct Case {
        float value;
        bool absolute;
    };
    // The borders belong to the fractions: exactly 1 and -1 are not pixels.
    for (const Case& c : {Case{2, true}, Case{-1.5f, true}, Case{1, false}, Case{-1, false},
                          Case{0.5f, false}, Case{0, false}})
        EXPECT_EQ(c.absolute, LayoutAnchor::IsAbsolute(c.value)) << c.value;

    LayoutAnchor base;
    base.setPosition(40);
    LayoutAnchor anchor;
    anchor.setReference(&base);
    anchor.setOffset(0.25f);
    // The second argument is the direction: 40 + 0.25 * 200 = 90.
    anchor.compute(200, 1);
    EXPECT_FLOAT_EQ(90, anchor.position());
    anchor.compute(0, 1);  // no extent: the last scale stays
    EXPECT_FLOAT_EQ(90, anchor.position());

    float width = 30;
    anchor.setExtentSource(&width);
    // The extent now takes the place of the offset: 40 - 30 = 10, where the offset would give 40 -
    // 50 = -10.
    anchor.compute(200, -1);
    EXPECT_FLOAT_EQ(10, anchor.position());
}

}  // namespace
