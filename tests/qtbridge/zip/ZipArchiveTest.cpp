/*
 * Reads zip archives through ZipArchive and compares names, bytes, errors and log lines with what
 * the fixtures put in. The archives come from Python scripts and the Info-ZIP zip command, not
 * from the project's own writer, so a mistake shared by writer and reader would still show. The
 * walk is the common path: StartIterate opens the archive and goes to the first entry, AtEnd and
 * Next drive the loop, and the ExtractCurrent calls work on the entry the walk stands on. Damaged
 * or hostile input has to end in false or an empty array, without a file left behind.
 */
#include <gtest/gtest.h>

#include <QDirIterator>

#include <sys/stat.h>

#include <windows.h>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipHelper.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipArchiveTests {

using Orlavex::ZipArchive;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::RunPython;
using ZipTestSupport::WriteBytes;

namespace {

QByteArray Repeat(const QByteArray& inBytes, int inTimes)
{
    return inBytes.repeated(inTimes);
}

// Holds the byte values 0 to 255 in order, so AllBytes(40) is 10,240 bytes. NUL, CR and LF are
// among them: a read that stops at a NUL or converts line ends would not compare equal.
QByteArray AllBytes(int inTimes)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes.repeated(inTimes);
}

// Every file below inFolder, relative to it.
QStringList FilesBelow(const QString& inFolder)
{
    QStringList files;
    // Folders are not listed, so a comparison of two trees by this list says nothing about empty
    // folders; tests check those by themselves.
    QDirIterator it(inFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(inFolder).relativeFilePath(it.next()));
    // QDirIterator promises no order, while callers compare the lists position by position.
    files.sort();
    return files;
}

class ZipArchiveTest : public ZipTestSupport::ZipTest {
protected:
    // Checks the script with EXPECT because ASSERT cannot be used in a function that returns a
    // value; the path comes back even when Python failed. The name is fixed, so a second call in
    // one test writes to the same file.
    QString MakePlainArchive()
    {
        const QString path = Path("plain.zip");
        EXPECT_EQ(RunPython(ZipFixtures::PythonPlainArchiveScript(), {path}, Folder()), 0);
        return path;
    }

    // Source files of the encrypted archives made by Info-ZIP zip.
    QStringList MakeSourceTree(const QString& inFolder)
    {
        WriteBytes(inFolder + "/Project/Project.prefs", Repeat("#BEGINPREFS\r\n", 300));
        WriteBytes(inFolder + "/PrinterFiles/x.joboptions", AllBytes(40));
        WriteBytes(inFolder + QString::fromUtf8("/Grüße.txt"), "non-ASCII name");
        WriteBytes(inFolder + "/empty.txt", QByteArray());
        QDir(inFolder).mkpath("EmptyFolder");
        // Top-level names relative to inFolder. The zip command has to run with that folder as its
        // working directory, so that "-r" finds them and stores entry names without the path of
        // the test folder.
        return {"Project", "PrinterFiles", QString::fromUtf8("Grüße.txt"), "empty.txt", "EmptyFolder"};
    }

    // Extracts every entry with the password; false at the first failure.
    static bool ExtractAll(const ZipArchive& inArchive, const QString& inDestination, const QString& inPassword)
    {
        // The position belongs to the archive object, so this restarts any walk the caller had
        // under way. After a failure the walk still stands on the entry that failed.
        for (inArchive.StartIterate(); !inArchive.AtEnd(); inArchive.Next())
            if (!inArchive.ExtractCurrentFile(inDestination, inPassword, 0))
                return false;
        return true;
    }
};

