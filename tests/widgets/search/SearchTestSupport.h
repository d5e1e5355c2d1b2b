#pragma once
// Helpers of the search widget tests: the menu a modal exec() shows, what a
// menu offers, and a widget's pending timer run out.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTimer>

namespace SearchTestSupport {

// The popup menu that is open now, or null.
inline QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The menu's action texts in order, a separator as "|".
inline QStringList MenuTexts(const QMenu* inMenu)
{
    QStringList texts;
    for (const QAction* action : inMenu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Checks that the widget has a timer running with the interval (a pending
// search or history entry) and lets it run out at once, so a test sees the
// delay without waiting for it.
inline bool RunOutTimerOf(QObject* inWidget, int inIntervalMs)
{
    for (QTimer* timer : inWidget->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() == inIntervalMs) {
            timer->start(0);
            return true;
        }
    }
    ADD_FAILURE() << "no timer of " << inIntervalMs << " ms is running";
    return false;
}

}  // namespace SearchTestSupport
