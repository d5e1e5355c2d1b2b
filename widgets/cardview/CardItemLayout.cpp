/*
 * Computes where one item of a card sits and whether it shows. attach ties one edge per direction
 * to the card or to another item and derives the opposite edge from the item's extent; the limit,
 * fill and visibility settings refine that. layoutPass then computes the edges, tests them against
 * the limits, and combines the outcome with the conditions and displacers into the visible flag.
 * Layouts point at each other's anchors and items, so a pass reads whatever its neighbours last
 * computed.
 */
#include "widgets/cardview/CardItemLayout.h"

#include <cmath>

#include "widgets/cardview/ViewWidgetBase.h"

namespace {

// Overlap that a horizontal limit lets pass; vertically the far edge must
// stay at least one pixel inside.
const float kHorizontalSlack = 3;
const float kVerticalSlack = -1;
// Space kept above and below a height fill, and after a width fill.
const float kFillInset = 3;

}  // namespace

CardItemLayout::CardItemLayout(ViewWidgetBase* inItem, CardEdges* inCardEdges)
    : fItem(inItem), fCardEdges(inCardEdges)
{
    fItem->setVisible(false);
}

// The last attach in a direction decides from which side the item is measured, and it resets that
// direction's limit to the card's opposite edge. The stored references are addresses of anchors
// inside other layouts, which therefore have to live as long as this one is used.
void CardItemLayout::attach(int inSide, float inMargin, CardItemLayout* inOther)
{
    ViewWidgetBase& item = *fItem;
    switch (inSide) {
    case kLeft:
        fLeft.bindTarget(item.xField());
        fLeft.setOffset(inMargin);
        fLeft.setReference(inOther != nullptr ? &inOther->fRight : &fCardEdges->left);
        fRight.setExtentSource(item.widthField());
        fRight.setReference(&fLeft);
        fFromLeft = true;
        fHorizontalLimit = &fCardEdges->right;
        fAttachedHorizontally = true;
        break;
    case kRight:
        // The x field is bound to the left edge even here, as the item's position is its left
        // side. The right edge is the fixed one, and the left edge takes the width as its extent.
        fLeft.bindTarget(item.xField());
        fRight.setOffset(-inMargin);
        fRight.setReference(inOther != nullptr ? &inOther->fLeft : &fCardEdges->right);
        fLeft.setExtentSource(item.widthField());
        fLeft.setReference(&fRight);
        fFromLeft = false;
        fHorizontalLimit = &fCardEdges->left;
        fAttachedHorizontally = true;
        break;
    case kTop:
        fTop.bindTarget(item.yField());
        fTop.setOffset(inMargin);
        fTop.setReference(inOther != nullptr ? &inOther->fBottom : &fCardEdges->top);
        fBottom.setExtentSource(item.heightField());
        fBottom.setReference(&fTop);
        fFromTop = true;
        fVerticalLimit = &fCardEdges->bottom;
        fAttachedVertically = true;
        break;
    case kBottom:
        fTop.bindTarget(item.yField());
        fBottom.setOffset(-inMargin);
        fBottom.setReference(inOther != nullptr ? &inOther->fTop : &fCardEdges->bottom);
        fTop.setExtentSource(item.heightField());
        fTop.setReference(&fBottom);
        fFromTop = false;
        fVerticalLimit = &fCardEdges->top;
        fAttachedVertically = true;
        break;
    default:
        break;
    }
}

void CardItemLayout::setHorizontalLimit(const CardItemLayout& inOther)
{
    // The limit is the near edge of the other item: its left edge for an item placed from the
    // left, its right edge otherwise.
    fHorizontalLimit = fFromLeft ? &inOther.fLeft : &inOther.fRight;
}

void CardItemLayout::setVerticalLimit(const CardItemLayout& inOther)
{
    fVerticalLimit = fFromTop ? &inOther.fTop : &inOther.fBottom;
}

// Does the work of a top attach as well, so the item needs no separate vertical attach.
void CardItemLayout::fillHeight()
{
    fTop.bindTarget(fItem->yField());
    fTop.setOffset(kFillInset);
    fTop.setReference(&fCardEdges->top);
    fBottom.setExtentSource(fItem->heightField());
    fBottom.setReference(&fTop);
    fFromTop = true;
    fFillHeight = true;
    fAttachedVertically = true;
    fVerticalLimit = &fCardEdges->bottom;
}

