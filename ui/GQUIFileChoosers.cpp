// File and folder choosers over Qt's standard file dialogs, and path texts.
#include <QDir>

#include "core/GDict.h"
#include "platform/GFileType.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIModalScope.h"
#include "ui/GQUISupport.h"

namespace {

const int32_t cAllFilesStringID = 2021;

// An empty folder starts the dialog in the user's home folder. inNative selects the platform's
// path form over the library's own.
QString StartText(const GPathName& inFolder, bool inNative)
{
    if (inFolder.IsEmpty())
        return QDir::homePath();
    return inNative ? GQUISupport::ToNativePathQString(inFolder) : GQStringSupport::ToQString(inFolder);
}

GTable<const GFileType*> OneType(const GFileType* inType)
{
    // A null type yields an empty table, which MakeFileDialogFilter turns into the all-files entry
    // alone.
    GTable<const GFileType*> types;
    if (inType != nullptr)
        types.Append(inType);
    return types;
}

void SetAnswer(const QString& inAnswer, GPathName& outPath)
{
    GQUISupport::SetPathFromNativeString(GQStringSupport::ToGString(inAnswer, true), outPath);
}

// Runs a file dialog as a modal window of the host; the chosen paths, none
// when the user cancels. The dialog is made here rather than by Qt's static
// QFileDialog functions: Qt's widget library is built without exception
// support, so an exception leaving the dialog's event loop skips the
// destructors of Qt's own frames, and a dialog made there would stay alive
// on a stack that is gone, its file model's folder reader thread running on
// into the host's Qt teardown or process exit. Made here, it is destroyed
// (and the thread stopped) as the exception passes.
QStringList RunFileDialog(const GString& inTitle, const QString& inStart, const QString& inFilter,
                          QFileDialog::FileMode inMode, QFileDialog::AcceptMode inAcceptMode,
                          QFileDialog::Options inOptions)
{
    // Declared before the dialog and so destroyed after it: the modal scope still holds while the
    // dialog is torn down, also when an exception passes through.
    GQUIModalScope modal(0);  // the dialog has no window yet
    QFileDialog dialog(GQUILayer::GetDefaultParent(), GQStringSupport::ToQString(inTitle), inStart, inFilter);
    dialog.setFileMode(inMode);
    dialog.setOptions(inOptions);  // after the mode, which resets the folders-only option
    dialog.setAcceptMode(inAcceptMode);
    // Limits the dialog to local files, since the answers are handled as file system paths.
    dialog.setSupportedSchemes(QStringList(QStringLiteral("file")));
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString RunFileDialogForOne(const GString& inTitle, const QString& inStart, const QString& inFilter,
                            QFileDialog::FileMode inMode, QFileDialog::AcceptMode inAcceptMode,
                            QFileDialog::Options inOptions)
{
    // value(0) gives an empty string for an empty list, where indexing would be out of range; the
    // callers take an empty answer as a cancel.
    return RunFileDialog(inTitle, inStart, inFilter, inMode, inAcceptMode, inOptions).value(0);
}

}  // namespace

// Builds Qt's filter text, in which ";;" parts the entries. Types described as "Image" with
// extensions png and jpg and one as "Text" with txt give "Image (*.png *.jpg)" and "Text (*.txt)",
// followed by the all-files entry. Null types are skipped, and an extension listed twice under one
// description appears twice.
void GQUISupport::MakeFileDialogFilter(const GTable<const GFileType*>& inTypes, QString& outFilter)
{
    outFilter.clear();
    if (inTypes.GetCount() > 0) {
        // Grouped by description; the groups come in the dictionary's slot order.
        GDict<GString, GTable<GString>> groups(7);
        for (int32_t i = 0; i < inTypes.GetCount(); ++i) {
            const GFileType* type = inTypes[i];
            if (type == nullptr)
                continue;
            GTable<GString>* group = groups.Find(type->GetDescriptor());
            if (group == nullptr) {
                groups.Set(type->GetDescriptor(), GTable<GString>());
                // Looked up again to reach the table held in the dictionary; the one passed to Set
                // was a temporary.
                group = groups.Find(type->GetDescriptor());
            }
            group->Append(type->GetExtension());
        }
        GDictIterator<GString, GTable<GString>> it(groups);
        while (it.Next()) {
            if (!outFilter.isEmpty())
                outFilter += QStringLiteral(";;");
            outFilter += GQStringSupport::ToQString(it.GetKey()) + QStringLiteral(" (");
            const GTable<GString>& extensions = it.GetValue();
            for (int32_t e = 0; e < extensions.GetCount(); ++e) {
                if (e > 0)
                    outFilter += QLatin1Char(' ');
                outFilter += QStringLiteral("*.") + GQStringSupport::ToQString(extensions[e]);
            }
            outFilter += QLatin1Char(')');
        }
    }
    // Tests the text and not the type count: a table holding nothing but null types has written no
    // entry, and a leading separator would be wrong.
    if (!outFilter.isEmpty())
        outFilter += QStringLiteral(";;");
    outFilter += GQStringSupport::StringIDToQString(cAllFilesStringID) + QStringLiteral("(*.*)");
}

bool GQUISupport::ChooseOpenFile(GPathName& ioPath, const GString& inTitle, const GTable<const GFileType*>& inTypes,
                                 const GPathName& inStartFolder)
{
    QString filter;
    MakeFileDialogFilter(inTypes, filter);
    const QString answer = RunFileDialogForOne(inTitle, StartText(inStartFolder, false), filter,
                                               QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {});
    // On cancel ioPath keeps the value it came with, unlike the output of ChooseExistingFolder and
    // ChooseSaveFile, which is emptied first.
    if (answer.isEmpty())
        return false;
    SetAnswer(answer, ioPath);
    return true;
}

bool GQUISupport::ChooseOpenFileOfType(GPathName& ioPath, const GString& inTitle, const GFileType* inType,
                                       const GPathName& inStartFolder)
{
    return ChooseOpenFile(ioPath, inTitle, OneType(inType), inStartFolder);
}

bool GQUISupport::ChooseOpenFiles(GTable<GPathName>& ioPaths, const GString& inTitle,
                                  const GTable<const GFileType*>& inTypes, const GPathName& inStartFolder)
{
    QString filter;
    MakeFileDialogFilter(inTypes, filter);
    const QStringList answers = RunFileDialog(inTitle, StartText(inStartFolder, true), filter,
                                              QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, {});
    // The chosen files are appended, so paths already in ioPaths stay in front; on cancel the
    // table is unchanged and the result is false.
    for (const QString& answer : answers) {
        GPathName path;
        SetAnswer(answer, path);
        ioPaths.Append(path);
    }
    return !answers.isEmpty();
}

bool GQUISupport::ChooseOpenFilesOfType(GTable<GPathName>& ioPaths, const GString& inTitle, const GFileType* inType,
                                        const GPathName& inStartFolder)
{
    return ChooseOpenFiles(ioPaths, inTitle, OneType(inType), inStartFolder);
}

bool GQUISupport::ChooseFolder(GPathName& ioPath, const GString& inTitle, QFileDialog::Options inOptions,
                               const GPathName& inStartFolder)
{
    // Folders need no name filter, so the filter text is empty. The caller's options reach the
    // dialog after the Directory mode has been set.
    const QString answer = RunFileDialogForOne(inTitle, StartText(inStartFolder, false), QString(),
                                               QFileDialog::Directory, QFileDialog::AcceptOpen, inOptions);
    if (answer.isEmpty())
        return false;
    SetAnswer(answer, ioPath);
    return true;
}

bool GQUISupport::ChooseExistingFolder(GPathName& outPath, const GString& inTitle, const GPathName& inStartFolder)
{
    // Emptied before the dialog runs, so a cancel leaves an empty path. inStartFolder must
    // therefore be a different object from outPath, or the start folder would be lost before it is
    // read.
    outPath = GPathName();
    return ChooseFolder(outPath, inTitle, QFileDialog::ShowDirsOnly, inStartFolder);
}

bool GQUISupport::ChooseSaveFile(GPathName& outPath, const GString& inTitle, const GString& inDefaultName,
                                 const GFileType* inType)
{
    // The empty start folder makes the other overload propose the name in the user's home folder.
    return ChooseSaveFile(outPath, inTitle, inDefaultName, GPathName(), inType);
}

bool GQUISupport::ChooseSaveFile(GPathName& outPath, const GString& inTitle, const GString& inDefaultName,
                                 const GPathName& inStartFolder, const GFileType* inType)
{
    QString name = GQStringSupport::ToQString(inDefaultName);
    // A slash in the name would be read as a folder separator: "Plan 3/4" would mean a file "4" in
    // a folder "Plan 3", so it becomes "Plan 3-4".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // As in ChooseExistingFolder, inStartFolder must not be the same object as outPath, because it
    // is read only after this.
    outPath = GPathName();
    QString filter;
    MakeFileDialogFilter(OneType(inType), filter);
    const QString proposed =
        inStartFolder.IsEmpty()
            ? QDir::homePath() + QLatin1Char('/') + name
            : GQStringSupport::ToQString(inStartFolder / GPathName(GQStringSupport::ToGString(name, true)));
    // AnyFile accepts a name that does not exist yet. With no options set, Qt's dialog itself asks
    // before an existing file is chosen for overwriting.
    const QString answer =
        RunFileDialogForOne(inTitle, proposed, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, {});
    if (answer.isEmpty())
        return false;
    // The path is taken as the dialog returned it; nothing here adds the extension of inType.
    SetAnswer(answer, outPath);
    return true;
}

void GQUISupport::SetPathFromNativeString(const GString& inText, GPathName& outPath)
{
    outPath.SetNativePathString(inText);
}

bool GQUISupport::HasFileExtension(const GString& inPathText)
{
    // Parses the text with GPathName's constructor, not with SetNativePathString, so callers pass
    // the library's own path form here and not a native one.
    return !GPathName(inPathText).GetExtension().IsEmpty();
}

GString GQUISupport::ToNativePathString(const GPathName& inPath)
{
    // An empty path gives an empty text without asking for its native form; ToNativePathQString
    // relies on this too.
    if (inPath.IsEmpty())
        return GString();
    return inPath.GetNativePathString();
}

QString GQUISupport::ToNativePathQString(const GPathName& inPath)
{
    return GQStringSupport::ToQString(ToNativePathString(inPath));
}
