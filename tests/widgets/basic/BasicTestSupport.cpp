#include "BasicTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

namespace BasicTest {

void SavePicture(QWidget* inWidget, const QString& inName)
{
    QDir dir(QDir::current());
    dir.mkpath("widgets-pictures");
    // Rendered onto a cleared picture: grab() leaves the pixels under a
    // widget that paints no background of its own (a translucent window)
    // uninitialised.
    QPixmap picture(inWidget->size());
    picture.fill(Qt::transparent);
    inWidget->render(&picture);
    EXPECT_TRUE(picture.save(dir.filePath("widgets-pictures/" + inName + ".png")));
}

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
    QTimer::singleShot(0, [inAction] { Poll(inAction, 500); });
}

}  // namespace BasicTest
