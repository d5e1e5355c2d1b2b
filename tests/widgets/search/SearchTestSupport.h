#pragma once
// Helpers of the search widget tests: the menu a modal exec() shows, and
// what a menu offers as the user sees it.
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

// The text a menu draws for an action's text: "&" marks the letter after it
// (underlined, the item's key) and is not drawn; "&&" is drawn as one "&".
inline QString DrawnText(const QString& inText)
{
    QString drawn;
    for (int i = 0; i < inText.size(); ++i) {
        if (inText[i] == QLatin1Char('&') && i + 1 < inText.size())
            ++i;
        drawn += inText[i];
    }
    return drawn;
}

// The texts the menu draws for its actions in order, a separator as "|".
inline QStringList MenuTexts(const QMenu* inMenu)
{
    QStringList texts;
    for (const QAction* action : inMenu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : DrawnText(action->text()));
    return texts;
}

}  // namespace SearchTestSupport
