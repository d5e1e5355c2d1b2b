/*
 * Draws the search button and, on a left press, opens its menu under the parent widget, shifted
 * right by half the button's height; the glyph gets its triangle whenever a menu is set, even an
 * empty one.
 */
#include "widgets/search/SearchButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/search/GBQSearchMagnifier.h"

void SearchButton::mousePressEvent(QMouseEvent* inEvent)
{
    if (fMenu != nullptr && inEvent->button() == Qt::LeftButton) {
        if (QWidget* owner = parentWidget()) {
            const QPoint below = owner->mapToGlobal(QPoint(0, owner->height()));
            fMenu->exec(below + QPoint(height() / 2, 0));
        }
        inEvent->accept();
    }
    QAbstractButton::mousePressEvent(inEvent);
}

void SearchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    GBQSearchMagnifier::Paint(painter, width(), height(), QColor(Qt::darkGray), fMenu != nullptr);
}