// Covers the name forms of entries in one archive: a folder, flagged UTF-8, OEM text and
// backslashes. The list gives names in the order of the directory and keeps the backslashes of
// "a\b\back.txt"; they become folders at extraction.
TEST_F(ZipArchiveTest, ReadsEveryEntryOfPythonArchive)
{
    ZipArchive archive(MakePlainArchive());
    const QStringList expectedNames = {"Project/",
                                       "Project/Project.prefs",
                                       "PrinterFiles/x.joboptions",
                                       "empty.txt",
                                       QString::fromUtf8("Grüße/ünï.txt"),
                                       "stored.bin",
                                       "a\\b\\back.txt",
                                       QString::fromUtf8("Grüße.txt")};
    EXPECT_EQ(archive.GetFileList(), expectedNames);

    const QString destination = Path("out");
    ASSERT_TRUE(ExtractAll(archive, destination, QString()));
    EXPECT_TRUE(QFileInfo(destination + "/Project").isDir());
    EXPECT_EQ(ReadBytes(destination + "/Project/Project.prefs"), Repeat("#BEGINPREFS\r\n", 300));
    EXPECT_EQ(ReadBytes(destination + "/PrinterFiles/x.joboptions"), AllBytes(40));
    EXPECT_EQ(ReadBytes(destination + "/empty.txt"), QByteArray());
    EXPECT_EQ(ReadBytes(destination + QString::fromUtf8("/Grüße/ünï.txt")), "utf-8 flagged name");
    EXPECT_EQ(ReadBytes(destination + "/stored.bin"), Repeat("stored", 10));
    EXPECT_EQ(ReadBytes(destination + "/a/b/back.txt"), "backslashes");  // backslashes are folders
    EXPECT_EQ(ReadBytes(destination + QString::fromUtf8("/Grüße.txt")), "oem name");

    // A password on entries without encryption changes nothing.
    EXPECT_EQ(archive.ExtractToMemory(QRegExp("Project/Project\\.prefs"), "secret"), Repeat("#BEGINPREFS\r\n", 300));
    // No match gives an empty array, which compares equal to the content of an empty entry: the
    // result alone does not tell the two apart.
    EXPECT_EQ(archive.ExtractToMemory(QRegExp("no such entry"), QString()), QByteArray());
}

// Runs the same tree through ordinary and zip64 archives ("-fz" forces the zip64 format even for
// small files), and through both ways of extracting, the walk and ZipHelper::extractFiles.
TEST_F(ZipArchiveTest, ExtractsArchivesEncryptedByInfoZip)
{
    const QString source = Path("source");
    const QStringList items = MakeSourceTree(source);
    struct Variant {
        const char* fName;
        QStringList fOptions;
    } variants[] = {{"encrypted.zip", {"-r", "-q", "-P", "secret"}},
                    {"zip64.zip", {"-r", "-q", "-fz", "-P", "secret"}}};
    for (const Variant& variant : variants) {
        const QString archivePath = Path(variant.fName);
        ASSERT_EQ(ZipTestSupport::Run("zip", variant.fOptions + QStringList{archivePath} + items, source), 0);
        ZipArchive archive(archivePath);
        EXPECT_TRUE(archive.GetFileList().contains("PrinterFiles/x.joboptions")) << variant.fName;

        // The variant's name is part of the folder's name, so files left by the first variant
        // cannot make the second one pass.
        const QString destination = Path(QString("out_") + variant.fName);
        ASSERT_TRUE(ExtractAll(archive, destination, "secret")) << variant.fName << archive.GetLastError().toStdString();
        EXPECT_EQ(FilesBelow(destination), FilesBelow(source)) << variant.fName;
        for (const QString& file : FilesBelow(source))
            EXPECT_EQ(ReadBytes(destination + "/" + file), ReadBytes(source + "/" + file)) << file.toStdString();
        // FilesBelow does not report folders, so the empty one is checked here.
        EXPECT_TRUE(QFileInfo(destination + "/EmptyFolder").isDir());
        EXPECT_EQ(archive.ExtractToMemory(QRegExp(".*\\.prefs"), "secret"), Repeat("#BEGINPREFS\r\n", 300));

        // The static extraction reads the same archive.
        const QString helperDestination = Path(QString("helper_") + variant.fName);
        // Extracts into a folder of its own; in the walk's folder the files would be there already
        // and the comparison would prove nothing.
        ASSERT_TRUE(ZipHelper::extractFiles(archivePath, helperDestination, true, "secret", false, 0));
        EXPECT_EQ(FilesBelow(helperDestination), FilesBelow(source)) << variant.fName;
        EXPECT_EQ(ReadBytes(helperDestination + "/PrinterFiles/x.joboptions"), AllBytes(40));
    }
}

