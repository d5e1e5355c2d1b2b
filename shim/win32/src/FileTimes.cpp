// File times and their conversions: GetFileTime, SetFileTime,
// GetSystemTimeAsFileTime, FileTimeToSystemTime, SystemTimeToFileTime,
// CompareFileTime.
//
// Last-access and last-write times are the Linux times, which hold
// nanoseconds, so every FILETIME (100 ns units) reads back exactly as set.
// Linux cannot set a birth time: a creation time set through SetFileTime is
// kept in the object's extended attribute "user.win32shim.created" (a
// little-endian FILETIME). Without it the creation time is the Linux birth
// time, or where the file system has none, the older of the modification
// and status-change times. A file system without extended attributes keeps
// its own creation time: SetFileTime sets the other times there and
// succeeds, as Windows does on a file system whose times are coarser than
// those asked for.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "CallFaults.h"
#include "ExtendedAttributes.h"
#include "FileSystem.h"
#include "SystemTime.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FileTimesLocal {

const char* const cCreatedName = "user.win32shim.created";
// 100-ns intervals between 1601-01-01 and 1970-01-01.
const LONGLONG cUnixEpoch = 116444736000000000LL;
const LONGLONG cTicksPerSecond = 10000000LL;

ULONGLONG Ticks(const FILETIME& inTime)
{
    return (ULONGLONG(inTime.dwHighDateTime) << 32) | inTime.dwLowDateTime;
}

FILETIME FromTicks(ULONGLONG inTicks)
{
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(inTicks);
    result.dwHighDateTime = static_cast<DWORD>(inTicks >> 32);
    return result;
}

// A FILETIME whose value leaves the time alone in SetFileTime: 0, and -1
// (which on Windows also stops later updates through the handle).
bool LeavesTimeAlone(const FILETIME* inTime)
{
    return !inTime || IsZeroFileTime(*inTime) || Ticks(*inTime) == ~ULONGLONG(0);
}

}  // namespace FileTimesLocal

FILETIME FileTimeFromTimespec(const struct timespec& inTime)
{
    const LONGLONG ticks = FileTimesLocal::cUnixEpoch + static_cast<LONGLONG>(inTime.tv_sec) * 10000000LL +
                           inTime.tv_nsec / 100;
    return FileTimesLocal::FromTicks(ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks));
}

struct timespec TimespecFromFileTime(const FILETIME& inTime)
{
    const LONGLONG sinceEpoch = static_cast<LONGLONG>(FileTimesLocal::Ticks(inTime)) - FileTimesLocal::cUnixEpoch;
    LONGLONG seconds = sinceEpoch / FileTimesLocal::cTicksPerSecond;
    LONGLONG rest = sinceEpoch % FileTimesLocal::cTicksPerSecond;
    if (rest < 0) {
        rest += FileTimesLocal::cTicksPerSecond;
        --seconds;
    }
    struct timespec result;
    result.tv_sec = static_cast<time_t>(seconds);
    result.tv_nsec = static_cast<long>(rest * 100);
    return result;
}

bool IsZeroFileTime(const FILETIME& inTime)
{
    return inTime.dwLowDateTime == 0 && inTime.dwHighDateTime == 0;
}

namespace FileTimesLocal {

// The Linux birth time of the object (of a link itself with
// AT_SYMLINK_NOFOLLOW), else the older of its modification and change times.
FILETIME BirthTime(const std::string& inLinuxPath, const struct stat& inStat, int inFlags)
{
    struct statx extended;
    if (statx(AT_FDCWD, inLinuxPath.c_str(), inFlags, STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME)) {
        struct timespec birth;
        birth.tv_sec = extended.stx_btime.tv_sec;
        birth.tv_nsec = extended.stx_btime.tv_nsec;
        return FileTimeFromTimespec(birth);
    }
    const struct timespec& older =
        (inStat.st_mtim.tv_sec < inStat.st_ctim.tv_sec ||
         (inStat.st_mtim.tv_sec == inStat.st_ctim.tv_sec && inStat.st_mtim.tv_nsec < inStat.st_ctim.tv_nsec))
            ? inStat.st_mtim
            : inStat.st_ctim;
    return FileTimeFromTimespec(older);
}

}  // namespace FileTimesLocal

