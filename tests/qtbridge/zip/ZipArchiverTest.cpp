/*
 * Writes archives with ZipArchiver and has them read by Python, by Info-ZIP's unzip and by the
 * project's own ZipArchive, so agreement does not rest on one reader. Writing follows a fixed
 * order: StartWriting creates or appends, AddFile or AddFileWithIerarchy adds entries, and
 * FinishWriting closes the archive, after which it can be read. The fixture pairs a function that
 * writes a sample package with one that checks its entries, and several tests vary just the
 * password and the compression level. The remaining tests cover names, folder entries, appending
 * and failures.
 */
#include <gtest/gtest.h>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipArchiverTests {

using Orlavex::ZipArchive;
using Orlavex::ZipArchiver;
using ZipFixtures::DumpedEntry;
using ZipFixtures::DumpWithPython;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::WriteBytes;

namespace {

// A linear congruential generator with a fixed seed: the same size gives the same bytes, so
// expected content is computed anew instead of being stored. The state wraps at 32 bits, and the
// top byte is used because the low bits of such a generator repeat quickly; the first byte is
// 0xD3.
QByteArray Binary(int inSize)
{
    QByteArray bytes(inSize, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

class ZipArchiverTest : public ZipTestSupport::ZipTest {
protected:
    // A Relvox-like package: written by ZipArchiver, plain or encrypted, with
    // UTF-8 names (the name record of OEM names is not a standard extra
    // block: other tools refuse entries that carry it).
    QString WritePackage(const QString& inPassword, int inLevel)
    {
        WriteBytes(Path("src/Project.prefs"), QByteArray("#BEGINPREFS\r\n").repeated(200));
        WriteBytes(Path("src/x.joboptions"), Binary(100000));
        WriteBytes(Path("src/empty.txt"), QByteArray());
        WriteBytes(Path("src/grüße.txt"), "umlauts");
        QDir().mkpath(Path("src/folder"));
        // Password and level are part of the name, as in "packagesecret0.zip" or "package-1.zip",
        // so packages written by one test do not overwrite each other.
        const QString archivePath = Path(QString("package%1%2.zip").arg(inPassword).arg(inLevel));
        ZipArchiver archiver(archivePath);
        EXPECT_TRUE(archiver.StartWriting(false, inPassword, inLevel));
        // The source is a folder and the name has no slash at its end; the entry is expected to
        // come out as "Project/".
        EXPECT_TRUE(archiver.AddFile(Path("src/folder"), "Project", 0, false, true));
        EXPECT_TRUE(archiver.AddFile(Path("src/Project.prefs"), "Project/Project.prefs", 0, false, true));
        EXPECT_TRUE(archiver.AddFile(Path("src/x.joboptions"), "PrinterFiles/x.joboptions", 0, true, true));
        EXPECT_TRUE(archiver.AddFile(Path("src/empty.txt"), "empty.txt", 0, false, true));
        EXPECT_TRUE(archiver.AddFile(Path("src/grüße.txt"), QString::fromUtf8("UTF8/Grüße €.txt"), 0, false, true));
        // The directory is written at this point, so the path must not go to a reader any earlier.
        EXPECT_TRUE(archiver.FinishWriting());
        return archivePath;
    }

    // Expects the five entries in the order WritePackage adds them; a change there needs the same
    // change here. The method is checked on the preferences alone: 8 is deflate, 0 is stored.
    void ExpectPackageContent(const std::vector<DumpedEntry>& inEntries, bool inEncrypted, int inMethod)
    {
        // Guards the fixed indexes below. ASSERT leaves this function but not the test that called
        // it.
        ASSERT_EQ(inEntries.size(), 5u);
        const char* names[] = {"Project/", "Project/Project.prefs", "PrinterFiles/x.joboptions", "empty.txt",
                               "UTF8/Grüße €.txt"};
        for (size_t i = 0; i < inEntries.size(); ++i) {
            EXPECT_EQ(inEntries[i].fName, QString::fromUtf8(names[i]));
            EXPECT_EQ((inEntries[i].fFlags & 1) != 0, inEncrypted) << i;  // folders too, as minizip does
            // Bit 11 of the flags says that the name is UTF-8. It is expected on the plain ASCII
            // names too.
            EXPECT_EQ(inEntries[i].fFlags & 0x0800, 0x0800) << i;
        }
        // 0x10 is the MS-DOS attribute for a folder.
        EXPECT_EQ(inEntries[0].fAttributes & 0x10u, 0x10u);
        EXPECT_EQ(inEntries[0].fContent, QByteArray());
        EXPECT_EQ(inEntries[1].fContent, QByteArray("#BEGINPREFS\r\n").repeated(200));
        EXPECT_EQ(inEntries[1].fMethod, inMethod);
        EXPECT_EQ(inEntries[2].fContent, Binary(100000));
        EXPECT_EQ(inEntries[3].fContent, QByteArray());
        EXPECT_EQ(inEntries[4].fContent, "umlauts");
    }
};

// Level -1 leaves the choice to zlib and deflates, as 9 does, while level 0 stores the data, so
// method 0 is expected there even with encryption.
TEST_F(ZipArchiverTest, PythonReadsWhatWeWritePlainAndEncrypted)
{
    ExpectPackageContent(DumpWithPython(WritePackage(QString(), -1), QString(), Folder()), false, 8);
    ExpectPackageContent(DumpWithPython(WritePackage("secret", -1), "secret", Folder()), true, 8);
    ExpectPackageContent(DumpWithPython(WritePackage("secret", 0), "secret", Folder()), true, 0);
    ExpectPackageContent(DumpWithPython(WritePackage(QString(), 9), QString(), Folder()), false, 8);
}

TEST_F(ZipArchiverTest, InfoZipUnzipExtractsWhatWeWrite)
{
    for (const QString& password : {QString(), QString("secret")}) {
        const QString archivePath = WritePackage(password, -1);
        // With a folder for each password, the second round cannot pass on files from the first.
        const QString out = Path("unzipped" + password);
        // "-o" overwrites without asking; a question from unzip would leave the test waiting for
        // an answer.
        QStringList arguments{"-q", "-o"};
        if (!password.isEmpty())
            arguments << "-P" << password;
        ASSERT_EQ(ZipTestSupport::Run("unzip", arguments + QStringList{archivePath, "-d", out, "-x", "UTF8/*"},
                                      Folder()),
                  0);
        EXPECT_EQ(ReadBytes(out + "/Project/Project.prefs"), QByteArray("#BEGINPREFS\r\n").repeated(200));
        EXPECT_EQ(ReadBytes(out + "/PrinterFiles/x.joboptions"), Binary(100000));
        EXPECT_EQ(ReadBytes(out + "/empty.txt"), QByteArray());
        // Debian's unzip reads the names of archives made on MS-DOS hosts (ours,
        // like those of Windows archivers) as OEM text even when flag 0x0800
        // says UTF-8, so the non-ASCII entry goes to a pipe instead of a file
        // (Python reads its name itself).
        QByteArray piped;
        // The password is given for the plain archive too, where unzip has no use for it, so one
        // call serves both rounds.
        ASSERT_EQ(ZipTestSupport::Run("unzip", QStringList{"-p", "-P", "secret", archivePath, "UTF8/*"}, Folder(),
                                      &piped),
                  0);
        EXPECT_EQ(piped, "umlauts");
        QByteArray output;
        // "-t" reads the entries and checks their CRCs without writing files, and so covers the
        // UTF-8 entry that was excluded above.
        EXPECT_EQ(ZipTestSupport::Run("unzip", QStringList{"-t", "-P", "secret", archivePath}, Folder(), &output), 0)
            << output.toStdString();
    }
}

// The plug-in's walk over an encrypted package: the preferences into memory,
// the printer files below a folder.
TEST_F(ZipArchiverTest, ReaderWalksEncryptedPackageAsThePlugInDoes)
{
    ZipArchive archive(WritePackage("secret", -1));
    QByteArray prefs;
    const QString destination = Path("relvox");
    // Memory and disk extraction alternate within one walk: reading one entry must not disturb the
    // step to the next.
    for (archive.StartIterate(); !archive.AtEnd(); archive.Next()) {
        const QString name = archive.GetCurrentFileName();
        if (name == "Project/Project.prefs") {
            prefs = archive.ExtractCurrentToMemory("secret");
        } else if (name.contains("PrinterFiles/")) {
            EXPECT_TRUE(archive.ExtractCurrentFile(destination, "secret", 0)) << archive.GetLastError().toStdString();
        }
    }
    EXPECT_EQ(prefs, QByteArray("#BEGINPREFS\r\n").repeated(200));
    EXPECT_EQ(ReadBytes(destination + "/PrinterFiles/x.joboptions"), Binary(100000));

    // An empty array does not tell a wrong password from a missing entry, so the log is checked as
    // well.
    EXPECT_EQ(archive.ExtractToMemory(QRegExp("Project/Project.prefs"), "wrong"), QByteArray());
    EXPECT_GE(fLog.Count("Error with zipfile in "), 1);
}

// OEM names: the raw name in code page 437 ("_" for what it lacks), the name
// record in the local and the central extra field, read back exactly.
TEST_F(ZipArchiverTest, OemNamesCarryTheNameRecordAndReadBackExactly)
{
    const QString name = QString::fromUtf8("OEM/Grüße €.txt");
    WriteBytes(Path("g.txt"), "umlauts");
    const QString archivePath = Path("oem.zip");
    ZipArchiver archiver(archivePath);
    ASSERT_TRUE(archiver.StartWriting(false, "secret", -1));
    ASSERT_TRUE(archiver.AddFile(Path("g.txt"), name, 0, false, false));
    ASSERT_TRUE(archiver.FinishWriting());

    const QByteArray bytes = ReadBytes(archivePath);
    const QByteArray utf8 = name.toUtf8();
    // The length is given as 5 because the literal contains NUL bytes, where it would otherwise
    // end.
    QByteArray record("\xD3\xD7\0\0\0", 5);
    // The length byte counts the three bytes of the UTF-8 mark and the name. This name has 19
    // bytes in UTF-8, so the value is 22; one byte suffices for names up to 252 bytes.
    record.append(static_cast<char>(utf8.size() + 3)).append("\xEF\xBB\xBF").append(utf8);
    // The literal is split because "e" is a hex digit and would be read as part of the escape
    // before it. In a local header and in the directory the extra field follows the name directly,
    // so name and record can be searched as one piece.
    EXPECT_EQ(bytes.count(QByteArray("OEM/Gr\x81\xE1" "e _.txt") + record), 2);  // local and central
    ZipArchive archive(archivePath);
    // The euro sign is "_" in the raw name, so getting it back shows that the reader took the name
    // from the record.
    EXPECT_EQ(archive.GetFileList(), QStringList{name});
    EXPECT_EQ(archive.ExtractToMemory(QRegExp(".*"), "secret"), "umlauts");
}

TEST_F(ZipArchiverTest, AppendKeepsEntriesCreateReplacesArchive)
{
    WriteBytes(Path("a.txt"), "a");
    WriteBytes(Path("b.txt"), "b");
    const QString archivePath = Path("append.zip");
    ZipArchiver first(archivePath);
    ASSERT_TRUE(first.StartWriting(true, QString(), -1));  // missing: created
    ASSERT_TRUE(first.AddFile(Path("a.txt"), "a.txt", 0, false, true));
    ASSERT_TRUE(first.FinishWriting());
    ZipArchiver second(archivePath);
    // With true on an existing file the new entry goes behind the old ones, which the order of the
    // list below confirms.
    ASSERT_TRUE(second.StartWriting(true, QString(), -1));
    ASSERT_TRUE(second.AddFile(Path("b.txt"), "b.txt", 0, false, true));
    ASSERT_TRUE(second.FinishWriting());
    EXPECT_EQ(ZipArchive(archivePath).GetFileList(), (QStringList{"a.txt", "b.txt"}));

    ZipArchiver third(archivePath);
    ASSERT_TRUE(third.StartWriting(false, QString(), -1));
    // Stored under a new name, so that an entry surviving from the earlier archive would be seen
    // in the list.
    ASSERT_TRUE(third.AddFile(Path("b.txt"), "c.txt", 0, false, true));
    ASSERT_TRUE(third.FinishWriting());
    EXPECT_EQ(ZipArchive(archivePath).GetFileList(), QStringList{"c.txt"});
}

TEST_F(ZipArchiverTest, HierarchyWritesFolderEntriesWithUtf8Flag)
{
    WriteBytes(Path("f.txt"), "deep");
    const QString archivePath = Path("hierarchy.zip");
    ZipArchiver archiver(archivePath);
    ASSERT_TRUE(archiver.StartWriting(false, QString(), -1));
    // The path is split at the backslashes into "a/" and "a/b/", parent first, and then the file:
    // three entries from one call, with forward slashes.
    ASSERT_TRUE(archiver.AddFileWithIerarchy(Path("f.txt"), "a\\b\\f.txt", 0, false));
    ASSERT_TRUE(archiver.FinishWriting());
    const std::vector<DumpedEntry> entries = DumpWithPython(archivePath, QString(), Folder());
    ASSERT_EQ(entries.size(), 3u);
    const char* names[] = {"a/", "a/b/", "a/b/f.txt"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].fName, names[i]);
        EXPECT_EQ(entries[i].fFlags & 0x0800, 0x0800);
    }
    EXPECT_EQ(entries[1].fAttributes & 0x10u, 0x10u);
    EXPECT_EQ(entries[2].fContent, "deep");
}

// The folder entries stand for folders of the archive alone: an item another
// user put in the temporary folder under an entry's name (a link to a file of
// the caller's, a folder) gives them neither content nor its date, and the
// temporary folder is left as it was found.
TEST_F(ZipArchiverTest, HierarchyTakesNothingFoundInTheTemporaryFolder)
{
    const QString temporary = Path("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary + "/b"));
    WriteBytes(Path("secret.txt"), "secret");
    // The planted link and folder bear the names of the two path parts of "a\b\f.txt", which is
    // where code building the folders in the temporary folder would run into them.
    ASSERT_TRUE(QFile::link(Path("secret.txt"), temporary + "/a"));
    WriteBytes(Path("f.txt"), "deep");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const QString archivePath = Path("planted.zip");
    ZipArchiver archiver(archivePath);
    // The result is kept instead of asserted at once: an ASSERT would leave the test with TMPDIR
    // still changed, and later tests in this process would inherit it.
    const bool written = archiver.StartWriting(false, QString(), -1) &&
                         archiver.AddFileWithIerarchy(Path("f.txt"), "a\\b\\f.txt", 0, false) &&
                         archiver.FinishWriting();
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed instead of being set to nothing.
    if (savedTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemporary);
    ASSERT_TRUE(written);

    const std::vector<DumpedEntry> entries = DumpWithPython(archivePath, QString(), Folder());
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        // Content read through the planted link would be "secret" here.
        EXPECT_EQ(entries[i].fContent, "") << entries[i].fName.toStdString();
        EXPECT_EQ(entries[i].fAttributes & 0x10u, 0x10u) << entries[i].fName.toStdString();
    }
    EXPECT_EQ(entries[2].fContent, "deep");
    // Hidden and System are included so that leftovers of those kinds, such as broken links, would
    // be listed too.
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"a", "b"}));
}

