// Qt calls the Windows-path engine, its handler and the C library's path
// calls from code that cannot pass an exception on (under its file-engine
// lock, from noexcept functions). Each allocation they make is failed in
// turn: every one ends as a refused operation (an engine that fails, a
// false result, ENOMEM), never as an exception.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "shim/host/HostRuntime.h"
#include "shim/qt/QtWin32FileEngine.h"
#include "tests/support/ChildProcess.h"

namespace QtWin32FailureTests {

namespace {

using HostRuntime::Attempts;

QString DriveFolder()
{
    for (const Win32Shim::Drive& drive : Win32Shim::GetSettings().Drives)
        if (drive.Letter == 'C')
            return QString::fromStdString(drive.LinuxFolder);
    return QString();
}

// Runs inCall with its first, second, ... allocation failing, until a run
// in which the allocation to fail was never made. The failures that let an
// exception out, by their number.
std::vector<uint64_t> EscapesUnderEachFailure(const std::function<void()>& inPrepare,
                                              const std::function<void()>& inCall)
{
    std::vector<uint64_t> escaped;
    for (uint64_t nth = 1; nth < 100000; ++nth) {
        inPrepare();
        HostRuntime::FailAllocationAt(nth, Attempts::All);
        try {
            inCall();
        } catch (...) {
            escaped.push_back(nth);
        }
        const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
        HostRuntime::FailAllocationAt(0);
        if (!reached)
            break;
    }
    return escaped;
}

class QtWin32Failure : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(DriveFolder().isEmpty());
        fHostFolder = DriveFolder() + "/ShimQtFailure";
        QDir(fHostFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(fHostFolder + "/sub"));
        QFile file(fHostFolder + "/a.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alpha");
    }
    void TearDown() override { QDir(fHostFolder).removeRecursively(); }

    static QString Win(const QString& inRelative) { return "C:/ShimQtFailure/" + inRelative; }

    QString fHostFolder;
};

// Qt's own engine would take a Windows path for a relative Linux path
// ("C:" below the current folder): whatever allocation fails, the handler
// answers one of ours for it. Mapped, it serves the path; not mapped, it
// keeps the name and fails every operation.
TEST_F(QtWin32Failure, AWindowsPathGetsAnEngineOfOursWhateverAllocationFails)
{
    const QString share = QString::fromStdString(Win32Shim::UncShareFolder("ShimQtServer", "share"));
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(QFile::copy(fHostFolder + "/a.txt", share + "/a.txt"));
    for (const QString& name :
         {Win("a.txt"), QString("C:\\ShimQtFailure\\a.txt"), QString("//ShimQtServer/share/a.txt")}) {
        SCOPED_TRACE(name.toStdString());
        QString qtForm = name;
        qtForm.replace('\\', '/');
        std::unique_ptr<QAbstractFileEngine> engine;
        int failing = 0;
        for (uint64_t nth = 1; nth < 100000; ++nth) {
            engine.reset();
            HostRuntime::FailAllocationAt(nth, Attempts::All);
            engine.reset(QtWin32Shim::CreateEngine(name));
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            auto* ours = dynamic_cast<QtWin32Shim::FileEngine*>(engine.get());
            ASSERT_NE(nullptr, ours) << "allocation " << nth;
            EXPECT_EQ(qtForm, ours->fileName(QAbstractFileEngine::DefaultName)) << nth;
            EXPECT_FALSE(ours->isRelativePath()) << nth;
            if (!(ours->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag)) {
                ++failing;
                EXPECT_EQ(qtForm, ours->fileName(QAbstractFileEngine::AbsoluteName)) << nth;
                EXPECT_EQ(QAbstractFileEngine::FileFlags(), ours->fileFlags(QAbstractFileEngine::FileInfoAll)) << nth;
                EXPECT_FALSE(ours->open(QIODevice::ReadOnly)) << nth;
                EXPECT_FALSE(ours->remove()) << nth;
                EXPECT_FALSE(ours->mkdir(qtForm + ".made", false)) << nth;
            }
            if (!reached)
                break;
        }
        EXPECT_GT(failing, 0);
        // Without failures the engine serves the name again.
        engine.reset(QtWin32Shim::CreateEngine(name));
        ASSERT_NE(nullptr, engine);
        EXPECT_TRUE(engine->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag);
    }
    QDir(share).removeRecursively();
    EXPECT_FALSE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden).contains("C:"));
}

