// Entries of 4 GiB and more: their sizes fit only the zip64 field, so they
// are written with zip64 whatever the caller's flag says, and a folder's
// size (which turns zip64 on for a whole compression) counts every file
// the compression adds. The rows with a 4.4 GB sparse file are long checks:
// they read the entry back through the entry reader into a count and a CRC,
// never to disk.
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <sys/mman.h>

#include <map>
#include <zlib.h>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipEntryReader.h"
#include "qtbridge/zip/ZipEntryWriter.h"
#include "qtbridge/zip/ZipHelper.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipHelperAccess.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipLargeEntryTests {

using Orlavex::ZipEntryWriter;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::WriteBytes;

namespace {

const qint64 cLargeSize = 4400000000LL;
const qint64 cChunk = 4 << 20;

QByteArray WidePath(const QString& inPath)
{
    return ZipHelperAccess::toChar(Orlavex::FileHandlerNative::toNativeSeparators(inPath));
}

// A sparse file of inSize bytes, zeros but for a few marks: at the start,
// across the 4 GiB boundary and at the end.
void MakeSparseFile(const QString& inPath, qint64 inSize)
{
    QDir().mkpath(QFileInfo(inPath).path());
    QFile file(inPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(inSize));
    const struct {
        qint64 fAt;
        const char* fMark;
    } marks[] = {{0, "start"}, {0xFFFFFFFFLL - 5, "across 4 GiB"}, {inSize - 3, "end"}};
    for (const auto& mark : marks) {
        ASSERT_TRUE(file.seek(mark.fAt));
        ASSERT_EQ(file.write(mark.fMark), static_cast<qint64>(strlen(mark.fMark)));
    }
}

struct SizeAndCrc {
    qint64 fSize = 0;
    uint32_t fCrc = 0;
    bool operator==(const SizeAndCrc& inOther) const { return fSize == inOther.fSize && fCrc == inOther.fCrc; }
};

std::ostream& operator<<(std::ostream& ioStream, const SizeAndCrc& inValue)
{
    return ioStream << inValue.fSize << " bytes, CRC " << std::hex << inValue.fCrc << std::dec;
}

SizeAndCrc FileSizeAndCrc(const QString& inPath)
{
    SizeAndCrc result;
    QFile file(inPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QByteArray chunk(static_cast<int>(cChunk), '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qint64 got; (got = file.read(chunk.data(), cChunk)) > 0; result.fSize += got)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), static_cast<uInt>(got));
    result.fCrc = static_cast<uint32_t>(crc);
    return result;
}

// Every entry of the archive read through the entry reader (which checks
// its CRC and size at the end) into a count and a CRC; an entry that fails
// to read is missing.
std::map<QString, SizeAndCrc> ReadBackCounting(const QString& inArchive)
{
    std::map<QString, SizeAndCrc> entries;
    Orlavex::ZipArchiveFile file;
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions, &file);
    unzFile archive = unzOpen2_64(WidePath(inArchive).constData(), &functions);
    EXPECT_NE(archive, nullptr);
    if (archive == nullptr)
        return entries;
    QByteArray chunk(static_cast<int>(cChunk), '\0');
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        char name[256] = {};
        unz_file_info64 info;
        EXPECT_EQ(unzGetCurrentFileInfo64(archive, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0), UNZ_OK);
        Orlavex::ZipEntryReader reader(archive, file);
        if (reader.Open(nullptr) != UNZ_OK) {
            ADD_FAILURE() << "cannot open " << name;
            continue;
        }
        SizeAndCrc read;
        uLong crc = crc32(0L, Z_NULL, 0);
        int got = 0;
        while ((got = reader.Read(chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), static_cast<uInt>(got));
            read.fSize += got;
        }
        read.fCrc = static_cast<uint32_t>(crc);
        if (got == 0 && reader.Close() == UNZ_OK)
            entries[QString::fromUtf8(name)] = read;
        else
            ADD_FAILURE() << "cannot read " << name << " to its end";
    }
    unzClose(archive);
    return entries;
}

class ZipLargeEntryTest : public ZipTestSupport::ZipTest {
protected:
    void SetUp() override
    {
        if (!ZipTestSupport::LongChecksWanted())
            GTEST_SKIP() << ZipTestSupport::LongCheckSkipped();
        ZipTest::SetUp();
    }

