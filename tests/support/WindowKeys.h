// Typing as the platform delivers keys: each character of a text goes to a
// window as a key press and release, and the window's focus widget gets it,
// as a user's typing reaches an application. Capitals come with Shift held.
// Tab walks round a window's controls the same way. Header only, for every
// Qt test program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <set>

namespace GTestSupport {

inline void TypeThroughWindow(QWindow* inWindow, const QString& inText)
{
    for (const QChar c : inText) {
        const char key = c.toLatin1();
        QTest::keyClick(inWindow, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// Presses Tab in the window until the focus comes back to a widget it was
// on, at most inPresses times, and gives inEach every widget Tab focuses as
// it gets the focus; the widgets Tab reached. Tab leaving no widget with the
// focus fails the test.
inline std::set<const QWidget*> TabRound(QWindow* inWindow, int inPresses,
                                         const std::function<void(const QWidget*)>& inEach)
{
    std::set<const QWidget*> reached;
    for (int press = 0; press < inPresses; ++press) {
        QTest::keyClick(inWindow, Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            ADD_FAILURE() << "Tab left no widget with the focus";
            break;
        }
        if (!reached.insert(focus).second)
            break;
        inEach(focus);
    }
    return reached;
}

}  // namespace GTestSupport