FILETIME ReadCreationTime(const std::string& inLinuxPath, const struct stat& inStat)
{
    unsigned char bytes[8] = {};
    if (ExtendedAttributes::Get(inLinuxPath, FileTimesLocal::cCreatedName, bytes, sizeof(bytes)) ==
        static_cast<ssize_t>(sizeof(bytes))) {
        ULONGLONG ticks = 0;
        for (int i = 7; i >= 0; --i)
            ticks = (ticks << 8) | bytes[i];
        return FileTimesLocal::FromTicks(ticks);
    }
    return FileTimesLocal::BirthTime(inLinuxPath, inStat, 0);
}

FILETIME ReadLinkCreationTime(const std::string& inLinuxPath, const struct stat& inLinkStat)
{
    return FileTimesLocal::BirthTime(inLinuxPath, inLinkStat, AT_SYMLINK_NOFOLLOW);
}

DWORD WriteCreationTime(const std::string& inLinuxPath, const FILETIME& inTime)
{
    const ULONGLONG ticks = FileTimesLocal::Ticks(inTime);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(ticks >> (8 * i));
    if (ExtendedAttributes::SetAsOwner(inLinuxPath, FileTimesLocal::cCreatedName, bytes, sizeof(bytes)) != 0 &&
        !ExtendedAttributes::Unsupported(errno))
        return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

}  // namespace FileSystem
}  // namespace Win32Shim

// The layer's system clock (which tests may move or stop, see SystemTime.h).
void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (lpSystemTimeAsFileTime)
        *lpSystemTimeAsFileTime = Win32Shim::FileSystem::FileTimesLocal::FromTicks(Win32Shim::SystemTime::Now());
}

// The calendar is the layer's clock calendar (SystemTime.h).
BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime ||
        !Win32Shim::SystemTime::ToFields(Win32Shim::FileSystem::FileTimesLocal::Ticks(*lpFileTime), *lpSystemTime))
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    uint64_t ticks = 0;
    if (!lpSystemTime || !lpFileTime || !Win32Shim::SystemTime::FromFields(*lpSystemTime, ticks))
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_PARAMETER);
    *lpFileTime = Win32Shim::FileSystem::FileTimesLocal::FromTicks(ticks);
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    if (!lpFileTime1 || !lpFileTime2)
        return 0;
    const ULONGLONG first = Win32Shim::FileSystem::FileTimesLocal::Ticks(*lpFileTime1);
    const ULONGLONG second = Win32Shim::FileSystem::FileTimesLocal::Ticks(*lpFileTime2);
    return first < second ? -1 : (first > second ? 1 : 0);
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime)
{
    WIN32SHIM_FAULT_POINT("GetFileTime", FALSE);
    auto file = Win32Shim::FileSystem::FindFile(hFile);
    if (!file)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_HANDLE);
    const std::string path = file->MetadataPath();
    struct stat fileStat;
    if (stat(path.c_str(), &fileStat) != 0)
        return Win32Shim::FileSystem::Fail(Win32Shim::FileSystem::ErrorFromErrno(errno));
    if (lpCreationTime)
        *lpCreationTime = Win32Shim::FileSystem::ReadCreationTime(path, fileStat);
    if (lpLastAccessTime)
        *lpLastAccessTime = Win32Shim::FileSystem::FileTimeFromTimespec(fileStat.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = Win32Shim::FileSystem::FileTimeFromTimespec(fileStat.st_mtim);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime)
{
    WIN32SHIM_FAULT_POINT("SetFileTime", FALSE);
    namespace Local = Win32Shim::FileSystem::FileTimesLocal;
    auto file = Win32Shim::FileSystem::FindFile(hFile);
    if (!file)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_HANDLE);
    if (!(file->Access & FILE_WRITE_ATTRIBUTES))
        return Win32Shim::FileSystem::Fail(ERROR_ACCESS_DENIED);
    const std::string path = file->MetadataPath();
    if (!Local::LeavesTimeAlone(lpCreationTime)) {
        const DWORD error = Win32Shim::FileSystem::WriteCreationTime(path, *lpCreationTime);
        if (error != ERROR_SUCCESS)
            return Win32Shim::FileSystem::Fail(error);
    }
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (!Local::LeavesTimeAlone(lpLastAccessTime))
        times[0] = Win32Shim::FileSystem::TimespecFromFileTime(*lpLastAccessTime);
    if (!Local::LeavesTimeAlone(lpLastWriteTime))
        times[1] = Win32Shim::FileSystem::TimespecFromFileTime(*lpLastWriteTime);
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) &&
        utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return Win32Shim::FileSystem::Fail(Win32Shim::FileSystem::ErrorFromErrno(errno));
    return TRUE;
}
