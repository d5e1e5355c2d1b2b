// Orlavex::FileHandler: the Qt utility library's file and folder operations
// for a shared, busy file system.
//
// - A copy appears under its final name only when complete: it is made under
//   the hidden name ".~#~" + name beside its destination and then renamed.
// - Deleting and renaming a file are retried while another process holds it.
// - A folder is deleted by first renaming it out of the way under a hidden
//   unique name, so its path is free at once.
// - Native Windows calls get every absolute path in its long-path form.
// - The AppleDouble companion ("._" + name) follows an item through copies,
//   renames and deletions.
//
// One process-wide instance (GetInstance). Every operation is virtual and the
// operations call each other only through the virtual table, so a derived
// class changes a step everywhere; the protected hooks exist to be
// overridden. Failures are reported by results and log lines, never thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegExp>
#include <QString>
#include <QStringList>

class GDateTime;
class QDomNode;
class QXmlStreamWriter;

namespace Orlavex {

class BasicFrameworkSafeInitializer;

class FileHandler {
public:
    // The instance, made on the first call.
    static FileHandler* GetInstance();

    // Writes the node and its following siblings with sorted attributes.
    static void saveXmlNodeKeepingAttributesOrder(const QDomNode& inNode, bool inDescending, QXmlStreamWriter& ioWriter);

    virtual ~FileHandler();

    // ---- Copying, renaming, removing ----
    virtual bool copy(const QString& inSource, const QString& inDestination, void* inLog);
    virtual bool copy(const QString& inSource, const QString& inDestination, QString& outResultPath,
                      const QString& inNewName, void* inLog);
    virtual bool renameAddPrefix(const QString& inPath, const QString& inNewName, void* inLog);
    virtual bool copyFromReadonlyAddPrefix(const QString& inSource, const QString& inDestination, void* inLog);
    virtual bool remove(const QString& inPath, bool inFlag);
    virtual bool removeDotUnderscore(const QString& inPath);
    virtual bool rename(const QString& inSource, const QString& inDestination, bool inFlag, void* inLog,
                        bool inCopyAcrossVolumes);
    virtual bool rename(const QString& inSource, const QString& inDestination, QString& outResultPath,
                        const QString& inNewName, bool inFlag, void* inLog, bool inCopyAcrossVolumes);
    virtual bool removeFile(const QString& inPath);
    virtual bool removeFolder(const QString& inPath);
    virtual bool cleanupFolder(const QString& inFolder, const QRegExp& inExpression);
    virtual bool cleanupFolder(const QString& inFolder);

    // ---- Queries ----
    virtual QByteArray readFile(const QString& inPath, bool* outOk);
    virtual bool moveToRecycleBin(const QString& inPath);
    virtual bool renameFE(const QString& inSource, const QString& inDestination);
    virtual int countFolderItems(const QString& inPath);
    virtual bool checkAccess(const QString& inPath);
    virtual int getFileCount(const QString& inPath);
    virtual QStringList getFileList(const QString& inPath, bool inFiles, bool inFolders, bool inRelative);
    virtual int getTopLevelFileCount(const QString& inPath);
    virtual uint64_t getFreeSpace(const QString& inPath);
    virtual int64_t getByteCount(const QString& inPath, bool inWithCompanion);
    virtual int64_t getDotUnderscoreByteCount(const QString& inPath);
    virtual QString createTempFolderForFile(const QString& inFilePath, const QString& inFolder);
    virtual void setLogInterface(void* inLog);
    virtual QString getTempFilePath(const QString& inName, const QString& inFolder);
    virtual QString findFile(const QString& inFolder, const QString& inName);
    virtual QString findFileByWildcard(const QString& inFolder, const QString& inPattern);
    virtual QStringList findFilesByWildcard(const QString& inFolder, const QString& inPattern);
    virtual QString findFileDepthFirst(const QString& inFolder, const QString& inName, int inMaximumDepth, int inDepth);

    // ---- Names and paths ----
    virtual QString splitOffSlashesFromPath(const QString& inPath, bool inLeading, bool inTrailing,
                                            bool inToForwardSlashes);
    virtual QString formatSize(int64_t inSize);
    virtual bool checkSameVolume(const QString& inFirst, const QString& inSecond);
    virtual bool setRWPermissions(const QString& inPath);
    virtual QString getExtensionFromLink(const QString& inPath);
    // The native path with the long-path prefix ("\\?\", "\\?\UNC\") for an
    // absolute path; relative and device paths only get native separators.
    virtual QString longFileName(const QString& inPath);
    virtual bool hasDiskInDrive(const QString& inRoot);

protected:
    FileHandler();

    virtual void syncLog(void*& ioLog);
    virtual bool isUncPath(const QString& inPath);
    virtual bool copyFile(const QString& inSource, const QString& inDestination, QString& outResultPath,
                          const QString& inNewName, void* inLog);
    virtual bool copyFolder(const QString& inSource, const QString& inDestination, QString& outResultPath,
                            const QString& inNewName, void* inLog);
    virtual bool renameFile(const QString& inSource, const QString& inDestination, QString& outResultPath,
                            const QString& inNewName, void* inLog, bool inCopyAcrossVolumes);
    virtual bool renameFolder(const QString& inSource, const QString& inDestination, QString& outResultPath,
                              const QString& inNewName, void* inLog, bool inCopyAcrossVolumes);
    virtual QString getVersionName(const QString& inPath, const QString& inSeparator, int inWidth);

