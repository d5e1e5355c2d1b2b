/*
 * Wraps Qt's static file dialogs between two settings steps: GetStartFolder picks where the dialog
 * opens, and an accepted result is written back under the same key. A cancelled dialog gives an
 * empty result, which leaves the stored folder as it was. The dialogs that choose files store the
 * folder holding the choice, while the directory dialog stores the chosen directory itself.
 */
#include "widgets/custom/GDUXFileDialogSupport.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString GDUXFileDialogSupport::GetDesktopFolder()
{
    // Looked up on the first call and kept for the rest of the run.
    static const QString sDesktop =
        QStandardPaths::locate(QStandardPaths::DesktopLocation, QString(), QStandardPaths::LocateDirectory);
    return sDesktop;
}

QString GDUXFileDialogSupport::GetStartFolder(QSettings& inSettings, const QString& inKey,
                                              const QString& inStartFolder)
{
    if (!inStartFolder.isEmpty())
        return inStartFolder;
    if (!inKey.isEmpty())
        return inSettings.value(inKey, GetDesktopFolder()).toString();
    return GetDesktopFolder();
}

void GDUXFileDialogSupport::RememberFolder(QSettings& ioSettings, const QString& inKey, const QString& inChosenPath)
{
    if (inChosenPath.isEmpty() || inKey.isEmpty())
        return;
    // The absolute form keeps the entry independent of the working directory: "/data/in/a.txt" is
    // stored as "/data/in".
    ioSettings.setValue(inKey, QFileInfo(inChosenPath).absoluteDir().absolutePath());
}

QString GDUXFileDialogSupport::GetOpenFileName(QWidget* inParent, const QString& inCaption, const QString& inFilter,
                                               const QString& inKey, const QString& inStartFolder,
                                               QFileDialog::Options inOptions)
{
    QSettings settings;
    const QString result = QFileDialog::getOpenFileName(
        inParent, inCaption, GetStartFolder(settings, inKey, inStartFolder), inFilter, nullptr, inOptions);
    RememberFolder(settings, inKey, result);
    return result;
}

QStringList GDUXFileDialogSupport::GetOpenFileNames(QWidget* inParent, const QString& inCaption,
                                                    const QString& inFilter, const QString& inKey,
                                                    const QString& inStartFolder, QFileDialog::Options inOptions)
{
    QSettings settings;
    const QStringList result = QFileDialog::getOpenFileNames(
        inParent, inCaption, GetStartFolder(settings, inKey, inStartFolder), inFilter, nullptr, inOptions);
    // A cancelled dialog returns an empty list, on which first() must not be called.
    if (!result.isEmpty())
        RememberFolder(settings, inKey, result.first());
    return result;
}

QString GDUXFileDialogSupport::GetExistingDirectory(QWidget* inParent, const QString& inCaption,
                                                    const QString& inKey, const QString& inStartFolder,
                                                    QFileDialog::Options inOptions)
{
    QSettings settings;
    const QString result = QFileDialog::getExistingDirectory(
        inParent, inCaption, GetStartFolder(settings, inKey, inStartFolder), inOptions);
    // Stored directly, since RememberFolder would keep the parent: choosing "/data/in" would store
    // "/data".
    if (!result.isEmpty() && !inKey.isEmpty())
        settings.setValue(inKey, result);
    return result;
}

QString GDUXFileDialogSupport::GetSaveFileName(QWidget* inParent, const QString& inCaption, const QString& inFilter,
                                               const QString& inKey, const QString& inProposedPath,
                                               QFileDialog::Options inOptions)
{
    QString folder;
    QString name;
    const QFileInfo proposed(inProposedPath);
    // An empty path or an existing directory proposes no file name, so the whole of it serves as
    // the start folder.
    if (inProposedPath.isEmpty() || proposed.isDir()) {
        folder = inProposedPath;
    } else {
        name = "/" + proposed.fileName();
        // A bare name must not count as an explicit folder, because path() would give "." and hide
        // the remembered one. So "a.txt" opens in the remembered folder with "/a.txt" appended,
        // while "/data/a.txt" opens in "/data".
        folder = inProposedPath == proposed.fileName() ? QString() : proposed.path();
    }
    QSettings settings;
    const QString start = GetStartFolder(settings, inKey, folder) + name;
    const QString result = QFileDialog::getSaveFileName(inParent, inCaption, start, inFilter, nullptr, inOptions);
    RememberFolder(settings, inKey, result);
    return result;
}
