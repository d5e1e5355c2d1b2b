// Support of the zip layer's tests: a listener that records log lines, a
// fresh folder per test, files read and written directly, and the tools
// nobody here wrote (Python's zipfile, Info-ZIP zip and unzip) run with a
// deadline.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <vector>

#include "qtbridge/ILogInterface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootTemporaryDir.h"
#include "tests/support/Sweeps.h"

namespace ZipTestSupport {

struct LogLine {
    int fSeverity;
    QString fMessage;
    QString fContext;
};

// Registered for its lifetime: receives every line logged meanwhile.
class LogRecorder : public Orlavex::ILogInterface {
public:
    void LogMessage(Severity inSeverity, const QString& inMessage, const QString& inContext) override
    {
        fLines.push_back({inSeverity, inMessage, inContext});
    }
    int Count(const QString& inMessagePrefix) const
    {
        int count = 0;
        for (const LogLine& line : fLines)
            if (line.fMessage.startsWith(inMessagePrefix))
                ++count;
        return count;
    }
    std::vector<LogLine> fLines;
};

inline void WriteBytes(const QString& inPath, const QByteArray& inBytes)
{
    QDir().mkpath(QFileInfo(inPath).path());
    QFile file(inPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << inPath.toStdString();
    file.write(inBytes);
}

inline QByteArray ReadBytes(const QString& inPath)
{
    QFile file(inPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Runs a program to its end (at most a minute); its exit code, -1 when it
// could not start or did not finish. Output goes to outOutput when given.
inline int Run(const QString& inProgram, const QStringList& inArguments, const QString& inFolder,
               QByteArray* outOutput = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(inFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PYTHONIOENCODING", "utf-8");
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(inProgram, inArguments);
    const int deadline = static_cast<int>(GTestSupport::cChildDeadline.count());
    if (!process.waitForStarted(deadline))
        return -1;
    if (!process.waitForFinished(deadline)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    const QByteArray output = process.readAll();
    if (outOutput != nullptr)
        *outOutput = output;
    else if (process.exitCode() != 0)
        ADD_FAILURE() << inProgram.toStdString() << ": " << output.toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Whether a program is found on the search path (Python, Info-ZIP).
inline bool HasProgram(const QString& inProgram)
{
    return !QStandardPaths::findExecutable(inProgram).isEmpty();
}

// Runs a Python script (given as text) with the arguments, in inFolder.
inline int RunPython(const QString& inScript, const QStringList& inArguments, const QString& inFolder,
                     QByteArray* outOutput = nullptr)
{
    return Run(QStringLiteral(G_PYTHON3), QStringList{QStringLiteral("-c"), inScript} + inArguments, inFolder,
               outOutput);
}

// Rows that take long (tens of seconds: entries written one by one by the
// ten thousand, entries past 4 GiB) run only where the sweeps run whole
// (tests/support/Sweeps.h), as `./run.sh check` runs them; their names hold
// "LongCheck". Elsewhere they skip: GTEST_SKIP() << LongCheckSkipped() when
// this is false.
inline bool LongChecksWanted()
{
    return GTestSupport::WholeSweeps();
}

inline const char* LongCheckSkipped()
{
    return "a long check: ./run.sh check runs it (G_WHOLE_SWEEPS=1)";
}

// A fresh temporary folder for one test, removed afterwards.
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fFolder.isValid()); }
    QString Path(const QString& inName) const { return fFolder.path() + "/" + inName; }
    QString Folder() const { return fFolder.path(); }

    GTestSupport::RootTemporaryDir fFolder{"zip"};
    LogRecorder fLog;
};

}  // namespace ZipTestSupport
