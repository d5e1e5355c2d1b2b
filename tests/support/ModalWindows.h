// Driving a modal window from a test: the test asks for an action on the
// next modal window, then calls exec() (or whatever opens the window); the
// action runs from the window's own event loop once it is up. Header only,
// for every Qt test program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace GTestSupport {

namespace ModalWindowsDetail {

// Looks for the modal window every 10 ms, inTriesLeft more times.
inline void PollForModal(const char* inClassName, std::function<void(QWidget*)> inAction, int inTriesLeft)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && (inClassName == nullptr || modal->inherits(inClassName))) {
        inAction(modal);
        return;
    }
    if (inTriesLeft == 0) {
        ADD_FAILURE() << "no modal window " << (inClassName != nullptr ? inClassName : "") << " came up";
        // Close whatever is modal so that the test does not hang.
        if (modal != nullptr)
            modal->close();
        return;
    }
    QTimer::singleShot(10, [=]() { PollForModal(inClassName, inAction, inTriesLeft - 1); });
}

}  // namespace ModalWindowsDetail

// Acts on the next modal window whose class inherits the name (any modal
// window when the name is null) once it is up; polled from the event loop
// for at most about five seconds. A window that does not come up fails the
// test and leaves the action undone.
inline void WhenModalOfClass(const char* inClassName, std::function<void(QWidget*)> inAction)
{
    QTimer::singleShot(0, [=]() { ModalWindowsDetail::PollForModal(inClassName, inAction, 500); });
}

// Acts on the next modal window once it is up.
inline void WhenModal(std::function<void(QWidget*)> inAction)
{
    WhenModalOfClass(nullptr, inAction);
}

}  // namespace GTestSupport
