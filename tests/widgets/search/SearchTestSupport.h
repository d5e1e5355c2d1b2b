#pragma once
// Helpers of the search widget tests: bounded waits on the real event loop,
// the menu a modal exec() shows, and PNGs of painted widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>

namespace SearchTestSupport {

// Runs the event loop until inDone holds or inTimeoutMs pass; true when it held.
inline bool WaitUntil(const std::function<bool()>& inDone, int inTimeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!inDone()) {
        if (clock.elapsed() > inTimeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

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
