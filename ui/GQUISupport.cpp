// Pictures of the artwork folder, placement on the cursor's screen and the
// library's alert boxes.
#include "ui/GQUISupport.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include "platform/GFileSystemBase.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIMessageBox.h"
#include "ui/GQUIModalScope.h"

namespace {

const int32_t cArtworkFolder = 54;

// Shared body of the alert functions. With inUsePixmap the pixmap is the icon and inIconKind is
// ignored; otherwise the kind decides, and the pixmap counts only for kind 4. The result is
// translated from Qt's button codes to the library's own numbers.
int RunAlert(const GString& inTitle, const GString& inText, int inIconKind, bool inUsePixmap,
             const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
             const GString& inCancelText, const QPixmap& inPixmap)
{
    GQUIMessageBox box(GQUILayer::GetDefaultParent());
    box.setWindowTitle(GQStringSupport::ToQString(inTitle));
    box.setText(GQStringSupport::ToQString(inText));
    QMessageBox::StandardButtons buttons = QMessageBox::Yes;
    if (!inNoText.IsEmpty())
        buttons |= QMessageBox::No;
    if (!inYesToAllText.IsEmpty())
        buttons |= QMessageBox::YesToAll;
    if (!inCancelText.IsEmpty())
        buttons |= QMessageBox::Cancel;
    // The buttons must exist before their texts are set, since box.button() returns null for one
    // that was not added. The conditions below therefore repeat those above.
    box.setStandardButtons(buttons);
    if (inUsePixmap)
        box.setIconPixmap(inPixmap);
    else {
        switch (inIconKind) {
        case 1: box.setIcon(QMessageBox::Critical); break;
        case 2: box.setIcon(QMessageBox::Warning); break;
        case 3: box.setIcon(QMessageBox::Information); break;
        case 4: box.setIconPixmap(inPixmap); break;
        default: break;
        }
    }
    if (!inYesText.IsEmpty())
        box.button(QMessageBox::Yes)->setText(GQStringSupport::ToQString(inYesText));
    box.setDefaultButton(QMessageBox::Yes);
    if (!inNoText.IsEmpty()) {
        box.button(QMessageBox::No)->setText(GQStringSupport::ToQString(inNoText));
        // With a No button, Escape answers 2 even when Cancel is shown too. Without one, the
        // choice of escape button is left to the box.
        box.setEscapeButton(QMessageBox::No);
    }
    if (!inYesToAllText.IsEmpty())
        box.button(QMessageBox::YesToAll)->setText(GQStringSupport::ToQString(inYesToAllText));
    if (!inCancelText.IsEmpty())
        box.button(QMessageBox::Cancel)->setText(GQStringSupport::ToQString(inCancelText));
    int answer;
    {
        // winId() creates the native window if there is none yet, so the scope has a handle before
        // the box is shown. The inner block ends the scope as soon as exec returns or throws.
        GQUIModalScope modal(box.winId());
        answer = box.exec();
    }
    switch (answer) {
    case QMessageBox::Yes: return 1;
    case QMessageBox::No: return 2;
    case QMessageBox::YesToAll: return 3;
    case QMessageBox::Cancel: return 4;
    default: return 0;
    }
}

}  // namespace

// An absolute name keeps its folder; the artwork folder is looked up only for relative ones.
QString GQUISupport::ResolveArtworkPath(const QString& inFile)
{
    QFileInfo info(inFile);
    if (info.isRelative()) {
        QString folder = GQStringSupport::ToQString(GFileSystem::GetSpecialPath(cArtworkFolder));
        info.setFile(QDir(folder), inFile);
    }
    return info.absoluteFilePath();
}

QIcon GQUISupport::LoadIcon(const QString& inFile)
{
    return QIcon(ResolveArtworkPath(inFile));
}

// Meant for a window, because move takes screen coordinates only there. A 400 pixel wide frame on
// a 1920 pixel wide screen that starts at x = 1920 goes to 1920 + 960 - 200 = 2680. With no screen
// at all the empty rectangle centres the frame on the origin.
void GQUISupport::CenterOnCursorScreen(QWidget* inWidget)
{
    QRect frame = inWidget->frameGeometry();
    QScreen* cursorScreen = GetCursorScreen();
    QRect screen = cursorScreen != nullptr ? cursorScreen->geometry() : QRect();
    inWidget->move(screen.x() + screen.width() / 2 - frame.width() / 2,
                   screen.y() + screen.height() / 2 - frame.height() / 2);
}

