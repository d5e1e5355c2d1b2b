// Attributes and times of the Windows layer: what is set reads back exactly,
// also in another process, and the time conversions match Windows'.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace FileAttributesTests {

using namespace FileTestSupport;

namespace {

// Sets attributes and times on files and folders through the Windows calls and reads them back by
// other routes: by path, through a handle, from a search, in a child process and with Linux's own
// stat. This child is the other process: it gets a path in UTF-8 and the expected attributes as a
// decimal number, and answers only with its exit code. Time and operator== build and compare the
// file times that the read-back test uses. The conversion tests at the end touch no files and work
// from tables of dates.
G_TEST_CHILD(PrintAttributes)
{
    // The attribute word of the path, as the exit code's low byte cannot hold it: 0 when it matches.
    const DWORD attributes = GetFileAttributesW(Win32Shim::ToUtf16(inArguments[0]).c_str());
    return attributes == std::stoul(inArguments[1]) ? 0 : 1;
}

TEST(Win32ShimFileAttributes, DefaultsOfFilesFoldersAndVolumeRoots)
{
    const std::u16string base = TestFolder();
    // This file is made without the layer, so no attributes were ever set for it; it must still
    // show the same default as the layer's own file.
    WriteLinuxFile(Linux(base) + "/linux.txt", "made by Linux");
    {
        File made(base + u"\\layer.txt", GENERIC_WRITE, 0, CREATE_NEW);
    }
    ASSERT_TRUE(CreateDirectoryW((base + u"\\Folder").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesW((base + u"\\linux.txt").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW((base + u"\\layer.txt").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW((base + u"\\Folder").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // A volume root has fixed attributes of its own, unlike the plain folder above, which shows
    // the directory bit alone.
    EXPECT_EQ(GetFileAttributesW(u"C:\\"),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
}

TEST(Win32ShimFileAttributes, SetAttributesPersistAcrossRenamesAndProcesses)
{
    const std::u16string base = TestFolder();
    const std::u16string path = base + u"\\file.txt";
    WriteLinuxFile(Linux(path), "x");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                     FILE_ATTRIBUTE_DIRECTORY));  // the folder bit is ignored
    // The two bits make 1 + 2 = 3, without the archive bit that a new file shows: setting
    // attributes replaces the whole word and adds nothing to it.
    const DWORD expected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    EXPECT_EQ(GetFileAttributesW(path.c_str()), expected);
    ASSERT_TRUE(MoveFileW(path.c_str(), (base + u"\\renamed.txt").c_str()));
    // The attributes must follow the file to its new name. The other spelling also shows that the
    // lookup ignores case.
    EXPECT_EQ(GetFileAttributesW((base + u"\\RENAMED.txt").c_str()), expected);
    // A fresh process has nothing in memory from the calls above, so a match means that the
    // attributes are stored with the file.
    EXPECT_EQ(GTestSupport::RunChild("PrintAttributes",
                                     {Win32Shim::ToUtf8(base + u"\\renamed.txt"), std::to_string(expected)}),
              0);

    // FILE_ATTRIBUTE_NORMAL clears the other bits. It has to read back as itself and not as the
    // archive default, so a file whose attributes were cleared differs from one whose attributes
    // were never set.
    ASSERT_TRUE(SetFileAttributesW((base + u"\\renamed.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW((base + u"\\renamed.txt").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));

    const std::u16string folder = base + u"\\Hidden Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The directory bit was not passed to the set call, yet it is reported, because it comes from
    // what the entry is.
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ErrorOf(SetFileAttributesW((base + u"\\missing").c_str(), FILE_ATTRIBUTE_HIDDEN)),
              DWORD(ERROR_FILE_NOT_FOUND));
}

// Builds a file time from a UTC date. The day of the week stays 0, as the conversion ignores it. A
// date that cannot be converted is reported as a test failure, and the zero time is returned.
FILETIME Time(int inYear, int inMonth, int inDay, int inHour, int inMinute, int inSecond, int inMilliseconds)
{
    SYSTEMTIME system = {};
    system.wYear = static_cast<WORD>(inYear);
    system.wMonth = static_cast<WORD>(inMonth);
    system.wDay = static_cast<WORD>(inDay);
    system.wHour = static_cast<WORD>(inHour);
    system.wMinute = static_cast<WORD>(inMinute);
    system.wSecond = static_cast<WORD>(inSecond);
    system.wMilliseconds = static_cast<WORD>(inMilliseconds);
    FILETIME result = {};
    EXPECT_TRUE(SystemTimeToFileTime(&system, &result));
    return result;
}

// FILETIME has no comparison of its own. This one is local to the unnamed namespace, where the
// test framework's templates do not find it, so the tests write EXPECT_TRUE(a == b) and not
// EXPECT_EQ.
bool operator==(const FILETIME& inFirst, const FILETIME& inSecond)
{
    return CompareFileTime(&inFirst, &inSecond) == 0;
}

TEST(Win32ShimFileAttributes, CreationAndWriteTimesReadBackExactlyAsSet)
{
    const std::u16string base = TestFolder();
    const std::u16string path = base + u"\\dated.txt";
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    {
        File made(path, GENERIC_WRITE, 0, CREATE_NEW);
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    FILETIME after;
    GetSystemTimeAsFileTime(&after);
    // A new file's creation time is when it was made (the file system's clock
    // may run a tick behind the system time).
    EXPECT_LE(CompareFileTime(&before, &data.ftCreationTime), 1);
    // A result of at most 0 puts the creation time no later than the clock reading taken after the
    // query.
    EXPECT_LE(CompareFileTime(&data.ftCreationTime, &after), 0);

    // The 777 milliseconds show whether the fraction of a second survives; whole seconds would
    // hide its loss.
    const FILETIME created = Time(2001, 2, 3, 4, 5, 6, 777);
    const FILETIME written = Time(2018, 6, 5, 14, 30, 0, 777);
    {
        // The file is opened with share mode 0, which keeps others out while the handle is open,
        // so this block has to end before the reader below opens the file.
        File file(path, GENERIC_WRITE, 0, OPEN_EXISTING);
        ASSERT_TRUE(SetFileTime(file.Handle(), &created, nullptr, nullptr));
        // Each call sets one time and passes null for the others, so the second one must leave the
        // creation time just set as it was.
        ASSERT_TRUE(SetFileTime(file.Handle(), nullptr, nullptr, &written));
        const FILETIME zero = {0, 0};
        ASSERT_TRUE(SetFileTime(file.Handle(), &zero, &zero, &zero));  // zero leaves a time alone
    }
    File reader(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    FILETIME creation, access, write;
    ASSERT_TRUE(GetFileTime(reader.Handle(), &creation, &access, &write));
    EXPECT_TRUE(creation == created);
    EXPECT_TRUE(write == written);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_TRUE(found.ftCreationTime == created);
    EXPECT_TRUE(found.ftLastWriteTime == written);
    SYSTEMTIME system;
    ASSERT_TRUE(FileTimeToSystemTime(&found.ftLastWriteTime, &system));
    EXPECT_EQ(system.wMilliseconds, 777);
    // Linux sees the write time too.
    struct stat linuxStat;
    ASSERT_EQ(stat(Linux(path).c_str(), &linuxStat), 0);
    // 777 milliseconds are 777,000,000 nanoseconds. The Windows and Linux epochs lie a whole
    // number of seconds apart, so the fraction carries over unchanged.
    EXPECT_EQ(linuxStat.st_mtim.tv_nsec, 777000000);

    // Setting times needs write access to the attributes, which a handle opened with GENERIC_READ
    // does not have.
    EXPECT_EQ(ErrorOf(SetFileTime(reader.Handle(), &created, nullptr, nullptr)), DWORD(ERROR_ACCESS_DENIED));
    // Folders take times through a backup-semantics handle.
    const std::u16string folder = base + u"\\Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    File folderHandle(folder, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_TRUE(SetFileTime(folderHandle.Handle(), &created, nullptr, &written));
    ASSERT_TRUE(GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data));
    EXPECT_TRUE(data.ftCreationTime == created);
    EXPECT_TRUE(data.ftLastWriteTime == written);
}

// One moment in both forms. Ticks counts units of 100 nanoseconds since the start of 1601 in UTC,
// and DayOfWeek runs from 0 for Sunday.
struct TimeCase {
    WORD Year, Month, Day, Hour, Minute, Second, Milliseconds, DayOfWeek;
    ULONGLONG Ticks;
};

TEST(Win32ShimFileTimes, SystemTimesAndFileTimesConvertBothWays)
{
    // The rows take in the edges: the epoch itself at 0 ticks, the start of Linux time
    // (11,644,473,600 seconds later), the leap day of a century year that divides by 400, and the
    // last moment of year 30827, the largest that a SYSTEMTIME may hold.
    const TimeCase cases[] = {
        {1601, 1, 1, 0, 0, 0, 0, 1, 0ULL},
        {1970, 1, 1, 0, 0, 0, 0, 4, 116444736000000000ULL},
        {2000, 2, 29, 23, 59, 59, 999, 2, 125963423999990000ULL},
        {2018, 6, 5, 14, 30, 0, 777, 2, 131726826007770000ULL},
        {30827, 12, 31, 23, 59, 59, 999, 5, 9223149887999990000ULL},
    };
    for (const TimeCase& test : cases) {
        // The third field is the day of the week. It is given as 6, Saturday, which is wrong for
        // every row, so the conversion must ignore it and the way back must work out the right day
        // from the date.
        SYSTEMTIME system = {test.Year, test.Month, 6, test.Day, test.Hour, test.Minute, test.Second,
                             test.Milliseconds};
        FILETIME file;
        ASSERT_TRUE(SystemTimeToFileTime(&system, &file)) << test.Year;
        EXPECT_EQ((ULONGLONG(file.dwHighDateTime) << 32) | file.dwLowDateTime, test.Ticks) << test.Year;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        EXPECT_EQ(back.wYear, test.Year);
        EXPECT_EQ(back.wMonth, test.Month);
        EXPECT_EQ(back.wDay, test.Day);
        EXPECT_EQ(back.wHour, test.Hour);
        EXPECT_EQ(back.wMinute, test.Minute);
        EXPECT_EQ(back.wSecond, test.Second);
        EXPECT_EQ(back.wMilliseconds, test.Milliseconds);
        EXPECT_EQ(back.wDayOfWeek, test.DayOfWeek) << test.Year;
    }
}

TEST(Win32ShimFileTimes, ImpossibleTimesAreRefused)
{
    // The fields run year, month, day of the week, day. Each entry breaks one rule: 29 February
    // outside a leap year, month 13, the day before the epoch, hour 24, minute 60, millisecond
    // 1000 and 31 April.
    const SYSTEMTIME bad[] = {
        {1999, 2, 0, 29, 0, 0, 0, 0},  {2018, 13, 0, 1, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
        {2018, 1, 0, 1, 24, 0, 0, 0},  {2018, 1, 0, 1, 0, 60, 0, 0}, {2018, 1, 0, 1, 0, 0, 0, 1000},
        {2018, 4, 0, 31, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& system : bad) {
        FILETIME file;
        EXPECT_EQ(ErrorOf(SystemTimeToFileTime(&system, &file)), DWORD(ERROR_INVALID_PARAMETER))
            << system.wYear << "-" << system.wMonth << "-" << system.wDay;
    }
    // The low half comes first, so this is 2^63 ticks, the first value with the top bit set and
    // beyond what a file time may hold.
    const FILETIME tooLarge = {0, 0x80000000u};
    SYSTEMTIME system;
    EXPECT_EQ(ErrorOf(FileTimeToSystemTime(&tooLarge, &system)), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace

}  // namespace FileAttributesTests
