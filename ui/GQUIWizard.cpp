/*
 * Sets up an application-modal wizard with a side picture and holds a modal scope around its loop.
 */
#include "ui/GQUIWizard.h"

#include <QPixmap>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIModalScope.h"
#include "ui/GQUISupport.h"

const char* const GQUIWizard::cWatermarkFile = "GQUIWizardWin620x440.bmp";

GQUIWizard::GQUIWizard(const GString& inTitle, QWidget* inParent)
    : QWizard(inParent != nullptr ? inParent : GQUILayer::GetDefaultParent(), Qt::WindowFlags())
{
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    const QIcon icon = windowIcon();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(icon);
    setWindowTitle(GQStringSupport::ToQString(inTitle));
    setSizeGripEnabled(true);
    QPixmap watermark(GQUISupport::ResolveArtworkPath(QString::fromLatin1(cWatermarkFile)));
    // A picture that fails to load stays null and skips the scaling; otherwise the width keeps its
    // proportion to the height.
    if (!watermark.isNull())
        watermark = watermark.scaledToHeight(cWatermarkHeight, Qt::SmoothTransformation);
    setPixmap(QWizard::WatermarkPixmap, watermark);
}

GQUIWizard::~GQUIWizard() = default;

int GQUIWizard::exec()
{
    // winId() creates the native window if needed, before the loop shows it.
    GQUIModalScope modal(winId());
    return QDialog::exec();
}
