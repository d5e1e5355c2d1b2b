/*
 * Paints a slider handle and picks a line colour that stands out from the colour beneath it.
 */
#include "ui/GQUISliderHandle.h"

#include <QPainter>
#include <QRect>

QColor GQUISliderHandle::GetContrastColor(const QColor& inColor)
{
    auto contrast = [](double inComponent) {
        // Plain inversion fails near the middle, where 0.5 would give 0.5 again, so that band goes
        // to 0; 0.2 gives 0.8.
        return (inComponent > 1.0 / 3.0 && inComponent < 2.0 / 3.0) ? 0.0 : 1.0 - inComponent;
    };
    QColor result;
    result.setRgbF(contrast(inColor.redF()), contrast(inColor.greenF()), contrast(inColor.blueF()), 1.0);
    return result;
}

void GQUISliderHandle::Draw(QPainter& ioPainter, int inPosition, int inLineTop, int inBoxTop, int inBoxBottom,
                            int inHeight, const QColor& inColor, bool inEnabled)
{
    ioPainter.setPen(inEnabled ? GetContrastColor(inColor) : QColor(Qt::darkGray));
    ioPainter.drawLine(inPosition + 5, inLineTop, inPosition + 5, inHeight - 1);
    QRect outline;
    outline.setCoords(inPosition + 1, inBoxTop, inPosition + 9, inBoxBottom);
    ioPainter.drawRect(outline);
    QRect fill;
    // Qt draws a one-pixel outline one pixel beyond the rectangle's right and bottom coordinates,
    // so this fill reaches up to the outline without covering it.
    fill.setCoords(inPosition + 2, inBoxTop + 1, inPosition + 9, inBoxBottom);
    ioPainter.fillRect(fill, inColor);
}
