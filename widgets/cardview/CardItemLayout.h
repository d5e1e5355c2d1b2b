#pragma once
// How one item of a card is placed: its four edge anchors, the edges it must
// not pass, the edge its width stretches to, and the items whose visibility
// decides whether it is shown. A layout pass places the item against the
// card's edges and shows it only when it fits and its conditions hold.
#include <QList>

#include "core/GAutoPtr.h"
#include "widgets/cardview/LayoutAnchor.h"

class ViewWidgetBase;

// The four edges of a card.
struct CardEdges {
    LayoutAnchor left;
    LayoutAnchor right;
    LayoutAnchor top;
    LayoutAnchor bottom;
};

class CardItemLayout {
public:
    enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

    // Takes ownership of inItem and hides it until a layout pass shows it.
    CardItemLayout(ViewWidgetBase* inItem, CardEdges* inCardEdges);
    CardItemLayout(const CardItemLayout&) = delete;
    CardItemLayout& operator=(const CardItemLayout&) = delete;

    ViewWidgetBase* item() const { return fItem.Get(); }

    // Attaches a side at inMargin from inOther's facing edge or, without
    // inOther, from the card's edge; other sides do nothing.
    void attach(int inSide, float inMargin, CardItemLayout* inOther);
    void setHorizontalLimit(const CardItemLayout& inOther);
    void setVerticalLimit(const CardItemLayout& inOther);
    void fillHeight();
    void fillWidth(const CardItemLayout* inOther);

    void setShownWith(ViewWidgetBase* inItem) { fShownWith = inItem; }
    void setShownWithout(ViewWidgetBase* inItem) { fShownWithout = inItem; }
    void setDisplacedItem(ViewWidgetBase* inItem) { fDisplaced = inItem; }
    // inLayout hides this item whenever it is shown; noted here so that this
    // item, when it comes later in the list, stays hidden in its own pass.
    void addDisplacer(const CardItemLayout* inLayout) { fDisplacers.append(inLayout); }
    void setWanted(bool inWanted) { fWanted = inWanted; }
    void setForceShown(bool inForce) { fForceShown = inForce; }

    bool isWanted() const { return fWanted; }
    bool isCrowded() const { return fCrowded; }

    // Places the item against the card's edges and sets its visible flag.
    void layoutPass();

    const LayoutAnchor& leftEdge() const { return fLeft; }
    const LayoutAnchor& rightEdge() const { return fRight; }
    const LayoutAnchor& topEdge() const { return fTop; }
    const LayoutAnchor& bottomEdge() const { return fBottom; }

private:
    // Sets the item's width (height), scaling the other extent in the
    // keep-proportions size mode.
    void resizeWidth(float inWidth);
    void resizeHeight(float inHeight);

    GAutoPtr<ViewWidgetBase> fItem;
    CardEdges* fCardEdges;
    LayoutAnchor fLeft;
    LayoutAnchor fRight;
    LayoutAnchor fTop;
    LayoutAnchor fBottom;
    const LayoutAnchor* fHorizontalLimit = nullptr;
    const LayoutAnchor* fVerticalLimit = nullptr;
    const LayoutAnchor* fFillTarget = nullptr;
    ViewWidgetBase* fShownWith = nullptr;
    ViewWidgetBase* fShownWithout = nullptr;
    ViewWidgetBase* fDisplaced = nullptr;
    QList<const CardItemLayout*> fDisplacers;
    // Before the first attach in a direction, limits and width fills count
    // from the left and from the top.
    bool fFromLeft = true;
    bool fFromTop = true;
    bool fFillHeight = false;
    bool fFillWidth = false;
    bool fAttachedHorizontally = false;
    bool fAttachedVertically = false;
    bool fWanted = true;
    bool fCrowded = false;
    bool fForceShown = false;
};