QScreen* GQUISupport::GetCursorScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// With 1920 pixels available, margins of 9 on each side and 50 beside the text, 1920 - (18 + 50 +
// 16) leaves 1836. Without a screen the width is practically unlimited.
int GQUISupport::GetTextRoomOnCursorScreen(const QLayout* inLayout, int inBeside, int inMinimum)
{
    const QScreen* screen = GetCursorScreen();
    if (screen == nullptr)
        return QWIDGETSIZE_MAX;
    const QMargins margins = inLayout->contentsMargins();
    const int used = margins.left() + margins.right() + inBeside + cFrameReserve;
    return qMax(inMinimum, screen->availableGeometry().width() - used);
}

namespace {

// The start of a span of the length within [inLow, inHigh): moved in as far
// as needed, the low end kept when the span is longer.
int PlaceWithin(int inStart, int inLength, int inLow, int inHigh)
{
    // The high end is handled first so that the low end wins. In 0..1920, a start of 1800 with
    // length 300 becomes 1620; with length 2000 it becomes -80 and is then raised to 0.
    if (inStart + inLength > inHigh)
        inStart = inHigh - inLength;
    return qMax(inStart, inLow);
}

}  // namespace

void GQUISupport::LayOutNow(QWidget* inWidget)
{
    // From the bottom up: a widget's layout request may post one to the
    // widgets above it.
    for (QWidget* widget = inWidget; widget != nullptr; widget = widget->parentWidget()) {
        // Delivers only this widget's waiting layout requests; its other posted events stay
        // queued.
        QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
        // Stops at the window, so the parent window of a dialog is not laid out.
        if (widget->isWindow())
            break;
    }
}

QScreen* GQUISupport::GetWindowScreen(const QWidget* inWindow)
{
    const QRect frame = inWindow->frameGeometry();
    QScreen* best = nullptr;
    int bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const int area = common.isEmpty() ? 0 : common.width() * common.height();
        // The strict comparison keeps the first screen on a tie and never picks one that shares no
        // area with the frame, so best stays null when the window lies off every screen.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best == nullptr)
        best = inWindow->screen();
    return best != nullptr ? best : QGuiApplication::primaryScreen();
}

// Sizes first, then places, because the position depends on the final size.
void GQUISupport::KeepOnScreen(QWidget* inWindow)
{
    QRect frame = inWindow->frameGeometry();
    const QScreen* screen = GetWindowScreen(inWindow);
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // resize works on the size without the frame, while the whole frame has to fit. If the frame
    // adds 16 by 39 pixels, an available area of 1920 by 1040 leaves room for 1904 by 1001.
    const QSize frameExtra = frame.size() - inWindow->size();
    const QSize room = area.size() - frameExtra;
    if (inWindow->width() > room.width() || inWindow->height() > room.height()) {
        inWindow->resize(inWindow->size().boundedTo(room));
        // Read again because a minimum size can keep the window larger than requested, and the
        // placement below needs the real extent.
        frame = inWindow->frameGeometry();
    }
    // The end is computed as left plus width because QRect::right() is one pixel less, while
    // PlaceWithin expects an exclusive end.
    const int x = PlaceWithin(frame.x(), frame.width(), area.left(), area.left() + area.width());
    const int y = PlaceWithin(frame.y(), frame.height(), area.top(), area.top() + area.height());
    if (x != frame.x() || y != frame.y())
        inWindow->move(x, y);
}

int GQUISupport::ShowAlertWithIcon(const GString& inTitle, const GString& inText, int inIconKind,
                                   const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
                                   const GString& inCancelText, const QPixmap& inPixmap)
{
    return RunAlert(inTitle, inText, inIconKind, false, inYesText, inNoText, inYesToAllText, inCancelText, inPixmap);
}

// Passes an empty pixmap, so kind 4 shows no picture here.
int GQUISupport::ShowAlertNoIcon(const GString& inTitle, const GString& inText, int inIconKind,
                                 const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
                                 const GString& inCancelText)
{
    return ShowAlertWithIcon(inTitle, inText, inIconKind, inYesText, inNoText, inYesToAllText, inCancelText,
                             QPixmap());
}

// The 0 for the icon kind has no effect, as the pixmap route is chosen. A file that cannot be
// loaded gives a null pixmap, and the alert appears without a picture.
int GQUISupport::ShowAlert(const GString& inTitle, const GString& inText, const GString& inIconFile,
                           const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
                           const GString& inCancelText)
{
    QPixmap icon(ResolveArtworkPath(GQStringSupport::ToQString(inIconFile)));
    return RunAlert(inTitle, inText, 0, true, inYesText, inNoText, inYesToAllText, inCancelText, icon);
}
