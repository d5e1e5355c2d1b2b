/*
 * Holds one colour as a QColor and converts it to GScreenColor at its interface. A colour set by
 * code and one picked in the dialog both end in ColorChanged and a repaint.
 */
#include "ui/GQUIColorPatch.h"

#include <QPainter>

#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUISupport.h"

GQUIColorPatch::GQUIColorPatch(const GString& inTitle, int inMinimumWidth, int inMinimumHeight)
    : QFrame(nullptr), fSizeHint(-1, -1), fMinimumSizeHint(inMinimumWidth, inMinimumHeight), fTitle(inTitle)
{
}

GScreenColor GQUIColorPatch::GetColor() const
{
    return GQUISupport::ToScreenColor(fColor);
}

void GQUIColorPatch::SetColor(const GScreenColor& inColor)
{
    // Until the first call the colour is invalid, so that call is taken and announced whatever
    // colour it brings.
    if (fColor.isValid() && GetColor() == inColor)
        return;
    fColor = GQUISupport::ToQColor(inColor);
    fColor.setAlphaF(1.0);
    Q_EMIT ColorChanged();
    update();
}

void GQUIColorPatch::SetSizeHint(const QSize& inSize)
{
    fSizeHint = inSize;
    updateGeometry();
}

void GQUIColorPatch::mouseDoubleClickEvent(QMouseEvent*)
{
    GQUIEdgeSupport::Guard([&] {
        const GScreenColor current = GetColor();
        // A cancelled dialog returns the current colour, so the comparison below finds no change.
        const GScreenColor picked = GQUISupport::PickColor(fTitle, current);
        if (!(picked == current)) {
            fColor = GQUISupport::ToQColor(picked);
            Q_EMIT ColorChanged();
            update();
        }
        Q_EMIT ColorChanged();
        update();
    });
}

void GQUIColorPatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Covers the whole widget; the QFrame painting is not called, so no frame border is drawn.
    painter.fillRect(rect(), fColor);
}
