/*
 * Draws a frame with a smaller object box attached to it, and lets the user drag the box to choose
 * which anchor of the object meets which anchor of the frame. Two pairs of anchors are kept: the
 * shown pair follows the drag and is what paintEvent draws, while the stored pair, which GetValue
 * returns, changes on release or through SetValue. paintEvent also computes fOuter, fInner and
 * fBox, and the mouse handlers measure against these, so they work with the geometry last painted.
 */
#include "ui/GQUINinePointControl.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "qtbridge/GQPositionSupport.h"
#include "ui/GQUIEdgeSupport.h"

namespace {

// Anchor bits in bit order with their framework positions.
const GPositionSupport::Position cPositionOfBit[9] = {
    GPositionSupport::cCenter,    GPositionSupport::cMinXMinY, GPositionSupport::cMidXMinY,
    GPositionSupport::cMaxXMinY,  GPositionSupport::cMinXMaxY, GPositionSupport::cMidXMaxY,
    GPositionSupport::cMaxXMaxY,  GPositionSupport::cMinXMidY, GPositionSupport::cMaxXMidY};

// The first point needs moveTo, since a lineTo on an empty path would start a line at the origin.
void DrawClosedPath(QPainter& ioPainter, std::initializer_list<QPoint> inPoints)
{
    QPainterPath path;
    bool first = true;
    for (const QPoint& point : inPoints) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    ioPainter.drawPath(path);
}

void DrawLine(QPainter& ioPainter, const QPoint& inFrom, const QPoint& inTo)
{
    QPainterPath path;
    path.moveTo(inFrom);
    path.lineTo(inTo);
    ioPainter.drawPath(path);
}

}  // namespace

GQUINinePointControl::GQUINinePointControl(QWidget* inParent, int inFrameMask, int inObjectMask, int inFrameAnchor,
                                           int inObjectAnchor, bool inLinked)
    : QWidget(inParent), fObjectMask(inObjectMask), fFrameMask(inFrameMask), fLinked(inLinked),
      fFrameAnchor(inFrameAnchor), fObjectAnchor(inObjectAnchor), fShownFrameAnchor(inFrameAnchor),
      fShownObjectAnchor(inObjectAnchor), fPressedInside(false), fChanged(false)
{
    // The drawing uses fixed coordinates from 2 to 97 whatever the widget's size, so anything
    // smaller would cut it off.
    setMinimumSize(100, 100);
}

// Both pairs are set, so the next paint shows the new value at once; no signal is emitted.
void GQUINinePointControl::SetValue(int inFrameAnchor, int inObjectAnchor)
{
    fFrameAnchor = fShownFrameAnchor = inFrameAnchor;
    fObjectAnchor = fShownObjectAnchor = inObjectAnchor;
    update();
}

void GQUINinePointControl::GetValue(int& outFrameAnchor, int& outObjectAnchor) const
{
    outFrameAnchor = fFrameAnchor;
    outObjectAnchor = fObjectAnchor;
}

// The object anchor comes first here, while the constructor, SetValue and GetValue take the frame
// anchor first. In linked mode the masks are not consulted, only equality counts.
bool GQUINinePointControl::IsAllowed(int inObjectAnchor, int inFrameAnchor) const
{
    if (fLinked)
        return inObjectAnchor == inFrameAnchor;
    return (inFrameAnchor & fFrameMask) != 0 && (inObjectAnchor & fObjectMask) != 0;
}

GTable<GPositionSupport::Position> GQUINinePointControl::GetPositionsForMask(int inMask)
{
    GTable<GPositionSupport::Position> positions;
    // Bit i selects entry i of the table: a mask of 5 has bits 0 and 2 set and yields cCenter and
    // cMidXMinY.
    for (int i = 0; i < 9; ++i)
        if (inMask & (1 << i))
            positions.Append(cPositionOfBit[i]);
    return positions;
}

