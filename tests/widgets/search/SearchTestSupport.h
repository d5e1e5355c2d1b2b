#pragma once
// Helpers of the search widget tests: the menu a modal exec() shows, and
// what a menu offers.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>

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

}  // namespace SearchTestSupport
