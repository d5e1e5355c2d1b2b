#include "qtbridge/zip/UnzipThread.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

namespace Orlavex {

UnzipThread::UnzipThread(const QString& inArchivePath, const QString& inDestination, int inPermissions)
    : fArchive(inArchivePath), fDestination(inDestination), fPermissions(inPermissions)
{
}

UnzipThread::~UnzipThread() {}

QStringList UnzipThread::getExtractedFiles() const
{
    return fExtractedFiles;
}

void UnzipThread::Answer(int inAction)
{
    QMutexLocker locker(&fMutex);
    fActionOnError = static_cast<ActionOnError>(inAction);
    fAnswered = true;
    fWaitCondition.wakeAll();
}

// Emits the error while holding the mutex and releases it only inside the
// wait, so the owner's answer cannot come before the worker waits.
UnzipThread::ActionOnError UnzipThread::HandleError(const QString& inError)
{
    QMutexLocker locker(&fMutex);
    fAnswered = false;
    emit NotifyError(inError);
    while (!fAnswered)
        fWaitCondition.wait(&fMutex);
    return fActionOnError;
}

void UnzipThread::run()
{
    fExtractedFiles.clear();
    emit InitProgress(fArchive.StartIterate());
    while (!fArchive.AtEnd()) {
        const QString name = fArchive.GetCurrentFileName();
        emit Progress(fArchive.GetCurrentIndex(), name);
        if (fArchive.ExtractCurrentFile(fDestination, QString(), fPermissions)) {
            // The name the file or folder got, which RemoveFiles finds again.
            fExtractedFiles.append(fArchive.GetCurrentExtractName());
            fArchive.Next();
            continue;
        }
        switch (HandleError(fArchive.GetLastError())) {
        case Skip:
            fArchive.Next();
            break;
        case Stop:
            fArchive.SetAtEnd();
            break;
        case StopAndRemove:
            RemoveFiles(QDir(fDestination), fExtractedFiles);
            fArchive.SetAtEnd();
            break;
        default:
            break;  // the same entry again
        }
    }
    emit DoneProgress();
}

void UnzipThread::RemoveFiles(const QDir& inFolder, const QStringList& inNames)
{
    QStringList names = inNames;
    names.removeDuplicates();
    // Descending: a folder's content comes before the folder.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return b < a; });
    int remaining = names.size();
    for (const QString& name : names) {
        --remaining;
        emit Progress(remaining, name);
        const QFileInfo item(inFolder.absoluteFilePath(name));
        if (item.isFile())
            QFile::remove(item.absoluteFilePath());
        else if (item.isDir())
            inFolder.rmdir(name);
    }
}

}  // namespace Orlavex
