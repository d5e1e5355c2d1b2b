/*
 * Paints a button in one of four styles and turns a mouse press and release into a click signal. A
 * press inside the item sets the pressed flags, and a release emits click only if it also falls
 * inside and the button is visible and enabled by then. Buttons with a host enter themselves in a
 * registry on construction and leave it on destruction. A link uses that list on mouse moves to
 * choose the host's cursor with its neighbours in mind.
 */
#include "widgets/cardview/ViewButton.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

const float kDefaultWidth = 50;
const float kDefaultHeight = 15;

// Host widget -> buttons created with it. User-interface thread only.
QHash<const QWidget*, QList<ViewButton*>>& Registry()
{
    // Created on first use, so it is ready for the first button whatever the order of static
    // initialisation.
    static QHash<const QWidget*, QList<ViewButton*>> sRegistry;
    return sRegistry;
}

}  // namespace

ViewButton::ViewButton(QWidget* inHost) : ViewWidgetBase(inHost)
{
    setSize(kDefaultWidth, kDefaultHeight);
    registerWithHost();
}

ViewButton::ViewButton(const QString& inText, QWidget* inHost) : ViewWidgetBase(inHost), fText(inText)
{
    setSize(kDefaultWidth, kDefaultHeight);
    registerWithHost();
}

ViewButton::ViewButton(QPixmap* inPicture, QWidget* inHost)
    : ViewWidgetBase(inHost), fPicture(inPicture)
{
    setSize(kDefaultWidth, kDefaultHeight);
    registerWithHost();
}

ViewButton::~ViewButton()
{
    if (fHost == nullptr)
        return;
    // find is used because operator[] would add an entry for a host that has none.
    auto entry = Registry().find(fHost);
    if (entry != Registry().end())
        entry->removeAll(this);  // an emptied list stays in the map
}

void ViewButton::registerWithHost()
{
    if (fHost != nullptr)
        Registry()[fHost].append(this);
}

QList<ViewButton*> ViewButton::buttonsOfHost(const QWidget* inHost)
{
    // A copy of the list, empty for an unknown host; later changes to the registry do not reach
    // it.
    return Registry().value(inHost);
}

void ViewButton::setText(const QString& inText)
{
    // Only a link takes its size from the text, and setStyle does not measure, so the style has to
    // be set before the text.
    if (fStyle == kLink) {
        const QFontMetrics metrics{QFont()};
        setSize(metrics.horizontalAdvance(inText), metrics.height());
    }
    fText = inText;
}

void ViewButton::mousePress(QMouseEvent* inEvent)
{
    if (contains(inEvent->pos())) {
        fPressedLook = true;
        fPressed = true;
    }
}

void ViewButton::mouseRelease(QMouseEvent* inEvent)
{
    if (contains(inEvent->pos()) && isVisible() && fPressed && isEnabled())
        emit click();
    // Cleared on every release, inside or not, so a press that was dragged away cannot turn a
    // later release into a click.
    fPressedLook = false;
    fPressed = false;
    fHovered = false;
}

void ViewButton::mouseMove(QMouseEvent* inEvent)
{
    if (contains(inEvent->pos()))
        emit toolTipStr(QString());
    if (fStyle != kLink || fHost == nullptr)
        return;
    bool overLink = false;
    // The other links of the host are asked too: when several get the same move, one that looked
    // only at itself would put the arrow back while the mouse is over another.
    for (const ViewButton* button : Registry().value(fHost)) {
        if (button->isEnabled() && button->fStyle == kLink && button->contains(inEvent->pos())) {
            overLink = true;
            break;
        }
    }
    fHost->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ViewButton::toolTip(int x, int y)
{
    if (contains(x, y))
        emit toolTipStr(fToolTip);
}

void ViewButton::paint(QPainter* inPainter)
{
    if (inPainter == nullptr || !isVisible())
        return;
    // The styles change pen, brush, font and render hints, none of which may leak into the next
    // item.
    inPainter->save();
    const QRect r = itemRect();
    const QRect outer(int(fX - 1), int(fY - 1), int(fWidth + 2), int(fHeight + 2));
    const QFontMetrics metrics = inPainter->fontMetrics();

    switch (fStyle) {
    case kFramedText:
        if (fFramed) {
            // The pressed look adds a second frame one pixel outside the normal one.
            if (fPressedLook)
                inPainter->drawRect(outer);
            inPainter->drawRect(r);
        }
        inPainter->drawText(r, Qt::AlignHCenter | Qt::AlignVCenter,
                            metrics.elidedText(fText, Qt::ElideRight, int(fWidth - 5)));
        break;
    case kGradient: {
        inPainter->setRenderHint(QPainter::Antialiasing, true);
        inPainter->setPen(QColor(48, 48, 48, 128));
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        const bool raised = fHovered && !fPressedLook;
        if (raised) {
            gradient.setColorAt(0, QColor(255, 255, 255, 64));
            gradient.setColorAt(1, QColor(1, 1, 1, 16));
        } else {
            gradient.setColorAt(0, QColor(255, 255, 255, 32));
            gradient.setColorAt(1, QColor(1, 1, 1, 32));
        }
        inPainter->setBrush(gradient);
        // Relative radii are percentages of half the width and half the height, so the vertical
        // one is scaled by the aspect ratio to keep the corners round. At 50 by 15 it is 83: 25%
        // of 25 and 83% of 7.5 are both about 6 pixels.
        const int roundY = fHeight != 0 ? int(fWidth / fHeight * 25) : 0;
        inPainter->drawRoundedRect(raised ? outer : r, 25, roundY, Qt::RelativeSize);
        // Back to the default pen, or the text would be drawn in the half-transparent border
        // colour.
        inPainter->setPen(QPen());
        inPainter->setRenderHint(QPainter::Antialiasing, false);
        inPainter->drawText(fPressedLook ? outer : r, Qt::AlignCenter,
                            metrics.elidedText(fText, Qt::ElideRight, int(fWidth - 8)));
        break;
    }
    case kLink: {
        const QPen saved = inPainter->pen();
        inPainter->setPen(isEnabled() ? QColor(75, 140, 230) : QColor(200, 200, 200));
        QFont font = inPainter->font();
        font.setUnderline(true);
        inPainter->setFont(font);
        inPainter->drawText(r, Qt::AlignCenter, fText);
        inPainter->setPen(saved);
        break;
    }
    case kPicture:
        if (fPressedLook)
            inPainter->drawRect(r);
        // Stretched to the item's rectangle, whatever the picture's own proportions.
        if (fPicture != nullptr)
            inPainter->drawPixmap(r, *fPicture);
        break;
    default:
        break;
    }
    inPainter->restore();
}
