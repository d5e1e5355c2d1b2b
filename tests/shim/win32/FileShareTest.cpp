// Share modes and byte-range locks of the Windows layer, between handles of
// one process and between real processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/shim/win32/KernelTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace FileShareTests {

using namespace FileTestSupport;

namespace {

// Short forms that keep each row of the table below on one line. A share mode says what other
// handles may do while this one is open, so 0 lets no other handle read, write or delete.
const DWORD cR = FILE_SHARE_READ;
const DWORD cW = FILE_SHARE_WRITE;
const DWORD cD = FILE_SHARE_DELETE;

// Two opens of one file, in order. The first has to succeed in each case; SecondOpens says whether
// the second may join it, and a refusal has to be ERROR_SHARING_VIOLATION.
struct ShareCase {
    const char* Name;
    DWORD FirstAccess;
    DWORD FirstShare;
    DWORD SecondAccess;
    DWORD SecondShare;
    bool SecondOpens;
};

// The check goes both ways: each handle's access must be covered by the other's share mode. In
// ReaderWhoDoesNotShareWritingAfterWriter the writer shares reading, so the second access is
// allowed, but the reader shares only cR, which does not cover the writer's access, and the open
// is refused. FILE_READ_ATTRIBUTES makes no claim, so it passes even where both sides share
// nothing.
const ShareCase cShareCases[] = {
    {"ReadersSharingReading", GENERIC_READ, cR, GENERIC_READ, cR, true},
    {"WriterAfterReaderWhoDoesNotShareWriting", GENERIC_READ, cR, GENERIC_WRITE, cR | cW, false},
    {"WriterAfterReaderWhoSharesWriting", GENERIC_READ, cR | cW, GENERIC_WRITE, cR | cW, true},
    {"ReaderWhoDoesNotShareWritingAfterWriter", GENERIC_WRITE, cR | cW, GENERIC_READ, cR, false},
    {"ReaderAfterWriterWhoDoesNotShareReading", GENERIC_WRITE, cW, GENERIC_READ, cR | cW, false},
    {"ReaderAfterExclusiveReader", GENERIC_READ, 0, GENERIC_READ, cR | cW | cD, false},
    {"ExclusiveReaderAfterReader", GENERIC_READ, cR | cW | cD, GENERIC_READ, 0, false},
    {"ExclusiveLockAfterSharedLock", GENERIC_READ, cR, GENERIC_WRITE, 0, false},
    {"AttributeReaderIgnoresSharing", GENERIC_READ, 0, FILE_READ_ATTRIBUTES, 0, true},
    {"ReaderAfterAttributeReader", FILE_READ_ATTRIBUTES, 0, GENERIC_READ, 0, true},
    {"DeleterAfterReaderSharingDeletion", GENERIC_READ, cR | cD, DELETE, cR | cW | cD, true},
    {"DeleterAfterReaderNotSharingDeletion", GENERIC_READ, cR | cW, DELETE, cR | cW | cD, false},
    {"ExecuteCountsAsReading", GENERIC_EXECUTE, cR, GENERIC_READ, 0, false},
};

class Win32ShimFileShare : public testing::TestWithParam<ShareCase> {};

// The second open is tried twice with the same arguments, once against the open first handle and
// once after that handle has closed. A refusal that turns into success must therefore have come
// from the first handle's claims and not from the arguments.
TEST_P(Win32ShimFileShare, SecondOpenOfOneProcessFollowsTheWindowsRules)
{
    const ShareCase& test = GetParam();
    const std::u16string path = TestFolder() + u"\\shared.txt";
    WriteLinuxFile(Linux(path), "x");
    File first(path, test.FirstAccess, test.FirstShare, OPEN_EXISTING);
    ASSERT_TRUE(first.IsOpen()) << first.Error();
    {
        // The inner scope closes this handle before the last open, which then meets no claim of
        // either handle.
        File second(path, test.SecondAccess, test.SecondShare, OPEN_EXISTING);
        EXPECT_EQ(second.IsOpen(), test.SecondOpens);
        if (!test.SecondOpens) {
            EXPECT_EQ(second.Error(), DWORD(ERROR_SHARING_VIOLATION));
        }
    }
    // Closing the first handle ends its claims.
    first.Close();
    HANDLE later = CreateFileW(path.c_str(), test.SecondAccess, test.SecondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(later, INVALID_HANDLE_VALUE);
    CloseHandle(later);
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(All, Win32ShimFileShare, testing::ValuesIn(cShareCases),
                         [](const testing::TestParamInfo<ShareCase>& inInfo) { return inInfo.param.Name; });

TEST(Win32ShimFileShareRules, DeletingAndRenamingNeedTheOpenersSharingOfDeletion)
{
    const std::u16string base = TestFolder();
    const std::u16string path = base + u"\\open.txt";
    WriteLinuxFile(Linux(path), "data");
    {
        // The holder shares reading and writing but not deletion. Renaming needs the sharing of
        // deletion just as deleting does, so both calls are refused.
        File holder(path, GENERIC_READ, cR | cW, OPEN_EXISTING);
        EXPECT_EQ(ErrorOf(DeleteFileW(path.c_str())), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(ErrorOf(MoveFileW(path.c_str(), (base + u"\\moved.txt").c_str())), DWORD(ERROR_SHARING_VIOLATION));
        File truncate(path, GENERIC_WRITE, cW, CREATE_ALWAYS);  // does not share the holder's reading
        EXPECT_EQ(truncate.Error(), DWORD(ERROR_SHARING_VIOLATION));  // also no data was lost
        // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
        // truncation. The content is read past the layer to see what is really on the disk.
        EXPECT_EQ(ReadLinuxFile(Linux(path)), "data");
    }
    // The first holder closed with its scope, so only this handle's share mode counts now, and
    // with cD in it the same two calls go through.
    File sharing(path, GENERIC_READ, cR | cW | cD, OPEN_EXISTING);
    ASSERT_TRUE(MoveFileW(path.c_str(), (base + u"\\moved.txt").c_str()));
    ASSERT_TRUE(DeleteFileW((base + u"\\moved.txt").c_str()));
    // The name is gone at once; the open handle keeps reading the data.
    EXPECT_EQ(GetFileAttributesW((base + u"\\moved.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // Ten bytes are asked for and four are there; Read cuts its text to the count it got.
    EXPECT_EQ(sharing.Read(10), "data");

    const std::u16string folder = base + u"\\Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // A folder can be opened as a handle only with FILE_FLAG_BACKUP_SEMANTICS. Removing the folder
    // is a deletion too, and this handle shares only reading.
    File folderHandle(folder, GENERIC_READ, cR, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_EQ(ErrorOf(RemoveDirectoryW(folder.c_str())), DWORD(ERROR_SHARING_VIOLATION));
}

// ---- Between processes -------------------------------------------------------

// The child opens (or locks) a file, announces it by creating the ready file,
// and holds it until the release file exists (or it is killed).
G_TEST_CHILD(HoldFileOpen)
{
    // arguments: path, access, share, byte offset to lock (-1: none), ready file, release file
    const std::u16string path = Win32Shim::ToUtf16(inArguments[0]);
    // OPEN_ALWAYS lets the child create the file when the parent has not written one. The numbers
    // arrive as decimal text, and the exit codes 10 and 11 tell a failed open from a failed lock.
    HANDLE file = CreateFileW(path.c_str(), static_cast<DWORD>(std::stoul(inArguments[1])),
                              static_cast<DWORD>(std::stoul(inArguments[2])), nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 10;
    const long lockAt = std::stol(inArguments[3]);
    // The lock covers ten bytes from the offset: 20 locks bytes 20 to 29.
    if (lockAt >= 0 && !LockFile(file, static_cast<DWORD>(lockAt), 0, 10, 0))
        return 11;
    // This must follow both the open and the lock, because the parent takes the ready file as
    // proof that the claims are in place.
    WriteLinuxFile(inArguments[4], "ready");
    KernelTestSupport::WaitForFile(inArguments[5]);
    CloseHandle(file);
    return 0;
}

// Runs HoldFileOpen in a real second process. There is no destructor that ends the child, so a
// test has to call either Release or Kill, and only one of them, since both wait for the child's
// end.
struct HeldByChild {
    HeldByChild(const std::u16string& inPath, DWORD inAccess, DWORD inShare, long inLockAt = -1)
    {
        // Both signal files lie beside the held file. TestFolder empties that folder first, so a
        // ready file left by an earlier run cannot be mistaken for this child's.
        const std::string base = Linux(inPath);
        fReady = base + ".ready";
        fRelease = base + ".release";
        fChild = GTestSupport::StartChild("HoldFileOpen", {Win32Shim::ToUtf8(inPath), std::to_string(inAccess),
                                                           std::to_string(inShare), std::to_string(inLockAt),
                                                           fReady, fRelease});
        KernelTestSupport::ReadyOrEnded(fReady, fChild);
    }
    // Gives the child's exit code: 0 after an orderly close, 10 or 11 when it could not open or
    // lock the file.
    int Release()
    {
        WriteLinuxFile(fRelease, "go");
        return GTestSupport::WaitChild(fChild);
    }
    // SIGKILL cannot be caught, so the child never reaches its CloseHandle, and its claims can end
    // only with the process itself.
    int Kill()
    {
        kill(fChild, SIGKILL);
        return GTestSupport::WaitChild(fChild);
    }
    pid_t fChild;
    std::string fReady;
    std::string fRelease;
};

// Other Linux programs hold whole-file flock locks as long as they like (Qt's
// lock files do); opening, deleting and renaming such a file must not wait
// for them without end.
TEST(Win32ShimFileShareRules, AFileAnotherProgramHoldsAFlockOnStillOpens)
{
    const std::u16string base = TestFolder();
    const std::u16string path = base + u"\\held.lock";
    WriteLinuxFile(Linux(path), "123");
    // A plain Linux descriptor, opened past the layer, stands for the other program.
    const int foreign = open(Linux(path).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(foreign, 0);
    ASSERT_EQ(0, flock(foreign, LOCK_EX | LOCK_NB));
    // The open runs on its own thread so that one that waits for the lock shows up as a timeout
    // here instead of hanging the test.
    auto opened = std::async(std::launch::async, [&] {
        File reader(path, GENERIC_READ, cR | cW | cD, OPEN_EXISTING);
        return reader.IsOpen() ? reader.Read(10) : std::string("not opened");
    });
    // The status is taken while the lock is still held, so only an open that did not need its
    // release counts as ready. The lock has to go before the assertion: the future of std::async
    // waits for its task when it is destroyed, and an early return would then hang on a blocked
    // open.
    const std::future_status status = opened.wait_for(GTestSupport::cChildDeadline);
    close(foreign);  // lets a waiting open end either way
    ASSERT_EQ(std::future_status::ready, status);
    EXPECT_EQ("123", opened.get());
}

TEST(Win32ShimFileShareProcesses, AnotherProcessesOpenRefusesConflictingOpensUntilItCloses)
{
    const std::u16string path = TestFolder() + u"\\prefs.lock";
    // The lock-file protocol: a reader holds read access sharing reading.
    HeldByChild reader(path, GENERIC_READ, cR);
    // Without the ready file the child never got its handle, and the refusals below would test
    // nothing.
    ASSERT_TRUE(LinuxExists(reader.fReady));
    {
        // Refused on both counts: the child shares no writing, and this open does not share the
        // child's reading.
        File exclusive(path, GENERIC_WRITE, 0, OPEN_ALWAYS);
        EXPECT_EQ(exclusive.Error(), DWORD(ERROR_SHARING_VIOLATION));
        File sharedReader(path, GENERIC_READ, cR, OPEN_ALWAYS);
        EXPECT_TRUE(sharedReader.IsOpen());
        File inUse(path, GENERIC_READ, 0, OPEN_EXISTING);  // "is the file in use?"
        EXPECT_EQ(inUse.Error(), DWORD(ERROR_SHARING_VIOLATION));
        // Neither the child nor sharedReader shares deletion.
        EXPECT_EQ(ErrorOf(DeleteFileW(path.c_str())), DWORD(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(reader.Release(), 0);
    // The scope above closed this process's own reader and Release waited for the child's end, so
    // no claim is left to stop an exclusive open.
    File exclusive(path, GENERIC_WRITE, 0, OPEN_ALWAYS);
    EXPECT_TRUE(exclusive.IsOpen());
}

TEST(Win32ShimFileShareProcesses, ADeadProcessesOpensAreForgotten)
{
    const std::u16string path = TestFolder() + u"\\held.txt";
    // The child writes, shares nothing and locks bytes 0 to 9, so it leaves both a share claim and
    // a range lock behind when it is killed.
    HeldByChild writer(path, GENERIC_WRITE, 0, 0);
    {
        File blocked(path, GENERIC_READ, cR | cW, OPEN_EXISTING);
        EXPECT_EQ(blocked.Error(), DWORD(ERROR_SHARING_VIOLATION));
    }
    // An end by signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    EXPECT_EQ(writer.Kill(), 128 + SIGKILL);
    // Sharing nothing makes this open fail on any claim that outlived the child, and the lock
    // below covers the same ten bytes the child had locked.
    File free(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_TRUE(free.IsOpen());
    EXPECT_TRUE(LockFile(free.Handle(), 0, 0, 10, 0));
}

TEST(Win32ShimFileShareProcesses, RangesLockedByAnotherProcessFailAtOnce)
{
    const std::u16string path = TestFolder() + u"\\ranges.bin";
    WriteLinuxFile(Linux(path), std::string(100, 'a'));
    // The child locks bytes 20 to 29 and shares reading and writing, so the open below succeeds
    // and only the range can get in the way.
    HeldByChild locker(path, GENERIC_READ | GENERIC_WRITE, cR | cW, 20);
    File mine(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    ASSERT_TRUE(mine.IsOpen());
    EXPECT_EQ(ErrorOf(LockFile(mine.Handle(), 25, 0, 1, 0)), DWORD(ERROR_LOCK_VIOLATION));
    // Bytes 30 to 39 start right after the child's last locked byte; neighbouring ranges do not
    // conflict.
    EXPECT_TRUE(LockFile(mine.Handle(), 30, 0, 10, 0));
    // A read of four bytes from 18 covers 18 to 21 and meets the lock at 20. The whole read fails,
    // without giving the two free bytes; 33 is ERROR_LOCK_VIOLATION.
    SetFilePointer(mine.Handle(), 18, nullptr, FILE_BEGIN);
    EXPECT_EQ(mine.Read(4), "<failed 33>");
    // Twenty bytes from 0 end at byte 19, just short of the lock.
    SetFilePointer(mine.Handle(), 0, nullptr, FILE_BEGIN);
    EXPECT_EQ(mine.Read(20), std::string(20, 'a'));
    EXPECT_EQ(locker.Release(), 0);
    EXPECT_TRUE(LockFile(mine.Handle(), 25, 0, 1, 0));
}

// ---- Byte-range locks within one process --------------------------------------

TEST(Win32ShimFileLocks, LocksBelongToTheirHandleAndBarOtherHandlesIo)
{
    const std::u16string path = TestFolder() + u"\\locks.bin";
    WriteLinuxFile(Linux(path), std::string(64, 'x'));
    File one(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    File two(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    ASSERT_TRUE(LockFile(one.Handle(), 0, 0, 10, 0));
    // Bytes 5 to 14 overlap the locked 0 to 9. The owner's own handle is refused the same way on
    // the next line, as exclusive locks do not stack.
    EXPECT_EQ(ErrorOf(LockFile(two.Handle(), 5, 0, 10, 0)), DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(ErrorOf(LockFile(one.Handle(), 5, 0, 10, 0)), DWORD(ERROR_LOCK_VIOLATION));  // no stacking
    EXPECT_TRUE(LockFile(two.Handle(), 10, 0, 5, 0));
    // The second handle still stands at byte 0, inside the first handle's lock.
    EXPECT_EQ(two.Read(4), "<failed 33>");
    EXPECT_FALSE(two.Write("y"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(one.Read(4), "xxxx");

    EXPECT_EQ(ErrorOf(UnlockFile(one.Handle(), 0, 0, 5, 0)), DWORD(ERROR_NOT_LOCKED));  // not the locked range
    EXPECT_EQ(ErrorOf(UnlockFile(two.Handle(), 0, 0, 10, 0)), DWORD(ERROR_NOT_LOCKED));  // not its lock
    ASSERT_TRUE(UnlockFile(one.Handle(), 0, 0, 10, 0));
    EXPECT_TRUE(LockFile(two.Handle(), 0, 0, 10, 0));
    // Closing a handle releases its locks.
    two.Close();
    // Bytes 0 to 14 span both ranges the second handle held, 0 to 9 and 10 to 14, so this succeeds
    // only if closing dropped both.
    EXPECT_TRUE(LockFile(one.Handle(), 0, 0, 15, 0));
}

TEST(Win32ShimFileLocks, SharedLocksStackAndBarWritingEvenThroughTheirOwnHandle)
{
    const std::u16string path = TestFolder() + u"\\shared.bin";
    WriteLinuxFile(Linux(path), std::string(64, 'x'));
    File one(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    File two(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    // LockFileEx takes the start of the range from the OVERLAPPED, here byte 0. Without
    // LOCKFILE_EXCLUSIVE_LOCK the lock is a shared one.
    OVERLAPPED at = {};
    ASSERT_TRUE(LockFileEx(one.Handle(), LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &at));
    ASSERT_TRUE(LockFileEx(one.Handle(), LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at));
    ASSERT_TRUE(LockFileEx(two.Handle(), LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &at));
    EXPECT_EQ(ErrorOf(LockFileEx(two.Handle(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)),
              DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(one.Read(2), "xx");
    // The read moved the position to byte 2, which is under shared locks of both handles. A shared
    // lock gives even its owner no right to write.
    EXPECT_FALSE(one.Write("y"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    // Unlocking the larger of two stacked ranges keeps the smaller one.
    ASSERT_TRUE(UnlockFileEx(one.Handle(), 0, 10, 0, &at));
    ASSERT_TRUE(UnlockFileEx(two.Handle(), 0, 10, 0, &at));
    // The first handle still holds bytes 0 to 3. Bytes 6 to 9 are therefore free for an exclusive
    // lock, while byte 0 is still refused.
    OVERLAPPED atSix = {};
    atSix.Offset = 6;
    EXPECT_TRUE(LockFileEx(two.Handle(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 4, 0, &atSix));
    EXPECT_EQ(ErrorOf(LockFileEx(two.Handle(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)),
              DWORD(ERROR_LOCK_VIOLATION));
    // The third argument is reserved and has to be 0; the 1 passed here is what makes the call
    // invalid.
    EXPECT_EQ(ErrorOf(LockFileEx(one.Handle(), 0, 1, 1, 0, &at)), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Win32ShimFileLocks, LockFileExWaitsForAnotherHandlesLockUnlessToldNotTo)
{
    const std::u16string path = TestFolder() + u"\\wait.bin";
    WriteLinuxFile(Linux(path), std::string(16, 'x'));
    File one(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    File two(path, GENERIC_READ | GENERIC_WRITE, cR | cW, OPEN_EXISTING);
    ASSERT_TRUE(LockFile(one.Handle(), 0, 0, 8, 0));
    std::atomic<pid_t> waiterThread{0};
    std::future<BOOL> waiter = std::async(std::launch::async, [&] {
        // The kernel's thread id, stored before the locking call, tells the main thread which
        // thread to watch; 0 means that it has not started yet.
        waiterThread = static_cast<pid_t>(syscall(SYS_gettid));
        OVERLAPPED at = {};
        return LockFileEx(two.Handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, 8, 0, &at);
    });
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return waiterThread != 0; }));
    // The unlock must come only after the waiter is blocked. An earlier one would let LockFileEx
    // succeed at once and prove nothing about waiting.
    ASSERT_TRUE(KernelTestSupport::WaitUntilBlocked(waiterThread));
    ASSERT_TRUE(UnlockFile(one.Handle(), 0, 0, 8, 0));
    EXPECT_TRUE(waiter.get());
    // The lock belongs to the second handle and not to the thread that took it, so it still bars
    // byte 0 after that thread has ended.
    EXPECT_EQ(ErrorOf(LockFile(one.Handle(), 0, 0, 1, 0)), DWORD(ERROR_LOCK_VIOLATION));
}

}  // namespace

}  // namespace FileShareTests
