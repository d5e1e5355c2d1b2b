// Entries whose data or directory record are damaged: every reader of the
// zip layer reports them as failed and leaves nothing behind, as Python's
// zipfile refuses them.
#include <gtest/gtest.h>

#include <QtEndian>

#include <zlib.h>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipDamagedEntryTests {

using Orlavex::ZipArchive;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::WriteBytes;

namespace {

// The size (11) and CRC of this text go into both headers of every archive built here, whatever
// the data hold. It must stay above cEntryCases, which copies it during static initialization.
const QByteArray cStatedContent = "hello world";

// Compresses in one call: deflateBound gives a buffer large enough for Z_FINISH to complete, so
// there is no loop. The result is cut to total_out, as spare zero bytes would otherwise count as
// entry data.
QByteArray RawDeflate(const QByteArray& inData)
{
    z_stream stream = {};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, the form
    // a zip entry holds.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(inData.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inData.constData()));
    stream.avail_in = static_cast<uInt>(inData.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(static_cast<int>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The value's type sets how many bytes are written, so 20 becomes 14 00. The length is passed to
// append because the bytes may be zero.
void AppendLittleEndian16(QByteArray& ioBytes, uint16_t inValue)
{
    char bytes[2];
    qToLittleEndian(inValue, bytes);
    ioBytes.append(bytes, 2);
}

// Signatures go through here too: 0x04034b50 becomes 50 4B 03 04, which is "PK" 3 4.
void AppendLittleEndian32(QByteArray& ioBytes, uint32_t inValue)
{
    char bytes[4];
    qToLittleEndian(inValue, bytes);
    ioBytes.append(bytes, 4);
}

// One entry "a.txt" that states the size and CRC of "hello world" but whose
// data (deflated, or stored when inMethod is 0) hold inContent.
QByteArray OneEntryArchive(const QByteArray& inContent, uint16_t inMethod)
{
    const QByteArray data = inMethod == Z_DEFLATED ? RawDeflate(inContent) : inContent;
    const QByteArray name = "a.txt";
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(cStatedContent.constData()), cStatedContent.size()));
    // These 26 bytes are the same in the local header and the directory record, so the two agree
    // and only the data contradict them. The compressed size is the true one: deflated "hello"
    // states 7 bytes packed and 11 unpacked.
    auto common = [&](QByteArray& ioBytes) {
        AppendLittleEndian16(ioBytes, 20);  // version needed
        AppendLittleEndian16(ioBytes, 0);   // flags
        AppendLittleEndian16(ioBytes, inMethod);
        AppendLittleEndian16(ioBytes, 0);       // time
        AppendLittleEndian16(ioBytes, 0x0021);  // date: 1980-01-01
        AppendLittleEndian32(ioBytes, crc);
        AppendLittleEndian32(ioBytes, static_cast<uint32_t>(data.size()));
        AppendLittleEndian32(ioBytes, static_cast<uint32_t>(cStatedContent.size()));
        AppendLittleEndian16(ioBytes, static_cast<uint16_t>(name.size()));
        AppendLittleEndian16(ioBytes, 0);  // extra field
    };
    QByteArray archive;
    AppendLittleEndian32(archive, 0x04034b50);
    common(archive);
    archive.append(name).append(data);
    // The archive starts at byte 0, so the size so far is the directory's offset. For deflated
    // "hello" it is 30 + 5 + 7 = 42.
    const int central = archive.size();
    AppendLittleEndian32(archive, 0x02014b50);
    AppendLittleEndian16(archive, 20);  // made by
    common(archive);
    AppendLittleEndian16(archive, 0);  // comment
    AppendLittleEndian16(archive, 0);  // disk
    AppendLittleEndian16(archive, 0);  // internal attributes
    AppendLittleEndian32(archive, 0);  // external attributes
    AppendLittleEndian32(archive, 0);  // local header offset
    archive.append(name);
    const int end = archive.size();
    AppendLittleEndian32(archive, 0x06054b50);
    // Two disk numbers, then the entry count for this disk and in total, the directory's size and
    // offset, and an empty comment.
    AppendLittleEndian16(archive, 0);
    AppendLittleEndian16(archive, 0);
    AppendLittleEndian16(archive, 1);
    AppendLittleEndian16(archive, 1);
    AppendLittleEndian32(archive, static_cast<uint32_t>(end - central));
    AppendLittleEndian32(archive, static_cast<uint32_t>(central));
    AppendLittleEndian16(archive, 0);
    return archive;
}

// fName also becomes part of file names, with spaces turned into underscores, so it must be unique
// and hold only characters a path allows.
struct EntryCase {
    const char* fName;
    QByteArray fContent;
    uint16_t fMethod;
    bool fGood;
};

// The two "hello" rows yield 5 bytes where 11 are stated. The last row has the right length, so
// only its CRC gives it away.
const EntryCase cEntryCases[] = {
    {"deflated whole", cStatedContent, Z_DEFLATED, true},
    {"deflate stream ends early", "hello", Z_DEFLATED, false},
    {"stored data end early", "hello", 0, false},
    {"deflated other text of the stated size", "HELLO WORLD", Z_DEFLATED, false},
};

class ZipDamagedEntryTest : public ZipTestSupport::ZipTest {};

// Pins the builder itself, so that a failure elsewhere points at a reader and not at a malformed
// archive.
TEST_F(ZipDamagedEntryTest, TheSmallestTruncatedEntryIsTheExpectedArchive)
{
    const QByteArray archive = OneEntryArchive("hello", Z_DEFLATED);
    // Local header 30, name 5, data 7, directory record 46, name 5, end record 22: 115 bytes.
    EXPECT_EQ(archive.size(), 115);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("hello world"), 11), 0x0D4A1185u);
    // Three header bits, five 8-bit literals and a 7-bit end code make 50 bits, rounded up to 7
    // bytes.
    EXPECT_EQ(RawDeflate("hello").size(), 7);
}

