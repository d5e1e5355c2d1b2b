// Extracts a whole archive into a folder on a worker thread. Progress goes
// out as signals; on every failed entry the worker emits NotifyError and
// waits until the owner answers with Answer (skip, stop, stop and remove
// what was extracted, or retry).
#pragma once

#include <QDir>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include "qtbridge/zip/ZipArchive.h"

namespace Orlavex {

class UnzipThread : public QThread {
    Q_OBJECT

public:
    // Any other value retries the entry.
    enum ActionOnError { Skip = 2, Stop = 3, StopAndRemove = 4 };

    UnzipThread(const QString& inArchivePath, const QString& inDestination, int inPermissions);
    ~UnzipThread() override;

    void run() override;
    QStringList getExtractedFiles() const;

    // The owner's answer to NotifyError: stores it and wakes the worker.
    void Answer(int inAction);

signals:
    void InitProgress(int inNumFiles);
    void Progress(int inIndex, QString inFileName);
    void DoneProgress();
    void NotifyError(QString inError);

private:
    ActionOnError HandleError(const QString& inError);
    void RemoveFiles(const QDir& inFolder, const QStringList& inNames);

    QWaitCondition fWaitCondition;
    ActionOnError fActionOnError = Skip;
    bool fAnswered = false;  // guards the wait against spurious wake-ups
    ZipArchive fArchive;
    QString fDestination;
    QStringList fExtractedFiles;
    QMutex fMutex;
    int fPermissions;
};

}  // namespace Orlavex