int GQUINinePointControl::GetBitForPosition(int inPosition)
{
    for (int i = 0; i < 9; ++i)
        if (cPositionOfBit[i] == inPosition)
            return 1 << i;
    return cBottomLeft;
}

GPositionSupport::Position GQUINinePointControl::GetPositionForBit(int inBit)
{
    for (int i = 0; i < 9; ++i)
        if (inBit == (1 << i))
            return cPositionOfBit[i];
    // Reached for 0, for several bits at once and for a bit outside the table.
    return GPositionSupport::cCenter;
}

// QRect's right and bottom are the last pixels inside, so a rectangle at 25 with width 50 has its
// right anchors at 74.
QPoint GQUINinePointControl::GetAnchorPoint(const QRect& inRect, int inAnchor)
{
    switch (inAnchor) {
    case cCenter: return inRect.center();
    case cTopLeft: return inRect.topLeft();
    case cTopCenter: return QPoint(inRect.center().x(), inRect.top());
    case cTopRight: return inRect.topRight();
    case cBottomLeft: return inRect.bottomLeft();
    case cBottomCenter: return QPoint(inRect.center().x(), inRect.bottom());
    case cBottomRight: return inRect.bottomRight();
    case cLeftCenter: return QPoint(inRect.left(), inRect.center().y());
    case cRightCenter: return QPoint(inRect.right(), inRect.center().y());
    default: return QPoint(0, 0);
    }
}

// Returns the top-left corner that puts the box's own anchor on inPoint. With side 18, a top right
// anchor on (74, 25) gives (56, 25), and the outline drawn to x + 18 ends exactly at 74.
QPoint GQUINinePointControl::GetBoxCorner(const QPoint& inPoint, int inAnchor, int inSide)
{
    const int d = inSide;
    const int h = inSide / 2;
    const int x = inPoint.x();
    const int y = inPoint.y();
    switch (inAnchor) {
    case cCenter: return QPoint(x - h, y - h);
    case cTopLeft: return inPoint;
    case cTopCenter: return QPoint(x - h, y);
    case cTopRight: return QPoint(x - d, y);
    case cBottomLeft: return QPoint(x, y - d);
    case cBottomCenter: return QPoint(x - h, y - d);
    case cBottomRight: return QPoint(x - d, y - d);
    case cLeftCenter: return QPoint(x, y - h);
    case cRightCenter: return QPoint(x - d, y - h);
    default: return inPoint;
    }
}

void GQUINinePointControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    QPen pen = painter.pen();
    pen.setColor(Qt::black);
    pen.setWidth(1);
    painter.setPen(pen);
    fOuter = QRect(2, 2, 96, 96);
    DrawClosedPath(painter, {fOuter.topLeft(), fOuter.topRight(), fOuter.bottomRight(), fOuter.bottomLeft()});
    painter.fillRect(fOuter.adjusted(1, 1, -1, -1), isEnabled() ? Qt::white : Qt::lightGray);
    const QPen framePen(QColor(50, 50, 50), 1);
    painter.setPen(framePen);

    // Unlinked, the margin of 23 leaves a frame from 25 to 74, and a box of 18 still fits outside
    // it on every side, from 7 at the least to 92 at the most. Linked anchors keep the box inside
    // the frame, so the margin can shrink to 10 and the box grow to 30.
    const int o = fLinked ? 10 : 23;
    const int d = fLinked ? 30 : 18;
    fInner = QRect(2 + o, 2 + o, 96 - 2 * o, 96 - 2 * o);
    const QPoint p = GetAnchorPoint(fInner, fShownFrameAnchor);
    painter.save();
    {
        fBoxCorner = GetBoxCorner(p, fShownObjectAnchor, d);
        const int x = fBoxCorner.x();
        const int y = fBoxCorner.y();
        painter.setPen(QPen(Qt::darkBlue, 2));
        DrawClosedPath(painter, {QPoint(x, y), QPoint(x, y + d), QPoint(x + d, y + d), QPoint(x + d, y)});
        fBox = QRect(fBoxCorner, QSize(d, d));
        QBrush brush = painter.brush();
        brush.setStyle(Qt::Dense7Pattern);
        brush.setColor(Qt::darkBlue);
        painter.fillRect(fBox.adjusted(1, 1, -1, -1), brush);
        // Dashed lines cross at the anchor point, and the short thick stroke after them marks the
        // point itself.
        painter.setPen(QPen(QBrush(Qt::gray), 1, Qt::DashLine));
        DrawLine(painter, QPoint(3, p.y()), QPoint(96, p.y()));
        DrawLine(painter, QPoint(p.x(), 3), QPoint(p.x(), 96));
        painter.setPen(QPen(QBrush(Qt::gray), 6, Qt::SolidLine));
        DrawLine(painter, QPoint(p.x(), p.y() - 1), QPoint(p.x(), p.y() + 1));
    }
    // Brings back framePen, with which the inner frame is then drawn over the box and the dashed
    // lines.
    painter.restore();
    DrawClosedPath(painter, {QPoint(2 + o, 2 + o), QPoint(97 - o, 2 + o), QPoint(97 - o, 97 - o),
                             QPoint(2 + o, 97 - o)});
    painter.restore();
}

