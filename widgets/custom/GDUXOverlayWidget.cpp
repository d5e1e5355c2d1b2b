/*
 * Covers a parent widget with a half-transparent grey layer and a centred text. An event filter on
 * the parent passes on its resizes, and its new children make the layer raise itself again. When
 * the layer changes parents, event() moves the filter from the old one to the new.
 */
#include "widgets/custom/GDUXOverlayWidget.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {
const int cTextPointSize = 48;
}

GDUXOverlayWidget::GDUXOverlayWidget(QWidget* inParent) : QWidget(inParent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    AttachToParent();
}

GDUXOverlayWidget::~GDUXOverlayWidget()
{
    if (parentWidget() != nullptr)
        parentWidget()->removeEventFilter(this);
}

void GDUXOverlayWidget::SetText(const QString& inText)
{
    if (inText == fText)
        return;
    fText = inText;
    emit TextChanged(fText);
    repaint();
}

void GDUXOverlayWidget::AttachToParent()
{
    if (parentWidget() == nullptr)
        return;
    parentWidget()->installEventFilter(this);
    raise();
}

bool GDUXOverlayWidget::eventFilter(QObject* inWatched, QEvent* inEvent)
{
    if (inWatched == parentWidget()) {
        if (inEvent->type() == QEvent::Resize)
            resize(static_cast<QResizeEvent*>(inEvent)->size());
        else if (inEvent->type() == QEvent::ChildAdded)
            raise();
    }
    // The parent's events are only observed here; the base class decides whether they go on.
    return QWidget::eventFilter(inWatched, inEvent);
}

bool GDUXOverlayWidget::event(QEvent* inEvent)
{
    // At this event parentWidget() is still the old parent; at ParentChange it is the new one, so
    // the filter comes off first and goes on after.
    if (inEvent->type() == QEvent::ParentAboutToChange) {
        if (parentWidget() != nullptr)
            parentWidget()->removeEventFilter(this);
    } else if (inEvent->type() == QEvent::ParentChange) {
        AttachToParent();
    }
    return QWidget::event(inEvent);
}

void GDUXOverlayWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(100, 100, 100, 128));
    painter.setPen(QColor(200, 200, 255));
    QFont big = font();
    big.setPointSize(cTextPointSize);
    painter.setFont(big);
    painter.drawText(rect(), Qt::AlignCenter, fText);
}
