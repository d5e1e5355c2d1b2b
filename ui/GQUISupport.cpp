// Pictures of the artwork folder, placement on the cursor's screen and the
// library's alert boxes.
#include "ui/GQUISupport.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/GFileSystemBase.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIModalScope.h"

namespace {

const int32_t cArtworkFolder = 54;

int RunAlert(const GString& inTitle, const GString& inText, int inIconKind, bool inUsePixmap,
             const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
             const GString& inCancelText, const QPixmap& inPixmap)
{
    QMessageBox box(GQUILayer::GetDefaultParent());
    box.setWindowTitle(GQStringSupport::ToQString(inTitle));
    box.setText(GQStringSupport::ToQString(inText));
    QMessageBox::StandardButtons buttons = QMessageBox::Yes;
    if (!inNoText.IsEmpty())
        buttons |= QMessageBox::No;
    if (!inYesToAllText.IsEmpty())
        buttons |= QMessageBox::YesToAll;
    if (!inCancelText.IsEmpty())
        buttons |= QMessageBox::Cancel;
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
        box.setEscapeButton(QMessageBox::No);
    }
    if (!inYesToAllText.IsEmpty())
        box.button(QMessageBox::YesToAll)->setText(GQStringSupport::ToQString(inYesToAllText));
    if (!inCancelText.IsEmpty())
        box.button(QMessageBox::Cancel)->setText(GQStringSupport::ToQString(inCancelText));
    int answer;
    {
        GQUIModalScope modal(box.winId());
        GQUISupport::CenterOnCursorScreen(&box);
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

void GQUISupport::CenterOnCursorScreen(QWidget* inWidget)
{
    QRect frame = inWidget->frameGeometry();
    QScreen* cursorScreen = QGuiApplication::screenAt(QCursor::pos());
    if (cursorScreen == nullptr)
        cursorScreen = QGuiApplication::primaryScreen();
    QRect screen = cursorScreen != nullptr ? cursorScreen->geometry() : QRect();
    inWidget->move(screen.x() + screen.width() / 2 - frame.width() / 2,
                   screen.y() + screen.height() / 2 - frame.height() / 2);
}

int GQUISupport::ShowAlertWithIcon(const GString& inTitle, const GString& inText, int inIconKind,
                                   const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
                                   const GString& inCancelText, const QPixmap& inPixmap)
{
    return RunAlert(inTitle, inText, inIconKind, false, inYesText, inNoText, inYesToAllText, inCancelText, inPixmap);
}

int GQUISupport::ShowAlertNoIcon(const GString& inTitle, const GString& inText, int inIconKind,
                                 const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
                                 const GString& inCancelText)
{
    return ShowAlertWithIcon(inTitle, inText, inIconKind, inYesText, inNoText, inYesToAllText, inCancelText,
                             QPixmap());
}

int GQUISupport::ShowAlert(const GString& inTitle, const GString& inText, const GString& inIconFile,
                           const GString& inYesText, const GString& inNoText, const GString& inYesToAllText,
                           const GString& inCancelText)
{
    QPixmap icon(ResolveArtworkPath(GQStringSupport::ToQString(inIconFile)));
    return RunAlert(inTitle, inText, 0, true, inYesText, inNoText, inYesToAllText, inCancelText, icon);
}
