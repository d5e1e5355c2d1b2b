#include "widgets/cardview/ViewProgressBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cfloat>

#include "geometry/GMathLib.h"

namespace {
// From the frame's left edge to the percentage: the frame's two border
// pixels and a gap of five.
const int cTextGap = 7;
// What a bar showing a plain text in its frame leaves free at its right.
const int cPlainTextRoom = 20;

// The whole percentage of a fraction, truncated. The fraction is a float, so
// a whole percentage such as 0.53 is held a few millionths of a percent below
// it: a product within a float's rounding of a whole number is that number,
// and only a fraction truly between two percentages is truncated (0.349 is
// 34%).
int WholePercent(float inFraction)
{
    return int(GMathLib::TruncateWithin(double(inFraction) * 100.0, 100.0 * FLT_EPSILON));
}
}  // namespace

ViewProgressBar::ViewProgressBar(QWidget* inHost)
    : ViewWidgetBase(inHost), fText(QStringLiteral("0%"))
{
    setSize(120, 20);
}

void ViewProgressBar::value(float val)
{
    fBarShown = true;
    fFraction = std::min(1.0f, std::max(0.0f, val));
    fText = QString::number(WholePercent(fFraction)) + QLatin1Char('%');
}

void ViewProgressBar::value(int val)
{
    fBarShown = true;
    fFraction = float(val) / 100.0f;
    fText = QString::number(val) + QLatin1Char('%');
}

void ViewProgressBar::value(double inPercent)
{
    value(float(inPercent / 100.0));
}

void ViewProgressBar::setText(const QString& inText)
{
    fBarShown = false;
    fText = inText;
}

void ViewProgressBar::paint(QPainter* inPainter)
{
    if (inPainter == nullptr || !isVisible())
        return;
    // The percentage goes right of the frame and inside the item: the bar
    // gives up the room of the widest percentage (so that its length does
    // not change with the value) and a gap; a plain text sits in the frame.
    const QFontMetrics metrics = inPainter->fontMetrics();
    const int textRoom = fBarShown ? cTextGap + std::max(metrics.horizontalAdvance(fText),
                                                         metrics.horizontalAdvance(QStringLiteral("100%")))
                                   : cPlainTextRoom;
    // A bar without room for a whole segment has none.
    const int segments = std::max(0, int((fWidth - textRoom) / 10));
    const int frameWidth = 10 * segments;
    const QRect frame(int(fX), int(fY), frameWidth + 2, int(fHeight));
    inPainter->drawRect(frame);
    if (!fBarShown) {
        inPainter->drawText(frame, Qt::AlignHCenter | Qt::AlignVCenter, fText);
        return;
    }
    if (fFraction < 0 || fFraction > 1)
        return;
    const QBrush brush = QApplication::palette().brush(QPalette::Active, QPalette::Highlight);
    const int filled = int(segments * fFraction);
    for (int i = 0; i < filled; ++i)
        inPainter->fillRect(QRect(int(fX + 2 + 10 * i), int(fY + 2), 8, int(fHeight - 3)), brush);
    // A font too large for the item is cut at its edges rather than drawn
    // over the neighbouring items.
    inPainter->save();
    inPainter->setClipRect(itemRect(), Qt::IntersectClip);
    inPainter->drawText(QPoint(int(frameWidth + fX + 7), int(0.7f * fHeight + fY)), fText);
    inPainter->restore();
}
