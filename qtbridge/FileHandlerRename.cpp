// The file handler's renaming and moving operations: one native move on the
// same drive, retried while another process holds the item; between drives a
// native file move or a folder rebuilt at the destination, or, when asked,
// a copy followed by the source's deletion. The companion follows the item.
#include <windows.h>

#include "core/GDateTime.h"
#include "qtbridge/FileHandler.h"
#include "qtbridge/BasicFrameworkSafeInitializer.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerRenameLocal {

const int cRenameAttempts = 20;
const unsigned long cRenameWait = 1000;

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

// Runs the destination hook on ioName, then makes room for the target it
// names in the folder; false when either refuses (the refusal is logged).
bool FileHandler::PrepareRenameTarget(const QString& inSource, const QFileInfo& inDestination, const QDir& inFolder,
                                      const QString& inNewName, void* inLog, const QString& inContext,
                                      const QString& inOccupiedMessage, QString& ioName)
{
    if (!UpdateFileDestination(ioName, inDestination, inFolder, inNewName, inLog))
        return false;
    return MakeRoomForTarget(inSource, QFileInfo(inFolder.filePath(ioName)), inContext, inOccupiedMessage);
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

bool FileHandler::renameFile(const QString& inSource, const QString& inDestination, QString& outResultPath,
                             const QString& inNewName, void* inLog, bool inCopyAcrossVolumes)
{
    syncLog(inLog);
    const QString context = QStringLiteral("FileHandler::renameFile");
    const QFileInfo source(inSource);
    const QFileInfo destination(inDestination);
    const bool sameVolume = checkSameVolume(source.absolutePath(), destination.absolutePath());

    if (inCopyAcrossVolumes && !sameVolume)
        return MoveByCopy(inSource, inDestination, outResultPath, inNewName, inLog, context,
                          QLatin1String("Failed to copy file: "), QLatin1String("Failed to remove file: "));

    const QDir folder(destination.absolutePath());
    QString name = inDestination;
    if (!PrepareRenameTarget(inSource, destination, folder, inNewName, inLog, context,
                             QLatin1String("Can't rename file, a file with the same name existed: "), name))
        return false;
    outResultPath = QFileInfo(folder.filePath(name)).absoluteFilePath();
    if (source.absoluteFilePath() == outResultPath)
        return true;  // already there

    const bool moved = MoveWithRetries(inSource, QStringLiteral("file"), context, [&](bool&) {
        if (sameVolume)
            return renameFE(inSource, outResultPath);
        BasicFrameworkSafeInitializer framework;
        return moveFile(inSource, outResultPath, &framework);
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
        return MoveByCopy(inSource, inDestination, outResultPath, inNewName, inLog, context,
                          QLatin1String("Failed to copy folder: "), QLatin1String("Failed to rename folder: "));

    const QDir folder(destination.absolutePath());
    QString name = inDestination;
    if (!PrepareRenameTarget(inSource, destination, folder, inNewName, inLog, context,
                             QLatin1String("Can't copy file, a file with the same name existed: "), name))
        return false;
    outResultPath = folder.absoluteFilePath(name);
    if (source.absoluteFilePath() == outResultPath)
        return true;  // already there

    const bool moved = MoveWithRetries(inSource, QStringLiteral("folder"), context, [&](bool& outGiveUp) {
        if (sameVolume)
            return MoveFileW(FileHandlerNative::units(longFileName(inSource)).c_str(),
                             FileHandlerNative::units(longFileName(outResultPath)).c_str()) != 0;
        BasicFrameworkSafeInitializer framework;
        if (!moveFolderData(inSource, outResultPath, &framework)) {
            LogAssert(QLatin1String("Failed to copy folder: ") + inSource, context);
            outGiveUp = true;
        } else if (!remove(inSource, true)) {
            LogAssert(QLatin1String("Failed to remove folder: ") + inSource, context);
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
    if (QFile::exists(inDestination))
        return false;
    return MoveFileW(FileHandlerNative::units(longFileName(inSource)).c_str(),
                     FileHandlerNative::units(longFileName(inDestination)).c_str()) != 0;
}

bool FileHandler::moveFile(const QString& inSource, const QString& inDestination,
                           BasicFrameworkSafeInitializer* inInitializer)
{
    if (QFile::exists(inDestination))
        return false;
    GDateTime created(false);
    const bool haveCreated = inInitializer && inInitializer->initialized && GetDateTimeInfo(inSource, true, created);
    const bool moved = MoveFileW(FileHandlerNative::units(longFileName(inSource)).c_str(),
                                 FileHandlerNative::units(longFileName(inDestination)).c_str()) != 0;
    if (moved && haveCreated)
        SetDateTimeInfo(inDestination, true, created);
    return moved;
}

bool FileHandler::moveFolderContent(const QDir& inSource, const QDir& inDestination,
                                    BasicFrameworkSafeInitializer* inInitializer)
{
    const QString context = QStringLiteral("FileHandler::moveFolderContent");
    for (const QString& entry : FileHandlerNative::entryList(inSource, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!moveFile(inSource.absoluteFilePath(entry), inDestination.absoluteFilePath(entry), inInitializer)) {
            LogAssert(QLatin1String("Can't copy file: ") + inSource.absoluteFilePath(entry), context);
            return false;
        }
    }
    for (const QString& entry : FileHandlerNative::entryList(
             inSource, QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!moveFolderData(inSource.absoluteFilePath(entry), inDestination.absoluteFilePath(entry), inInitializer)) {
            LogAssert(QLatin1String("Can't copy dir: ") + inSource.absoluteFilePath(entry), context);
            return false;
        }
    }
    return true;
}

bool FileHandler::moveFolderData(const QString& inSource, const QString& inDestination,
                                 BasicFrameworkSafeInitializer* inInitializer)
{
    const QString context = QStringLiteral("FileHandler::moveFolderData");
    const QDir source(inSource);
    if (!source.exists())
        return false;
    const QDir destination(inDestination);
    const QString name = destination.dirName();
    QDir parent(destination);
    if (!parent.cdUp()) {
        LogAssert(QLatin1String("Can't make cdUp: ") + parent.absolutePath(), context);
        return false;
    }
    if (!parent.mkdir(name)) {
        LogAssert(QLatin1String("Can't create directory: ") + name, context);
        return false;
    }
    GDateTime created(false);
    GDateTime modified(false);
    bool haveCreated = false;
    bool haveModified = false;
    if (inInitializer && inInitializer->initialized) {
        haveCreated = GetDateTimeInfo(inSource, true, created);
        haveModified = GetDateTimeInfo(inSource, false, modified);
    }
    const bool ok = moveFolderContent(source, QDir(parent.absoluteFilePath(name)), inInitializer);
    if (ok) {
        if (haveCreated)
            SetDateTimeInfo(parent.absoluteFilePath(name), true, created);
        if (haveModified)
            SetDateTimeInfo(parent.absoluteFilePath(name), false, modified);
    }
    return ok;
}

}  // namespace Orlavex
