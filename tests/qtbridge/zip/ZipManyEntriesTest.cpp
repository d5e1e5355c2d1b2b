// Archives of 65,535 entries and more: the end record's count field holds
// 65,535 at most, so such an archive needs the zip64 end record and its
// locator for a reader to find every entry. Each row takes an archive built
// once per program (ZipBigArchives.h) and may add to it through one of the
// two writers, then our reader, Python's zipfile and Info-ZIP's unzip -t
// must all find every entry.
#include <gtest/gtest.h>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipBigArchives.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipManyEntriesTests {

using Orlavex::ZipArchive;
using Orlavex::ZipArchiver;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::RunPython;
using ZipTestSupport::WriteBytes;

namespace {

using ZipBigArchives::Kind;

// Prints the entry count, the last entry's name and content, and the comment.
const char* const cPythonSummaryScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    infos = z.infolist()
    print('%d|%s|%s|%s' % (len(infos), infos[-1].filename, z.read(infos[-1]).decode(), z.comment.decode()))
)PY";

enum class Writer {
    cBuilt,            // the archive as it was built (ZipBigArchives)
    cArchiverAppends,  // ZipArchiver adds one entry to it
    cHelperAppends,    // ZipHelper::compressItem adds one file to it
};

struct ManyEntriesCase {
    const char* fName;  // "LongCheck" in it: a row of the long checks
    Kind fArchive;
    Writer fWriter;
};

const ManyEntriesCase cManyEntriesCases[] = {
    // ZipArchiver adds one entry to Python's 65,534: exactly 65,535 after
    // the append; the comment of the archive stays.
    {"ArchiverAppendsTo65534", Kind::cOurs65535, Writer::cBuilt},
    // Python's end record says 0xFFFF entries, and so many there are.
    {"HelperAppendsToFullCount65535LongCheck", Kind::cPython65535, Writer::cHelperAppends},
    {"ArchiverAppendsToZip64Of70000LongCheck", Kind::cPython70000, Writer::cArchiverAppends},
    {"ArchiverCreates65536LongCheck", Kind::cOursWhole65536, Writer::cBuilt},
};

class ZipManyEntriesTest : public ZipTestSupport::ZipTest, public ::testing::WithParamInterface<ManyEntriesCase> {
protected:
    // Writes the row's archive; what it must read back with.
    void WriteArchive(const ManyEntriesCase& inCase, ZipBigArchives::BigArchive& outArchive)
    {
        outArchive = ZipBigArchives::CopyTo(inCase.fArchive, Path("many.zip"));
        ASSERT_FALSE(outArchive.fPath.isEmpty());
        if (inCase.fWriter == Writer::cBuilt)
            return;
        WriteBytes(Path("added.txt"), "the added entry");
        if (inCase.fWriter == Writer::cArchiverAppends) {
            ZipArchiver archiver(outArchive.fPath);
            ASSERT_TRUE(archiver.StartWriting(true, QString(), -1));
            ASSERT_TRUE(archiver.AddFile(Path("added.txt"), "added.txt", 0, false, true));
            ASSERT_TRUE(archiver.FinishWriting());
        } else {
            ASSERT_TRUE(
                ZipHelper::compressItem(Path("added.txt"), outArchive.fPath, false, QString(), -1, QString(), true));
        }
        ++outArchive.fCount;
        outArchive.fLastName = "added.txt";
        outArchive.fLast = "the added entry";
    }
};

TEST_P(ZipManyEntriesTest, EveryReaderFindsEveryEntry)
{
    const ManyEntriesCase& c = GetParam();
    if (QString(c.fName).contains("LongCheck") && !ZipTestSupport::LongChecksWanted())
        GTEST_SKIP() << ZipTestSupport::LongCheckSkipped();
    ZipBigArchives::BigArchive written;
    WriteArchive(c, written);
    if (HasFatalFailure())
        return;
    const QString archive = written.fPath;
    const int count = written.fCount;
    const QString lastName = written.fLastName;
    const QByteArray last = written.fLast;

    // One walk: every entry by name, the last one's content.
    ZipArchive reader(archive);
    QStringList names;
    QByteArray lastRead;
    EXPECT_EQ(reader.StartIterate(), count);
    for (; !reader.AtEnd(); reader.Next()) {
        names.append(reader.GetCurrentFileName());
        if (reader.GetCurrentIndex() == count - 1)
            lastRead = reader.ExtractCurrentToMemory(QString());
    }
    ASSERT_EQ(names.size(), count);
    EXPECT_EQ(names.first(), written.fFirstName);
    EXPECT_EQ(names.last(), lastName);
    EXPECT_EQ(lastRead, last);

    QByteArray summary;
    ASSERT_EQ(RunPython(cPythonSummaryScript, {archive}, Folder(), &summary), 0) << summary.toStdString();
    EXPECT_EQ(summary.trimmed(), QString("%1|%2|%3|%4").arg(count).arg(lastName, last, written.fComment).toUtf8());

    if (!ZipTestSupport::HasProgram("unzip"))
        return;  // the rest is Info-ZIP's view
    QByteArray output;
    EXPECT_EQ(ZipTestSupport::Run("unzip", {"-tq", archive}, Folder(), &output), 0) << output.toStdString();
    // The totals of every entry in the directory ("65535 files, ...").
    ASSERT_EQ(ZipTestSupport::Run("unzip", {"-Zt", archive}, Folder(), &output), 0);
    EXPECT_TRUE(output.startsWith(QByteArray::number(count) + " files,")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, ZipManyEntriesTest, ::testing::ValuesIn(cManyEntriesCases),
                         [](const ::testing::TestParamInfo<ManyEntriesCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// Archives of fewer entries end as they always did: the 22-byte end record
// alone, without zip64 records.
class ZipSmallArchiveEndTest : public ZipTestSupport::ZipTest {};

TEST_F(ZipSmallArchiveEndTest, EndsWithTheEndRecordAlone)
{
    WriteBytes(Path("a.txt"), "a");
    ZipArchiver archiver(Path("small.zip"));
    ASSERT_TRUE(archiver.StartWriting(false, QString(), -1));
    ASSERT_TRUE(archiver.AddFile(Path("a.txt"), "a.txt", 0, false, true));
    ASSERT_TRUE(archiver.FinishWriting());
    ASSERT_TRUE(ZipHelper::compressItem(Path("a.txt"), Path("small2.zip"), false, QString(), -1, QString(), true));
    for (const QString& archive : {Path("small.zip"), Path("small2.zip")}) {
        const QByteArray bytes = ReadBytes(archive);
        EXPECT_EQ(bytes.right(22).left(4), QByteArray("PK\x05\x06"));
        EXPECT_FALSE(bytes.contains(QByteArray("PK\x06\x06")));
        EXPECT_FALSE(bytes.contains(QByteArray("PK\x06\x07")));
    }
}

}  // namespace

}  // namespace ZipManyEntriesTests
