#include "widgets/cardview/ViewProgressBar.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>

ViewProgressBar::ViewProgressBar(QWidget* inHost)
    : ViewWidgetBase(inHost), fText(QStringLiteral("0%"))
{
    setSize(120, 20);
}

void ViewProgressBar::value(float val)
{
    fBarShown = true;
    fFraction = std::min(1.0f, std::max(0.0f, val));
    fText = QString::number(int(fFraction * 100)) + QLatin1Char('%');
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
    // A bar narrower than two segments' margin has no segments.
    const int segments = std::max(0, int((fWidth - 20) / 10));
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
    inPainter->drawText(QPoint(int(frameWidth + fX + 7), int(0.7f * fHeight + fY)), fText);
}