    void ExpectInfoZipTestsWell(const QString& inArchive)
    {
        if (!ZipTestSupport::HasProgram("unzip"))
            return;
        QByteArray output;
        EXPECT_EQ(ZipTestSupport::Run("unzip", {"-tq", inArchive}, Folder(), &output), 0) << output.toStdString();
    }
};

TEST_F(ZipLargeEntryTest, ArchiverWritesLargeFileWithZip64WithoutTheFlagLongCheck)
{
    MakeSparseFile(Path("large.bin"), cLargeSize);
    const QString archive = Path("large.zip");
    Orlavex::ZipArchiver archiver(archive);
    ASSERT_TRUE(archiver.StartWriting(false, QString(), 1));
    ASSERT_TRUE(archiver.AddFile(Path("large.bin"), "large.bin", 0, false, true));
    ASSERT_TRUE(archiver.FinishWriting());

    const std::map<QString, SizeAndCrc> entries = ReadBackCounting(archive);
    ASSERT_EQ(entries.count("large.bin"), 1u);
    EXPECT_EQ(entries.at("large.bin"), FileSizeAndCrc(Path("large.bin")));
    EXPECT_EQ(entries.at("large.bin").fSize, cLargeSize);
    ExpectInfoZipTestsWell(archive);
}

TEST_F(ZipLargeEntryTest, HelperCompressesFolderWithHiddenLargeFileLongCheck)
{
    MakeSparseFile(Path("src/.large.bin"), cLargeSize);
    WriteBytes(Path("src/small.txt"), "small");
    const QString archive = Path("folder.zip");
    ASSERT_TRUE(ZipHelper::compressFolderContents(Path("src"), archive, false, QString(), 1, true));

    const std::map<QString, SizeAndCrc> entries = ReadBackCounting(archive);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries.count(".large.bin"), 1u);
    EXPECT_EQ(entries.at(".large.bin"), FileSizeAndCrc(Path("src/.large.bin")));
    EXPECT_EQ(entries.at("small.txt"), FileSizeAndCrc(Path("src/small.txt")));
    ExpectInfoZipTestsWell(archive);
}

// The decision itself, at the writer: an entry opened with the size it will
// hold gets the zip64 field in its local header (id 0x0001) when that size
// needs it, whatever the flag says.
struct OpenCase {
    const char* fName;
    qint64 fDataSize;
    bool fZip64;
    bool fExpectZip64Field;
};

const OpenCase cOpenCases[] = {
    {"SmallWithoutFlag", 100, false, false},
    {"SmallWithFlag", 100, true, true},
    {"UnknownSizeWithoutFlag", -1, false, false},
    {"LargeWithoutFlag", cLargeSize, false, true},
    {"JustBelowWithoutFlag", 4293000000LL, false, false},
    {"DeflatedCouldReach4GiBWithoutFlag", 4294000000LL, false, true},
    {"MarkerSizeWithoutFlag", 0xFFFFFFFFLL, false, true},
};