TEST_F(ZipArchiveTest, WrongPasswordFailsWithoutLeavingFileOrBytes)
{
    const QString source = Path("source");
    const QStringList items = MakeSourceTree(source);
    const QString archivePath = Path("encrypted.zip");
    ASSERT_EQ(ZipTestSupport::Run("zip", QStringList{"-r", "-q", "-P", "secret", archivePath} + items, source), 0);

    ZipArchive archive(archivePath);
    const QString destination = Path("out");
    // Counts the entries really tried, since the loop skips some and would also pass if it skipped
    // them all.
    int files = 0;
    for (archive.StartIterate(); !archive.AtEnd(); archive.Next()) {
        const QString name = archive.GetCurrentFileName();
        // An empty entry carries nothing but the header's one check byte,
        // which a wrong password passes once in 256 tries: only entries with
        // data can prove a wrong password wrong.
        if (name.endsWith('/') || name == "empty.txt")
            continue;
        ++files;
        EXPECT_FALSE(archive.ExtractCurrentFile(destination, "wrong", 0)) << name.toStdString();
        // A wrong password that passes the check byte fails on the data,
        // whose message names the archive in its native form.
        const QString error = archive.GetLastError();
        EXPECT_TRUE(error.contains(name) || error.contains(Orlavex::FileHandlerNative::toNativeSeparators(archivePath)))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(destination + "/" + name)) << name.toStdString();
        // An empty array is the sole sign of failure in the return value, so the log has to grow
        // by at least one line for this call as well.
        const int logged = static_cast<int>(fLog.fLines.size());
        EXPECT_EQ(archive.ExtractCurrentToMemory("wrong"), QByteArray()) << name.toStdString();
        EXPECT_GT(static_cast<int>(fLog.fLines.size()), logged);
        // Without a password the encrypted bytes do not pass either.
        EXPECT_FALSE(archive.ExtractCurrentFile(destination, QString(), 0)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(destination + "/" + name)) << name.toStdString();
    }
    // Project.prefs, x.joboptions and the file with the non-ASCII name are the entries that carry
    // data.
    EXPECT_EQ(files, 3);
}

// Six of the seven names lead outside: by "..", by ".." behind a harmless folder, by a backslash,
// as an absolute path, by a drive letter and as a network share. Refusing one must not end the
// walk, because the good entry comes last.
TEST_F(ZipArchiveTest, EntriesLeavingTheDestinationAreRefused)
{
    const QString archivePath = Path("traversal.zip");
    const QString absolute = Path("absolute.txt");
    const QStringList names = {"../evil1.txt", "PrinterFiles/../../evil2.txt", "..\\evil3.txt", absolute,
                               "C:/evil4.txt", "\\\\server\\share\\evil5.txt", "PrinterFiles/ok.joboptions"};
    ASSERT_EQ(RunPython(ZipFixtures::PythonNamedEntriesScript(), QStringList{archivePath} + names, Folder()), 0);

    // Three levels deep, so that a climb would still land inside the test folder, where the search
    // below finds it. For example, "../evil1.txt" would become d1/d2/evil1.txt.
    const QString destination = Path("d1/d2/d3");
    ZipArchive archive(archivePath);
    QStringList extracted;
    for (archive.StartIterate(); !archive.AtEnd(); archive.Next())
        if (archive.ExtractCurrentFile(destination, QString(), 0))
            extracted.append(archive.GetCurrentFileName());
    EXPECT_EQ(extracted, QStringList{"PrinterFiles/ok.joboptions"});
    // One line for each refused name, which is 7 - 1 = 6 here.
    EXPECT_EQ(fLog.Count("Entry name leads outside the destination: "), names.size() - 1);

    // Searches the whole test folder, not just the destination, as a file written by mistake would
    // lie beside or above it.
    QStringList everything = FilesBelow(Folder());
    everything.removeAll("traversal.zip");
    EXPECT_EQ(everything, QStringList{"d1/d2/d3/PrinterFiles/ok.joboptions"});
}

