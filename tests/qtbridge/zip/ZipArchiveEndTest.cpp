// The zip64 end records put in front of an archive's end record whose count
// field is full (ZipCompleteEndRecords), on small archives of Python's whose
// end record says 0xFFFF entries as the zip library writes it from 65,535
// entries on: the entries are counted in the central directory, bytes in
// front of the archive and its comment are kept, and what is not an archive
// as the library writes it is left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include <windows.h>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipArchiveEnd.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipHelperAccess.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace ZipArchiveEndTests {

using ZipTestSupport::ReadBytes;
using ZipTestSupport::WriteBytes;

namespace {

// argv: the archive, the number of bytes in front of it, 1 to set the end
// record's counts to 0xFFFF, the comment, the damage to the end record's
// directory fields ("" none; "size+1": its size one byte too large;
// "size": a size past the file's start; "offset": an offset past where the
// directory starts), 1 to write no archive at all, what the last entry's
// comment in the directory ends with, right before the end record ("" no
// comment; "locator": a zip64 locator pointing at the first local header;
// "records": a zip64 end record of another directory and a locator
// pointing at it).
const char* const cPythonEndCaseScript = R"PY(
import sys, zipfile, io, struct
out, front, full, comment, damage, no_archive, lookalike = sys.argv[1:8]
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ('a.txt', 'b/c.txt', 'd.txt'):
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_DEFLATED
        if name == 'd.txt' and lookalike:
            info.comment = bytes(76)
        z.writestr(info, ('content of ' + name).encode())
    z.comment = comment.encode()
data = bytearray(buf.getvalue())
end = data.rfind(b'PK\x05\x06')
if lookalike:
    at = end - 76  # the comment's place in the file
    record = struct.pack('<4sQHHIIQQQQ', b'PK\x06\x06', 44, 45, 45, 0, 0, 3, 3, 1, 0)
    if lookalike == 'locator':
        record, pointed = b'x' * 56, 0
    else:
        pointed = int(front) + at
    data[at:end] = record + struct.pack('<4sIQI', b'PK\x06\x07', 0, pointed, 1)
if full == '1':
    data[end + 8:end + 12] = b'\xff\xff\xff\xff'
if damage == 'size+1':
    size = struct.unpack('<I', data[end + 12:end + 16])[0]
    data[end + 12:end + 16] = struct.pack('<I', size + 1)
elif damage == 'size':
    data[end + 12:end + 16] = struct.pack('<I', 0x7FFFFFFF)
elif damage == 'offset':
    data[end + 16:end + 20] = struct.pack('<I', 0x7FFFFFFF)
if no_archive == '1':
    data = bytearray(b'not an archive, ' * 40)
open(out, 'wb').write(b'S' * int(front) + bytes(data))
)PY";

// The path as the writers hand it to the zip library.
QByteArray ZipEndWidePath(const QString& inPath)
{
    return ZipHelperAccess::toChar(Orlavex::FileHandlerNative::toNativeSeparators(inPath));
}

struct EndCase {
    const char* fName;
    int fFront;  // bytes in front of the archive
    bool fFull;  // the end record says 0xFFFF entries
    const char* fComment;
    const char* fDamage;  // to the end record's directory fields
    bool fNoArchive;
    int fResult;
    bool fChanged;           // zip64 records written
    const char* fLookalike;  // of zip64 records, at the end of the directory
};

const EndCase cEndCases[] = {
    {"CountThatFitsStays", 0, false, "", "", false, ZIP_OK, false, ""},
    {"FullCountGetsZip64Records", 0, true, "", "", false, ZIP_OK, true, ""},
    {"CommentStaysAfterTheRecords", 0, true, "the comment", "", false, ZIP_OK, true, ""},
    {"BytesInFrontOfTheArchive", 300, true, "", "", false, ZIP_OK, true, ""},
    {"DirectoryOfAnotherSizeIsRefused", 0, true, "", "size+1", false, ZIP_BADZIPFILE, false, ""},
    // A file shorter than its end record says.
    {"DirectoryLargerThanTheFileIsRefused", 0, true, "", "size", false, ZIP_BADZIPFILE, false, ""},
    {"DirectoryOffsetPastItsStartIsRefused", 0, true, "", "offset", false, ZIP_BADZIPFILE, false, ""},
    {"NoEndRecordIsRefused", 0, false, "", "", true, ZIP_BADZIPFILE, false, ""},
    // Bytes before the end record that look like zip64 records are none.
    {"LocatorPointingAtNoRecordIsNone", 0, true, "", "", false, ZIP_OK, true, "locator"},
    {"RecordOfAnotherDirectoryIsNone", 100, true, "", "", false, ZIP_OK, true, "records"},
};

