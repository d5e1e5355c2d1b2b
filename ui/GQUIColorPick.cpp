// GQUISupport::PickColor: Qt's own colour dialog as a modal window of the host.
#include <QColorDialog>

#include "geometry/GScreenColor.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIModalScope.h"
#include "ui/GQUISupport.h"

GScreenColor GQUISupport::PickColor(const GString& inTitle, const GScreenColor& inInitial)
{
    QColorDialog dialog(GQUILayer::GetDefaultParent());
    dialog.setCurrentColor(ToQColor(inInitial));
    dialog.setWindowTitle(GQStringSupport::ToQString(inTitle));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    QColor selected;
    {
        // winId() gives the dialog a native window before it is shown, because the modal scope
        // needs the handle first. The scope spans just the dialog's run.
        GQUIModalScope modal(dialog.winId());
        if (dialog.exec() == QDialog::Accepted)
            selected = dialog.selectedColor();
    }
    // Cancelling leaves the selection invalid and returns the initial colour itself, with no
    // conversion to QColor and back.
    return selected.isValid() ? ToScreenColor(selected) : inInitial;
}
