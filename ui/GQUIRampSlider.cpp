/*
 * Paints the slider and turns mouse positions into its value. Presses and drags go through
 * ShowValue, which stores the value, schedules a repaint and emits ValueChanged, even if the value
 * is the same as before. Painting asks the subclass for a new ramp only when NeedsNewImage says
 * so.
 */
#include "ui/GQUIRampSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/GQUISliderHandle.h"

GQUIRampSlider::GQUIRampSlider(const Geometry& inGeometry, QWidget* inParent)
    : QWidget(inParent), fGeometry(inGeometry), fValue(0.0), fDragging(false)
{
}

bool GQUIRampSlider::NeedsNewImage(const QRect& inArea) const
{
    // A null image has width 0, so the first paint builds the ramp.
    return fImage.width() != inArea.width() || fImage.height() != inArea.height();
}

void GQUIRampSlider::ShowValue(double inValue)
{
    fValue = inValue;
    update();
    Q_EMIT ValueChanged(fValue);
}

void GQUIRampSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (w < 20 || h < fGeometry.MinimumHeight) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    const int inset = fGeometry.Inset;
    const bool enabled = isEnabled();
    painter.setPen(enabled ? Qt::black : Qt::darkGray);
    painter.drawRect(QRect(4, inset, w - 5, h - 1 - inset));
    const QRect area(5, inset + 1, w - 6, h - 2 - inset);
    if (area.width() <= 0)
        return;
    if (NeedsNewImage(area))
        BuildImage(area);
    painter.drawImage(area, fImage);

    // The last column stands for 1: with a ramp 194 wide, 0.5 gives trunc(0.5 * 193) = 96.
    const int p = static_cast<int>(std::trunc(fValue * (fImage.width() - 1)));
    GQUISliderHandle::Draw(painter, p, fGeometry.LineTop, fGeometry.BoxTop, h - fGeometry.BoxBottomInset, h,
                           GetHandleColor(p, fImage.width()), enabled);
}

void GQUIRampSlider::mousePressEvent(QMouseEvent* inEvent)
{
    if (!isEnabled())
        return;
    const QPoint pos = inEvent->pos();
    const int inset = fGeometry.Inset;
    if (pos.y() < inset + 1 || pos.y() > height() - 1 - inset || pos.x() < 5 || pos.x() > width() - 5 ||
        inEvent->button() != Qt::LeftButton)
        return;
    // In a widget 200 wide, x = 100 gives 95 / 190 = 0.5.
    ShowValue(std::min(1.0, std::max(0.0, static_cast<double>(pos.x() - 5) / (width() - 10))));
}

void GQUIRampSlider::mouseMoveEvent(QMouseEvent* inEvent)
{
    if (!isEnabled() || inEvent->buttons() != Qt::LeftButton)
        return;
    // Set by a move, not by the press, and kept until EndDragging is called.
    fDragging = true;
    const int x = inEvent->pos().x();
    if (x <= 4)
        ShowValue(0.0);
    else if (x > width() - 5)
        ShowValue(1.0);
    else
        ShowValue(std::min(1.0, std::max(0.0, static_cast<double>(x - 5) / (width() - 10))));
}
