// GBQFileDialogSupport: file dialogs that start in the folder the user last
// chose something in (one folder per process, in memory only) when the
// caller names no start folder.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace GBQFileDialogSupport {

QString GetOpenFileName(QWidget* inParent = nullptr, const QString& inCaption = QString(),
                        const QString& inFolder = QString(), const QString& inFilter = QString(),
                        QString* outSelectedFilter = nullptr, QFileDialog::Options inOptions = QFileDialog::Options());
// The dialog lets the user choose one existing file; the result is a list.
QStringList GetOpenFileNames(QWidget* inParent = nullptr, const QString& inCaption = QString(),
                             const QString& inFolder = QString(), const QString& inFilter = QString(),
                             QString* outSelectedFilter = nullptr,
                             QFileDialog::Options inOptions = QFileDialog::Options());
QString GetSaveFileName(QWidget* inParent = nullptr, const QString& inCaption = QString(),
                        const QString& inFolder = QString(), const QString& inFilter = QString(),
                        QString* outSelectedFilter = nullptr, QFileDialog::Options inOptions = QFileDialog::Options());
// The chosen folder without one trailing "/"; it becomes the remembered folder.
QString GetExistingDirectory(QWidget* inParent = nullptr, const QString& inCaption = QString(),
                             const QString& inFolder = QString(),
                             QFileDialog::Options inOptions = QFileDialog::ShowDirsOnly);

// The folder remembered from the last choice; empty before any.
QString GetRememberedFolder();
void SetRememberedFolder(const QString& inFolder);

}  // namespace GBQFileDialogSupport
