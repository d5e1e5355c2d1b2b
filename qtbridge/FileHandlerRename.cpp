// The file handler's renaming and moving operations: one native move on the
// same drive, retried while another process holds the item (or stands at
// the destination), never after an error no retry mends; between drives a
// native file move or a folder rebuilt at the destination (FileHandlerMove),
// or, when asked, a copy followed by the source's deletion. The companion
// follows the item. A destination that is the source under another name,
// that holds the source, or that lies inside the source folder is refused
// before anything is removed.
#include <windows.h>

#include <optional>

#include "qtbridge/FileHandler.h"
#include "qtbridge/BasicFrameworkSafeInitializer.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerRenameLocal {

const int cRenameAttempts = 20;
const unsigned long cRenameWait = 1000;

// Whether a native move that failed with inError may go through later:
// another process holds the item or something stands at the destination.
// A missing source or folder, a name the system refuses, a full or
// write-protected disk stay as they are.
bool mayPassLater(DWORD inError)
{
    switch (inError) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return true;
    default:
        return false;
    }
}

// True when both paths name the same item: the same absolute path, or one
// that differs only in letter case where the file system ignores case (the
// two then have the same identity on disk).
bool isSameItem(const QString& inFirst, const QString& inSecond)
{
    const QFileInfo first(inFirst);
    const QFileInfo second(inSecond);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

// True when both paths lead to one existing item, whatever drive letters or
// links lead there.
bool isSameObject(const QString& inFirst, const QString& inSecond)
{
    FileHandlerNative::ItemId first;
    FileHandlerNative::ItemId second;
    return FileHandlerNative::itemId(inFirst, first) && FileHandlerNative::itemId(inSecond, second) && first == second;
}

// The nearest existing folder that holds the item at inPath (its own folder,
// or the nearest one above that exists), with every link on the way
// resolved; empty when there is none.
QString existingFolderAbove(const QString& inPath)
{
    QString folder = QFileInfo(inPath).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).absolutePath();
        if (above == folder)
            return QString();
        folder = above;
    }
    return QFileInfo(folder).canonicalFilePath();
}

// True when the existing folder inFolder holds the item at inPath, directly
// or further down. The walk up goes from the resolved folder of the item, so
// a link on the way cannot hide the relation, and compares what the paths
// lead to, so neither can two drive letters naming one tree.
bool holds(const QString& inFolder, const QString& inPath)
{
    FileHandlerNative::ItemId folder;
    if (!FileHandlerNative::itemId(inFolder, folder))
        return false;
    QString above = existingFolderAbove(inPath);
    while (!above.isEmpty()) {
        FileHandlerNative::ItemId id;
        if (FileHandlerNative::itemId(above, id) && id == folder)
            return true;
        const QString next = QFileInfo(above).absolutePath();
        if (next == above)
            break;
        above = next;
    }
    return false;
}

}  // namespace FileHandlerRenameLocal

using namespace FileHandlerRenameLocal;

bool FileHandler::rename(const QString& inSource, const QString& inDestination, bool inFlag, void* inLog,
                         bool inCopyAcrossVolumes)
{
    QString resultPath;
    return rename(inSource, inDestination, resultPath, QString(), inFlag, inLog, inCopyAcrossVolumes);
}

bool FileHandler::rename(const QString& inSource, const QString& inDestination, QString& outResultPath,
                         const QString& inNewName, bool, void* inLog, bool inCopyAcrossVolumes)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::rename");
    const QFileInfo source(inSource);
    if (!FileHandlerNative::presentOrLink(inSource)) {
        LogAssert(QLatin1String("File does not exists: ") + inSource, context);
        return false;
    }
    if (!source.isSymLink())
        fixAccess(inSource, false, QStringLiteral("Failed to set permissions for the file: "), context);
    const bool result = (source.isDir() && !source.isSymLink())
                            ? renameFolder(inSource, inDestination, outResultPath, inNewName, inLog, inCopyAcrossVolumes)
                            : renameFile(inSource, inDestination, outResultPath, inNewName, inLog, inCopyAcrossVolumes);
    // A rename onto the same item (or a change of letter case only) leaves
    // the source path in place: it is the result, not a leftover.
    if (result && QFileInfo(inSource).exists() && !isSameItem(inSource, outResultPath)) {
        LogAssert(QLatin1String("File still exists after successful renaming: ") + inSource, context);
        return remove(inSource, true);
    }
    return result;
}

