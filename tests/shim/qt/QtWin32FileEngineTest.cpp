// Qt's file classes over the Windows layer's paths: "C:/..." and "C:\..."
// reach the layer's drive C folder; names come back in Windows form.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QTranslator>

#include <string>

#include "shim/Win32Shim.h"
#include "tests/qtbridge/QmFileWriter.h"

namespace {

QString DriveFolder(char inLetter)
{
    for (const Win32Shim::Drive& drive : Win32Shim::GetSettings().Drives)
        if (drive.Letter == inLetter)
            return QString::fromStdString(drive.LinuxFolder);
    return QString();
}

QByteArray ReadAll(const QString& inPath)
{
    QFile file(inPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& inPath, const QByteArray& inData)
{
    QFile file(inPath);
    return file.open(QIODevice::WriteOnly) && file.write(inData) == inData.size();
}

// Each case gets a fresh folder "ShimQt" on drive C, spelt with '/' or '\'.
class QtWin32FileEngineTest : public testing::TestWithParam<QChar> {
protected:
    void SetUp() override
    {
        fHostFolder = DriveFolder('C') + "/ShimQt";
        ASSERT_FALSE(DriveFolder('C').isEmpty());
        QDir(fHostFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(fHostFolder));
    }
    void TearDown() override { QDir(fHostFolder).removeRecursively(); }

    // "C:" + separator + "ShimQt" + separator + inRelative (its '/' spelt as the separator).
    QString Win(const QString& inRelative = QString()) const
    {
        QString path = "C:/ShimQt" + (inRelative.isEmpty() ? QString() : "/" + inRelative);
        return path.replace('/', GetParam());
    }
    QString Host(const QString& inRelative) const { return fHostFolder + "/" + inRelative; }

    QString fHostFolder;
};

TEST_P(QtWin32FileEngineTest, FileWriteReadAndInfo)
{
    ASSERT_TRUE(WriteAll(Win("a.txt"), "alpha"));
    EXPECT_EQ(ReadAll(Host("a.txt")), "alpha");
    EXPECT_EQ(ReadAll(Win("a.txt")), "alpha");
    // Names are looked up ignoring case, as on Windows.
    EXPECT_EQ(ReadAll(Win("A.TXT")), "alpha");

    QFileInfo info(Win("a.txt"));
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(info.isFile());
    EXPECT_TRUE(info.isAbsolute());
    EXPECT_EQ(info.size(), 5);
    // QFileInfo splits names itself, at '/' only on Linux.
    if (GetParam() == '/') {
        EXPECT_EQ(info.fileName(), "a.txt");
    }
    EXPECT_EQ(info.absoluteFilePath(), "C:/ShimQt/a.txt");
    EXPECT_EQ(info.absolutePath(), "C:/ShimQt");
    EXPECT_EQ(info.canonicalFilePath(), "C:/ShimQt/a.txt");
    EXPECT_TRUE(QFileInfo(Win()).isDir());
    EXPECT_TRUE(QFileInfo("C:/").isRoot());
    EXPECT_FALSE(QFileInfo(Win("missing.txt")).exists());
    EXPECT_EQ(QFileInfo(Win("sub/../b.txt")).absoluteFilePath(), "C:/ShimQt/b.txt");

    EXPECT_TRUE(QFile::remove(Win("a.txt")));
    EXPECT_FALSE(QFile::exists(Host("a.txt")));
}

TEST_P(QtWin32FileEngineTest, FoldersAndListings)
{
    ASSERT_TRUE(QDir(Win()).mkpath("one/two/three"));
    EXPECT_TRUE(QFileInfo(Host("one/two/three")).isDir());
    // A default QDir makes folders with Qt's own engine, which splits names
    // at '/' only; they land on the drive too.
    if (GetParam() == '/') {
        ASSERT_TRUE(QDir().mkpath(Win("plain/made")));
        EXPECT_TRUE(QFileInfo(Host("plain/made")).isDir());
    }
    ASSERT_TRUE(WriteAll(Win("one/x.txt"), "x"));
    ASSERT_TRUE(WriteAll(Win("one/two/y.txt"), "y"));

    QDir one(Win("one"));
    EXPECT_TRUE(one.exists());
    EXPECT_EQ(one.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), (QStringList{"two", "x.txt"}));
    EXPECT_EQ(one.entryList({"*.txt"}, QDir::Files), QStringList{"x.txt"});
    EXPECT_TRUE(one.mkdir("made"));
    EXPECT_TRUE(QFileInfo(Host("one/made")).isDir());
    EXPECT_TRUE(one.rmdir("made"));

    QStringList found;
    QDirIterator it(Win("one"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    EXPECT_EQ(found, (QStringList{Win("one") + "/two/y.txt", Win("one") + "/x.txt"}));

    EXPECT_TRUE(QDir(Win("one")).removeRecursively());
    EXPECT_FALSE(QFileInfo::exists(Host("one")));
}

TEST_P(QtWin32FileEngineTest, RenameAndCopy)
{
    ASSERT_TRUE(WriteAll(Win("from.txt"), "data"));
    EXPECT_TRUE(QFile::copy(Win("from.txt"), Win("copy.txt")));
    EXPECT_EQ(ReadAll(Host("copy.txt")), "data");
    EXPECT_TRUE(QFile::rename(Win("from.txt"), Win("to.txt")));
    EXPECT_FALSE(QFileInfo::exists(Host("from.txt")));
    EXPECT_EQ(ReadAll(Host("to.txt")), "data");
    // An existing target is not overwritten.
    EXPECT_FALSE(QFile::rename(Win("to.txt"), Win("copy.txt")));
    EXPECT_EQ(ReadAll(Host("to.txt")), "data");
    // A change of case renames the item to the new spelling.
    EXPECT_TRUE(QFile::rename(Win("to.txt"), Win("To.TXT")));
    EXPECT_EQ(QDir(fHostFolder).entryList(QDir::Files, QDir::Name), (QStringList{"To.TXT", "copy.txt"}));
}

TEST_P(QtWin32FileEngineTest, SettingsRead)
{
    // A file the layer holds reads through the handler (writing is in
    // QtWin32SavingTest).
    ASSERT_TRUE(QDir().mkpath(Host("prefs")));
    ASSERT_TRUE(WriteAll(Host("prefs/Settings.ini"), "[Window]\nname=main\nsize=@Size(10 20)\n"));
    QSettings settings(Win("prefs/Settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.fileName(), "C:/ShimQt/prefs/Settings.ini");
    EXPECT_EQ(settings.value("Window/name").toString(), "main");
    EXPECT_EQ(settings.value("Window/size").toSize(), QSize(10, 20));
    EXPECT_EQ(settings.status(), QSettings::NoError);
}

TEST_P(QtWin32FileEngineTest, TranslatorLoads)
{
    ASSERT_TRUE(QmFileWriter::Write(Host("tr/App_deDE.qm"), {{"Dialog", "Open", "", "Öffnen"}}));
    QTranslator translator;
    ASSERT_TRUE(translator.load(Win("tr/App_deDE.qm")));
    EXPECT_EQ(translator.translate("Dialog", "Open"), QString::fromUtf8("Öffnen"));
    QTranslator inFolder;
    ASSERT_TRUE(inFolder.load("App_deDE", Win("tr")));
    EXPECT_EQ(inFolder.translate("Dialog", "Open"), QString::fromUtf8("Öffnen"));
}

INSTANTIATE_TEST_SUITE_P(Separators, QtWin32FileEngineTest, testing::Values(QChar('/'), QChar('\\')),
                         [](const testing::TestParamInfo<QChar>& inInfo) {
                             return std::string(inInfo.param == '/' ? "Slash" : "Backslash");
                         });

TEST(QtWin32FileEngine, PathsTheLayerDoesNotServe)
{
    // Linux paths keep Qt's own engine.
    EXPECT_TRUE(QFileInfo("/").isRoot());
    EXPECT_EQ(QFileInfo("/tmp/../tmp").absoluteFilePath(), "/tmp");
    // A long-path prefix is the plain drive path.
    EXPECT_EQ(QFileInfo("\\\\?\\C:\\x.txt").absoluteFilePath(), "C:/x.txt");
    // An unmapped drive opens nothing and creates nothing in the current folder.
    const QString unmapped = DriveFolder('Q').isEmpty() ? "Q:/nowhere.txt" : QString();
    if (!unmapped.isEmpty()) {
        QFile file(unmapped);
        EXPECT_FALSE(file.open(QIODevice::WriteOnly));
        EXPECT_FALSE(QDir("Q:/").mkpath("made"));
        EXPECT_FALSE(QFileInfo::exists("Q:"));
    }
}

}  // namespace