// Each operation Qt calls on an engine, on an engine made without failures.
TEST_F(QtWin32Failure, EachEngineOperationFailsInsteadOfThrowing)
{
    std::unique_ptr<QAbstractFileEngine> engine;
    const auto restore = [&] {
        QFile::rename(fHostFolder + "/renamed.txt", fHostFolder + "/a.txt");
        QFile::remove(fHostFolder + "/copy.txt");
        QDir(fHostFolder + "/made").removeRecursively();
        engine.reset(QtWin32Shim::CreateEngine(Win("a.txt")));
    };
    const struct {
        const char* fName;
        std::function<void()> fCall;
    } cOperations[] = {
        {"setFileName", [&] { engine->setFileName(Win("missing/c.txt")); }},
        {"fileName", [&] {
             for (auto kind : {QAbstractFileEngine::DefaultName, QAbstractFileEngine::BaseName,
                               QAbstractFileEngine::PathName, QAbstractFileEngine::AbsoluteName,
                               QAbstractFileEngine::AbsolutePathName, QAbstractFileEngine::CanonicalName,
                               QAbstractFileEngine::CanonicalPathName})
                 engine->fileName(kind);
         }},
        {"fileFlags", [&] { engine->fileFlags(QAbstractFileEngine::FileInfoAll); }},
        {"open", [&] {
             if (engine->open(QIODevice::ReadOnly))
                 engine->close();
         }},
        {"mkdir and rmdir", [&] {
             engine->mkdir(Win("made/deeper"), true);
             engine->rmdir(Win("made"), true);
         }},
        {"rename", [&] { engine->rename(Win("renamed.txt")); }},
        {"copy", [&] { engine->copy(Win("copy.txt")); }},
        {"listing", [&] {
             std::unique_ptr<QAbstractFileEngineIterator> entries(engine->beginEntryList(QDir::AllEntries, {}));
             while (entries && entries->hasNext())
                 entries->next();
         }},
    };
    for (const auto& operation : cOperations) {
        SCOPED_TRACE(operation.fName);
        EXPECT_EQ(std::vector<uint64_t>(), EscapesUnderEachFailure(restore, operation.fCall));
    }
    // Without failures the engine serves the file as before.
    restore();
    EXPECT_TRUE(engine->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag);
    EXPECT_EQ(QByteArray("alpha"), [&] {
        QFile file(Win("a.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
}

// The C library's path calls, as Qt's own engine makes them on a drive
// path: each allocation of the mapping failing ends the call with ENOMEM
// (noexcept functions would end the program on an exception), and a
// failed mapping never reaches the path as given ("C:" below the current
// folder).
G_TEST_CHILD(ShimQtPathCallsUnderFailingAllocations)
{
    const char* const file = "C:/ShimQtFailure/a.txt";
    const char* const moved = "C:/ShimQtFailure/b.txt";
    const char* const folder = "C:/ShimQtFailure/made";
    // Undoes what a call that went through did, without failures.
    const auto restore = [&] {
        rmdir(folder);
        rename(moved, file);
    };
    const std::vector<std::function<int()>> calls = {
        [&] {
            struct stat64 status;
            return stat64(file, &status);
        },
        [&] { return access(file, R_OK); },
        [&] {
            const int descriptor = open64(file, O_RDONLY);
            return descriptor < 0 ? -1 : close(descriptor);
        },
        [&] { return mkdir(folder, 0755); },
        [&] { return rename(file, moved); },
    };
    int wrong = 0;
    for (size_t call = 0; call < calls.size(); ++call) {
        for (uint64_t nth = 1; nth < 100000; ++nth) {
            restore();
            HostRuntime::FailAllocationAt(nth, Attempts::All);
            errno = 0;
            const int result = calls[call]();
            const int error = errno;
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            if (result != 0 && error != ENOMEM) {
                std::fprintf(stderr, "call %zu, allocation %llu: result %d, errno %d\n", call,
                             static_cast<unsigned long long>(nth), result, error);
                ++wrong;
            }
            if (!reached)
                break;
        }
    }
    restore();
    if (QDir::current().entryList(QDir::AllEntries | QDir::Hidden).contains("C:"))
        ++wrong;
    return wrong == 0 ? 0 : 1;
}

TEST_F(QtWin32Failure, ThePathCallsOfQtsOwnEngineFailWithENOMEM)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ShimQtPathCallsUnderFailingAllocations"));
    EXPECT_TRUE(QFile::exists(fHostFolder + "/a.txt"));
}

}  // namespace

}  // namespace QtWin32FailureTests
