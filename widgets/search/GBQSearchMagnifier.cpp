/*
 * Draws the search glyph from coordinates worked out from the button's size, leaving the painter's
 * pen and hints changed.
 */
#include "widgets/search/GBQSearchMagnifier.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

// The point of the circle in inRect at inDegrees (counter-clockwise from
// three o'clock, as Qt's arcs count).
QPointF PointAtAngle(const QRectF& inRect, double inDegrees)
{
    QPainterPath path;
    // arcMoveTo draws nothing; it only moves to the arc's start, which is the wanted point.
    path.arcMoveTo(inRect, inDegrees);
    return path.currentPosition();
}

}  // namespace

void GBQSearchMagnifier::Paint(QPainter& ioPainter, int inWidth, int inHeight,
                               const QColor& inColor, bool inWithMenuMark)
{
    const int h = inHeight;
    const int w = inWidth;
    ioPainter.setRenderHint(QPainter::Antialiasing, true);
    ioPainter.setPen(QPen(inColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Whole-number division: a height of 23 gives left 6, top 5 and a diameter of 8.
    const QRectF circle(h / 3 - 1, h / 4, 2 * (h / 5), 2 * (h / 5));
    ioPainter.drawEllipse(circle);

    const QPointF handleStart = PointAtAngle(circle, 300);
    // The handle runs down and right from the circle's lower right by h / 7, 3 pixels for 23, but
    // its end stays 2 pixels inside the button's width.
    const QPointF handleEnd(std::min<double>(w - 2, std::trunc(handleStart.x()) + h / 7),
                            handleStart.y() + h / 7);
    ioPainter.drawLine(handleStart, handleEnd);

    if (inWithMenuMark) {
        const QPointF tip = PointAtAngle(circle, 320) + QPointF(3.5, 0.5);
        QPolygonF triangle;
        triangle << tip << tip + QPointF(4, 0) << tip + QPointF(2, 2) << tip;
        // Smoothing would blur a triangle only 4 pixels wide.
        ioPainter.setRenderHint(QPainter::Antialiasing, false);
        ioPainter.setPen(inColor);
        ioPainter.setBrush(inColor);
        ioPainter.drawPolygon(triangle);
    }
}