class ZipEntryOpenTest : public ZipTestSupport::ZipTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ZipEntryOpenTest, LocalHeaderHasZip64FieldWhereTheSizeNeedsIt)
{
    const OpenCase& c = GetParam();
    const QString path = Path("open.zip");
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    zipFile archive = zipOpen2_64(WidePath(path).constData(), APPEND_STATUS_CREATE, nullptr, &functions);
    ASSERT_NE(archive, nullptr);
    Orlavex::ZipNewEntry entry;
    entry.fName = "entry.bin";
    entry.fDataSize = c.fDataSize;
    entry.fZip64 = c.fZip64;
    {
        ZipEntryWriter writer(archive);
        ASSERT_EQ(writer.Open(entry), ZIP_OK);
        ASSERT_EQ(writer.Close(), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);

    const QByteArray bytes = ReadBytes(path);
    ASSERT_EQ(bytes.left(4), QByteArray("PK\x03\x04"));
    const auto field = [&bytes](int inAt) { return qFromLittleEndian<quint16>(bytes.constData() + inAt); };
    const int extraStart = 30 + field(26);
    const int extraEnd = extraStart + field(28);
    bool zip64Field = false;
    for (int at = extraStart; at + 4 <= extraEnd; at += 4 + field(at + 2))
        zip64Field = zip64Field || field(at) == 0x0001;
    EXPECT_EQ(zip64Field, c.fExpectZip64Field);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZipEntryOpenTest, ::testing::ValuesIn(cOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& inInfo) { return std::string(inInfo.param.fName); });

// An entry opened without zip64 and without its size (a file that grew after
// it was measured) refuses the data that would take it to the 32-bit
// sizes' marker: nothing of it is written, and closing the entry reports
// the refusal. The data is a 4 GiB mapping of zeros that nothing touches.
class ZipEntryWriteTest : public ZipTestSupport::ZipTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ZipEntryWriteTest, RefusesToGrowPastThirtyTwoBitSizesWithoutZip64)
{
    const size_t mappedSize = 0x100000000ull;
    void* zeros = mmap(nullptr, mappedSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (zeros == MAP_FAILED)
        GTEST_SKIP() << "no room for a 4 GiB mapping";
    const QString path = Path("grown.zip");
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    zipFile archive = zipOpen2_64(WidePath(path).constData(), APPEND_STATUS_CREATE, nullptr, &functions);
    ASSERT_NE(archive, nullptr);
    const QByteArray password("secret");
    Orlavex::ZipNewEntry entry;
    entry.fName = "grown.bin";
    entry.fLevel = 1;
    entry.fPassword = GetParam() ? &password : nullptr;
    {
        ZipEntryWriter writer(archive);
        ASSERT_EQ(writer.Open(entry), ZIP_OK);
        ASSERT_EQ(writer.Write(zeros, 1000), ZIP_OK);
        EXPECT_EQ(writer.Write(zeros, 0xFFFFFFFFu - 1000), ZipEntryWriter::cNeedsZip64);
        EXPECT_EQ(writer.Close(), ZipEntryWriter::cNeedsZip64);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
    munmap(zeros, mappedSize);
    EXPECT_LT(QFileInfo(path).size(), 4096);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZipEntryWriteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& inInfo) {
                             return std::string(inInfo.param ? "Encrypted" : "Plain");
                         });

// getDirSize counts what the compression's walk adds: hidden files, files of
// hidden folders, a link to a file (its target's bytes) and the files of a
// linked folder, which the walk enters.
class ZipDirSizeTest : public ZipTestSupport::ZipTest {};

TEST_F(ZipDirSizeTest, CountsEveryFileTheCompressionAdds)
{
    const QString root = Folder();
    WriteBytes(root + "/src/visible.txt", QByteArray(10, 'v'));
    WriteBytes(root + "/src/.hidden.txt", QByteArray(200, 'h'));
    WriteBytes(root + "/src/.hidden/inner.txt", QByteArray(3000, 'i'));
    WriteBytes(root + "/outside/file.txt", QByteArray(40000, 'f'));
    WriteBytes(root + "/outside/folder/deep.txt", QByteArray(500000, 'd'));
    ASSERT_TRUE(QFile::link(root + "/outside/file.txt", root + "/src/file-link"));
    ASSERT_TRUE(QFile::link(root + "/outside/folder", root + "/src/folder-link"));

    const qint64 expected = 10 + 200 + 3000 + 40000 + 500000;
    EXPECT_EQ(ZipHelperAccess::getDirSize(root + "/src"), expected);

    // And exactly what the archive holds.
    const QString archive = root + "/src.zip";
    ASSERT_TRUE(ZipHelper::compressFolderContents(root + "/src", archive, false, QString(), -1, true));
    qint64 archived = 0;
    for (const ZipFixtures::DumpedEntry& entry : ZipFixtures::DumpWithPython(archive, QString(), root))
        archived += entry.fContent.size();
    EXPECT_EQ(archived, expected);
}

}  // namespace

}  // namespace ZipLargeEntryTests