// A move across volumes: a complete copy, then the source removed. A copy
// that fails leaves the destination as it was (an old item there is replaced
// only by a complete copy), so there is nothing to take back; a source that
// cannot be removed takes the copy back, so there are never two.
bool FileHandler::MoveByCopy(const QString& inSource, const QString& inDestination, QString& outResultPath,
                             const QString& inNewName, void* inLog, const QString& inContext,
                             const QString& inCopyFailure, const QString& inRemoveFailure)
{
    if (!copy(inSource, inDestination, outResultPath, inNewName, inLog)) {
        LogAssert(inCopyFailure + inSource, inContext);
        return false;
    }
    if (remove(inSource, true))
        return true;
    LogAssert(inRemoveFailure + inSource, inContext);
    remove(outResultPath, true);
    return false;
}

// Removes another item standing at the target; false (and logged) when it
// stays, unless it is a companion file that goes with the item anyway.
bool FileHandler::MakeRoomForTarget(const QString& inSource, const QFileInfo& inTarget, const QString& inContext,
                                    const QString& inMessage)
{
    const QString path = inTarget.absoluteFilePath();
    if (FileHandlerNative::presentOrLink(path) && !isSameItem(inSource, path)
        && !remove(path, true) && !FileHandlerNative::isCompanionName(inTarget.fileName())) {
        LogAssert(inMessage + path, inContext);
        return false;
    }
    return true;
}

// False (and logged) when the target may not take the source's place: it is
// the source under another name (a new letter case of the same path aside),
// it holds the source, or the source is a folder that holds the target.
// Nothing is changed here; a rename onto the source's own path passes.
bool FileHandler::CheckRenameTarget(const QString& inSource, const QString& inTarget, const QString& inContext)
{
    const QFileInfo source(inSource);
    const QFileInfo target(inTarget);
    const QString sourcePath = source.absoluteFilePath();
    const QString targetPath = target.absoluteFilePath();
    if (sourcePath == targetPath)
        return true;
    if (FileHandlerNative::presentOrLink(targetPath)) {
        if (isSameItem(sourcePath, targetPath) || isSameObject(sourcePath, targetPath)) {
            if (sourcePath.compare(targetPath, Qt::CaseInsensitive) == 0)
                return true;
            LogAssert(QLatin1String("Can't rename, the destination is the source under another name: ") + targetPath,
                      inContext);
            return false;
        }
        if (FileHandlerNative::isTreeFolder(target) && holds(targetPath, sourcePath)) {
            LogAssert(QLatin1String("Can't rename, the destination holds the source: ") + targetPath, inContext);
            return false;
        }
    }
    if (FileHandlerNative::isTreeFolder(source) && holds(sourcePath, targetPath)) {
        LogAssert(QLatin1String("Can't move a folder into itself: ") + targetPath, inContext);
        return false;
    }
    return true;
}

// Runs the destination hook on ioName, checks the target it names in the
// folder, then makes room for it; false when any of them refuses (the
// refusal is logged).
bool FileHandler::PrepareRenameTarget(const QString& inSource, const QFileInfo& inDestination, const QDir& inFolder,
                                      const QString& inNewName, void* inLog, const QString& inContext,
                                      const QString& inOccupiedMessage, QString& ioName)
{
    if (!UpdateFileDestination(ioName, inDestination, inFolder, inNewName, inLog))
        return false;
    const QFileInfo target(inFolder.filePath(ioName));
    return CheckRenameTarget(inSource, target.absoluteFilePath(), inContext) &&
           MakeRoomForTarget(inSource, target, inContext, inOccupiedMessage);
}

