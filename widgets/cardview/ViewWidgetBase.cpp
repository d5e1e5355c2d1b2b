/*
 * Keeps the rectangle and the visible, enabled, hovered and pressed flags shared by the card
 * view's items. The card sets the geometry, then passes mouse events to updateHover, which tests
 * them with contains. Highlighting, linking and the content flag do nothing here unless an item
 * overrides them.
 */
#include "widgets/cardview/ViewWidgetBase.h"

#include <QMouseEvent>
#include <QPoint>

ViewWidgetBase::ViewWidgetBase(QWidget* inHost) : QObject(nullptr), fHost(inHost)
{
}

void ViewWidgetBase::setSizeMode(int inMode)
{
    fSizeMode = inMode;
}

void ViewWidgetBase::setSize(float inWidth, float inHeight)
{
    fWidth = inWidth;
    fHeight = inHeight;
}

void ViewWidgetBase::setWidth(float inWidth)
{
    fWidth = inWidth;
}

void ViewWidgetBase::setHeight(float inHeight)
{
    fHeight = inHeight;
}

QSize ViewWidgetBase::size() const
{
    return QSize(int(fWidth), int(fHeight));
}

void ViewWidgetBase::setPosition(float inX, float inY)
{
    fX = inX;
    fY = inY;
}

bool ViewWidgetBase::copyGeometry(const ViewWidgetBase* inOther, int inDx, int inDy)
{
    // The position is written directly, while the size goes through the virtual setters so that an
    // override sees it. With the other item at x 10 and a shift of 5, this one lands at 15.
    if (inOther == nullptr)
        return false;
    fX = inOther->fX + inDx;
    fY = inOther->fY + inDy;
    if (!fLinked) {
        setWidth(inOther->fWidth);
        setHeight(inOther->fHeight);
    }
    return true;
}

void ViewWidgetBase::setVisible(bool inVisible)
{
    fVisible = inVisible;
}

bool ViewWidgetBase::isVisible() const
{
    return fVisible;
}

bool ViewWidgetBase::setHighlightWords(QStringList*)
{
    return false;
}

void ViewWidgetBase::linkTo(ViewWidgetBase*)
{
}

bool ViewWidgetBase::updateHover(QMouseEvent* inEvent)
{
    if (contains(inEvent->pos())) {
        const bool changed = !fHovered;
        fHovered = true;
        if (fPressed)
            fPressedLook = true;
        return changed;
    }
    fPressedLook = false;
    const bool changed = fHovered;
    fHovered = false;
    return changed;
}

bool ViewWidgetBase::contentFlag() const
{
    return false;
}

bool ViewWidgetBase::isEnabled() const
{
    return fEnabled;
}

QRect ViewWidgetBase::itemRect() const
{
    return QRect(int(fX), int(fY), int(fWidth), int(fHeight));
}

bool ViewWidgetBase::contains(const QPoint& inPoint) const
{
    return contains(inPoint.x(), inPoint.y());
}

bool ViewWidgetBase::contains(int inX, int inY) const
{
    const float mx = float(inX);
    const float my = float(inY);
    // Both edges are excluded: with x 10 and width 20, the integers 11 to 29 hit.
    return fX < mx && mx < fX + fWidth && fY < my && my < fY + fHeight;
}
