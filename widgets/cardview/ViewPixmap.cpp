/*
 * Owns one picture and paints it centred in the item, shrunk when it is too large. Both setters
 * store a heap copy, so the caller's pixmap need not outlive the call.
 */
#include "widgets/cardview/ViewPixmap.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

ViewPixmap::ViewPixmap(QWidget* inHost) : ViewWidgetBase(inHost)
{
    setSize(2, 2);
}

ViewPixmap::ViewPixmap(QPixmap* inPicture, QWidget* inHost) : ViewWidgetBase(inHost), fPicture(inPicture)
{
    setSize(2, 2);
}

ViewPixmap::~ViewPixmap() = default;

void ViewPixmap::setPixmap(const QPixmap& inPicture)
{
    fPicture.Reset(new QPixmap(inPicture));
}

void ViewPixmap::replacePixmap(const QPixmap& inPicture)
{
    fPicture.Reset(new QPixmap(inPicture));
}

bool ViewPixmap::contentFlag() const
{
    return !fPicture.IsNull();
}

QRect ViewPixmap::targetRect() const
{
    if (fPicture.IsNull())
        return QRect();
    float pw = fPicture->width();
    float ph = fPicture->height();
    // Width is fitted first, then height against the result. A 200 by 200 picture in a 100 by 50
    // item becomes 100 by 100, then 50 by 50, and starts 25 pixels from the left.
    if (fWidth < pw) {
        ph = int(ph * fWidth / pw);
        pw = int(fWidth);
    }
    if (fHeight < ph) {
        pw = int(pw * fHeight / ph);
        ph = int(fHeight);
    }
    return QRect(int((fWidth - pw) * 0.5f + fX), int((fHeight - ph) * 0.5f + fY), int(pw), int(ph));
}

void ViewPixmap::paint(QPainter* inPainter)
{
    if (fPicture.IsNull() || inPainter == nullptr || !isVisible() || fWidth == 0 || fHeight == 0)
        return;
    const QRect target = targetRect();
    inPainter->drawPixmap(target, *fPicture);
    if (fFramed) {
        inPainter->save();
        inPainter->setPen(QPen(QColor(1, 1, 1, 160), 1));
        inPainter->setRenderHint(QPainter::Antialiasing, false);
        // drawRect with a one-pixel pen covers one pixel more each way, so the size is reduced to
        // stay on the picture.
        inPainter->drawRect(target.x(), target.y(), target.width() - 1, target.height() - 1);
        inPainter->restore();
    }
}
