/*
 * Shows modal file and folder pickers that share one remembered start folder, kept in a
 * function-local static. The open pickers go through OpenFiles, which runs a dialog with RunDialog
 * and stores the first file's folder. The folder picker builds its own dialog around the same
 * RunDialog, while the save picker uses Qt's static function. A cancelled dialog leaves the
 * remembered folder as it was.
 */
#include "widgets/basic/GBQFileDialogSupport.h"

#include <QFileInfo>

namespace {
namespace GBQFileDialogLocal {

// Returns a reference, so the same function serves for reading and for assigning. The string is
// created on the first call and starts empty.
QString& RememberedFolder()
{
    static QString sFolder;
    return sFolder;
}

QString StartFolder(const QString& inFolder)
{
    return inFolder.isEmpty() ? RememberedFolder() : inFolder;
}

// Stores the folder part as an absolute path: "/data/in/a.txt" leaves "/data/in". The empty name
// of a cancelled dialog must not get here as a change, since it would replace the last real
// choice.
void RememberFileFolder(const QString& inFile)
{
    if (!inFile.isEmpty())
        RememberedFolder() = QFileInfo(inFile).absoluteDir().absolutePath();
}

// Runs the dialog modally; true when it was accepted.
bool RunDialog(QFileDialog& ioDialog, const QString& inCaption, const QString& inFilter,
               QFileDialog::Options inOptions, QFileDialog::FileMode inMode)
{
    ioDialog.setWindowTitle(inCaption);
    // An empty filter leaves the dialog's own name filter in place; the folder picker relies on
    // this.
    if (!inFilter.isEmpty())
        ioDialog.setNameFilter(inFilter);
    ioDialog.setOptions(inOptions);
    ioDialog.setFileMode(inMode);
    return ioDialog.exec() == QDialog::Accepted;
}

// CustomizeWindowHint turns off the default title bar hints, so the close button has to be asked
// for explicitly.
const Qt::WindowFlags cDialogFlags = Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// Lets the user pick existing files (one or several, as inMode says) and
// remembers the folder of the first; empty when cancelled.
QStringList OpenFiles(QWidget* inParent, const QString& inCaption, const QString& inFolder, const QString& inFilter,
                      QString* outSelectedFilter, QFileDialog::Options inOptions, QFileDialog::FileMode inMode)
{
    QFileDialog dialog(inParent, cDialogFlags);
    dialog.setDirectory(StartFolder(inFolder));
    if (!RunDialog(dialog, inCaption, inFilter, inOptions, inMode))
        return QStringList();
    // Written only after acceptance, so on cancel the caller's string keeps its old value.
    if (outSelectedFilter != nullptr)
        *outSelectedFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty())
        RememberFileFolder(files.first());
    return files;
}

}  // namespace GBQFileDialogLocal
}  // namespace

namespace GBQFileDialogSupport {

QString GetOpenFileName(QWidget* inParent, const QString& inCaption, const QString& inFolder,
                        const QString& inFilter, QString* outSelectedFilter, QFileDialog::Options inOptions)
{
    const QStringList files = GBQFileDialogLocal::OpenFiles(inParent, inCaption, inFolder, inFilter, outSelectedFilter,
                                                            inOptions, QFileDialog::ExistingFile);
    return files.isEmpty() ? QString() : files.first();
}

QStringList GetOpenFileNames(QWidget* inParent, const QString& inCaption, const QString& inFolder,
                             const QString& inFilter, QString* outSelectedFilter, QFileDialog::Options inOptions)
{
    return GBQFileDialogLocal::OpenFiles(inParent, inCaption, inFolder, inFilter, outSelectedFilter, inOptions,
                                         QFileDialog::ExistingFiles);
}

QString GetSaveFileName(QWidget* inParent, const QString& inCaption, const QString& inFolder,
                        const QString& inFilter, QString* outSelectedFilter, QFileDialog::Options inOptions)
{
    using namespace GBQFileDialogLocal;
    // inFolder wins over the remembered folder here too, through StartFolder. Qt fills
    // outSelectedFilter itself.
    const QString result = QFileDialog::getSaveFileName(inParent, inCaption, StartFolder(inFolder), inFilter,
                                                        outSelectedFilter, inOptions);
    RememberFileFolder(result);
    return result;
}

QString GetExistingDirectory(QWidget* inParent, const QString& inCaption, const QString& inFolder,
                             QFileDialog::Options inOptions)
{
    using namespace GBQFileDialogLocal;
    QFileDialog dialog(inParent, cDialogFlags);
    dialog.setDirectory(StartFolder(inFolder));
    if (!RunDialog(dialog, inCaption, QString(), inOptions, QFileDialog::Directory))
        return QString();
    const QStringList files = dialog.selectedFiles();
    QString result = files.isEmpty() ? QString() : files.first();
    if (!result.isEmpty()) {
        if (result.endsWith('/'))
            result.chop(1);
        // Assigned directly because RememberFileFolder would keep the parent: for a chosen
        // "/data/in" it would store "/data".
        RememberedFolder() = result;
    }
    return result;
}

QString GetRememberedFolder() { return GBQFileDialogLocal::RememberedFolder(); }

// The text is stored unchecked; an empty one clears the memory.
void SetRememberedFolder(const QString& inFolder) { GBQFileDialogLocal::RememberedFolder() = inFolder; }

}  // namespace GBQFileDialogSupport
