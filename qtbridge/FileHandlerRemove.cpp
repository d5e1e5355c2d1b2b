// The file handler's deleting operations: files with retries and their
// companions, folders through a hidden name, folder clean-up and the recycle
// bin.
#include <shellapi.h>
#include <windows.h>

#include <QFile>

#include "qtbridge/FileHandler.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerRemoveLocal {

// removeFile waits after every failed attempt, so a file that stays blocked holds its caller for
// 20 waits of 500 each.
const int cRemoveAttempts = 20;
const unsigned long cRemoveWait = 500;
// The limit for a plain path includes the closing NUL, so 259 characters still fit and 260 do not.
const int cMaxPath = 260;

}  // namespace FileHandlerRemoveLocal

using namespace FileHandlerRemoveLocal;

bool FileHandler::remove(const QString& inPath, bool)
{
    const QString context = QStringLiteral("FileHandler::remove");
    // A missing item counts as removed. The test accepts links with a missing target, so those are
    // deleted and not mistaken for absent items.
    if (!FileHandlerNative::presentOrLink(inPath)) {
        LogDebug(QLatin1String("File does not exists: ") + inPath, context);
        return true;
    }
    const QFileInfo info(inPath);
    if (!info.isSymLink())
        fixAccess(inPath, false, QStringLiteral("Failed to set permissions for the file: "), context);
    // A link to a folder goes to removeFile: the link itself is deleted and its target's contents
    // are never walked.
    if (info.isDir() && !info.isSymLink())
        return removeFolder(inPath);
    return removeFile(inPath);
}

bool FileHandler::removeFile(const QString& inPath)
{
    const QString context = QStringLiteral("FileHandler::removeFile");
    bool result = false;
    for (int attempt = 0; attempt < cRemoveAttempts; ++attempt) {
        QString error;
        // A failed call still ends the loop well when the file is gone, for example because
        // another process deleted it in the meantime.
        if (FileHandlerNative::deleteFile(inPath, error) || !QFile::exists(inPath)) {
            result = true;
            break;
        }
        wait(cRemoveWait);
        LogAssert(QStringLiteral("Failed to delete file. Will try again after an interval. ( Attempt number %1) : ")
                          .arg(attempt) +
                      inPath + QLatin1String(". ") + error,
                  context);
    }
    if (!result)
        LogAssert(QLatin1String("Failed to remove file: ") + inPath, context);
    // The companion goes even when the file itself stayed, and its own outcome does not change the
    // result. Going through remove gives it the same retries.
    const QString companion = companionOf(inPath);
    if (!companion.isEmpty() && FileHandlerNative::presentOrLink(companion))
        remove(companion, true);
    return result;
}