// StartIterate returns 0 both for an archive that cannot be opened and for one that opens without
// entries. Callers that must tell them apart need the log or the stored error.
TEST_F(ZipArchiveTest, MissingTruncatedAndEmptyArchivesHaveNoEntries)
{
    ZipArchive missing(Path("missing.zip"));
    EXPECT_EQ(missing.StartIterate(), 0);
    EXPECT_TRUE(missing.AtEnd());
    // A failed open is not remembered: the second call tries again and logs again, hence the count
    // of 2 below.
    EXPECT_EQ(missing.StartIterate(), 0);
    EXPECT_EQ(fLog.Count("Can't open zip archive: " + Path("missing.zip").replace('/', '\\')), 2);
    EXPECT_EQ(fLog.fLines.back().fContext, "Orlavex::ZipArchive::OpenArchive");
    EXPECT_FALSE(missing.Next());

    const QByteArray plain = ReadBytes(MakePlainArchive());
    // Keeps the first 60 percent. The end record and the directory's end sit at the back of a zip
    // file, so the cut removes what a reader needs to find the entries.
    WriteBytes(Path("truncated.zip"), plain.left(plain.size() * 6 / 10));
    ZipArchive truncated(Path("truncated.zip"));
    EXPECT_EQ(truncated.StartIterate(), 0);
    EXPECT_TRUE(truncated.GetFileList().isEmpty());

    ASSERT_EQ(RunPython("import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').close()", {Path("empty.zip")},
                        Folder()),
              0);
    // This archive consists of an end record alone and is valid, so the walk is at its end from
    // the start and there is no current name.
    ZipArchive empty(Path("empty.zip"));
    EXPECT_EQ(empty.StartIterate(), 0);
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.GetCurrentFileName(), QString());
}

// A failed open keeps why the archive's file did not open; a file that
// opened and is no archive has no such cause, and neither has an open that
// succeeds afterwards.
TEST_F(ZipArchiveTest, AFailedOpenKeepsWhyTheFileDidNotOpen)
{
    // MakePlainArchive also leaves plain.zip in the test folder, which the last part of this test
    // opens.
    const QByteArray plain = ReadBytes(MakePlainArchive());
    WriteBytes(Path("truncated.zip"), plain.left(plain.size() / 2));
    ZipArchive missing(Path("missing.zip"));
    EXPECT_EQ(missing.StartIterate(), 0);
    EXPECT_EQ(missing.GetFileOpenError(), uint32_t(ERROR_FILE_NOT_FOUND));
    ZipArchive truncated(Path("truncated.zip"));
    EXPECT_EQ(truncated.StartIterate(), 0);
    EXPECT_EQ(truncated.GetFileOpenError(), 0u);

    // Memory runs out inside the open of the file.
    ZipArchive archive(Path("plain.zip"));
    // The allocation failure is tied to CreateFileW, so that memory runs out in the file open and
    // not in some other step of StartIterate. Both settings are global and have to be cleared
    // before the next open; the check in between is an EXPECT, so that the clearing is reached in
    // any case.
    Win32Shim::WatchCalls("CreateFileW");
    HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, 1);
    EXPECT_EQ(archive.StartIterate(), 0);
    HostRuntime::FailAllocationAt(0);
    Win32Shim::WatchCalls("");
    EXPECT_EQ(archive.GetFileOpenError(), uint32_t(ERROR_NOT_ENOUGH_MEMORY));
    // The same object opens the file now, which shows that the earlier failure neither sticks to
    // it nor leaves its old error code behind.
    EXPECT_GT(archive.StartIterate(), 0);
    EXPECT_EQ(archive.GetFileOpenError(), 0u);
}

