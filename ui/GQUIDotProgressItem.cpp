/*
 * Draws one stage as a dot or a picture and handles its blinking. The constructor used fixes the
 * mode: a filled fColours means dots, an empty one pictures, and both lists are indexed by the
 * state. SetState starts or stops the timer, timerEvent flips fBlinkPhase at each tick, and
 * paintEvent draws the current state as waiting while the phase is off.
 */
#include "ui/GQUIDotProgressItem.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTimerEvent>

GQUIDotProgressItem::GQUIDotProgressItem(const QChar& inSymbol, const QString& inLabel, QWidget* inParent)
    : QWidget(inParent),
      fSymbol(inSymbol),
      fLabel(inLabel),
      fState(cWaiting),
      fColours({QColor(Qt::gray), QColor(Qt::green), QColor(255, 140, 0), QColor(Qt::red), QColor(Qt::darkGreen)}),
      fDotSize(cMinimumDotSize, cMinimumDotSize),
      fBlinkTimer(0),
      fBlinkPhase(false),
      fShowLabel(true)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

GQUIDotProgressItem::GQUIDotProgressItem(const QList<QImage>& inPictures, const QString& inLabel, QWidget* inParent)
    : QWidget(inParent),
      fLabel(inLabel),
      fState(cWaiting),
      fPictures(inPictures),
      fDotSize(cMinimumDotSize, cMinimumDotSize),
      fBlinkTimer(0),
      fBlinkPhase(false),
      fShowLabel(true)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

GQUIDotProgressItem::~GQUIDotProgressItem() = default;

void GQUIDotProgressItem::SetState(int inState)
{
    if (inState < 0 || inState >= cStateCount)
        return;
    // fState still holds the old state here, which tells a change to cCurrent from a repeat of it,
    // so it must be stored only afterwards.
    if (inState == cCurrent && inState != fState) {
        if (fBlinkTimer == 0)
            fBlinkTimer = startTimer(cBlinkMilliseconds, Qt::CoarseTimer);
    } else if (fBlinkTimer != 0) {
        killTimer(fBlinkTimer);
        fBlinkTimer = 0;
    }
    fState = inState;
    update();
}

void GQUIDotProgressItem::SetDotSize(int inHeight, int inWidth)
{
    // The parameters give the height first, QSize takes the width first: SetDotSize(20, 40) makes
    // a dot 40 wide and 32 high.
    fDotSize = QSize(qMax<int>(inWidth, cMinimumDotSize), qMax<int>(inHeight, cMinimumDotSize));
    updateGeometry();
}

void GQUIDotProgressItem::SetShowLabel(bool inShow)
{
    fShowLabel = inShow;
    setToolTip(inShow ? QString() : fLabel);
    updateGeometry();
}

QColor GQUIDotProgressItem::GetColour(int inState) const
{
    return inState >= 0 && inState < fColours.size() ? fColours.at(inState) : QColor();
}

QSize GQUIDotProgressItem::sizeHint() const
{
    int w = fDotSize.width();
    int h = fDotSize.height();
    if (fShowLabel) {
        w = qMax(w, fontMetrics().horizontalAdvance(fLabel));
        h += fontMetrics().height();
    }
    const QMargins m = contentsMargins();
    // With a dot of 32, a label 50 wide, a font height of 15 and no margins the hint is 50 by 51.
    // The gap is counted even when the label is hidden.
    return QSize(w + m.left() + m.right(), h + cLabelGap + m.top() + m.bottom());
}

void GQUIDotProgressItem::timerEvent(QTimerEvent* inEvent)
{
    if (inEvent->timerId() == fBlinkTimer && fBlinkTimer != 0) {
        fBlinkPhase = !fBlinkPhase;
        update();
    }
}

void GQUIDotProgressItem::paintEvent(QPaintEvent* inEvent)
{
    const QRect r = inEvent->rect();
    const QMargins m = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    const int textBand = fShowLabel ? metrics.height() + cLabelGap : 0;
    const int centreX = (r.width() + m.left() - m.right()) / 2;
    // The dot is centred in what the text band and the margins leave: height 51 with a band of 19
    // gives 16, so a dot of 32 spans 0 to 32.
    const int centreY = (r.height() + m.top() - (textBand + m.bottom())) / 2;
    // fBlinkPhase starts false, so a dot that becomes current for the first time looks waiting
    // until the first tick.
    const int state = fState == cCurrent && !fBlinkPhase ? cWaiting : fState;

    QPainter painter(this);
    if (!fColours.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(QBrush(fColours.at(state), Qt::SolidPattern));
        painter.setPen(QPen(Qt::black, cOutlineWidth));
        // Half of the pen lies outside the ellipse, so the outline width is taken off first: (32 -
        // 3) / 2 gives a radius of 14, and the outline stays within 32.
        painter.drawEllipse(QPoint(centreX, centreY), (fDotSize.width() - cOutlineWidth) / 2,
                            (fDotSize.height() - cOutlineWidth) / 2);
    } else if (state < fPictures.size()) {
        painter.drawImage(QPoint(centreX - fDotSize.width() / 2, centreY - fDotSize.height() / 2),
                          fPictures.at(state).scaled(fDotSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    if (fShowLabel) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(centreX - metrics.horizontalAdvance(fLabel) / 2, r.height() - 1 - m.bottom() - metrics.descent(),
                         fLabel);
    }
    if (!fColours.isEmpty() && !fSymbol.isNull()) {
        QFont symbolFont = font();
        symbolFont.setBold(true);
        symbolFont.setPointSizeF(symbolFont.pointSizeF() + 4);
        const QFontMetrics symbolMetrics(symbolFont);
        painter.setFont(symbolFont);
        painter.setPen(Qt::black);
        // drawText takes the baseline: with a height of 20 and a descent of 4 it lies 6 below the
        // centre, which leaves 10 of the text's height on either side.
        painter.drawText(centreX - symbolMetrics.horizontalAdvance(fSymbol) / 2 - symbolMetrics.leading(),
                         centreY + symbolMetrics.height() / 2 - symbolMetrics.descent(), QString(fSymbol));
    }
}
