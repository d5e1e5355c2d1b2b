// GDUXFileDialogSupport: Qt's standard file dialogs remembering, per
// caller-chosen key of the application's default settings, the folder in
// which the user last chose something. Without a remembered folder or an
// explicit start folder they start on the desktop; an empty key reads and
// remembers nothing.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QSettings;
class QWidget;

class GDUXFileDialogSupport {
public:
    static QString GetOpenFileName(QWidget* inParent, const QString& inCaption, const QString& inFilter,
                                   const QString& inKey, const QString& inStartFolder = QString(),
                                   QFileDialog::Options inOptions = QFileDialog::Options());
    static QStringList GetOpenFileNames(QWidget* inParent, const QString& inCaption, const QString& inFilter,
                                        const QString& inKey, const QString& inStartFolder = QString(),
                                        QFileDialog::Options inOptions = QFileDialog::Options());
    static QString GetExistingDirectory(QWidget* inParent, const QString& inCaption, const QString& inKey,
                                        const QString& inStartFolder = QString(),
                                        QFileDialog::Options inOptions = QFileDialog::ShowDirsOnly);
    static QString GetSaveFileName(QWidget* inParent, const QString& inCaption, const QString& inFilter,
                                   const QString& inKey, const QString& inProposedPath = QString(),
                                   QFileDialog::Options inOptions = QFileDialog::Options());

    // The folder a dialog opens in: the start folder, else the remembered one, else the desktop.
    static QString GetStartFolder(QSettings& inSettings, const QString& inKey, const QString& inStartFolder);
    // Remembers the folder that holds the chosen path.
    static void RememberFolder(QSettings& ioSettings, const QString& inKey, const QString& inChosenPath);
    static QString GetDesktopFolder();
};
