// Qt's saving classes over the layer's drive paths: QSettings INI files,
// QSaveFile, QTemporaryFile and QLockFile write in the drive's folder, where
// the layer's own calls and QFile see the result, and nothing lands in a
// "C:" folder below the current folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QSize>
#include <QTemporaryFile>

#include <string>

#include <windows.h>

#include "tests/support/FileTestSupport.h"

namespace {

class QtWin32SavingTest : public testing::Test {
protected:
    void SetUp() override { fFolder = QString::fromStdString(GTestSupport::TestFolder()); }
    // Listed, not looked up: a lookup of "<current folder>/C:" reaches drive C.
    void TearDown() override { EXPECT_FALSE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden).contains("C:")); }

    QString Win(const QString& inName) const { return fFolder + "/" + inName; }
    // The file as the layer's CreateFileW and ReadFile read it.
    std::string Layer(const QString& inName) const
    {
        return GTestSupport::ContentOf(GTestSupport::ApiOf(Win(inName).toStdString()));
    }
    std::string ThroughQFile(const QString& inName) const
    {
        QFile file(Win(inName));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
    }
    // Every file of the folder, hidden ones too: no lock or temporary file left behind.
    QStringList Files() const { return QDir(fFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QString fFolder;
};

TEST_F(QtWin32SavingTest, SettingsWriteAndReadBackInBothSpellings)
{
    struct Case {
        QString Name;
        QString File;
    };
    const Case cases[] = {{Win("slash.ini"), "slash.ini"}, {QString(Win("back.ini")).replace('/', '\\'), "back.ini"}};
    for (const Case& item : cases) {
        const QString& name = item.Name;
        const QString& file = item.File;
        SCOPED_TRACE(name.toStdString());
        {
            QSettings settings(name, QSettings::IniFormat);
            settings.setValue("Window/name", "main");
            settings.setValue("Window/size", QSize(640, 480));
            settings.sync();
            EXPECT_EQ(settings.status(), QSettings::NoError);
        }
        const std::string written = Layer(file);
        EXPECT_NE(written.find("[Window]"), std::string::npos) << written;
        EXPECT_NE(written.find("name=main"), std::string::npos) << written;
        EXPECT_EQ(ThroughQFile(file), written);
        QSettings reread(name, QSettings::IniFormat);
        EXPECT_EQ(reread.value("Window/size").toSize(), QSize(640, 480));
    }
    EXPECT_EQ(Files(), (QStringList{"back.ini", "slash.ini"}));
}

TEST_F(QtWin32SavingTest, SettingsSyncMergesAChangeMadeByAnotherWriter)
{
    QSettings settings(Win("live.ini"), QSettings::IniFormat);
    settings.setValue("a", 1);
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
    // Another program rewrites the file; the next sync reads it again before
    // writing its own change, so neither is lost.
    GTestSupport::WriteContent(Win("live.ini").toStdString(), "[General]\na=2\nb=3\n");
    settings.setValue("c", 4);
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(settings.value("a").toInt(), 2);
    EXPECT_EQ(settings.value("b").toInt(), 3);
    QSettings other(Win("LIVE.INI"), QSettings::IniFormat);
    EXPECT_EQ(other.allKeys(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(Files(), QStringList{"live.ini"});
}

TEST_F(QtWin32SavingTest, SaveFileReplacesOnlyOnCommit)
{
    GTestSupport::WriteContent(Win("doc.txt").toStdString(), "old");
    QSaveFile save(Win("doc.txt"));
    ASSERT_TRUE(save.open(QIODevice::WriteOnly)) << save.errorString().toStdString();
    save.write("new content");
    EXPECT_EQ(Layer("doc.txt"), "old");
    ASSERT_TRUE(save.commit()) << save.errorString().toStdString();
    EXPECT_EQ(Layer("doc.txt"), "new content");

    QSaveFile cancelled(Win("DOC.txt"));
    ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
    cancelled.write("discarded");
    cancelled.cancelWriting();
    EXPECT_FALSE(cancelled.commit());
    EXPECT_EQ(Layer("doc.txt"), "new content");
    EXPECT_EQ(Files(), QStringList{"doc.txt"});

    // A missing folder or an unmapped drive: the open fails, nothing is made.
    QSaveFile missingFolder(Win("missing/doc.txt"));
    EXPECT_FALSE(missingFolder.open(QIODevice::WriteOnly));
    if (GetDriveTypeW(u"Q:\\") == DRIVE_NO_ROOT_DIR) {
        QSaveFile unmapped("Q:/doc.txt");
        EXPECT_FALSE(unmapped.open(QIODevice::WriteOnly));
        EXPECT_FALSE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden).contains("Q:"));
    }
}

TEST_F(QtWin32SavingTest, TemporaryFileLivesInTheDriveFolder)
{
    {
        QTemporaryFile temporary(Win("scratch-XXXXXX.tmp"));
        ASSERT_TRUE(temporary.open()) << temporary.errorString().toStdString();
        temporary.write("scratch");
        temporary.flush();
        // Qt gives the file its name when asked for it, as a Linux path below
        // the current folder; that path opens the same file.
        const QString reported = temporary.fileName();
        ASSERT_EQ(Files().size(), 1);
        const QString made = Files().first();
        EXPECT_TRUE(made.startsWith("scratch-") && made.endsWith(".tmp")) << made.toStdString();
        EXPECT_TRUE(reported.endsWith("/" + made)) << reported.toStdString();
        EXPECT_EQ(Layer(made), "scratch");
        QFile again(reported);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), "scratch");
    }
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(QtWin32SavingTest, LockFileExcludesOtherLockersAndStaleLocksAreTakenOver)
{
    const QString name = Win("prefs.ini.lock");
    {
        QLockFile lock(name);
        ASSERT_TRUE(lock.tryLock(0)) << lock.error();
        // Read by name only: Qt holds a lock on the file that the layer's
        // CreateFileW would wait for.
        EXPECT_EQ(Files(), QStringList{"prefs.ini.lock"});
        // The layer's names ignore case: another spelling is the same lock.
        QLockFile other(Win("PREFS.INI.LOCK"));
        EXPECT_FALSE(other.tryLock(0));
        EXPECT_EQ(other.error(), QLockFile::LockFailedError);
        qint64 pid = 0;
        QString hostName, application;
        ASSERT_TRUE(other.getLockInfo(&pid, &hostName, &application));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
    }
    EXPECT_TRUE(Files().isEmpty());

    // A lock left by a program that is gone (its process id now runs another
    // program) is stale: it is removed and taken.
    std::string stale;
    {
        QLockFile lock(name);
        ASSERT_TRUE(lock.tryLock(0));
        stale = ThroughQFile("prefs.ini.lock");
    }
    const size_t applicationLine = stale.find('\n') + 1;
    stale.replace(applicationLine, stale.find('\n', applicationLine) - applicationLine, "gone-program");
    GTestSupport::WriteContent(name.toStdString(), stale);
    QLockFile takeover(name);
    EXPECT_TRUE(takeover.tryLock(0)) << takeover.error();
    EXPECT_EQ(ThroughQFile("prefs.ini.lock").find("gone-program"), std::string::npos);
}

}  // namespace