class ZipArchiveEndTest : public ZipTestSupport::ZipTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ZipArchiveEndTest, Zip64RecordsOnlyWhereTheCountFieldIsFull)
{
    const EndCase& c = GetParam();
    const QString archive = Path("end.zip");
    const auto flag = [](bool inOn) { return QString(inOn ? "1" : "0"); };
    ASSERT_EQ(ZipTestSupport::RunPython(cPythonEndCaseScript,
                                        {archive, QString::number(c.fFront), flag(c.fFull), c.fComment, c.fDamage,
                                         flag(c.fNoArchive), c.fLookalike},
                                        Folder()),
              0);
    const QByteArray before = ReadBytes(archive);
    const QByteArray widePath = ZipEndWidePath(archive);

    EXPECT_EQ(Orlavex::ZipCompleteEndRecords(widePath), c.fResult);
    const QByteArray after = ReadBytes(archive);
    if (!c.fChanged) {
        EXPECT_EQ(after, before);
        return;
    }
    // The zip64 end record (56 bytes) and its locator (20) in front of the
    // end record, which is unchanged.
    const int endSize = 22 + static_cast<int>(strlen(c.fComment));
    ASSERT_EQ(after.size(), before.size() + 76);
    EXPECT_EQ(after.left(before.size() - endSize), before.left(before.size() - endSize));
    EXPECT_EQ(after.right(endSize), before.right(endSize));
    EXPECT_EQ(after.mid(before.size() - endSize, 4), QByteArray("PK\x06\x06"));
    EXPECT_EQ(after.mid(before.size() - endSize + 56, 4), QByteArray("PK\x06\x07"));
    // A second run finds the records and changes nothing.
    EXPECT_EQ(Orlavex::ZipCompleteEndRecords(widePath), ZIP_OK);
    EXPECT_EQ(ReadBytes(archive), after);

    const QStringList names{"a.txt", "b/c.txt", "d.txt"};
    Orlavex::ZipArchive reader(archive);
    EXPECT_EQ(reader.GetFileList(), names);
    EXPECT_EQ(reader.ExtractToMemory(QRegExp("b/c.txt"), QString()), "content of b/c.txt");
    const std::vector<ZipFixtures::DumpedEntry> entries = ZipFixtures::DumpWithPython(archive, QString(), Folder());
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].fName, names[static_cast<int>(i)]);
        EXPECT_EQ(entries[i].fContent, "content of " + names[static_cast<int>(i)].toUtf8());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ZipArchiveEndTest, ::testing::ValuesIn(cEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& inInfo) { return std::string(inInfo.param.fName); });

// Holds the archive open for reading, sharing reading and writing, as an
// indexer or a virus scanner looks at a new file, until the release marker
// appears. Arguments: the archive (its native form), the ready and the
// release marker (Linux paths).
G_TEST_CHILD(ZipEndHoldForReading)
{
    const QString archive = QString::fromStdString(inArguments.at(0));
    const HANDLE held = CreateFileW(reinterpret_cast<LPCWSTR>(archive.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 10;
    ZipTestSupport::WriteBytes(QString::fromStdString(inArguments.at(1)), "");
    const QString release = QString::fromStdString(inArguments.at(2));
    if (!GTestSupport::WaitFor([&] { return QFileInfo::exists(release); }))
        return 11;
    CloseHandle(held);
    return 0;
}

class ZipArchiveEndSharingTest : public ZipTestSupport::ZipTest {};

// An archive whose end record needs nothing is only read: another program
// reading it at that moment does not fail the close.
TEST_F(ZipArchiveEndSharingTest, AnArchiveThatNeedsNothingIsReadBesideAnotherReader)
{
    WriteBytes(Path("a.txt"), "a");
    const QString archive = Path("small.zip");
    Orlavex::ZipArchiver archiver(archive);
    ASSERT_TRUE(archiver.StartWriting(false, QString(), -1));
    ASSERT_TRUE(archiver.AddFile(Path("a.txt"), "a.txt", 0, false, true));
    ASSERT_TRUE(archiver.FinishWriting());
    const QByteArray before = ReadBytes(archive);

    const pid_t reader = GTestSupport::StartChild(
        "ZipEndHoldForReading", {Orlavex::FileHandlerNative::toNativeSeparators(archive).toStdString(),
                                 Path("ready").toStdString(), Path("release").toStdString()});
    GTestSupport::ChildScope scope({reader});
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return QFileInfo::exists(Path("ready")); }, reader))
        << "the reader ended with " << GTestSupport::WaitChild(reader, std::chrono::milliseconds(0));

    EXPECT_EQ(Orlavex::ZipCompleteEndRecords(ZipEndWidePath(archive)), ZIP_OK);
    EXPECT_EQ(ReadBytes(archive), before);
    WriteBytes(Path("release"), "");
    EXPECT_EQ(GTestSupport::WaitChild(reader), 0);
}

TEST(ZipArchiveEndFile, MissingFileIsAnError)
{
    GTestSupport::RootTemporaryDir folder("zip");
    EXPECT_EQ(Orlavex::ZipCompleteEndRecords(ZipEndWidePath(folder.path() + "/missing.zip")), ZIP_ERRNO);
}

}  // namespace

}  // namespace ZipArchiveEndTests
