// GQUINinePointControl: a hand-painted 100 x 100 picker for a pair of
// anchors, one of the nine points of a reference frame and the point of an
// object box placed on it. The user drags the box; it snaps to the closest
// allowed pair and the pair is committed at the release. Each side can be
// limited by a mask of anchor bits; linked mode keeps both anchors equal.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "core/GTable.h"
#include "geometry/GPositionSupport.h"

class GQUINinePointControl : public QWidget {
    Q_OBJECT
public:
    // Anchor bits.
    enum : int {
        cCenter = 1,
        cTopLeft = 2,
        cTopCenter = 4,
        cTopRight = 8,
        cBottomLeft = 16,
        cBottomCenter = 32,
        cBottomRight = 64,
        cLeftCenter = 128,
        cRightCenter = 256,
        cAllAnchors = 511
    };

    GQUINinePointControl(QWidget* inParent, int inFrameMask, int inObjectMask, int inFrameAnchor, int inObjectAnchor,
                         bool inLinked);

    // Sets the committed and shown pair without checks; emits nothing.
    void SetValue(int inFrameAnchor, int inObjectAnchor);
    void GetValue(int& outFrameAnchor, int& outObjectAnchor) const;
    bool IsAllowed(int inObjectAnchor, int inFrameAnchor) const;

    static GTable<GPositionSupport::Position> GetPositionsForMask(int inMask);
    // The bit of a framework position; 16 for anything outside 0..8.
    static int GetBitForPosition(int inPosition);
    static GPositionSupport::Position GetPositionForBit(int inBit);

Q_SIGNALS:
    void ValueChanged();

protected:
    void mousePressEvent(QMouseEvent* inEvent) override;
    void mouseReleaseEvent(QMouseEvent* inEvent) override;
    void mouseMoveEvent(QMouseEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;
    void resizeEvent(QResizeEvent*) override {}

private:
    static QPoint GetAnchorPoint(const QRect& inRect, int inAnchor);
    static QPoint GetBoxCorner(const QPoint& inPoint, int inAnchor, int inSide);

    int fObjectMask;
    int fFrameMask;
    bool fLinked;
    int fFrameAnchor;
    int fObjectAnchor;
    int fShownFrameAnchor;
    int fShownObjectAnchor;
    QRect fInner;
    QRect fOuter;
    QRect fBox;
    QPoint fDragReference;
    bool fPressedInside;
    QPoint fBoxCorner;
    bool fChanged;
};