// An archive path that names a pipe no process writes to, or a device, is no
// archive: reading it (and writing it, for the pipe) fails at once, where the
// first read of the pipe would wait for good.
TEST_F(ZipArchiveTest, APipeOrADeviceIsNoArchive)
{
    // With no process at the other end, a plain open or read of this pipe would block and hang the
    // test. /dev/zero is the opposite case, a device whose data has no end.
    const QString pipe = Path("pipe.zip");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        ZipArchive archive(path);
        EXPECT_EQ(archive.StartIterate(), 0);
        EXPECT_TRUE(archive.AtEnd());
        EXPECT_EQ(fLog.Count("Can't open zip archive: " + QString(path).replace('/', '\\')), 1);
    }
    Orlavex::ZipArchiver archiver(pipe);
    EXPECT_FALSE(archiver.StartWriting(false, QString(), 6));
}

TEST_F(ZipArchiveTest, WalkEndsWhereTheDirectoryEndsWhenTheEntryCountLies)
{
    const QString archivePath = Path("lying.zip");
    ASSERT_EQ(RunPython(ZipFixtures::PythonNamedEntriesScript(), {archivePath, "a.txt", "b.txt"}, Folder()), 0);
    QByteArray bytes = ReadBytes(archivePath);
    // Finds the signature of the end record, searched from the back because that record comes
    // last.
    const int end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(end, 0);
    // Both counts are 16-bit little-endian fields. With two entries their high bytes are 0, so
    // setting the low byte to 200 makes each field read 200.
    bytes[end + 8] = char(200);  // entries on this disk
    bytes[end + 10] = char(200);  // entries in all
    WriteBytes(archivePath, bytes);

    ZipArchive archive(archivePath);
    // The return value is the count the end record states, not the number of entries found. A loop
    // that trusted it would run 198 steps too far; Next and AtEnd go by the directory.
    ASSERT_EQ(archive.StartIterate(), 200);
    EXPECT_TRUE(archive.Next());
    EXPECT_FALSE(archive.Next());
    EXPECT_TRUE(archive.AtEnd());
    EXPECT_EQ(archive.GetFileList(), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(ZipArchiveTest, CorruptEntryFailsAndLeavesNothing)
{
    const QString archivePath = Path("corrupt.zip");
    ASSERT_EQ(RunPython(ZipFixtures::PythonCorruptEntryScript(), {archivePath}, Folder()), 0);
    ZipArchive archive(archivePath);
    ASSERT_EQ(archive.StartIterate(), 1);
    EXPECT_FALSE(archive.ExtractCurrentFile(Path("out"), QString(), 0));
    EXPECT_FALSE(QFileInfo::exists(Path("out/big.txt")));
    // An archive object that has done nothing supplies the message for "no error", so the test
    // needs no fixed text to see that a failure was recorded.
    EXPECT_NE(archive.GetLastError(), ZipArchive("x").GetLastError());
    EXPECT_EQ(archive.ExtractCurrentToMemory(QString()), QByteArray());
    EXPECT_GE(fLog.fLines.size(), 1u);
    EXPECT_EQ(fLog.fLines.back().fContext, "Orlavex::ZipArchive::ExtractCurrentToMemory");
    // The only entry was the corrupt one: a failed extraction still lets the walk move on and end
    // normally.
    EXPECT_FALSE(archive.Next());
    EXPECT_TRUE(archive.AtEnd());
}

// Zeros deflated ("bomb.bin", a few KB that inflate to argv[2] bytes) and
// a small entry ("claim.bin") whose directory entries state argv[3] bytes;
// argv[4], when given, names an Info-ZIP archive whose sizes are set to 1000
// so that its entries inflate far past what they state.
const char* const cBoundFixturesScript = R"PY(
import struct, sys, zipfile
out, bomb, claim = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('bomb.bin', bytes(bomb))
    z.writestr('claim.bin', bytes(1000))
def restate(path, name, size):
    data = bytearray(open(path, 'rb').read())
    for signature, size_at, length_at, name_at in ((b'PK\x01\x02', 24, 28, 46), (b'PK\x03\x04', 22, 26, 30)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from('<H', data, at + length_at)[0]
            if data[at + name_at:at + name_at + length] == name:
                struct.pack_into('<I', data, at + size_at, size)
            at = data.find(signature, at + 4)
    open(path, 'wb').write(bytes(data))
restate(out, b'claim.bin', claim)
if len(sys.argv) > 4:
    restate(sys.argv[4], b'zeros.bin', 1000)
)PY";

// A bomb, an entry stating more than 2 GiB and an encrypted entry that
// inflates past what it states: each is refused before more than the bound
// is held, and says that size was the reason.
TEST_F(ZipArchiveTest, EntriesPastTheBoundAreRefusedBeforeTheyAreHeld)
{
    // 4 MiB is 4,194,304 bytes. The claim of 3 GiB is 3,221,225,472, above the 2,147,483,647 a
    // signed 32-bit size can hold, yet still within the unsigned 32-bit size field the script
    // patches.
    const qint64 bombSize = 4 << 20;
    const qint64 claimed = qint64(3) << 30;
    WriteBytes(Path("tree/zeros.bin"), QByteArray(int(bombSize), '\0'));
    // Runs inside "tree" so that the entry is called plain "zeros.bin", the name the script looks
    // for when it restates the size.
    ASSERT_EQ(ZipTestSupport::Run("zip", {"-q", "-P", "secret", Path("liar.zip"), "zeros.bin"}, Path("tree")), 0);
    ASSERT_EQ(RunPython(cBoundFixturesScript,
                        {Path("bounds.zip"), QString::number(bombSize), QString::number(claimed), Path("liar.zip")},
                        Folder()),
              0);
    // Makes sure the bomb really is one. Deflate shrinks zeros by about 1,000 to 1, so 4 MiB take
    // some 4 KB.
    ASSERT_LT(QFileInfo(Path("bounds.zip")).size(), 16 * 1024);

    // The first row has a bound equal to the size, which must still pass. In the last row the
    // stated 1,000 bytes are below the bound of 1,048,576, so a check of the stated size lets it
    // through and the refusal has to come while the data inflates to 4,194,304.
    const struct {
        const char* fName;
        const char* fArchive;
        const char* fPassword;
        qint64 fStated;
        qint64 fBound;
        bool fRefused;
    } cCases[] = {
        {"bomb within its bound", "bounds.zip", "", bombSize, bombSize, false},
        {"bomb", "bounds.zip", "", bombSize, 1 << 20, true},
        {"claim past 2 GiB", "bounds.zip", "", claimed, bombSize, true},
        {"encrypted entry inflating past its statement", "liar.zip", "secret", 1000, 1 << 20, true},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        ZipArchive archive(Path(test.fArchive));
        ASSERT_GE(archive.StartIterate(), 1);
        // Finds the entry by its stated size. The loop also stops when the directory ends, so the
        // assertion after it is what proves the entry was found.
        while (archive.GetCurrentUncompressedSize() != test.fStated && archive.Next()) {
        }
        ASSERT_EQ(test.fStated, archive.GetCurrentUncompressedSize());
        // Starts as the opposite of the expected value, so the test fails if the call leaves the
        // flag untouched, for a refusal and for a success alike.
        bool tooLarge = !test.fRefused;
        const QByteArray bytes = archive.ExtractCurrentToMemory(test.fPassword, test.fBound, &tooLarge);
        EXPECT_EQ(test.fRefused, tooLarge);
        EXPECT_EQ(test.fRefused ? 0 : test.fStated, bytes.size());
    }
    // Without a bound of its own, an entry stating more than a QByteArray
    // holds is refused too, without being inflated.
    ZipArchive archive(Path("bounds.zip"));
    archive.StartIterate();
    // Moves on to claim.bin, the second entry. If the walk stayed on the bomb, its 4 MiB would
    // come back and the check below would fail.
    archive.Next();
    EXPECT_EQ(archive.ExtractCurrentToMemory(QString()), QByteArray());
}

}  // namespace

}  // namespace ZipArchiveTests
