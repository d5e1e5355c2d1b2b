#include "ui/GQUIMessageBox.h"

#include <QLayout>
#include <QScreen>

#include "ui/GQUISupport.h"

GQUIMessageBox::GQUIMessageBox(QWidget* inParent) : QMessageBox(inParent) {}

GQUIMessageBox::~GQUIMessageBox() = default;

void GQUIMessageBox::showEvent(QShowEvent* inEvent)
{
    // The box fixes its size here, at most as wide as the screen; the
    // window's frame comes on top of that.
    QMessageBox::showEvent(inEvent);
    if (const QScreen* screen = GQUISupport::GetCursorScreen()) {
        const int frameExtra = frameGeometry().width() - width();
        const int room = screen->availableGeometry().width() - frameExtra;
        if (width() > room) {
            const int height = layout() != nullptr && layout()->hasHeightForWidth()
                                   ? layout()->totalHeightForWidth(room)
                                   : this->height();
            setFixedSize(room, height);
        }
    }
    GQUISupport::CenterOnCursorScreen(this);
    GQUISupport::KeepOnScreen(this);
}
