/*
 * Lets a test queue an action for a modal window that a later blocking call opens, by polling from
 * single-shot timers.
 */
#include "BasicTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace BasicTest {

namespace {
void Poll(std::function<void(QWidget*)> inAction, int inTriesLeft)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
        inAction(modal);
        return;
    }
    if (inTriesLeft == 0) {
        ADD_FAILURE() << "no modal window came up";
        return;
    }
    QTimer::singleShot(10, [inAction, inTriesLeft] { Poll(inAction, inTriesLeft - 1); });
}
}  // namespace

void WhenModal(std::function<void(QWidget*)> inAction)
{
    // 500 tries 10 ms apart make about five seconds.
    QTimer::singleShot(0, [inAction] { Poll(inAction, 500); });
}

}  // namespace BasicTest
