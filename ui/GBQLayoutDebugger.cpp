/*
 * Turns each paint event that reaches the filter into guide lines on the widget. DrawGuides opens
 * the painter and passes the widget's layout to DrawLayoutItem, which calls itself for nested
 * layouts and for the layouts of child widgets. The painter carries the state: its origin is that
 * of the widget being walked, and its pen gives the colour for layouts.
 */
#include "ui/GBQLayoutDebugger.h"

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QWidget>

GBQLayoutDebugger::GBQLayoutDebugger(QObject* inParent) : QObject(inParent) {}

GBQLayoutDebugger::~GBQLayoutDebugger() = default;

bool GBQLayoutDebugger::eventFilter(QObject* inObject, QEvent* inEvent)
{
    if (inEvent->type() == QEvent::Paint && inObject->isWidgetType())
        DrawGuides(static_cast<QWidget*>(inObject));
    return QObject::eventFilter(inObject, inEvent);
}

void GBQLayoutDebugger::DrawGuides(QWidget* inWidget)
{
    QPainter painter(inWidget);
    painter.setPen(Qt::red);
    DrawLayoutItem(painter, inWidget->layout());
    painter.setPen(Qt::blue);
    painter.drawRect(inWidget->rect());
}

void GBQLayoutDebugger::DrawLayoutItem(QPainter& ioPainter, QLayoutItem* inItem)
{
    if (inItem == nullptr)
        return;
    if (QLayout* layout = inItem->layout()) {
        if (QGridLayout* grid = qobject_cast<QGridLayout*>(layout)) {
            ioPainter.save();
            QPen pen = ioPainter.pen();
            pen.setStyle(Qt::DotLine);
            ioPainter.setPen(pen);
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    ioPainter.drawRect(grid->cellRect(row, column));
            ioPainter.restore();
        }
        for (int i = 0; i < layout->count(); ++i)
            DrawLayoutItem(ioPainter, layout->itemAt(i));
        ioPainter.drawRect(layout->geometry());
    }
    QWidget* widget = inItem->widget();
    if (widget != nullptr && widget->isVisible()) {
        ioPainter.save();
        // A layout's geometry is relative to its widget, so the origin moves to the child first.
        // The restore below undoes the move and also brings back the red pen for the next sibling.
        ioPainter.translate(widget->pos());
        DrawLayoutItem(ioPainter, widget->layout());
        ioPainter.setPen(Qt::blue);
        ioPainter.drawRect(widget->rect());
        ioPainter.restore();
    }
}