TEST_F(ZipDamagedEntryTest, EveryReaderChecksSizeAndCrcOfEveryEntry)
{
    for (const EntryCase& c : cEntryCases) {
        SCOPED_TRACE(c.fName);
        const QString archivePath = Path(QString(c.fName).replace(' ', '_') + ".zip");
        WriteBytes(archivePath, OneEntryArchive(c.fContent, c.fMethod));

        ZipArchive archive(archivePath);
        // The directory is intact in every row, so the entry is counted even when its data are
        // bad.
        ASSERT_EQ(archive.StartIterate(), 1);
        EXPECT_EQ(archive.ExtractCurrentToMemory(QString()), c.fGood ? cStatedContent : QByteArray());

        const QString readerOut = Path("reader_" + QString(c.fName).replace(' ', '_'));
        // Reads the same entry again through the same object, so a failed extraction to memory
        // must leave it current and usable.
        EXPECT_EQ(archive.ExtractCurrentFile(readerOut, QString(), 0), c.fGood);
        // "<missing>" stands for a file that is not there, which tells a removed output from an
        // empty or partial one.
        EXPECT_EQ(ReadBytes(readerOut + "/a.txt"), c.fGood ? cStatedContent : QByteArray("<missing>"));
        if (!c.fGood) {
            EXPECT_EQ(archive.GetLastError(), "Can't close current file a.txt.");
        }

        const QString helperOut = Path("helper_" + QString(c.fName).replace(' ', '_'));
        QDir().mkpath(helperOut);  // a top-level file goes straight into it
        EXPECT_EQ(ZipHelper::extractFiles(archivePath, helperOut, false, QString(), false, 0), c.fGood);
        EXPECT_EQ(ReadBytes(helperOut + "/a.txt"), c.fGood ? cStatedContent : QByteArray("<missing>"));
    }
}

TEST_F(ZipDamagedEntryTest, PythonJudgesTheEntriesAlike)
{
    if (!ZipTestSupport::HasProgram("python3"))
        GTEST_SKIP() << "python3 is not installed: the entries are not compared with Python's zipfile";
    // Only BadZipFile counts as "bad"; any other exception ends the script with a nonzero code and
    // fails the ASSERT below.
    const char* script = R"PY(
import sys, zipfile
try:
    data = zipfile.ZipFile(sys.argv[1]).read('a.txt')
    print('good', data.decode())
except zipfile.BadZipFile:
    print('bad')
)PY";
    for (const EntryCase& c : cEntryCases) {
        const QString archivePath = Path("python.zip");
        WriteBytes(archivePath, OneEntryArchive(c.fContent, c.fMethod));
        QByteArray output;
        ASSERT_EQ(ZipTestSupport::RunPython(script, {archivePath}, Folder(), &output), 0) << output.toStdString();
        EXPECT_EQ(output.trimmed(), c.fGood ? "good hello world" : "bad") << c.fName;
    }
}

TEST_F(ZipDamagedEntryTest, AnEntryWhoseRecordCannotBeReadIsAReadError)
{
    // The central directory record of the only entry loses its signature.
    QByteArray bytes = OneEntryArchive(cStatedContent, Z_DEFLATED);
    // The search finds the directory record's signature, and changing its third byte leaves the
    // end record whole. The count of 1 can therefore still be read, and the failure comes only
    // when the entry is opened.
    const int central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    bytes[central + 2] = 'X';
    const QString archivePath = Path("record.zip");
    WriteBytes(archivePath, bytes);

    ZipArchive archive(archivePath);
    ASSERT_EQ(archive.StartIterate(), 1);
    EXPECT_FALSE(archive.ExtractCurrentFile(Path("out"), QString(), 0));
    // Both %1 marks take the path, which the message shows with backslashes; "#1" is literal text.
    EXPECT_EQ(archive.GetLastError(), QString("Can't read file #1 from %1. %1 is probably corrupt.")
                                          .arg(QString(archivePath).replace('/', '\\')));
    EXPECT_FALSE(ZipHelper::extractFiles(archivePath, Path("out2"), false, QString(), false, 0));
    // An unreadable record must not be taken for an entry with a forbidden name, which is a
    // different error.
    EXPECT_EQ(fLog.Count("Entry name leads outside the destination"), 0);
    EXPECT_FALSE(QFileInfo::exists(Path("out/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(Path("out2/a.txt")));
}

}  // namespace

}  // namespace ZipDamagedEntryTests
