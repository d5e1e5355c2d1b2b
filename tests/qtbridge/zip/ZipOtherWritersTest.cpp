// Archives of other writers (tests/data/zip, made by Python's zipfile with
// ZipOtherWritersArchives.py here): every entry point of the reader gives the bytes
// Python's zipfile reads, or refuses the entry, and goes on to the entries
// after it.
#include <gtest/gtest.h>

#include <map>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipOtherWritersTests {

using Orlavex::ZipArchive;
using ZipTestSupport::ReadBytes;

namespace {

enum class Verdict { cRead, cRefused };

struct ArchiveCase {
    const char* fArchive;  // in tests/data/zip, between "before.txt" and "after.txt"
    const char* fEntry;
    Verdict fOurs;
    Verdict fPython;
    int fUnsupportedMethod;  // the method named in the refusal; 0 for none
};

const ArchiveCase cArchiveCases[] = {
    // Zero runs whose deflate stream still holds output when all of its
    // compressed bytes have been taken, read in pieces of 16 and 64 KB.
    {"zeros-32769.zip", "zeros.bin", Verdict::cRead, Verdict::cRead, 0},
    {"zeros-65537.zip", "zeros.bin", Verdict::cRead, Verdict::cRead, 0},
    {"zeros-65540.zip", "zeros.bin", Verdict::cRead, Verdict::cRead, 0},
    {"zeros-131073.zip", "zeros.bin", Verdict::cRead, Verdict::cRead, 0},
    // Deflated, without a single compressed byte: empty.
    {"deflated-no-bytes.zip", "empty.txt", Verdict::cRead, Verdict::cRead, 0},
    // Methods the reader has no inflater for; the bzip2 stream is exactly as
    // long as the size the entry states.
    {"bzip2.zip", "bzip2.bin", Verdict::cRefused, Verdict::cRead, 12},
    {"lzma.zip", "lzma.txt", Verdict::cRefused, Verdict::cRead, 14},
    {"implode.zip", "implode.txt", Verdict::cRefused, Verdict::cRefused, 6},
    // Sizes in zip64 fields: of the local header only, and there another
    // size than the directory's (refused as the zip library refuses other
    // sizes of a local header that disagree with the directory; Python reads
    // the directory only); of the local header and the directory; and one
    // the data do not have.
    {"zip64-local.zip", "hello.txt", Verdict::cRead, Verdict::cRead, 0},
    {"zip64-local-differs.zip", "hello.txt", Verdict::cRefused, Verdict::cRead, 0},
    {"zip64-stored.zip", "hello.txt", Verdict::cRead, Verdict::cRead, 0},
    {"zip64-deflated.zip", "hello.txt", Verdict::cRead, Verdict::cRead, 0},
    {"zip64-wrong-size.zip", "hello.txt", Verdict::cRefused, Verdict::cRefused, 0},
};

QString FixturePath(const char* inArchive)
{
    return QStringLiteral(G_TEST_DATA_DIR "/zip/") + inArchive;
}

// Every entry of the archives as Python's zipfile reads it: its bytes, or
// absent from the map when zipfile refuses it.
typedef std::map<QString, std::map<QString, QByteArray>> PythonEntries;

PythonEntries ReadWithPython(const QString& inFolder)
{
    const char* script = R"PY(
import sys, zipfile
for path in sys.argv[1:]:
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            try:
                print('%s|%s|read|%s' % (path, info.filename, z.read(info).hex()))
            except (zipfile.BadZipFile, NotImplementedError) as error:
                print('%s|%s|refused|' % (path, info.filename))
)PY";
    QStringList paths;
    for (const ArchiveCase& c : cArchiveCases)
        paths.append(FixturePath(c.fArchive));
    QByteArray output;
    EXPECT_EQ(ZipTestSupport::RunPython(script, paths, inFolder, &output), 0) << output.toStdString();
    PythonEntries entries;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('|');
        if (fields.size() == 4 && fields[2] == "read")
            entries[QString::fromUtf8(fields[0])][QString::fromUtf8(fields[1])] = QByteArray::fromHex(fields[3]);
    }
    return entries;
}

class ZipOtherWritersTest : public ZipTestSupport::ZipTest {};

TEST_F(ZipOtherWritersTest, EveryEntryPointReadsWhatPythonReadsOrRefusesTheEntry)
{
    const PythonEntries python = ReadWithPython(Folder());
    for (const ArchiveCase& c : cArchiveCases) {
        SCOPED_TRACE(c.fArchive);
        const QString archivePath = FixturePath(c.fArchive);
        const std::map<QString, QByteArray>& pythonBytes = python.at(archivePath);
        EXPECT_EQ(pythonBytes.count(c.fEntry) == 1, c.fPython == Verdict::cRead);
        ASSERT_EQ(pythonBytes.count("before.txt"), 1u);
        ASSERT_EQ(pythonBytes.count("after.txt"), 1u);
        const bool refused = c.fOurs == Verdict::cRefused;
        const QString unsupported =
            QStringLiteral("Unsupported compression method %1: %2").arg(c.fUnsupportedMethod).arg(c.fEntry);

        // The walk: into memory and into a folder, entry by entry.
        ZipArchive archive(archivePath);
        ASSERT_EQ(archive.StartIterate(), 3);
        const QString walked = Path(QString("walk_") + c.fArchive);
        QStringList names;
        for (; !archive.AtEnd(); archive.Next()) {
            const QString name = archive.GetCurrentFileName();
            names.append(name);
            SCOPED_TRACE(name.toStdString());
            const bool refusedHere = refused && name == c.fEntry;
            const QByteArray expected = refusedHere ? QByteArray() : pythonBytes.at(name);
            EXPECT_EQ(archive.ExtractCurrentToMemory(QString()), expected);
            EXPECT_EQ(archive.ExtractCurrentFile(walked, QString(), 0), !refusedHere);
            EXPECT_EQ(ReadBytes(walked + "/" + name), refusedHere ? QByteArray("<missing>") : expected);
            if (refusedHere && c.fUnsupportedMethod != 0) {
                EXPECT_EQ(archive.GetLastError(),
                          QString("Can't read file %1 from %2: its compression method %3 is not supported.")
                              .arg(c.fEntry, QString(archivePath).replace('/', '\\'))
                              .arg(c.fUnsupportedMethod));
            }
        }
        EXPECT_EQ(names, QStringList({"before.txt", c.fEntry, "after.txt"}));
        if (c.fUnsupportedMethod != 0) {
            EXPECT_EQ(fLog.Count(unsupported), 1);  // from the memory extraction
        }

        // The static extraction stops at an entry it refuses; the files
        // before it stay.
        const QString extracted = Path(QString("helper_") + c.fArchive);
        QDir().mkpath(extracted);  // a top-level file goes straight into it
        EXPECT_EQ(ZipHelper::extractFiles(archivePath, extracted, false, QString(), false, 0), !refused);
        EXPECT_EQ(ReadBytes(extracted + "/before.txt"), pythonBytes.at("before.txt"));
        EXPECT_EQ(ReadBytes(extracted + "/" + c.fEntry), refused ? QByteArray("<missing>") : pythonBytes.at(c.fEntry));
        EXPECT_EQ(ReadBytes(extracted + "/after.txt"), refused ? QByteArray("<missing>") : pythonBytes.at("after.txt"));
        if (c.fUnsupportedMethod != 0) {
            EXPECT_EQ(fLog.Count(unsupported), 2);
        }
    }
}

}  // namespace

}  // namespace ZipOtherWritersTests