// Runs the move attempt with the source's folder locked, again after a pause
// while it fails (each failure logged), at most cRenameAttempts times; an
// attempt that sets its give-up flag ends the retries. True once it moved.
bool FileHandler::MoveWithRetries(const QString& inSource, const QString& inKind, const QString& inContext,
                                  const std::function<bool(bool& outGiveUp)>& inAttempt)
{
    bool giveUp = false;
    for (int attempt = 0; attempt < cRenameAttempts && !giveUp; ++attempt) {
        LockFolder(inSource);
        const bool moved = inAttempt(giveUp);
        UnlockFolder(inSource);
        if (moved)
            return true;
        if (!giveUp) {
            LogAssert(QStringLiteral("Failed to rename %1. Will try again after an interval. ( Attempt number %2) : ")
                              .arg(inKind)
                              .arg(attempt) +
                          inSource + QLatin1Char('.'),
                      inContext);
            wait(cRenameWait);
        }
    }
    return false;
}

bool FileHandler::MoveFailedForGood(const QString& inSource, const QString& inKind, const QString& inContext)
{
    const DWORD error = GetLastError();
    if (mayPassLater(error))
        return false;
    LogAssert(QStringLiteral("Failed to rename %1, no retry can help: ").arg(inKind) + inSource + QLatin1String(". ") +
                  FileHandlerNative::errorText(error),
              inContext);
    return true;
}

bool FileHandler::renameFile(const QString& inSource, const QString& inDestination, QString& outResultPath,
                             const QString& inNewName, void* inLog, bool inCopyAcrossVolumes)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::renameFile");
    const QFileInfo source(inSource);
    const QFileInfo destination(inDestination);
    const bool sameVolume = checkSameVolume(source.absolutePath(), destination.absolutePath());

    if (inCopyAcrossVolumes && !sameVolume)
        return CheckRenameTarget(inSource, inDestination, context) &&
               MoveByCopy(inSource, inDestination, outResultPath, inNewName, inLog, context,
                          QLatin1String("Failed to copy file: "), QLatin1String("Failed to remove file: "));

    const QDir folder(destination.absolutePath());
    QString name = inDestination;
    if (!PrepareRenameTarget(inSource, destination, folder, inNewName, inLog, context,
                             QLatin1String("Can't rename file, a file with the same name existed: "), name))
        return false;
    outResultPath = QFileInfo(folder.filePath(name)).absoluteFilePath();
    if (source.absoluteFilePath() == outResultPath)
        return true;  // already there
    // The same item under a new letter case: the native move, which finds the
    // item under either spelling, gives it the new one.
    const bool newCase = isSameItem(inSource, outResultPath);

    const QString kind = QStringLiteral("file");
    const bool moved = MoveWithRetries(inSource, kind, context, [&](bool& outGiveUp) {
        std::optional<BasicFrameworkSafeInitializer> framework;
        bool done = false;
        if (newCase)
            done = moveNative(inSource, outResultPath);
        else if (sameVolume)
            done = renameFE(inSource, outResultPath);
        else
            done = moveFile(inSource, outResultPath, &framework.emplace());
        outGiveUp = !done && MoveFailedForGood(inSource, kind, context);
        return done;
    });
    if (!moved) {
        LogAssert(QLatin1String("Can't create destination file: ") + name, context);
        return false;
    }
    renameCompanion(inSource, outResultPath, inLog, inCopyAcrossVolumes);
    return true;
}

