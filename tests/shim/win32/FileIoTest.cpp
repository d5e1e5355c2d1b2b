// Reading and writing through handles of the Windows layer: file pointers,
// sizes, access rights, identity, named streams.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <vector>

#include "tests/shim/win32/FileTestSupport.h"

namespace FileIoTests {

using namespace FileTestSupport;

namespace {

// Exercises the file handle calls one scenario per test, each starting from a folder given by
// TestFolder. Results are checked from two sides: through the Windows calls, and in the files as
// Linux sees them. Seek and Size fold the 64-bit pointer and size calls into one value, with -1
// for a failure, so a test compares a position directly and asks GetLastError for the reason right
// after. StreamRecords does the like for the list of streams. The steps inside a test build on
// each other: the pointer, length and streams one step leaves are where the next begins.
LONGLONG Seek(HANDLE inFile, LONGLONG inDistance, DWORD inMethod)
{
    LARGE_INTEGER distance;
    distance.QuadPart = inDistance;
    LARGE_INTEGER position;
    // A call that claimed success without storing a position would still give -1 and fail the
    // caller's comparison.
    position.QuadPart = -1;
    if (!SetFilePointerEx(inFile, distance, &position, inMethod))
        return -1;
    return position.QuadPart;
}

LONGLONG Size(HANDLE inFile)
{
    LARGE_INTEGER size;
    // The result of GetFileSizeEx is not looked at; -1 stays when no size is stored, and no real
    // size equals it.
    size.QuadPart = -1;
    GetFileSizeEx(inFile, &size);
    return size.QuadPart;
}

TEST(Win32ShimFileIo, PointerMovesReadsAndWritesLikeWindows)
{
    const std::u16string path = TestFolder() + u"\\data.bin";
    File file(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("hello world"));
    EXPECT_EQ(Seek(file.Handle(), 0, FILE_CURRENT), 11);
    EXPECT_EQ(Seek(file.Handle(), 6, FILE_BEGIN), 6);
    // Five bytes remain from offset 6 of 11, so asking for 100 is a short read, not an error.
    EXPECT_EQ(file.Read(100), "world");
    EXPECT_EQ(file.Read(100), "");  // at the end: success with nothing read
    // Counted from the end: 11 - 5 = 6, which is where the next, relative move starts.
    EXPECT_EQ(Seek(file.Handle(), -5, FILE_END), 6);
    // 6 - 7 would be -1, before the start of the file. Seek returns -1 for any failure, so the
    // error code tells this one from the bad method below.
    EXPECT_EQ(Seek(file.Handle(), -7, FILE_CURRENT), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(Seek(file.Handle(), 0, 7), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // Writing beyond the end fills the gap with zeros.
    EXPECT_EQ(Seek(file.Handle(), 14, FILE_BEGIN), 14);
    ASSERT_TRUE(file.Write("!"));
    EXPECT_EQ(Size(file.Handle()), 15);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "hello world". 11 bytes, 3 zeros and "!" make 15.
    EXPECT_EQ(ReadLinuxFile(Linux(path)), std::string("hello world\0\0\0!", 15));

    // SetEndOfFile cuts at the pointer.
    EXPECT_EQ(Seek(file.Handle(), 5, FILE_BEGIN), 5);
    ASSERT_TRUE(SetEndOfFile(file.Handle()));
    EXPECT_EQ(Size(file.Handle()), 5);
    EXPECT_TRUE(FlushFileBuffers(file.Handle()));

    // An OVERLAPPED names the offset of a synchronous transfer and moves the pointer after it.
    OVERLAPPED at = {};
    at.Offset = 1;
    char two[2];
    DWORD read = 0;
    // Two bytes from offset 1 of "hello" are "el". The pointer stood at 5 and ends at 1 + 2 = 3,
    // so it follows the transfer rather than its own old position.
    ASSERT_TRUE(ReadFile(file.Handle(), two, 2, &read, &at));
    EXPECT_EQ(std::string(two, read), "el");
    EXPECT_EQ(Seek(file.Handle(), 0, FILE_CURRENT), 3);
}

TEST(Win32ShimFileIo, ThirtyTwoBitPointerAndSizeCallsSplitLargeValues)
{
    const std::u16string path = TestFolder() + u"\\large.bin";
    File file(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_TRUE(file.IsOpen());
    const LONGLONG fiveGiB = 5LL << 30;
    ASSERT_EQ(Seek(file.Handle(), fiveGiB, FILE_BEGIN), fiveGiB);  // sparse on Linux
    ASSERT_TRUE(file.Write("x"));
    DWORD high = 0;
    // The size is 5 GiB + 1 byte. The high half counts whole 4 GiB units, here 1, which leaves 1
    // GiB + 1 for the low half.
    EXPECT_EQ(GetFileSize(file.Handle(), &high), DWORD(1 << 30) + 1);
    EXPECT_EQ(high, 1u);

    LONG moveHigh = 0;
    // 0x7FFFFFFF is the largest distance a positive LONG holds. The high part is read as input and
    // overwritten with the upper half of the new position.
    EXPECT_EQ(SetFilePointer(file.Handle(), 0x7FFFFFFF, &moveHigh, FILE_BEGIN), 0x7FFFFFFFu);
    EXPECT_EQ(moveHigh, 0);
    // Without the high part a result beyond 32 bits fails and leaves the pointer.
    EXPECT_EQ(SetFilePointer(file.Handle(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Still the position set before the refused move to 5 GiB + 1.
    EXPECT_EQ(Seek(file.Handle(), 0, FILE_CURRENT), 0x7FFFFFFF);
    // 0xFFFFFFFF as a real position is told from a failure by the last error.
    moveHigh = 0;
    // A leftover error is planted so that the check below fails unless the successful call clears
    // it.
    SetLastError(ERROR_ACCESS_DENIED);
    // With a high part given, the low part counts as unsigned bits: high 0 and low -1 make
    // 0x00000000FFFFFFFF, not one byte before the start.
    EXPECT_EQ(SetFilePointer(file.Handle(), -1, &moveHigh, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(moveHigh, 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
}

TEST(Win32ShimFileIo, HandlesDoOnlyWhatTheirAccessAllows)
{
    const std::u16string path = TestFolder() + u"\\access.txt";
    WriteLinuxFile(Linux(path), "abc");
    {
        // Sharing for writing is needed here, or the writer below could not open the file beside
        // this handle.
        File reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        EXPECT_FALSE(reader.Write("x"));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(SetEndOfFile(reader.Handle()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        File writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        // 5 is ERROR_ACCESS_DENIED: a handle opened for writing alone does not read.
        EXPECT_EQ(writer.Read(1), "<failed 5>");
        // Asks for no sharing while two other handles are open. An open for attributes alone takes
        // no part in the sharing check.
        File attributes(path, FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING);
        EXPECT_EQ(attributes.Read(1), "<failed 5>");
    }
    // Append-only handles write at the end wherever the pointer is.
    File appender(path, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(appender.IsOpen());
    // The new handle has not been moved, so an ordinary write would land at 0 and give "def"
    // instead of "abcdef".
    ASSERT_TRUE(appender.Write("def"));
    EXPECT_EQ(ReadLinuxFile(Linux(path)), "abcdef");
}

TEST(Win32ShimFileIo, DuplicatedHandlesShareTheirPointerAndInvalidHandlesFail)
{
    const std::u16string path = TestFolder() + u"\\dup.txt";
    WriteLinuxFile(Linux(path), "0123456789");
    File file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HANDLE copy = nullptr;
    // DUPLICATE_SAME_ACCESS makes the access argument, 0 here, irrelevant.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), file.Handle(), GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(file.Read(4), "0123");
    char buffer[4];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(copy, buffer, 4, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "4567");
    CloseHandle(copy);
    // Both handles advance one pointer, 0 to 4 to 8, so two of the ten bytes are left. Closing the
    // copy does not close the original.
    EXPECT_EQ(file.Read(4), "89");

    EXPECT_EQ(GetFileType(file.Handle()), DWORD(FILE_TYPE_DISK));
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(ReadFile(event, buffer, 1, &read, nullptr));  // not a file
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    // FILE_TYPE_UNKNOWN alone does not say whether the call failed; the last error does.
    EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), DWORD(FILE_TYPE_UNKNOWN));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // With neither a count nor an OVERLAPPED there is nowhere to report the bytes read.
    EXPECT_FALSE(ReadFile(file.Handle(), buffer, 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// A pipe opens at once, with nobody at its other end, and tells its kind, as
// a device does: a caller that can only read files checks the kind before
// its first read, which on a pipe waits for a writer.
TEST(Win32ShimFileIo, PipesAndDevicesOpenAtOnceAndTellTheirKind)
{
    const std::u16string pipe = TestFolder() + u"\\pipe.zip";
    ASSERT_EQ(mkfifo(Linux(pipe).c_str(), 0600), 0);
    const struct {
        std::u16string fPath;
        DWORD fType;
    } cCases[] = {{pipe, FILE_TYPE_PIPE}, {u"Z:\\dev\\null", FILE_TYPE_CHAR}};
    for (const auto& test : cCases) {
        // No writer ever opens the pipe, so an open that waited for one would hang the test here.
        File file(test.fPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        EXPECT_EQ(GetFileType(file.Handle()), test.fType);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    }
}

TEST(Win32ShimFileIo, FileInformationIdentifiesTheFileWhateverItsSpelling)
{
    const std::u16string base = TestFolder();
    WriteLinuxFile(Linux(base) + "/one.txt", "12345");
    WriteLinuxFile(Linux(base) + "/two.txt", "12345");
    File one(base + u"\\one.txt", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
             FILE_FLAG_BACKUP_SEMANTICS);
    File same(u"\\\\?\\" + base + u"\\ONE.TXT", 0, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    File two(base + u"\\two.txt", 0, 0, OPEN_EXISTING);
    BY_HANDLE_FILE_INFORMATION a, b, c;
    ASSERT_TRUE(GetFileInformationByHandle(one.Handle(), &a));
    ASSERT_TRUE(GetFileInformationByHandle(same.Handle(), &b));
    ASSERT_TRUE(GetFileInformationByHandle(two.Handle(), &c));
    EXPECT_EQ(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
    EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow);
    EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh);
    EXPECT_EQ(a.nFileSizeLow, 5u);
    EXPECT_EQ(a.nNumberOfLinks, 1u);
    EXPECT_EQ(a.dwVolumeSerialNumber, c.dwVolumeSerialNumber);
    // Both files have the same content and volume, so the index is what tells them apart.
    EXPECT_NE(a.nFileIndexLow, c.nFileIndexLow);
}

// The stream records NtQueryInformationFile returns, as "name=size".
std::vector<std::string> StreamRecords(HANDLE inFile, ULONG inBufferSize, NTSTATUS& outStatus)
{
    // One byte more than the call is told of keeps the vector from being empty even for a size of
    // 0.
    std::vector<unsigned char> buffer(inBufferSize + 1);
    IO_STATUS_BLOCK status = {};
    outStatus = NtQueryInformationFile(inFile, &status, buffer.data(), inBufferSize, FileStreamInformation);
    std::vector<std::string> records;
    // An overflow still delivers the records that fitted, so only other failures return nothing.
    if (outStatus != STATUS_SUCCESS && outStatus != STATUS_BUFFER_OVERFLOW)
        return records;
    size_t offset = 0;
    while (status.Information > 0) {
        const auto* record = reinterpret_cast<const FILE_STREAM_INFORMATION*>(buffer.data() + offset);
        // The name has no terminator and its length is in bytes: "::$DATA" is 14 bytes, hence 7
        // characters.
        const std::u16string name(record->StreamName, record->StreamNameLength / sizeof(WCHAR));
        records.push_back(Win32Shim::ToUtf8(name) + "=" + std::to_string(record->StreamSize.QuadPart));
        if (record->NextEntryOffset == 0)
            break;
        // The offset counts from the current record, not from the start of the buffer; 0 marks the
        // last one.
        offset += record->NextEntryOffset;
    }
    return records;
}

TEST(Win32ShimFileIo, NamedStreamsLiveBesideTheMainDataAndAreListed)
{
    const std::u16string base = TestFolder();
    const std::u16string path = base + u"\\forked.txt";
    WriteLinuxFile(Linux(path), "main data");
    {
        File stream(path + u":Comment", GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_TRUE(stream.IsOpen()) << stream.Error();
        ASSERT_TRUE(stream.Write("a note"));
        File missing(path + u":other", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(missing.Error(), DWORD(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(ReadLinuxFile(Linux(path)), "main data");
    // Stream names ignore case, and ":$DATA" spells out the default type, so this is the stream
    // written as ":Comment".
    File reader(path + u":comment:$DATA", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(reader.Read(100), "a note");
    // An empty stream name means the main data.
    File main(path + u"::$DATA", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(main.Read(100), "main data");
    EXPECT_NE(GetFileAttributesW((path + u":COMMENT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((path + u":bad:type").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));

    NTSTATUS status = 0;
    // The list keeps the spelling the stream was created with, and each size is that stream's own:
    // 9 for "main data", 6 for "a note".
    EXPECT_EQ(StreamRecords(main.Handle(), 4096, status),
              (std::vector<std::string>{"::$DATA=9", ":Comment:$DATA=6"}));
    EXPECT_EQ(status, STATUS_SUCCESS);
    // The first record takes 38 bytes, 24 before the name and 14 for it, so 40 hold it but leave
    // no room for the second.
    EXPECT_EQ(StreamRecords(main.Handle(), 40, status), (std::vector<std::string>{"::$DATA=9"}));
    EXPECT_EQ(status, STATUS_BUFFER_OVERFLOW);
    // Too small even for the fixed part of one record, which is a different failure from a list
    // cut short.
    StreamRecords(main.Handle(), 8, status);
    EXPECT_EQ(status, STATUS_INFO_LENGTH_MISMATCH);

    // A stream opened on a missing file creates the file with empty main data.
    const std::u16string fresh = base + u"\\fresh.txt";
    File made(fresh + u":extra", GENERIC_WRITE, 0, OPEN_ALWAYS);
    ASSERT_TRUE(made.IsOpen());
    EXPECT_EQ(ReadLinuxFile(Linux(fresh)), "");
}

TEST(Win32ShimFileIo, NamedStreamsFollowRenamesAndGoWithTheirFile)
{
    const std::u16string base = TestFolder();
    const std::u16string path = base + u"\\a.txt";
    WriteLinuxFile(Linux(path), "x");
    {
        File stream(path + u":s", GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(stream.Write("kept"));
    }
    // The stream's handle, opened without sharing, is closed by the block above before the file is
    // moved.
    ASSERT_TRUE(MoveFileW(path.c_str(), (base + u"\\b.txt").c_str()));
    {
        File moved(base + u"\\b.txt:s", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(moved.Read(10), "kept");
    }
    // Deleting by stream path removes that stream alone; the file itself must still be there.
    ASSERT_TRUE(DeleteFileW((base + u"\\b.txt:s").c_str()));
    EXPECT_EQ(GetFileAttributesW((base + u"\\b.txt:s").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((base + u"\\b.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    {
        File stream(base + u"\\b.txt:t", GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(stream.Write("gone"));
    }
    ASSERT_TRUE(DeleteFileW((base + u"\\b.txt").c_str()));
    // Made directly on the Linux side under the old name. A stream kept by name alone after the
    // deletion would show up on this new file.
    WriteLinuxFile(Linux(base) + "/b.txt", "new file, same name");
    File reborn(base + u"\\b.txt:t", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(reborn.Error(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace

}  // namespace FileIoTests
