/*
 * Checks a dialog that handles its own close box and dragging, and an overlay that covers its
 * parent widget. The dialog is tested with a close box, where a complete click ends exec(), and
 * without one, where Escape does nothing and a drag moves the window. The overlay must keep the
 * parent's size, stay above widgets added later, and signal a text only when it differs from the
 * last.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/ModalWindows.h"
#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXFramelessDialog.h"
#include "widgets/custom/GDUXOverlayWidget.h"

TEST(FramelessDialog, CloseBoxClosesOnlyWhenReleasedInside)
{
    GDUXFramelessDialog dialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
    dialog.resize(200, 120);
    QRect box;
    dialog.GetCloseBoxRect(box);
    // The box is 16 pixels square and 6 away from the top and right edges: 200 - 6 - 16 = 178.
    EXPECT_EQ(box, QRect(178, 6, 16, 16));
    EXPECT_TRUE(dialog.IsInCloseBox(box.center()));
    // The corner belongs to the rectangle but not to the area that reacts.
    EXPECT_FALSE(dialog.IsInCloseBox(box.topLeft()));

    // The steps are handed over before exec(), which does not return until the dialog is closed.
    GTestSupport::WhenModal([&dialog, box](QWidget*) {
        GTestSupport::SavePicture(&dialog, "frameless-dialog");
        const QPoint origin = dialog.pos();
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, box.center());
        EXPECT_TRUE(dialog.IsClosePressed());
        GTestSupport::SavePicture(&dialog, "frameless-dialog-pressed");
        QTest::mouseMove(&dialog, QPoint(50, 60));
        QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.IsClosePressed());
        // A press that began in the close box must not turn into a drag when the pointer leaves
        // the box.
        EXPECT_EQ(dialog.pos(), origin);
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, box.center());
        QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, box.center());
    });
    // Only the second press, released inside the box, closes the dialog. If it did not, exec()
    // would not return here.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(FramelessDialog, WithoutCloseBoxEscapeIsIgnoredAndDraggingKeepsTheGrabbedPoint)
{
    // Without hints Qt would add the default ones, close button included.
    GDUXFramelessDialog dialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint);
    dialog.resize(200, 120);
    // The odd start values show that the rectangle is left alone when there is no close box.
    // Callers must not expect it to be emptied.
    QRect box(1, 2, 3, 4);
    dialog.GetCloseBoxRect(box);
    EXPECT_EQ(box, QRect(1, 2, 3, 4));
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    const QPoint grab(40, 30);
    const QPoint globalGrab = dialog.mapToGlobal(grab);
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, grab);
    // The move is built by hand so that its global position and the held left button are certain.
    // Both positions are shifted by (25, 15) from the grabbed point.
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(25, 15), globalGrab + QPoint(25, 15), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, grab + QPoint(25, 15));
    // The window must have moved by exactly the pointer's way, so that the grabbed point is still
    // under the pointer.
    EXPECT_EQ(dialog.mapToGlobal(grab), globalGrab + QPoint(25, 15));
}

TEST(OverlayWidget, FollowsTheParentAndAnnouncesOnlyNewTexts)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* below = new QLabel("Content below", &parent);
    below->move(10, 10);
    auto* overlay = new GDUXOverlayWidget(&parent);
    QSignalSpy changed(overlay, &GDUXOverlayWidget::TextChanged);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    overlay->SetText("Busy");
    // Setting the same text again gives no second signal.
    overlay->SetText("Busy");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(overlay->property("text").toString(), "Busy");

    parent.resize(420, 260);
    QApplication::processEvents();
    EXPECT_EQ(overlay->size(), QSize(420, 260));
    // A new child is stacked above its older siblings, so the overlay has to move itself back to
    // the top. Qt keeps the topmost sibling last in the list of children, which is what the check
    // below reads.
    auto* later = new QLabel("Added later", &parent);
    later->move(10, 230);
    later->show();
    QApplication::processEvents();
    EXPECT_EQ(parent.children().last(), overlay);
    GTestSupport::SavePicture(&parent, "overlay-widget");
}
