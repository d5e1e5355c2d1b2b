#pragma once
// Helper of the search widget tests: the menu a modal exec() shows.
#include <QApplication>
#include <QMenu>

namespace SearchTestSupport {

// The popup menu that is open now, or null.
inline QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace SearchTestSupport