bool FileHandler::renameFolder(const QString& inSource, const QString& inDestination, QString& outResultPath,
                               const QString& inNewName, void* inLog, bool inCopyAcrossVolumes)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::renameFolder");
    const QFileInfo source(inSource);
    const QFileInfo destination(inDestination);
    const bool sameVolume = checkSameVolume(inSource, destination.absolutePath());

    if (inCopyAcrossVolumes && !sameVolume)
        return CheckRenameTarget(inSource, inDestination, context) &&
               MoveByCopy(inSource, inDestination, outResultPath, inNewName, inLog, context,
                          QLatin1String("Failed to copy folder: "), QLatin1String("Failed to rename folder: "));

    const QDir folder(destination.absolutePath());
    QString name = inDestination;
    if (!PrepareRenameTarget(inSource, destination, folder, inNewName, inLog, context,
                             QLatin1String("Can't copy file, a file with the same name existed: "), name))
        return false;
    outResultPath = folder.absoluteFilePath(name);
    if (source.absoluteFilePath() == outResultPath)
        return true;  // already there
    const bool newCase = isSameItem(inSource, outResultPath);

    const QString kind = QStringLiteral("folder");
    const bool moved = MoveWithRetries(inSource, kind, context, [&](bool& outGiveUp) {
        if (sameVolume || newCase) {
            const bool done = moveNative(inSource, outResultPath);
            outGiveUp = !done && MoveFailedForGood(inSource, kind, context);
            return done;
        }
        // Item by item: a move that stops part-way has put back what it
        // moved and removed the folder it made (moveFolderData); when the
        // emptied source stays, the tree goes back into it, so the source
        // is whole again and no destination is left for a retry to replace.
        BasicFrameworkSafeInitializer framework;
        if (!moveFolderData(inSource, outResultPath, &framework)) {
            LogAssert(QLatin1String("Failed to copy folder: ") + inSource, context);
            outGiveUp = true;
        } else if (!remove(inSource, true)) {
            LogAssert(QLatin1String("Failed to remove folder: ") + inSource, context);
            moveFolderBack(outResultPath, inSource, &framework);
            outGiveUp = true;
        }
        return !outGiveUp;
    });
    if (!moved) {
        LogAssert(QLatin1String("Can't create destination folder: ") + name, context);
        return false;
    }
    renameCompanion(inSource, outResultPath, inLog, inCopyAcrossVolumes);
    return true;
}

bool FileHandler::renameAddPrefix(const QString& inPath, const QString& inNewName, void* inLog)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::renameAddPrefix");
    const QFileInfo info(inPath);
    if (!info.exists()) {
        LogAssert(QLatin1String("File or folder does not exists: ") + inPath, context);
        return false;
    }
    fixAccess(inPath, false, QStringLiteral("Failed to set permissions for the file or folder: "), context);
    QString newPath;
    if (!info.isDir() || info.isSymLink()) {
        newPath = info.absoluteDir().absoluteFilePath(inNewName);
        if (!rename(inPath, newPath, true, nullptr, false))
            return false;
    } else {
        QDir folder(inPath);
        if (!folder.exists())
            return false;
        QDir parent(folder);
        if (!parent.cdUp()) {
            LogAssert(QLatin1String("Can't make cdUp: ") + parent.absolutePath(), context);
            return false;
        }
        newPath = parent.absoluteFilePath(inNewName);
        if (FileHandlerNative::presentOrLink(newPath) && !isSameItem(inPath, newPath)) {
            LogDebug(QLatin1String("Destination directory already exists: ") + newPath, context);
            remove(newPath, true);
        }
        const QString oldPath = parent.absoluteFilePath(folder.dirName());
        if (oldPath != newPath && !FileHandlerNative::move(oldPath, newPath)) {
            LogAssert(QLatin1String("Can't create destination dir: ") + inNewName, context);
            return false;
        }
    }
    if (QFileInfo(inPath).exists() && !isSameItem(inPath, newPath)) {
        LogAssert(QLatin1String("File still exists after successful renaming: ") + inPath, context);
        remove(inPath, true);
    }
    return true;
}

bool FileHandler::renameFE(const QString& inSource, const QString& inDestination)
{
    if (QFile::exists(inDestination)) {
        SetLastError(ERROR_ALREADY_EXISTS);  // as the native move says it
        return false;
    }
    return moveNative(inSource, inDestination);
}

bool FileHandler::moveNative(const QString& inSource, const QString& inDestination)
{
    return MoveFileW(FileHandlerNative::units(longFileName(inSource)).c_str(),
                     FileHandlerNative::units(longFileName(inDestination)).c_str()) != 0;
}

}  // namespace Orlavex
