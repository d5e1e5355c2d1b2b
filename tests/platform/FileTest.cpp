// GFileBase<PWin32FileImp>: opening by mode, lazy positioning, the cached
// length, byte-range locks, remove-on-close, and the system errors of each,
// within one process and against a second process holding the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "platform/GFileBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GExceptionTestSupport.h"

namespace {
namespace FileTestLocal {

typedef GFileBase<PWin32FileImp> File;

// ---- Paths and plain access to what the layer made ---------------------------------

using namespace GTestSupport;  // tests/support/FileTestSupport.h

bool Exists(const std::string& inPortable)
{
    return GetFileAttributesW(ApiOf(inPortable).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The bytes 0, 1, 2, ... (modulo 256) as a text of the given length.
std::string BytePattern(size_t inLength)
{
    std::string bytes(inLength, '\0');
    for (size_t i = 0; i < inLength; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A file object that lets the tests look at the system's file pointer
// behind the facade's back.
class ProbedFile : public File {
public:
    using File::File;
    int64_t GetSystemPointer() const { return GetFilePosition(); }
    void MoveSystemPointer(int64_t inPosition)
    {
        LARGE_INTEGER distance;
        distance.QuadPart = inPosition;
        ASSERT_TRUE(SetFilePointerEx(fHandle, distance, nullptr, FILE_BEGIN));
    }
};

class FileTest : public GExceptionTestSupport::GExceptionTestBase {};

// ---- Opening ------------------------------------------------------------------------------

struct OpenCase {
    const char* fName;
    int32_t fMode;
    const char* fExisting;  // content of the file before; null: no file
    DWORD fAttributes;      // attributes given to the existing file; 0: none
    bool fFolderMissing;    // the file lies two missing folders deep
    int32_t fError;         // expected system error; 0: opens
    const char* fAfter;     // content afterwards; null: no file
};

const OpenCase cOpenCases[] = {
    {"ReadMissingFile", 1, nullptr, 0, false, ERROR_FILE_NOT_FOUND, nullptr},
    {"ReadInMissingFolder", 1, nullptr, 0, true, ERROR_PATH_NOT_FOUND, nullptr},
    {"ReadReadOnlyFile", 1, "uvwxyz", FILE_ATTRIBUTE_READONLY, false, 0, "uvwxyz"},
    {"WriteDoesNotCreateWithoutFlag", 2, nullptr, 0, false, ERROR_FILE_NOT_FOUND, nullptr},
    {"WriteCreatesFolderAndFile", 6, nullptr, 0, true, 0, ""},
    {"WriteKeepsContent", 6, "uvwxyz", 0, false, 0, "uvwxyz"},
    {"WriteToReadOnlyFileIsDenied", 6, "uvwxyz", FILE_ATTRIBUTE_READONLY, false, ERROR_ACCESS_DENIED, "uvwxyz"},
    {"EmptyingWrite", 14, "uvwxyz", 0, false, 0, ""},
    {"EmptyingCreatesFolder", 14, nullptr, 0, true, 0, ""},
    {"EmptyingWithoutCreateFlagNeedsTheFolder", 10, nullptr, 0, true, ERROR_PATH_NOT_FOUND, nullptr},
    {"EmptyingHiddenFile", 10, "uvwxyz", FILE_ATTRIBUTE_HIDDEN, false, 0, ""},
    {"EmptyingHiddenFileWithCreateFlag", 14, "uvwxyz", FILE_ATTRIBUTE_HIDDEN, false, 0, ""},
    {"WriteThrough", 78, "uvwxyz", 0, false, 0, ""},
};

class FileOpenTest : public GExceptionTestSupport::GExceptionTestBase,
                     public testing::WithParamInterface<OpenCase> {};

TEST_P(FileOpenTest, ModeGivesAccessDispositionAndErrors)
{
    const OpenCase& test = GetParam();
    const std::string folder = TestFolder();
    const std::string path = folder + (test.fFolderMissing ? "/sub/deeper/file.txt" : "/file.txt");
    if (test.fExisting) {
        WriteContent(path, test.fExisting);
        if (test.fAttributes) {
            ASSERT_TRUE(SetFileAttributesW(ApiOf(path).c_str(), test.fAttributes));
        }
    }
    {
        File file(PathOf(path), false);
        EXPECT_EQ(SystemErrorOf([&] { file.Open(test.fMode); }), test.fError);
        EXPECT_EQ(file.IsOpen(), test.fError == 0);
    }
    EXPECT_EQ(Exists(path), test.fAfter != nullptr);
    if (test.fAfter) {
        EXPECT_EQ(ReadContent(path), test.fAfter);
        EXPECT_TRUE(IsClosedEverywhere(path));  // the destructor closed it
        // Emptying keeps the attributes the file had.
        if (test.fAttributes) {
            EXPECT_EQ(GetFileAttributesW(ApiOf(path).c_str()) & test.fAttributes, test.fAttributes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FileOpenTest, testing::ValuesIn(cOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& inInfo) { return inInfo.param.fName; });

TEST_F(FileTest, ParentFolderInTheWayOfAFileRaisesAlreadyExists)
{
    const std::string folder = TestFolder();
    WriteContent(folder + "/blocker", "x");
    File file(PathOf(folder + "/blocker/inner/file.txt"), false);
    EXPECT_EQ(SystemErrorOf([&] { file.Open(6); }), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadContent(folder + "/blocker"), "x");
}

TEST_F(FileTest, FailureNamesThePathAsContext)
{
    const std::string path = TestFolder() + "/missing.txt";
    File file(PathOf(path), false);
    try {
        file.Open(1);
        FAIL() << "a missing file opened";
    } catch (const PWin32SystemException& e) {
        const std::string text = GExceptionTestSupport::Readable(e.GetLngFullDescription());
        std::string native = path;
        for (char& c : native)
            if (c == '/')
                c = '\\';
        EXPECT_EQ(text.rfind(native + ": ", 0), 0u) << text;
    }
}

TEST_F(FileTest, SecondOpenDoesNothingEvenWithAnotherMode)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "uvwxyz");
    File file(PathOf(path), false);
    file.Open(1);
    EXPECT_EQ(SystemErrorOf([&] { file.Open(14); }), 0);
    EXPECT_EQ(ReadContent(path), "uvwxyz");  // not emptied
    // The handle of the first open reads but may not write.
    EXPECT_EQ(SystemErrorOf([&] { file.Write(GBuffer("abc")); }), ERROR_ACCESS_DENIED);
    GBuffer bytes;
    EXPECT_EQ(file.Read(bytes, 3), 3);
    EXPECT_EQ(StringOf(bytes), "uvw");
}

struct ShareCase {
    const char* fName;
    int32_t fFirstMode;
    int32_t fSecondMode;
    int32_t fError;
};

// Without 0x20 others may read; 0x20 alone lets them write, 0x30 both.
const ShareCase cShareCases[] = {
    {"TwoReaders", 1, 1, 0},
    {"WriterAfterReader", 1, 6, ERROR_SHARING_VIOLATION},
    {"ReaderAfterWriter", 6, 1, ERROR_SHARING_VIOLATION},
    {"ReaderSharingWritingAfterWriter", 6, 0x31, 0},
    {"WriterAfterReaderSharingWriting", 0x31, 6, 0},
    {"TwoWritersSharingWriting", 0x22, 0x22, 0},
    {"ReaderAfterWriterSharingOnlyWriting", 0x22, 0x31, ERROR_SHARING_VIOLATION},
};

class FileShareTest : public GExceptionTestSupport::GExceptionTestBase,
                      public testing::WithParamInterface<ShareCase> {};

TEST_P(FileShareTest, SecondObjectFollowsTheSharing)
{
    const ShareCase& test = GetParam();
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "data");
    File first(PathOf(path), false);
    first.Open(test.fFirstMode);
    File second(PathOf(path), false);
    EXPECT_EQ(SystemErrorOf([&] { second.Open(test.fSecondMode); }), test.fError);
    EXPECT_EQ(second.IsOpen(), test.fError == 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, FileShareTest, testing::ValuesIn(cShareCases),
                         [](const testing::TestParamInfo<ShareCase>& inInfo) { return inInfo.param.fName; });

// ---- Position and length ------------------------------------------------------------------

TEST_F(FileTest, ReadsStartAtTheRememberedPosition)
{
    const std::string path = TestFolder() + "/file.bin";
    const std::string content = BytePattern(200);
    WriteContent(path, content);
    ProbedFile file(PathOf(path), false);
    file.Open(1);
    GBuffer bytes("old");

    file.SetPosition(100);
    EXPECT_EQ(file.GetSystemPointer(), 0);  // nothing moves before the read
    EXPECT_EQ(file.Read(bytes, 10), 10);
    EXPECT_EQ(StringOf(bytes), content.substr(100, 10));
    EXPECT_EQ(file.GetPosition(), 110);
    EXPECT_EQ(file.GetSystemPointer(), 110);

    // The same position again costs no seek: a pointer moved behind the
    // facade's back stays where it was put.
    file.SetPosition(110);
    file.MoveSystemPointer(0);
    EXPECT_EQ(file.Read(bytes, 5), 5);
    EXPECT_EQ(StringOf(bytes), content.substr(0, 5));

    // A new position is given to the system before the next read.
    file.SetPosition(50);
    EXPECT_EQ(file.Read(bytes, 5), 5);
    EXPECT_EQ(StringOf(bytes), content.substr(50, 5));

    // A count of 0 or below reads nothing and empties the buffer.
    bytes = GBuffer("old");
    EXPECT_EQ(file.Read(bytes, 0), 0);
    EXPECT_TRUE(bytes.IsEmpty());
    bytes = GBuffer("old");
    EXPECT_EQ(file.Read(bytes, -4), 0);
    EXPECT_TRUE(bytes.IsEmpty());
    EXPECT_EQ(file.GetPosition(), 55);

    // Near and at the end.
    file.SetPosition(190);
    EXPECT_EQ(file.Read(bytes, 50), 10);
    EXPECT_EQ(StringOf(bytes), content.substr(190));
    bytes = GBuffer("old");
    EXPECT_EQ(file.Read(bytes, 50), 0);
    EXPECT_TRUE(bytes.IsEmpty());
    EXPECT_EQ(file.GetPosition(), 200);
}

TEST_F(FileTest, WritesRaiseTheCachedLengthOnlyBeyondIt)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abcdef");
    File file(PathOf(path), false);
    file.Open(0x36);  // others may write too
    EXPECT_EQ(file.GetLength(), 6);

    file.SetPosition(4);
    EXPECT_EQ(file.Write(GBuffer("XYZ")), 3);
    EXPECT_EQ(file.GetLength(), 7);
    EXPECT_EQ(file.GetPosition(), 7);

    file.SetPosition(0);
    EXPECT_EQ(file.Write(GBuffer("q")), 1);
    EXPECT_EQ(file.GetLength(), 7);
    EXPECT_EQ(file.Write(GBuffer()), 0);  // an empty buffer writes nothing
    EXPECT_EQ(file.GetPosition(), 1);
    EXPECT_EQ(ReadContent(path), "qbcdXYZ");

    // The length is not asked again: growth through another handle stays
    // unseen.
    const HANDLE other = CreateFileW(ApiOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(other, end, nullptr, FILE_END));
    ASSERT_TRUE(WriteFile(other, "more", 4, &written, nullptr));
    CloseHandle(other);
    EXPECT_EQ(file.GetLength(), 7);
}

// A write that runs out of room part way moves the position by the part the
// system wrote, so that the next write goes where it is asked to.
TEST_F(FileTest, AWriteThatFailsPartWayMovesThePositionByThePartWritten)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abc");
    File file(PathOf(path), false);
    file.Open(0x36);
    EXPECT_EQ(file.GetLength(), 3);
    file.SetPosition(1);
    Win32Shim::FailCallAfterPart("WriteFile", 1, ERROR_DISK_FULL, 4);
    EXPECT_EQ(SystemErrorOf([&] { file.Write(GBuffer("123456")); }), ERROR_DISK_FULL);
    Win32Shim::EndCallFaults();
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_EQ(file.GetLength(), 5);
    file.SetPosition(1);
    EXPECT_EQ(file.Write(GBuffer("x")), 1);
    EXPECT_EQ(ReadContent(path), "ax234");
}

// SetLength cuts the file or lengthens it, and the position follows.
TEST_F(FileTest, SetLengthCutsOrLengthensTheFileAndMovesThePosition)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abcdef");
    File file(PathOf(path), false);
    file.Open(0x36);
    file.SetLength(2);
    EXPECT_EQ(file.GetLength(), 2);
    EXPECT_EQ(file.GetPosition(), 2);
    EXPECT_EQ(ReadContent(path), "ab");
    EXPECT_EQ(file.Write(GBuffer("c")), 1);
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(ReadContent(path).size(), 5u);
    EXPECT_EQ(ReadContent(path).substr(0, 3), "abc");
    EXPECT_EQ(file.Write(GBuffer("z")), 1);
    EXPECT_EQ(ReadContent(path).substr(5), "z");

    // An unopened object: the system's error, the path as its context.
    File closed(PathOf(path), false);
    EXPECT_EQ(SystemErrorOf([&] { closed.SetLength(1); }), ERROR_INVALID_HANDLE);
}

// A SetLength whose move to the new end fails leaves the file as it was, and
// the next write goes to the position the file object tells, not wherever
// the system's pointer stayed.
TEST_F(FileTest, AWriteAfterAFailedSetLengthGoesToThePositionTold)
{
    const std::string path = TestFolder() + "/file.txt";
    File file(PathOf(path), false);
    file.Open(0x36);
    EXPECT_EQ(file.Write(GBuffer("0123456789")), 10);
    Win32Shim::FailCall("SetFilePointerEx", 1, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SystemErrorOf([&] { file.SetLength(4); }), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    EXPECT_EQ(ReadContent(path), "0123456789");
    const int64_t position = file.GetPosition();
    EXPECT_EQ(file.Write(GBuffer("X")), 1);
    std::string expected = "0123456789";
    expected.replace(static_cast<size_t>(position), 1, "X");
    EXPECT_EQ(ReadContent(path), expected);
}

TEST_F(FileTest, LengthOfClosedFilesIsTheFull64BitSize)
{
    const std::string folder = TestFolder();
    const std::string path = folder + "/large.bin";
    const int64_t large = (int64_t(5) << 30) + 7;  // beyond 4 GiB: both halves count
    {
        File file(PathOf(path), false);
        file.Open(6);
        file.SetPosition(large);  // the gap stays sparse
        EXPECT_EQ(file.Write(GBuffer("x")), 1);
        EXPECT_EQ(file.GetPosition(), large + 1);
        EXPECT_EQ(file.GetLength(), large + 1);
    }
    File closed(PathOf(path), false);
    EXPECT_EQ(closed.GetLength(), large + 1);
    EXPECT_FALSE(closed.IsOpen());
    ASSERT_TRUE(DeleteFileW(ApiOf(path).c_str()));

    // A missing file gives -1, which is asked again next time.
    File missing(PathOf(folder + "/later.txt"), false);
    EXPECT_EQ(missing.GetLength(), -1);
    EXPECT_EQ(missing.GetLength(), -1);
    WriteContent(folder + "/later.txt", "abc");
    EXPECT_EQ(missing.GetLength(), 3);
}

TEST_F(FileTest, OperationsOnAnUnopenedObjectRaiseInvalidHandle)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abc");
    File file(PathOf(path), false);
    GBuffer bytes;
    EXPECT_EQ(SystemErrorOf([&] { file.Read(bytes, 3); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SystemErrorOf([&] { file.Write(GBuffer("x")); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SystemErrorOf([&] { file.SetRegionLocked(0, 1, true); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(file.GetPosition(), 0);  // failures leave the cached position
    EXPECT_EQ(ReadContent(path), "abc");
}

// ---- Byte-range locks ---------------------------------------------------------------------

TEST_F(FileTest, RangeLockedThroughAnotherHandleFailsAtOnce)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, BytePattern(100));
    File first(PathOf(path), false);
    File second(PathOf(path), false);
    first.Open(1);
    second.Open(1);

    first.SetRegionLocked(0, 10, true);
    EXPECT_EQ(SystemErrorOf([&] { second.SetRegionLocked(5, 10, true); }), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(SystemErrorOf([&] { second.SetRegionLocked(10, 5, true); }), 0);  // adjacent range is free
    // Unlocking what this handle does not hold fails.
    EXPECT_EQ(SystemErrorOf([&] { second.SetRegionLocked(0, 10, false); }), ERROR_NOT_LOCKED);

    first.SetRegionLocked(0, 10, false);
    EXPECT_EQ(SystemErrorOf([&] { second.SetRegionLocked(5, 5, true); }), 0);

    // Ranges beyond 4 GiB use both halves of offset and length.
    const int64_t far = (int64_t(1) << 32) + 16;
    first.SetRegionLocked(far, int64_t(1) << 32, true);
    EXPECT_EQ(SystemErrorOf([&] { second.SetRegionLocked(far + (int64_t(1) << 31), 1, true); }),
              ERROR_LOCK_VIOLATION);
    EXPECT_EQ(SystemErrorOf([&] { second.SetRegionLocked(16, 1, true); }), 0);  // low halves alone are free
}

// ---- Remove on close ----------------------------------------------------------------------

TEST_F(FileTest, RemoveOnCloseDeletesTheFileAndNeverThrows)
{
    const std::string folder = TestFolder();
    {
        File file(PathOf(folder + "/temp.txt"), true);
        file.Open(6);
        file.Write(GBuffer("data"));
    }
    EXPECT_FALSE(Exists(folder + "/temp.txt"));

    // A read-only file is removed as well.
    WriteContent(folder + "/locked.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(ApiOf(folder + "/locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    {
        File file(PathOf(folder + "/locked.txt"), true);
        file.Open(1);
    }
    EXPECT_FALSE(Exists(folder + "/locked.txt"));

    // Nothing to remove.
    EXPECT_NO_THROW({ File file(PathOf(folder + "/never.txt"), true); });

    // A removal the system refuses (another handle does not share deletion)
    // is dropped; the file stays, read-only as it was.
    WriteContent(folder + "/held.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(ApiOf(folder + "/held.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    const HANDLE holder = CreateFileW(ApiOf(folder + "/held.txt").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW({
        File file(PathOf(folder + "/held.txt"), true);
        file.Open(1);
    });
    CloseHandle(holder);
    EXPECT_TRUE(Exists(folder + "/held.txt"));
    EXPECT_EQ(GetFileAttributesW(ApiOf(folder + "/held.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
              DWORD(FILE_ATTRIBUTE_READONLY));
}

TEST_F(FileTest, LockIsMadeOncePerObjectAndIsRecursive)
{
    File file(PathOf(TestFolder() + "/file.txt"), false);
    ASSERT_FALSE(file.GetLock().IsNull());
    EXPECT_EQ(file.GetLock().Get(), file.GetLock().Get());
    file.GetLock()->Lock();
    EXPECT_TRUE(file.GetLock()->TryToLock());
    file.GetLock()->Unlock();
    file.GetLock()->Unlock();
}

// ---- Against another process --------------------------------------------------------------

// Waits (at most the children's deadline) for a marker file to appear.
bool WaitForMarker(const std::u16string& inApiPath)
{
    return GTestSupport::WaitFor([&] { return GetFileAttributesW(inApiPath.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

void CreateMarker(const std::u16string& inApiPath)
{
    const HANDLE marker = CreateFileW(inApiPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE)
        CloseHandle(marker);
}

// Opens the file with the access and sharing, locks the range when its
// length is not 0, announces it with the ready marker and holds everything
// until the release marker appears.
// Arguments: path, access, share, lock offset, lock length, ready, release
// (Windows paths).
G_TEST_CHILD(FileTestHoldFile)
{
    const std::u16string path = Win32Shim::ToUtf16(inArguments[0]);
    const HANDLE file = CreateFileW(path.c_str(), static_cast<DWORD>(std::stoul(inArguments[1])),
                                    static_cast<DWORD>(std::stoul(inArguments[2])), nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 10;
    const DWORD offset = static_cast<DWORD>(std::stoul(inArguments[3]));
    const DWORD length = static_cast<DWORD>(std::stoul(inArguments[4]));
    if (length != 0 && !LockFile(file, offset, 0, length, 0))
        return 11;
    CreateMarker(Win32Shim::ToUtf16(inArguments[5]));
    if (!WaitForMarker(Win32Shim::ToUtf16(inArguments[6])))
        return 12;
    CloseHandle(file);
    return 0;
}

// A second process holding the file (opened with the access and sharing, the
// range locked when its length is not 0) for the length of a scope; its
// markers are made in inFolder.
class FileHeldByChild : public HeldByChildProcess {
public:
    FileHeldByChild(const std::string& inFolder, const std::string& inPath, DWORD inAccess, DWORD inShare,
                    DWORD inLockOffset, DWORD inLockLength)
        : HeldByChildProcess("FileTestHoldFile",
                             {Win32Shim::ToUtf8(ApiOf(inPath)), std::to_string(inAccess), std::to_string(inShare),
                              std::to_string(inLockOffset), std::to_string(inLockLength)},
                             PathOf(inFolder))
    {
    }
};

TEST_F(FileTest, AnotherProcessWritingBlocksReadersThatDoNotShareWriting)
{
    const std::string folder = TestFolder();
    const std::string path = folder + "/file.txt";
    WriteContent(path, "data");
    FileHeldByChild child(folder, path, GENERIC_WRITE, FILE_SHARE_READ, 0, 0);  // as mode 6 holds it
    ASSERT_TRUE(child.IsReady());

    File reader(PathOf(path), false);
    EXPECT_EQ(SystemErrorOf([&] { reader.Open(1); }), ERROR_SHARING_VIOLATION);
    File writer(PathOf(path), false);
    EXPECT_EQ(SystemErrorOf([&] { writer.Open(6); }), ERROR_SHARING_VIOLATION);
    File sharing(PathOf(path), false);
    EXPECT_EQ(SystemErrorOf([&] { sharing.Open(0x31); }), 0);

    EXPECT_EQ(child.Release(), 0);
    EXPECT_EQ(SystemErrorOf([&] { reader.Open(1); }), 0);  // the failed open left it closed
    EXPECT_TRUE(reader.IsOpen());
}

TEST_F(FileTest, RangeLockedByAnotherProcessBarsLockingAndReading)
{
    const std::string folder = TestFolder();
    const std::string path = folder + "/file.bin";
    const std::string content = BytePattern(100);
    WriteContent(path, content);
    FileHeldByChild child(folder, path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 10, 20);
    ASSERT_TRUE(child.IsReady());

    File file(PathOf(path), false);
    file.Open(1);
    EXPECT_EQ(SystemErrorOf([&] { file.SetRegionLocked(25, 10, true); }), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(SystemErrorOf([&] { file.SetRegionLocked(30, 10, true); }), 0);

    // A read into the locked range fails and leaves the position.
    GBuffer bytes;
    file.SetPosition(5);
    EXPECT_EQ(SystemErrorOf([&] { file.Read(bytes, 10); }), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(file.GetPosition(), 5);
    file.SetPosition(40);
    EXPECT_EQ(file.Read(bytes, 10), 10);
    EXPECT_EQ(StringOf(bytes), content.substr(40, 10));

    EXPECT_EQ(child.Release(), 0);
    file.SetPosition(5);
    EXPECT_EQ(file.Read(bytes, 10), 10);
    EXPECT_EQ(StringOf(bytes), content.substr(5, 10));
}

}  // namespace FileTestLocal
}  // namespace
