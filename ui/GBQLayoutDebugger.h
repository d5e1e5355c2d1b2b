// GBQLayoutDebugger: an application-wide event filter that outlines, before
// a widget paints, its layouts (red), the cells of grid layouts (red, dotted)
// and the rectangles of its visible child widgets (blue), recursively, and
// the widget's own rectangle (blue). It never consumes an event.
#pragma once

#include <QObject>

class QLayoutItem;
class QPainter;
class QWidget;

class GBQLayoutDebugger : public QObject {
    Q_OBJECT
public:
    explicit GBQLayoutDebugger(QObject* inParent = nullptr);
    ~GBQLayoutDebugger() override;

    bool eventFilter(QObject* inObject, QEvent* inEvent) override;

    // The drawing of a paint event on the widget.
    static void DrawGuides(QWidget* inWidget);
    static void DrawLayoutItem(QPainter& ioPainter, QLayoutItem* inItem);
};
