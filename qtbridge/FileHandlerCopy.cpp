// The file handler's copying operations: a file is copied under a hidden
// temporary name beside its destination and renamed when complete; a folder
// tree is built in a hidden temporary folder and renamed at the end. An old
// item under the final name is deleted only once the new copy is complete.
#include "qtbridge/FileHandler.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerCopyLocal {

// The prefix goes before the final leaf name, so the temporary item sits in the same folder as the
// result: "a.txt" is built as ".~#~a.txt". The closing step is then a plain rename within one
// folder.
const QLatin1String cHiddenPrefix(".~#~");

}  // namespace FileHandlerCopyLocal

using namespace FileHandlerCopyLocal;

bool FileHandler::copy(const QString& inSource, const QString& inDestination, void* inLog)
{
    QString resultPath;
    // The empty new name and the local result path stand in for what this short form does not
    // offer; the resolved path is dropped.
    return copy(inSource, inDestination, resultPath, QString(), inLog);
}

bool FileHandler::copy(const QString& inSource, const QString& inDestination, QString& outResultPath,
                       const QString& inNewName, void* inLog)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::copy");
    const QFileInfo source(inSource);
    if (!FileHandlerNative::presentOrLink(inSource)) {
        LogAssert(QLatin1String("File does not exists: ") + inSource, context);
        return false;
    }
    // Links are left out here and in the folder test below. A link to a folder therefore goes to
    // copyFile, and the tree behind it is not walked by copyFolder.
    if (!source.isSymLink())
        fixAccess(inSource, true, QStringLiteral("Failed to set permissions for the file: "), context);
    if (source.isDir() && !source.isSymLink())
        return copyFolder(inSource, inDestination, outResultPath, inNewName, inLog);
    return copyFile(inSource, inDestination, outResultPath, inNewName, inLog);
}

bool FileHandler::copyFromReadonlyAddPrefix(const QString& inSource, const QString& inDestination, void* inLog)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::copyFromReadonlyAddPrefix");
    // exists() follows a link to its target, so a link whose target is gone is refused here,
    // although copy alone would accept it.
    if (!QFileInfo(inSource).exists()) {
        LogAssert(QLatin1String("File or folder does not exists: ") + inSource, context);
        return false;
    }
    fixAccess(inSource, false, QStringLiteral("Failed to set permissions for the file or folder: "), context);
    return copy(inSource, inDestination, inLog);
}

bool FileHandler::copyFile(const QString& inSource, const QString& inDestination, QString& outResultPath,
                           const QString& inNewName, void* inLog)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::copyFile");
    const QFileInfo source(inSource);
    const QFileInfo destination(inDestination);
    const QDir folder(destination.absolutePath());
    QString name = destination.fileName();
    // The name starts as the leaf of the destination and is read again only after this call, so
    // the result path and the temporary name both follow the name as it stands then.
    if (!UpdateFileDestination(name, destination, folder, inNewName, inLog))
        return false;
    // Set before anything is copied, so it holds a path even when a later step fails. Callers must
    // go by the return value, not by this text.
    outResultPath = folder.absoluteFilePath(name);

    const QString temporary = folder.absoluteFilePath(cHiddenPrefix + name);
    // A leftover of an earlier copy has to go first, because the native copy refuses to write over
    // an existing file.
    if (FileHandlerNative::presentOrLink(temporary)) {
        LogError(QLatin1String("Temporary 'hidden' file already exists: ") + temporary, context);
        remove(temporary, true);
    }
    QString error;
    if (!FileHandlerNative::copyFile(inSource, temporary, error)) {
        LogAssert(QStringLiteral("Cannot copy file '%1'.").arg(temporary) + QLatin1Char(' ') + error, context);
        return false;
    }
    // The creation date is set while the file still has its hidden name, so the item appears under
    // its final name with the date in place. The modification date is left out because the native
    // copy carries it over itself.
    CopyDateTimes(inSource, temporary, false);

    // The tests run in order: nothing under the final name, or it could be removed, and the copy
    // goes on. If removal fails, only a name starting with "._" goes on; the rename then decides,
    // since it fails while the name is taken.
    if (FileHandlerNative::presentOrLink(outResultPath) && !remove(outResultPath, true) && !FileHandlerNative::isCompanionName(name)) {
        LogAssert(QLatin1String("Can't copy file, a file with the same name existed: ") + outResultPath, context);
        return false;
    }
    LockFolder(folder.absolutePath());
    // The outcome is kept in a variable so that the folder is unlocked before either return.
    const bool renamed = FileHandlerNative::move(temporary, outResultPath);
    UnlockFolder(folder.absolutePath());
    if (!renamed) {
        LogAssert(QLatin1String("Can't create destination file: ") + outResultPath, context);
        return false;
    }

    // Runs only once the main file is in place, and its outcome does not change the return value.
    copyCompanion(inSource, outResultPath, inNewName, inLog);
    return true;
}

