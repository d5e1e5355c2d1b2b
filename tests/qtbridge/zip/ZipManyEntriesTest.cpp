// Archives of 65,535 entries and more: the end record's count field holds
// 65,535 at most, so such an archive needs the zip64 end record and its
// locator for a reader to find every entry. Each row writes (or adds to) an
// archive through one of the two writers, then our reader, Python's zipfile
// and Info-ZIP's unzip -t must all find every entry.
#include <gtest/gtest.h>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipManyEntriesTests {

using Orlavex::ZipArchive;
using Orlavex::ZipArchiver;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::RunPython;
using ZipTestSupport::WriteBytes;

namespace {

// An archive of Python's with argv[2] stored entries "e/000000.txt", ...,
// each holding its number; argv[3], when given, is the archive's comment.
// Python writes the zip64 end records from 65,535 entries on.
const char* const cPythonManyEntriesScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr('e/%06d.txt' % i, b'%d' % i)
    if len(sys.argv) > 3:
        z.comment = sys.argv[3].encode()
)PY";

// Prints the entry count, the last entry's name and content, and the comment.
const char* const cPythonSummaryScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    infos = z.infolist()
    print('%d|%s|%s|%s' % (len(infos), infos[-1].filename, z.read(infos[-1]).decode(), z.comment.decode()))
)PY";

enum class Writer {
    cArchiverCreates,  // ZipArchiver writes every entry into a new archive
    cArchiverAppends,  // ZipArchiver adds one entry to Python's archive
    cHelperAppends,    // ZipHelper::compressItem adds one file to Python's archive
};

struct ManyEntriesCase {
    const char* fName;  // "LongCheck" in it: a row of the long checks
    Writer fWriter;
    int fBefore;  // entries of Python's archive, or entries ZipArchiver writes
    const char* fComment;
};

const ManyEntriesCase cManyEntriesCases[] = {
    // Exactly 65,535 after the append; the comment of the archive stays.
    {"ArchiverAppendsTo65534", Writer::cArchiverAppends, 65534, "kept comment"},
    // Python's archive has its zip64 end records already.
    {"HelperAppendsToZip64Of65535", Writer::cHelperAppends, 65535, ""},
    {"ArchiverAppendsToZip64Of70000LongCheck", Writer::cArchiverAppends, 70000, ""},
    {"ArchiverCreates65536LongCheck", Writer::cArchiverCreates, 65536, ""},
};

class ZipManyEntriesTest : public ZipTestSupport::ZipTest,
                           public ::testing::WithParamInterface<ManyEntriesCase> {
protected:
    // Writes the row's archive; the count, last name and last content it
    // must read back with.
    void WriteArchive(const ManyEntriesCase& inCase, int& outCount, QString& outLastName, QByteArray& outLast)
    {
        const QString archive = Path("many.zip");
        if (inCase.fWriter == Writer::cArchiverCreates) {
            WriteBytes(Path("one.txt"), "1");
            ZipArchiver archiver(archive);
            ASSERT_TRUE(archiver.StartWriting(false, QString(), 0));
            for (int i = 0; i < inCase.fBefore; ++i)
                ASSERT_TRUE(archiver.AddFile(Path("one.txt"), QString("e/%1.txt").arg(i, 6, 10, QChar('0')), 0,
                                             false, true));
            ASSERT_TRUE(archiver.FinishWriting());
            outCount = inCase.fBefore;
            outLastName = QString("e/%1.txt").arg(inCase.fBefore - 1, 6, 10, QChar('0'));
            outLast = "1";
            return;
        }
        QStringList arguments{archive, QString::number(inCase.fBefore)};
        if (*inCase.fComment)
            arguments.append(inCase.fComment);
        ASSERT_EQ(RunPython(cPythonManyEntriesScript, arguments, Folder()), 0);
        WriteBytes(Path("added.txt"), "the added entry");
        if (inCase.fWriter == Writer::cArchiverAppends) {
            ZipArchiver archiver(archive);
            ASSERT_TRUE(archiver.StartWriting(true, QString(), -1));
            ASSERT_TRUE(archiver.AddFile(Path("added.txt"), "added.txt", 0, false, true));
            ASSERT_TRUE(archiver.FinishWriting());
        } else {
            ASSERT_TRUE(ZipHelper::compressItem(Path("added.txt"), archive, false, QString(), -1, QString(), true));
        }
        outCount = inCase.fBefore + 1;
        outLastName = "added.txt";
        outLast = "the added entry";
    }
};

TEST_P(ZipManyEntriesTest, EveryReaderFindsEveryEntry)
{
    const ManyEntriesCase& c = GetParam();
    if (QString(c.fName).contains("LongCheck") && !ZipTestSupport::LongChecksWanted())
        GTEST_SKIP() << ZipTestSupport::LongCheckSkipped();
    int count = 0;
    QString lastName;
    QByteArray last;
    WriteArchive(c, count, lastName, last);
    if (HasFatalFailure())
        return;
    const QString archive = Path("many.zip");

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
    EXPECT_EQ(names.first(), "e/000000.txt");
    EXPECT_EQ(names.last(), lastName);
    EXPECT_EQ(lastRead, last);

    QByteArray summary;
    ASSERT_EQ(RunPython(cPythonSummaryScript, {archive}, Folder(), &summary), 0) << summary.toStdString();
    EXPECT_EQ(summary.trimmed(), QString("%1|%2|%3|%4").arg(count).arg(lastName, last, c.fComment).toUtf8());

    if (!ZipTestSupport::HasProgram("unzip"))
        return;  // the rest is Info-ZIP's view
    QByteArray output;
    EXPECT_EQ(ZipTestSupport::Run("unzip", {"-tq", archive}, Folder(), &output), 0) << output.toStdString();
    ASSERT_EQ(ZipTestSupport::Run("unzip", {"-Z1", archive}, Folder(), &output), 0);
    EXPECT_EQ(output.count('\n'), count);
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
