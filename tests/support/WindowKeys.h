// Typing as the platform delivers keys: each character of a text goes to a
// window as a key press and release, and the window's focus widget gets it,
// as a user's typing reaches an application. Capitals come with Shift held.
// Header only, for every Qt test program.
#pragma once

#include <QString>
#include <QTest>
#include <QWindow>

namespace GTestSupport {

inline void TypeThroughWindow(QWindow* inWindow, const QString& inText)
{
    for (const QChar c : inText) {
        const char key = c.toLatin1();
        QTest::keyClick(inWindow, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

}  // namespace GTestSupport