void CardItemLayout::fillWidth(const CardItemLayout* inOther)
{
    if (inOther != nullptr)
        fFillTarget = fFromLeft ? &inOther->fLeft : &inOther->fRight;
    else
        fFillTarget = fFromLeft ? &fCardEdges->right : &fCardEdges->left;
    // Sets the whole distance at once, from the positions known now; later passes recompute it
    // less the inset. With the left edge at 50 and the target at 200, the width is 150 here and
    // 147 after a pass.
    resizeWidth(fFromLeft ? std::fabs(fFillTarget->position() - fLeft.position())
                          : std::fabs(fRight.position() - fFillTarget->position()));
    fFillWidth = true;
}

void CardItemLayout::resizeWidth(float inWidth)
{
    ViewWidgetBase& item = *fItem;
    // The height is scaled before the width is overwritten, since the ratio needs the old width:
    // 40 by 20 resized to width 60 gets height 20 * 60 / 40 = 30. A zero width has no ratio and
    // would divide by zero.
    if (item.sizeMode() == ViewWidgetBase::kSizeKeepProportions && item.width() != 0)
        item.setHeight(item.height() * inWidth / item.width());
    item.setWidth(inWidth);
}

void CardItemLayout::resizeHeight(float inHeight)
{
    ViewWidgetBase& item = *fItem;
    if (item.sizeMode() == ViewWidgetBase::kSizeKeepProportions && item.height() != 0)
        item.setWidth(item.width() * inHeight / item.height());
    item.setHeight(inHeight);
}

void CardItemLayout::layoutPass()
{
    const float l = fCardEdges->left.position();
    const float r = fCardEdges->right.position();
    const float t = fCardEdges->top.position();
    const float b = fCardEdges->bottom.position();
    const float w = std::trunc(r - l);
    const float h = std::trunc(b - t);

    // Must come before the anchors are computed, because the bottom edge takes its extent from the
    // item's height. A card 100 high gives 94.
    if (fFillHeight)
        resizeHeight((b - t) - 2 * kFillInset);

    bool crowdedHorizontally = false;
    if (fFromLeft) {
        // The attached edge goes first, since the opposite edge refers to it. For an item placed
        // from the right the order is reversed, and the extent is applied with factor -1.
        fLeft.compute(w, 1);
        fRight.compute(w, 1);
        // With the limit at 210, a right edge at 213 still fits and one at 214 is crowded.
        if (fHorizontalLimit != nullptr)
            crowdedHorizontally = fRight.position() - fHorizontalLimit->position() > kHorizontalSlack;
    } else {
        fRight.compute(w, 1);
        fLeft.compute(w, -1);
        if (fHorizontalLimit != nullptr)
            crowdedHorizontally = fHorizontalLimit->position() - fLeft.position() > kHorizontalSlack;
    }

    bool crowdedVertically = false;
    if (fFromTop) {
        fTop.compute(h, 1);
        fBottom.compute(h, 1);
        // With the limit at 100, a bottom edge at 99 fits and one at 100 is already crowded.
        if (fVerticalLimit != nullptr)
            crowdedVertically = fBottom.position() - fVerticalLimit->position() > kVerticalSlack;
    } else {
        fBottom.compute(h, 1);
        fTop.compute(h, -1);
        if (fVerticalLimit != nullptr)
            crowdedVertically = fVerticalLimit->position() - fTop.position() > kVerticalSlack;
    }

    // Runs after the edges were computed, so the new width reaches the far edge and the crowding
    // test only in the next pass.
    if (fFillWidth && fFillTarget != nullptr) {
        const float d = fFromLeft ? fFillTarget->position() - fLeft.position()
                                  : fRight.position() - fFillTarget->position();
        resizeWidth(std::fabs(d - kFillInset));
    }

    // A companion earlier in the list has its flag from this pass, a later one still has it from
    // the pass before.
    bool conditions = true;
    if (fShownWithout != nullptr)
        conditions = conditions && !fShownWithout->isVisible();
    if (fShownWith != nullptr)
        conditions = conditions && fShownWith->isVisible();

    // Crowded covers more than lack of space: a failed condition counts too, and so does an item
    // not attached in both directions.
    fCrowded = crowdedHorizontally || crowdedVertically || !conditions ||
               !fAttachedHorizontally || !fAttachedVertically;
    if (fDisplaced != nullptr && !fCrowded)
        fDisplaced->setVisible(false);
    bool displaced = false;
    // A displacer stays in the list after it has been pointed at another item, so its current
    // target is checked too.
    for (const CardItemLayout* displacer : fDisplacers)
        displaced = displaced || (displacer->fDisplaced == fItem.Get() && !displacer->fCrowded);
    // Forcing overrides only the crowded result; an unwanted or displaced item stays hidden.
    fItem->setVisible((fForceShown || !fCrowded) && fWanted && !displaced);
}