// An empty folder is deleted in place. Any other is first renamed within its parent, which frees
// the original path in one step, and then emptied under the new name. For such a folder true means
// that the rename succeeded; later failures are only logged.
bool FileHandler::removeFolder(const QString& inPath)
{
    const QString context = QStringLiteral("FileHandler::removeFolder");
    QDir folder(inPath);
    if (!folder.exists())
        return true;
    // "." and ".." are not filtered out here, so a count of 2 means an empty folder. Hidden and
    // system entries are asked for because they, too, make the folder non-empty.
    const int entries = FileHandlerNative::entryList(folder, QDir::AllEntries | QDir::Hidden | QDir::System).size();
    const QString name = folder.dirName();
    if (entries <= 2) {
        // cdUp turns the object into the parent, which is why the folder's name was saved before;
        // joined with the parent it gives the original path again.
        if (!folder.cdUp()) {
            LogAssert(QLatin1String("Can't make cdUp from empty subfolder: ") + folder.absolutePath(), context);
            return false;
        }
        const QString parent = folder.absolutePath();
        // The parent is unlocked on success and failure alike; no return may come between the lock
        // and the unlock.
        LockFolder(parent);
        const bool removed = FileHandlerNative::removeFolder(folder.absoluteFilePath(name));
        if (!removed)
            LogAssert(QLatin1String("Can't remove empty subfolder: ") + name, context);
        UnlockFolder(parent);
        return removed;
    }

    if (!folder.cdUp()) {
        LogAssert(QLatin1String("Can't make cdUp: ") + folder.absolutePath(), context);
        return false;
    }
    // Dropping the marker and keeping at most five characters stops names from growing when
    // subfolders are renamed in their turn: "Documents" gives the tail "ments" and so
    // ".~#~_del_ments" as the proposed name.
    QString tail = name;
    tail.remove(QStringLiteral(".~#~"));
    if (tail.size() > 5)
        tail = tail.right(5);
    const QString deletionName = createNameForDelete(QLatin1String(".~#~_del_") + tail, folder);
    const QString deletionPath = folder.absoluteFilePath(deletionName);
    // The move below fails when its target exists, so whatever stands there has to go first.
    if (FileHandlerNative::presentOrLink(deletionPath)) {
        LogError(QLatin1String("Hidden dir already exists: ") + deletionPath, context);
        remove(deletionPath, true);
    }
    const QString parent = folder.absolutePath();
    LockFolder(parent);
    // Nothing has been deleted up to here, so when the rename fails the folder keeps its name and
    // all its contents.
    const bool renamed = FileHandlerNative::move(folder.absoluteFilePath(name), deletionPath);
    UnlockFolder(parent);
    if (!renamed) {
        LogAssert(QLatin1String("Can't rename dir: ") + deletionName, context);
        return false;
    }

    QDir hidden(deletionPath);
    // The list is complete before the first deletion, so removing entries does not disturb the
    // loop. A companion in it may already have gone along with its file; remove then reports the
    // missing path as success.
    for (const QFileInfo& file : FileHandlerNative::entryInfoList(hidden, QDir::Files | QDir::Hidden | QDir::System))
        if (!remove(file.absoluteFilePath(), true))
            LogAssert(QLatin1String("Can't remove file: ") + file.fileName(), context);
    // NoDotAndDotDot is vital: with ".." in the list, remove would be called on the parent folder.
    // Each real subfolder goes through remove and so, unless it is empty, through a rename of its
    // own.
    for (const QFileInfo& sub : FileHandlerNative::entryInfoList(
             hidden, QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!remove(sub.absoluteFilePath(), true))
            LogAssert(QLatin1String("Can't remove subfolder: ") + sub.absoluteFilePath(), context);
    const QString hiddenName = hidden.dirName();
    if (!hidden.cdUp())
        LogAssert(QLatin1String("Can't make cdUp: ") + hidden.absolutePath(), context);
    const QString hiddenParent = hidden.absolutePath();
    LockFolder(hiddenParent);
    // Succeeds only if the loops above left nothing behind, since Windows removes empty folders
    // only.
    if (!FileHandlerNative::removeFolder(hidden.absoluteFilePath(hiddenName)))
        LogAssert(QLatin1String("Can't remove subfolder: ") + hiddenName, context);
    UnlockFolder(hiddenParent);
    return true;
}

// Returns false when there was no companion to remove, unlike remove, which takes a missing item
// as success.
bool FileHandler::removeDotUnderscore(const QString& inPath)
{
    const QString companion = companionOf(inPath);
    if (companion.isEmpty() || !FileHandlerNative::presentOrLink(companion))
        return false;
    return remove(companion, true);
}

bool FileHandler::cleanupFolder(const QString& inFolder)
{
    // An empty expression switches the name filter off, so all entries go.
    return cleanupFolder(inFolder, QRegExp());
}

bool FileHandler::cleanupFolder(const QString& inFolder, const QRegExp& inExpression)
{
    const QString context = QStringLiteral("FileHandler::cleanupFolder");
    const QDir folder(inFolder);
    if (!folder.exists()) {
        LogAssert(QLatin1String("Can't find folder: ") + inFolder, context);
        return false;
    }
    // Only the contents are removed, the folder itself stays. Hidden and system entries are
    // included.
    QStringList names = FileHandlerNative::entryList(
        folder, QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!inExpression.isEmpty())
        names = names.filter(inExpression);
    bool all = true;
    for (const QString& name : names) {
        const QString path = folder.absoluteFilePath(name);
        if (!remove(path, true)) {
            LogAssert(QLatin1String("File can not be removed: ") + path, context);
            // One failure decides the result, but the remaining names are still tried.
            all = false;
        }
    }
    return all;
}

bool FileHandler::moveToRecycleBin(const QString& inPath)
{
    const QString native = FileHandlerNative::toNativeSeparators(inPath);
    // The shell call does not take paths this long, so the item is deleted directly and does not
    // reach the recycle bin. DeleteFileW handles files only; for a folder the result is false.
    if (native.size() >= cMaxPath)
        return DeleteFileW(FileHandlerNative::units(longFileName(native)).c_str()) != 0;
    std::u16string from = FileHandlerNative::units(native);
    from.push_back(u'\0');  // the list ends with two NULs; c_str adds the second
    SHFILEOPSTRUCTW operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    // Points into the buffer of from, which must stay alive and unchanged until the shell call
    // returns.
    operation.pFrom = from.c_str();
    operation.pTo = nullptr;
    // FOF_ALLOWUNDO is what sends the item to the recycle bin; without it FO_DELETE deletes for
    // good. FOF_NO_UI keeps questions and error boxes away.
    operation.fFlags = FOF_NO_UI | FOF_ALLOWUNDO;
    return SHFileOperationW(&operation) == 0;
}

}  // namespace Orlavex
