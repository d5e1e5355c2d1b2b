#pragma once
// Helpers of the search widget tests: the menu a modal exec() shows, and
// PNGs of painted widgets.
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QWidget>

namespace SearchTestSupport {

// The popup menu that is open now, or null.
inline QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Saves a picture of the widget in the test's working folder (the build tree).
inline QString SavePicture(QWidget& inWidget, const QString& inName)
{
    const QString path = QStringLiteral("%1.png").arg(inName);
    inWidget.grab().save(path);
    return path;
}

}  // namespace SearchTestSupport
