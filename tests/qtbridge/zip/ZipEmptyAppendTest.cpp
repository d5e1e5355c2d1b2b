// Appending nothing to an archive that has zip64 end records: the zip
// library writes the same central directory again with a shorter tail (the
// end record alone) over the old one. Each row appends nothing in one of the
// three ways a caller can (no entry, a file that does not exist, an empty
// folder's contents); the call succeeds and every reader still finds every
// entry: the file ends with the records just written, and they have the
// zip64 records they need.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>

#include <vector>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipHelper.h"
#include "shim/Win32ShimFaults.h"
#include "tests/qtbridge/zip/ZipBigArchives.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipEmptyAppendTests {

using ZipBigArchives::Kind;
using ZipTestSupport::ReadBytes;

namespace {

enum class Append {
    cNoEntry,      // ZipArchiver starts and finishes appending
    cMissingFile,  // ZipArchiver is given a file that does not exist
    cEmptyFolder,  // ZipHelper::compressFolderContents of an empty folder
};

struct EmptyAppendCase {
    const char* fName;  // "LongCheck" in it: a row of the long checks
    Kind fArchive;
    Append fAppend;
};

const EmptyAppendCase cEmptyAppendCases[] = {
    // Three entries whose zip64 records the count no longer needs.
    {"SmallWithZip64RecordsNoEntry", Kind::cSmallWithZip64Records, Append::cNoEntry},
    {"SmallWithZip64RecordsMissingFile", Kind::cSmallWithZip64Records, Append::cMissingFile},
    {"SmallWithZip64RecordsEmptyFolder", Kind::cSmallWithZip64Records, Append::cEmptyFolder},
    {"Ours65535NoEntry", Kind::cOurs65535, Append::cNoEntry},
    {"Ours65535MissingFile", Kind::cOurs65535, Append::cMissingFile},
    {"Ours65535EmptyFolder", Kind::cOurs65535, Append::cEmptyFolder},
    {"Ours65536NoEntry", Kind::cOurs65536, Append::cNoEntry},
    {"Ours65536MissingFile", Kind::cOurs65536, Append::cMissingFile},
    {"Ours65536EmptyFolder", Kind::cOurs65536, Append::cEmptyFolder},
    // Python's zip64 end records.
    {"Python70000NoEntryLongCheck", Kind::cPython70000, Append::cNoEntry},
    {"Python70000MissingFileLongCheck", Kind::cPython70000, Append::cMissingFile},
    {"Python70000EmptyFolderLongCheck", Kind::cPython70000, Append::cEmptyFolder},
    // Every entry written by ZipArchiver, one by one.
    {"OursWhole65536NoEntryLongCheck", Kind::cOursWhole65536, Append::cNoEntry},
    {"OursWhole65536MissingFileLongCheck", Kind::cOursWhole65536, Append::cMissingFile},
    {"OursWhole65536EmptyFolderLongCheck", Kind::cOursWhole65536, Append::cEmptyFolder},
};

class ZipEmptyAppend : public ZipTestSupport::ZipTest {
protected:
    // Appends nothing to inArchive the row's way; whether the call succeeded.
    bool AppendNothing(Append inAppend, const QString& inArchive)
    {
        switch (inAppend) {
        case Append::cNoEntry: {
            Orlavex::ZipArchiver archiver(inArchive);
            return archiver.StartWriting(true, QString(), -1) && archiver.FinishWriting();
        }
        case Append::cMissingFile: {
            Orlavex::ZipArchiver archiver(inArchive);
            if (!archiver.StartWriting(true, QString(), -1))
                return false;
            EXPECT_FALSE(archiver.AddFile(Path("missing.txt"), "missing.txt", 0, false, true));
            return archiver.FinishWriting();
        }
        case Append::cEmptyFolder:
            QDir().mkpath(Path("empty"));
            return ZipHelper::compressFolderContents(Path("empty"), inArchive, false, QString(), -1, true);
        }
        return false;
    }
};

class ZipEmptyAppendTest : public ZipEmptyAppend, public ::testing::WithParamInterface<EmptyAppendCase> {};

TEST_P(ZipEmptyAppendTest, EveryEntryStays)
{
    const EmptyAppendCase& c = GetParam();
    if (QString(c.fName).contains("LongCheck") && !ZipTestSupport::LongChecksWanted())
        GTEST_SKIP() << ZipTestSupport::LongCheckSkipped();
    const ZipBigArchives::BigArchive archive = ZipBigArchives::CopyTo(c.fArchive, Path("archive.zip"));
    ASSERT_FALSE(archive.fPath.isEmpty());
    const QByteArray before = ReadBytes(archive.fPath);

    EXPECT_TRUE(AppendNothing(c.fAppend, archive.fPath));

    const QByteArray after = ReadBytes(archive.fPath);
    if (archive.fCount >= 0xFFFF) {
        // The count needs the zip64 records: the archive is as it was, its
        // comment included (the zip library forgets it when the archive
        // has zip64 records).
        EXPECT_TRUE(after == before) << "the archive changed: " << before.size() << " bytes before, " << after.size()
                                     << " after";
    } else {
        // The end record alone, as the library wrote it, and every entry as
        // Python reads it.
        EXPECT_EQ(after.right(22).left(4), QByteArray("PK\x05\x06"));
        EXPECT_FALSE(after.contains(QByteArray("PK\x06\x06")));
        const std::vector<ZipFixtures::DumpedEntry> entries =
            ZipFixtures::DumpWithPython(archive.fPath, QString(), Folder());
        ASSERT_EQ(static_cast<int>(entries.size()), archive.fCount);
        EXPECT_EQ(entries.back().fName, archive.fLastName);
        EXPECT_EQ(entries.back().fContent, archive.fLast);
    }

    // Our reader counts every entry and starts at the first; Info-ZIP tests
    // every entry's data.
    Orlavex::ZipArchive reader(archive.fPath);
    EXPECT_EQ(reader.StartIterate(), archive.fCount);
    EXPECT_EQ(reader.GetCurrentFileName(), archive.fFirstName);
    if (!ZipTestSupport::HasProgram("unzip"))
        return;  // the rest is Info-ZIP's view
    QByteArray output;
    EXPECT_EQ(ZipTestSupport::Run("unzip", {"-tq", archive.fPath}, Folder(), &output), 0) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, ZipEmptyAppendTest, ::testing::ValuesIn(cEmptyAppendCases),
                         [](const ::testing::TestParamInfo<EmptyAppendCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// An archive whose end cannot be set after the library's close is not the
// archive the library wrote: the call fails and says so.
class ZipEmptyAppendFaultTest : public ZipEmptyAppend {};

TEST_F(ZipEmptyAppendFaultTest, AnEndThatCannotBeSetFailsTheCall)
{
    for (const Append append : {Append::cNoEntry, Append::cEmptyFolder}) {
        SCOPED_TRACE(static_cast<int>(append));
        const QString path = Path(QString("archive%1.zip").arg(static_cast<int>(append)));
        ASSERT_FALSE(ZipBigArchives::CopyTo(Kind::cSmallWithZip64Records, path).fPath.isEmpty());
        Win32Shim::FailCall("SetEndOfFile", 1, ERROR_DISK_FULL);
        EXPECT_FALSE(AppendNothing(append, path));
        EXPECT_TRUE(Win32Shim::HasFailedCall());
        Win32Shim::EndCallFaults();
    }
    EXPECT_EQ(fLog.Count("Error in closing file: "), 2);
}

}  // namespace

}  // namespace ZipEmptyAppendTests
