/*
 * Places and paints the items of a card. addItem wraps each item in a CardItemLayout that refers
 * to the card's shared edges, and the configuration methods find that layout again through
 * layoutOf. paint drives the work: setGeometry lays the items out, by anchors or by copying a
 * pattern card, and then the items are painted in the order they were added. Without a pattern,
 * the derived card's arrangeItems supplies the anchors between layout passes.
 */
#include "widgets/cardview/BaseCard.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/cardview/TextColumn.h"
#include "widgets/cardview/TextString.h"
#include "widgets/cardview/ViewButton.h"
#include "widgets/cardview/ViewPixmap.h"
#include "widgets/cardview/ViewProgressBar.h"

BaseCard::BaseCard() : QObject(nullptr)
{
}

BaseCard::~BaseCard()
{
    for (CardItemLayout* layout : fLayouts)
        delete layout;
}

void BaseCard::paint(QPainter* inPainter, QRect inRect, const BaseCard* inPattern)
{
    if (inPainter == nullptr)
        return;
    // Comes before setGeometry, so a derived card that overrides setTextHeight knows the font
    // height when arrangeItems runs.
    setTextHeight(inPainter->fontMetrics().height());
    setGeometry(inRect, inPattern);
    for (CardItemLayout* layout : fLayouts)
        layout->item()->paint(inPainter);
}

bool BaseCard::layoutItems(QRect inRect, const BaseCard* inPattern)
{
    if (inPattern == nullptr) {
        fEdges.left.setPosition(inRect.x());
        // One past the last pixel column: x 10 and width 200 give 210, where QRect::right() would
        // give 209. The bottom edge follows the same rule.
        fEdges.right.setPosition(inRect.x() + inRect.width());
        fEdges.top.setPosition(inRect.y());
        fEdges.bottom.setPosition(inRect.y() + inRect.height());
        for (CardItemLayout* layout : fLayouts)
            layout->layoutPass();
        return true;
    }
    // Items are paired purely by list position, so different counts cannot be matched. On false
    // the items keep their previous places and visibility.
    if (!hasSameItemCount(inPattern))
        return false;
    const QRect patternRect = inPattern->geometry();
    // The offset between the two cards moves each copied item: a pattern at (10, 20) and a card at
    // (10, 120) give dx 0 and dy 100. The pattern must have been laid out already, because its
    // stored geometry and item positions are read here.
    const int dx = inRect.x() - patternRect.x();
    const int dy = inRect.y() - patternRect.y();
    for (int i = 0; i < fLayouts.size(); ++i) {
        const CardItemLayout* model = inPattern->fLayouts.at(i);
        ViewWidgetBase* own = fLayouts.at(i)->item();
        // Whether the item fits is taken from the pattern, but whether it is wanted is this card's
        // own setting, so two cards with one pattern can show different items.
        own->setVisible(!model->isCrowded() && fLayouts.at(i)->isWanted());
        own->copyGeometry(model->item(), dx, dy);
    }
    return true;
}

bool BaseCard::hasSameItemCount(const BaseCard* inOther) const
{
    return inOther != nullptr && inOther->fLayouts.size() == fLayouts.size();
}

// The order of calls matters: it fixes the painting order, the order within a layout pass, and the
// pairing with a pattern's items. An unknown kind adds nothing.
void BaseCard::addItem(int inKind, QWidget* inHost)
{
    ViewWidgetBase* item = nullptr;
    switch (inKind) {
    case kPixmap:
        item = new ViewPixmap(inHost);
        break;
    case kButton:
        item = new ViewButton(inHost);
        break;
    case kProgressBar:
        item = new ViewProgressBar(inHost);
        break;
    case kTextColumn:
        item = new TextColumn(inHost);
        break;
    case kTextString:
        item = new TextString(inHost);
        break;
    default:
        return;
    }
    fLayouts.append(new CardItemLayout(item, &fEdges));
    // The index must equal the position in fLayouts, since layoutOf looks the item up by it.
    item->setIndex(fLayouts.size() - 1);
}

CardItemLayout* BaseCard::layoutOf(const ViewWidgetBase* inItem) const
{
    if (inItem == nullptr || inItem->index() < 0 || inItem->index() >= fLayouts.size())
        return nullptr;
    CardItemLayout* layout = fLayouts.at(inItem->index());
    // An item of another card can carry an index that is valid here, so the pointer is compared as
    // well.
    return layout->item() == inItem ? layout : nullptr;
}