    // ---- Hooks ----
    // May rewrite the destination's leaf name; false stops the operation.
    virtual bool UpdateFileDestination(QString& ioName, const QFileInfo& inDestination, const QDir& inDestinationFolder,
                                       const QString& inNewName, void* inLog);
    virtual bool UpdateFolderDestination(QString& ioName, const QDir& inParentFolder, const QDir& inDestination,
                                         const QString& inNewName, void* inLog);
    // Bracket the renames and moves inside a folder, always in pairs.
    virtual void LockFolder(const QString& inPath);
    virtual void UnlockFolder(const QString& inPath);
    // Converts a path reported by getFileList for a single file.
    virtual QString ConvertPath(const QString& inPath);
    virtual void LogAssert(const QString& inMessage, const QString& inContext);
    virtual void LogDebug(const QString& inMessage, const QString& inContext);
    virtual void LogError(const QString& inMessage, const QString& inContext);

    void SetDateTimeInfo(const QString& inPath, bool inCreation, const GDateTime& inTime);
    bool copyFolderPrivate(const QString& inSource, const QString& inDestination, QString& outResultPath,
                           const QString& inNewName, void* inLog);

    // The single instance; deletes it when static objects are destroyed.
    static std::unique_ptr<FileHandler> sInstance;

private:
    bool MoveByCopy(const QString& inSource, const QString& inDestination, QString& outResultPath,
                    const QString& inNewName, void* inLog, const QString& inContext, const QString& inCopyFailure,
                    const QString& inRemoveFailure);
    bool MakeRoomForTarget(const QString& inSource, const QFileInfo& inTarget, const QString& inContext,
                           const QString& inMessage);
    bool CheckRenameTarget(const QString& inSource, const QString& inTarget, const QString& inContext);
    bool PrepareRenameTarget(const QString& inSource, const QFileInfo& inDestination, const QDir& inFolder,
                             const QString& inNewName, void* inLog, const QString& inContext,
                             const QString& inOccupiedMessage, QString& ioName);
    bool MoveWithRetries(const QString& inSource, const QString& inKind, const QString& inContext,
                         const std::function<bool(bool& outGiveUp)>& inAttempt);
    // Right after a native move failed: true, logged with the system's
    // reason, when no retry can mend its error.
    bool MoveFailedForGood(const QString& inSource, const QString& inKind, const QString& inContext);
    static QString createUniqueName(const QString& inBase, const QDir& inFolder);
    QString createNameForDelete(const QString& inBase, const QDir& inFolder);
    QString createTempItem(const QString& inName, const QString& inFolder, bool inMakeFolder);
    bool GetDateTimeInfo(const QString& inPath, bool inCreation, GDateTime& outTime);
    void CopyDateTimes(const QString& inSource, const QString& inDestination, bool inWithModification);
    // One native move (MoveFileW) of the long-path forms.
    bool moveNative(const QString& inSource, const QString& inDestination);
    bool moveFile(const QString& inSource, const QString& inDestination, BasicFrameworkSafeInitializer* inInitializer);
    bool moveTreeItem(const QString& inSource, const QString& inDestination,
                      BasicFrameworkSafeInitializer* inInitializer);
    bool moveFolderContent(const QDir& inSource, const QDir& inDestination,
                           BasicFrameworkSafeInitializer* inInitializer);
    bool moveFolderData(const QString& inSource, const QString& inDestination,
                        BasicFrameworkSafeInitializer* inInitializer);
    // Moves what a stopped item-by-item move put into inMoved back into
    // inSource and removes inMoved; false when something stays (logged).
    bool moveFolderBack(const QString& inMoved, const QString& inSource, BasicFrameworkSafeInitializer* inInitializer);

    // Shared rules of the operations.
    // Adds the owner's read and write permissions (only read when inReadOnly)
    // when missing; logs inMessage + path + ". " + error on failure.
    void fixAccess(const QString& inPath, bool inReadOnly, const QString& inMessage, const QString& inContext);
    // The companion path of an item ("._" + name beside it, whether or not it
    // exists); empty for an item whose name begins with "._".
    static QString companionOf(const QString& inPath);
    // Copies or renames the source's existing companion to "._" + the
    // result's name beside the result; the outcome is not looked at.
    void copyCompanion(const QString& inSource, const QString& inResultPath, const QString& inNewName, void* inLog);
    void renameCompanion(const QString& inSource, const QString& inResultPath, void* inLog, bool inCopyAcrossVolumes);
    // A retry's pause: a timed wait that nobody wakes.
    static void wait(unsigned long inMilliseconds);

    FileHandler(const FileHandler&) = delete;
    FileHandler& operator=(const FileHandler&) = delete;

    void* fLog;
    QMutex fNameLock;
    QMutex fTempItemLock;
};

}  // namespace Orlavex
