#include "widgets/basic/GBQShellSupport.h"

#include <QDesktopServices>

// The desktop services pick the program; a URL handler registered with
// QDesktopServices::setUrlHandler receives the request instead.
namespace GBQShellSupport {

void OpenUrl(QWidget* inParent, const QUrl& inUrl)
{
    Q_UNUSED(inParent);
    if (inUrl.isEmpty())
        return;
    const QString localFile = inUrl.toLocalFile();
    if (!localFile.isEmpty() && QFileInfo::exists(localFile)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(localFile));
        return;
    }
    QDesktopServices::openUrl(inUrl);
}

void OpenFile(QWidget* inParent, const QFileInfo& inFile)
{
    Q_UNUSED(inParent);
    if (!inFile.exists())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(inFile.canonicalFilePath()));
}

}  // namespace GBQShellSupport