bool FileHandler::copyFolder(const QString& inSource, const QString& inDestination, QString& outResultPath,
                             const QString& inNewName, void* inLog)
{
    return copyFolderPrivate(inSource, inDestination, outResultPath, inNewName, inLog);
}

bool FileHandler::copyFolderPrivate(const QString& inSource, const QString& inDestination, QString& outResultPath,
                                    const QString& inNewName, void* inLog)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::copyFolder");
    const QFileInfo sourceInfo(inSource);
    const QDir source(inSource);
    const QDir destination(inDestination);
    if (!source.exists())
        return false;
    QString name = destination.dirName();
    // For "C:/a/b" the name is "b" and the parent "C:/a". cdUp succeeds only if that parent
    // exists, so a missing parent folder ends the copy here; it is not created.
    QDir parent(destination);
    if (!parent.cdUp()) {
        LogAssert(QLatin1String("Can't make cdUp: ") + parent.absolutePath(), context);
        return false;
    }
    if (!UpdateFolderDestination(name, parent, destination, inNewName, inLog))
        return false;
    outResultPath = parent.absoluteFilePath(name);

    const QString temporaryName = cHiddenPrefix + name;
    const QString temporary = parent.absoluteFilePath(temporaryName);
    // mkdir fails on an existing name, so a leftover hidden folder is cleared before the new one
    // is made.
    if (FileHandlerNative::presentOrLink(temporary)) {
        LogError(QLatin1String("Destination 'hidden' directory already exists: ") + temporary, context);
        remove(temporary, true);
    }
    if (!parent.mkdir(temporaryName)) {
        LogAssert(QLatin1String("Can't create 'hidden' directory: ") + temporaryName, context);
        return false;
    }
    const QDir temporaryFolder(temporary);
    for (const QString& entry : FileHandlerNative::entryList(source, QDir::Files | QDir::Hidden | QDir::System)) {
        QString entryResult;
        // Each file passes through its own hidden name inside the hidden folder:
        // ".~#~Docs/.~#~a.txt" becomes ".~#~Docs/a.txt". A failure returns before the old item
        // under the final name is touched.
        if (!copy(source.absoluteFilePath(entry), temporaryFolder.absoluteFilePath(entry), entryResult, inNewName,
                  inLog)) {
            LogAssert(QLatin1String("Can't copy file: ") + source.absoluteFilePath(entry), context);
            return false;
        }
    }
    // Without NoDotAndDotDot the list would hold "." and "..", and the recursion through copy and
    // copyFolder would copy the folder into itself and climb to its parent.
    for (const QString& entry : FileHandlerNative::entryList(
             source, QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QString entryResult;
        if (!copy(source.absoluteFilePath(entry), temporaryFolder.absoluteFilePath(entry), entryResult, inNewName,
                  inLog)) {
            LogAssert(QLatin1String("Can't copy dir: ") + source.absoluteFilePath(entry), context);
            return false;
        }
    }

    if (FileHandlerNative::presentOrLink(outResultPath) && !remove(outResultPath, true) && !FileHandlerNative::isCompanionName(name)) {
        LogAssert(QLatin1String("Can't copy file, a file with the same name existed: ") + outResultPath, context);
        return false;
    }
    LockFolder(parent.absolutePath());
    const bool renamed = FileHandlerNative::move(temporary, outResultPath);
    UnlockFolder(parent.absolutePath());
    if (!renamed) {
        LogAssert(QLatin1String("Can't create destination dir: ") + name, context);
        return false;
    }

    copyCompanion(inSource, outResultPath, inNewName, inLog);
    // The dates come last because adding entries to a folder renews its modification date.
    // Subfolders got theirs in their own recursive call, after their content was complete.
    CopyDateTimes(sourceInfo.absoluteFilePath(), QFileInfo(outResultPath).absoluteFilePath(), true);
    return true;
}

}  // namespace Orlavex
