// Passwords outside ASCII: every part of the zip layer encrypts and decrypts
// with the same bytes, and those are the bytes Info-ZIP zip and Python's
// zipfile use for the same password on a UTF-8 system.
#include <gtest/gtest.h>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipPasswordTests {

using Orlavex::ZipArchive;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::WriteBytes;

namespace {

const QByteArray cContent = QByteArray("#BEGINPREFS\r\n").repeated(50);

const char* const cPasswords[] = {"Grüße", "pässwörd €", "秘密の言葉"};

// A shell word that printf turns into the password's UTF-8 bytes, so that no
// locale decides how the argument reaches the program.
QString PrintfWord(const QString& inPassword)
{
    QString word;
    for (const char byte : inPassword.toUtf8())
        word += QString("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QChar('0'));
    return "\"$(printf '" + word + "')\"";
}

class ZipPasswordTest : public ZipTestSupport::ZipTest {
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        WriteBytes(Path("src/a.txt"), cContent);
    }

    // The archive's one entry as our reader and our static extraction read it.
    void ExpectReadBack(const QString& inArchive, const QString& inPassword)
    {
        ZipArchive archive(inArchive);
        ASSERT_EQ(archive.StartIterate(), 1);
        EXPECT_EQ(archive.ExtractCurrentToMemory(inPassword), cContent);
        const QString out = inArchive + ".out";
        QDir().mkpath(out);
        EXPECT_TRUE(ZipHelper::extractFiles(inArchive, out, true, inPassword, false, 0));
        EXPECT_EQ(ReadBytes(out + "/a.txt"), cContent);
    }
};

TEST_F(ZipPasswordTest, OurWritersAndReadersAgree)
{
    int n = 0;
    for (const char* utf8 : cPasswords) {
        const QString password = QString::fromUtf8(utf8);
        SCOPED_TRACE(utf8);
        const QString written = Path(QString("archiver%1.zip").arg(++n));
        Orlavex::ZipArchiver archiver(written);
        ASSERT_TRUE(archiver.StartWriting(false, password, -1));
        ASSERT_TRUE(archiver.AddFile(Path("src/a.txt"), "a.txt", 0, false, true));
        ASSERT_TRUE(archiver.FinishWriting());
        ExpectReadBack(written, password);

        const QString compressed = Path(QString("helper%1.zip").arg(n));
        ASSERT_TRUE(ZipHelper::compressFolderContents(Path("src"), compressed, true, password, 6, true));
        ExpectReadBack(compressed, password);
    }
}

TEST_F(ZipPasswordTest, InfoZipArchivesReadBack)
{
    if (!ZipTestSupport::HasProgram("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed: its encrypted archives are not read";
    int n = 0;
    for (const char* utf8 : cPasswords) {
        const QString password = QString::fromUtf8(utf8);
        SCOPED_TRACE(utf8);
        const QString archive = Path(QString("infozip%1.zip").arg(++n));
        const QString command = "zip -q -P " + PrintfWord(password) + " '" + archive + "' a.txt";
        ASSERT_EQ(ZipTestSupport::Run("sh", {"-c", command}, Path("src")), 0);
        ExpectReadBack(archive, password);
    }
}

TEST_F(ZipPasswordTest, PythonReadsOurArchives)
{
    if (!ZipTestSupport::HasProgram("python3"))
        GTEST_SKIP() << "python3 is not installed: our archives are not read by Python's zipfile";
    int n = 0;
    for (const char* utf8 : cPasswords) {
        const QString password = QString::fromUtf8(utf8);
        SCOPED_TRACE(utf8);
        const QString archive = Path(QString("ours%1.zip").arg(++n));
        ASSERT_TRUE(ZipHelper::compressFolderContents(Path("src"), archive, true, password, 6, true));
        const std::vector<ZipFixtures::DumpedEntry> entries = ZipFixtures::DumpWithPython(archive, password, Folder());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].fContent, cContent);
    }
}

}  // namespace

}  // namespace ZipPasswordTests
