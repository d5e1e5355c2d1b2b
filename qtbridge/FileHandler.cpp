// The file handler's instance, log pointer, hooks and shared rules.
#include "qtbridge/FileHandler.h"

#include <QFile>
#include <QWaitCondition>

#include "core/GPause.h"
#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/ILogInterface.h"

namespace Orlavex {

std::unique_ptr<FileHandler> FileHandler::sInstance;

FileHandler* FileHandler::GetInstance()
{
    // An instance that a derived class has already put into the protected sInstance is kept. Plain
    // new is used because std::make_unique could not reach the protected constructor.
    if (!sInstance)
        sInstance.reset(new FileHandler);
    return sInstance.get();
}

FileHandler::FileHandler() : fLog(nullptr)
{
}

FileHandler::~FileHandler()
{
}

void FileHandler::setLogInterface(void* inLog)
{
    fLog = inLog;
}

void FileHandler::syncLog(void*& ioLog)
{
    // The caller's own log wins; the stored one fills in for null, and the result is still null
    // when none was set.
    if (!ioLog)
        ioLog = fLog;
}

bool FileHandler::UpdateFileDestination(QString&, const QFileInfo&, const QDir&, const QString&, void*)
{
    // Leaves the name as it is and lets the operation go on.
    return true;
}

bool FileHandler::UpdateFolderDestination(QString&, const QDir&, const QDir&, const QString&, void*)
{
    return true;
}

void FileHandler::LockFolder(const QString&)
{
}

void FileHandler::UnlockFolder(const QString&)
{
}

QString FileHandler::ConvertPath(const QString& inPath)
{
    return inPath;
}

void FileHandler::LogAssert(const QString& inMessage, const QString& inContext)
{
    log_assert(inMessage, inContext);
}

void FileHandler::LogDebug(const QString& inMessage, const QString& inContext)
{
    log_debug(inMessage, inContext);
}

void FileHandler::LogError(const QString& inMessage, const QString& inContext)
{
    log_error(inMessage, inContext);
}

void FileHandler::fixAccess(const QString& inPath, bool inReadOnly, const QString& inMessage,
                            const QString& inContext)
{
    const QFileDevice::Permissions old = FileHandlerNative::permissions(QFileInfo(inPath));
    // Starts from the present permissions so that bits are added and none is lost: an item the
    // owner can just read gains WriteUser and keeps the rest.
    QFileDevice::Permissions wanted = old;
    if (inReadOnly) {
        if (old.testFlag(QFileDevice::ReadUser))
            return;
        wanted |= QFileDevice::ReadUser;
    } else {
        if (old.testFlag(QFileDevice::ReadUser) && old.testFlag(QFileDevice::WriteUser))
            return;
        wanted |= QFileDevice::ReadUser | QFileDevice::WriteUser;
    }
    QString error;
    if (!FileHandlerNative::setPermissions(inPath, wanted, error))
        LogAssert(inMessage + inPath + QLatin1String(". ") + error, inContext);
}

QString FileHandler::companionOf(const QString& inPath)
{
    const QFileInfo info(inPath);
    // Ends the chain: copying "a" copies "._a" through the same operations, which would otherwise
    // go on to look for "._._a".
    if (info.fileName().startsWith(QLatin1String("._")))
        return QString();
    return info.absoluteDir().absoluteFilePath(QLatin1String("._") + info.fileName());
}

namespace FileHandlerLocal {

QString companionBeside(const QString& inResultPath)
{
    // Named after the result and not the source, so when "a.txt" is copied as "b.txt" its
    // companion becomes "._b.txt".
    const QFileInfo result(inResultPath);
    return result.absoluteDir().absoluteFilePath(QLatin1String("._") + result.fileName());
}

}  // namespace FileHandlerLocal

void FileHandler::copyCompanion(const QString& inSource, const QString& inResultPath, const QString& inNewName,
                                void* inLog)
{
    const QString companion = companionOf(inSource);
    // An item without a companion is the ordinary case and ends here without a log line.
    if (companion.isEmpty() || !FileHandlerNative::presentOrLink(companion))
        return;
    QString companionResult;
    copy(companion, FileHandlerLocal::companionBeside(inResultPath), companionResult, inNewName, inLog);
}

void FileHandler::renameCompanion(const QString& inSource, const QString& inResultPath, void* inLog,
                                  bool inCopyAcrossVolumes)
{
    const QString companion = companionOf(inSource);
    if (companion.isEmpty() || !FileHandlerNative::presentOrLink(companion))
        return;
    rename(companion, FileHandlerLocal::companionBeside(inResultPath), true, inLog, inCopyAcrossVolumes);
}

void FileHandler::wait(unsigned long inMilliseconds)
{
    if (GPause::TakenOver(static_cast<int32_t>(inMilliseconds)))
        return;
    // Both objects are local, so no other thread can signal them and the time limit ends the wait.
    // The mutex must be locked first: the condition releases it while waiting and locks it again
    // before returning, hence the unlock at the end.
    QMutex mutex;
    QWaitCondition condition;
    mutex.lock();
    condition.wait(&mutex, inMilliseconds);
    mutex.unlock();
}

}  // namespace Orlavex