TEST_F(ZipArchiverTest, FailuresAreLoggedAndReportedByFalse)
{
    ZipArchiver archiver(Path("twice.zip"));
    WriteBytes(Path("present.txt"), "x");
    EXPECT_FALSE(archiver.AddFile(Path("present.txt"), "x", 0, false, true));  // not started
    EXPECT_EQ(fLog.Count("Error in opening file in zipfile: "), 1);
    ASSERT_TRUE(archiver.StartWriting(false, QString(), -1));
    EXPECT_FALSE(archiver.AddFile(Path("missing.txt"), "missing.txt", 0, false, true));
    EXPECT_EQ(fLog.Count("Error in opening file for reading: "), 1);  // and no empty entry for it
    // A failed AddFile does not spoil the archive: it can still be finished, and is then valid but
    // empty.
    EXPECT_TRUE(archiver.FinishWriting());
    EXPECT_TRUE(ZipArchive(Path("twice.zip")).GetFileList().isEmpty());
    // The archive is closed by now, so a second finish is an error. The count of 1 also shows that
    // the first one logged nothing.
    EXPECT_FALSE(archiver.FinishWriting());
    EXPECT_EQ(fLog.Count("Error in closing file: "), 1);
    EXPECT_EQ(fLog.fLines.back().fContext, "Orlavex::ZipArchiver::FinishWriting");

    // The parent folder does not exist, and StartWriting reports that as a failure instead of
    // creating it.
    ZipArchiver nowhere(Path("no/such/folder/x.zip"));
    EXPECT_FALSE(nowhere.StartWriting(false, QString(), -1));
    EXPECT_EQ(fLog.Count("Error opening file: "), 1);
}

}  // namespace

}  // namespace ZipArchiverTests
