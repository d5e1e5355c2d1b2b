// Test support for the file handler: a fresh folder per test in the Linux
// form Qt works with, files made and read directly, a handle that holds a
// file without sharing, a recorder of log lines, and a file handler whose
// protected members are reachable. The handler's retry pauses are recorded,
// not lived through.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/GPathName.h"
#include "qtbridge/FileHandler.h"
#include "qtbridge/ILogInterface.h"
#include "shim/Win32Shim.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PauseRecorder.h"

namespace FileHandlerTestSupport {

using Severity = Orlavex::ILogInterface::Severity;

// Records every log line while it lives.
class LogRecorder : public Orlavex::ILogInterface {
public:
    struct Line {
        Severity severity;
        QString message;
        QString context;
    };
    void LogMessage(Severity inSeverity, const QString& inMessage, const QString& inContext) override
    {
        lines.append({inSeverity, inMessage, inContext});
        if (onLine)
            onLine(lines.last());
    }
    // The messages of one severity, in order.
    QStringList Messages(Severity inSeverity) const
    {
        QStringList result;
        for (const Line& line : lines)
            if (line.severity == inSeverity)
                result.append(line.message);
        return result;
    }
    // Every line as "severity context: message", one per line (for failure texts).
    std::string Dump() const
    {
        std::string text;
        for (const Line& line : lines)
            text += std::to_string(line.severity) + " " + line.context.toStdString() + ": " +
                    line.message.toStdString() + "\n";
        return text;
    }
    QStringList Contexts() const
    {
        QStringList result;
        for (const Line& line : lines)
            result.append(line.context);
        return result;
    }
    QList<Line> lines;
    // Called after each line is recorded (a test lets go of a file here).
    std::function<void(const Line&)> onLine;
};

// A file handler of its own (not the process-wide instance) with the
// protected members public.
class OpenFileHandler : public Orlavex::FileHandler {
public:
    using Orlavex::FileHandler::copyFile;
    using Orlavex::FileHandler::copyFolder;
    using Orlavex::FileHandler::getVersionName;
    using Orlavex::FileHandler::isUncPath;
    using Orlavex::FileHandler::renameFile;
    using Orlavex::FileHandler::renameFolder;
    using Orlavex::FileHandler::SetDateTimeInfo;
    using Orlavex::FileHandler::syncLog;
};

// The Windows form of a Linux path (for direct calls to the layer).
inline std::u16string WindowsOf(const QString& inLinuxPath)
{
    return Win32Shim::ToWindowsPath(inLinuxPath.toStdString());
}

// The framework's path of a Linux path (for direct calls to the framework).
inline GPathName FrameworkPath(const QString& inLinuxPath)
{
    return GPathName(QString::fromStdU16String(WindowsOf(inLinuxPath)).toUtf8().constData());
}

// Holds a file open without sharing anything, as another program would.
class HeldFile {
public:
    explicit HeldFile(const QString& inPath)
        : fHandle(CreateFileW(WindowsOf(inPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(fHandle, INVALID_HANDLE_VALUE) << inPath.toStdString() << " error " << GetLastError();
    }
    ~HeldFile() { Release(); }
    void Release()
    {
        if (fHandle != INVALID_HANDLE_VALUE)
            CloseHandle(fHandle);
        fHandle = INVALID_HANDLE_VALUE;
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE fHandle;
};

// A fresh, empty folder for each test (on drive C: of the layer) and files in it.
class FileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = QString::fromStdString(GTestSupport::LinuxOf(GTestSupport::TestFolder()));
    }

    QString Path(const QString& inRelative) const { return fFolder + QLatin1Char('/') + inRelative; }

    void Make(const QString& inRelative, const QByteArray& inContent = "x") const
    {
        const QString path = Path(inRelative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(inContent);
    }

    void MakeFolder(const QString& inRelative) const { ASSERT_TRUE(QDir().mkpath(Path(inRelative))); }

    QByteArray Read(const QString& inRelative) const
    {
        QFile file(Path(inRelative));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }

    bool Exists(const QString& inRelative) const { return QFileInfo::exists(Path(inRelative)); }

    // The entries of a folder, hidden ones included, sorted by name.
    QStringList Entries(const QString& inRelative = QString()) const
    {
        return QDir(inRelative.isEmpty() ? fFolder : Path(inRelative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString fFolder;
    GTestSupport::PauseRecorder fPauses;
    LogRecorder fLog;
    OpenFileHandler fHandler;
};

}  // namespace FileHandlerTestSupport