ViewWidgetBase* BaseCard::item(int inIndex) const
{
    return (inIndex >= 0 && inIndex < fLayouts.size()) ? fLayouts.at(inIndex)->item() : nullptr;
}

const CardItemLayout* BaseCard::itemLayout(int inIndex) const
{
    return (inIndex >= 0 && inIndex < fLayouts.size()) ? fLayouts.at(inIndex) : nullptr;
}

void BaseCard::setItemWanted(ViewWidgetBase* inItem, bool inWanted)
{
    if (CardItemLayout* layout = layoutOf(inItem))
        layout->setWanted(inWanted);
}

// Call this after attachItem for the same direction, because attaching resets the limit to the
// card's opposite edge. The same holds for setVerticalLimit.
void BaseCard::setHorizontalLimit(ViewWidgetBase* inItem, ViewWidgetBase* inOther)
{
    CardItemLayout* layout = layoutOf(inItem);
    CardItemLayout* other = layoutOf(inOther);
    if (layout != nullptr && other != nullptr)
        layout->setHorizontalLimit(*other);
}

void BaseCard::setVerticalLimit(ViewWidgetBase* inItem, ViewWidgetBase* inOther)
{
    CardItemLayout* layout = layoutOf(inItem);
    CardItemLayout* other = layoutOf(inOther);
    if (layout != nullptr && other != nullptr)
        layout->setVerticalLimit(*other);
}

void BaseCard::showOnlyWith(ViewWidgetBase* inItem, ViewWidgetBase* inOther)
{
    CardItemLayout* layout = layoutOf(inItem);
    if (layout != nullptr && inOther != nullptr)
        layout->setShownWith(inOther);
}

void BaseCard::showOnlyWithout(ViewWidgetBase* inItem, ViewWidgetBase* inOther)
{
    CardItemLayout* layout = layoutOf(inItem);
    if (layout != nullptr && inOther != nullptr)
        layout->setShownWithout(inOther);
}

void BaseCard::attachItem(ViewWidgetBase* inItem, int inSide, float inMargin, ViewWidgetBase* inOther)
{
    CardItemLayout* layout = layoutOf(inItem);
    if (layout == nullptr)
        return;
    // An item of another card (or none) counts as no item: the card's edge.
    layout->attach(inSide, inMargin, layoutOf(inOther));
}

// The link is recorded on both sides: inItem's layout hides inOther during its own pass, and
// inOther's layout checks its displacers in case its pass comes later.
void BaseCard::hideWhileShown(ViewWidgetBase* inItem, ViewWidgetBase* inOther)
{
    CardItemLayout* layout = layoutOf(inItem);
    if (layout == nullptr || inOther == nullptr)
        return;
    layout->setDisplacedItem(inOther);
    if (CardItemLayout* displaced = layoutOf(inOther))
        displaced->addDisplacer(layout);
}

void BaseCard::setForceShown(ViewWidgetBase* inItem, bool inForce)
{
    if (CardItemLayout* layout = layoutOf(inItem))
        layout->setForceShown(inForce);
}

void BaseCard::fillHeight(ViewWidgetBase* inItem)
{
    if (CardItemLayout* layout = layoutOf(inItem))
        layout->fillHeight();
}

// Attach inItem horizontally first, because the side it is attached from decides which edge it
// stretches towards. Null for inOther, or an item of another card, means the card's edge.
void BaseCard::fillWidth(ViewWidgetBase* inItem, ViewWidgetBase* inOther)
{
    if (CardItemLayout* layout = layoutOf(inItem))
        layout->fillWidth(layoutOf(inOther));
}

QRect BaseCard::geometry() const
{
    return fGeometry;
}

void BaseCard::setGeometry(QRect inRect, const BaseCard* inPattern)
{
    fGeometry = inRect;
    layoutItems(inRect, inPattern);
    // The first pass has already set the card's edges, so arrangeItems can work with current
    // positions. The hook runs again on each call without a pattern, including each paint; with a
    // pattern it is skipped.
    if (inPattern == nullptr) {
        arrangeItems(inRect);
        layoutItems(inRect, nullptr);
        layoutItems(inRect, nullptr);
    }
}

void BaseCard::setTextHeight(int)
{
}

bool BaseCard::hasFlag(int) const
{
    return false;
}

QString BaseCard::text() const
{
    return fText;
}
