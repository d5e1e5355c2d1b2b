/*
 * Handles Ctrl releases without QMenu's own handler, which would close the menu.
 */
#include "widgets/search/SearchWidgetMenu.h"

#include <QAction>
#include <QMouseEvent>

void SearchWidgetMenu::mouseReleaseEvent(QMouseEvent* inEvent)
{
    // Exact match, so Ctrl+Shift takes the default path.
    if (inEvent->modifiers() != Qt::ControlModifier) {
        QMenu::mouseReleaseEvent(inEvent);
        return;
    }
    if (QAction* action = activeAction()) {
        action->toggle();
        // toggle() alone does not emit triggered().
        emit triggered(action);
    }
}