void GQUINinePointControl::mousePressEvent(QMouseEvent* inEvent)
{
    fPressedInside = fOuter.contains(inEvent->pos());
    // The reference is in global coordinates, as is the position it is compared with during the
    // move.
    fDragReference = QCursor::pos();
    fShownFrameAnchor = fFrameAnchor;
    fShownObjectAnchor = fObjectAnchor;
}

void GQUINinePointControl::mouseMoveEvent(QMouseEvent*)
{
    GQUIEdgeSupport::Guard([&] {
        if (!fPressedInside)
            return;
        // The candidate is the box as last painted, shifted by the pointer's travel since the
        // reference. It is used only to find the closest pair of anchors; the box itself jumps
        // from anchor to anchor.
        const QRect candidate = fBox.translated(QCursor::pos() - fDragReference);
        GPositionSupport::Position framePosition = GPositionSupport::cCenter;
        GPositionSupport::Position objectPosition = GPositionSupport::cCenter;
        double dx = 0, dy = 0;
        GPositionSupport::GetClosestCorners(GQPositionSupport::ToGRect(fInner), GetPositionsForMask(fFrameMask),
                                            GQPositionSupport::ToGRect(candidate), GetPositionsForMask(fObjectMask),
                                            framePosition, objectPosition, dx, dy);
        const int e = GetBitForPosition(framePosition);
        const int f = GetBitForPosition(objectPosition);
        // In linked mode the closest pair may name two different anchors; it is then ignored and
        // the last shown pair stays.
        if (IsAllowed(f, e)) {
            if (f != fShownObjectAnchor) {
                fShownObjectAnchor = f;
                // The next paint moves fBox to the new anchor, so travel must be counted from
                // here; with the old reference the same distance would be added twice.
                fDragReference = QCursor::pos();
                fChanged = true;
            }
            if (e != fShownFrameAnchor) {
                fShownFrameAnchor = e;
                fDragReference = QCursor::pos();
                fChanged = true;
            }
        }
        update();
    });
}

void GQUINinePointControl::mouseReleaseEvent(QMouseEvent*)
{
    if (fPressedInside && fChanged) {
        // The shown pair is stored before the signal, so a slot that calls GetValue reads the new
        // anchors. A drag reports at most once, on release, and a press without a change of
        // anchors reports nothing.
        fFrameAnchor = fShownFrameAnchor;
        fObjectAnchor = fShownObjectAnchor;
        fChanged = false;
        Q_EMIT ValueChanged();
    }
    fPressedInside = false;
}
