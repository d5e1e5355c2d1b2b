// The layer's clock, calendar fields, MS-DOS dates and local time.
#include <time.h>

#include <cstdint>

#include "SystemTime.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace SystemTime {

// File-local: the layer's sources are compiled together.
namespace Calendar {

// Days between 1 January 1601 and 1 January 1970.
constexpr int64_t cDays1601To1970 = 134774;

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t inYear, unsigned inMonth, unsigned inDay)
{
    inYear -= inMonth <= 2;
    const int64_t era = (inYear >= 0 ? inYear : inYear - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(inYear - era * 400);
    const unsigned dayOfYear = (153 * (inMonth + (inMonth > 2 ? -3 : 9)) + 2) / 5 + inDay - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(int64_t inDays, int64_t& outYear, unsigned& outMonth, unsigned& outDay)
{
    inDays += 719468;
    const int64_t era = (inDays >= 0 ? inDays : inDays - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(inDays - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    outDay = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    outMonth = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    outYear = static_cast<int64_t>(yearOfEra) + era * 400 + (outMonth <= 2);
}

bool IsLeap(int64_t inYear)
{
    return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0;
}

}  // namespace Calendar

uint64_t Now()
{
    const Settings& settings = GetSettings();
    if (settings.FixedClock != 0)
        return settings.FixedClock;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t ticks = (static_cast<int64_t>(now.tv_sec) + Calendar::cDays1601To1970 * 86400) *
                              static_cast<int64_t>(cTicksPerSecond) +
                          now.tv_nsec / 100 + settings.ClockOffset;
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

bool ToFields(uint64_t inTime, SYSTEMTIME& outFields)
{
    if (inTime >> 63)
        return false;
    const int64_t days = static_cast<int64_t>(inTime / cTicksPerDay);
    uint64_t rest = inTime % cTicksPerDay;
    int64_t year;
    unsigned month, day;
    Calendar::CivilFromDays(days - Calendar::cDays1601To1970, year, month, day);
    outFields.wYear = static_cast<WORD>(year);
    outFields.wMonth = static_cast<WORD>(month);
    outFields.wDay = static_cast<WORD>(day);
    outFields.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1 January 1601 was a Monday
    outFields.wHour = static_cast<WORD>(rest / (3600 * cTicksPerSecond));
    rest %= 3600 * cTicksPerSecond;
    outFields.wMinute = static_cast<WORD>(rest / cTicksPerMinute);
    rest %= cTicksPerMinute;
    outFields.wSecond = static_cast<WORD>(rest / cTicksPerSecond);
    outFields.wMilliseconds = static_cast<WORD>(rest % cTicksPerSecond / 10000);
    return true;
}

bool FromFields(const SYSTEMTIME& inFields, uint64_t& outTime)
{
    static const unsigned cDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const SYSTEMTIME& f = inFields;
    if (f.wYear < 1601 || f.wYear > 30827 || f.wMonth < 1 || f.wMonth > 12 || f.wDay < 1 || f.wHour > 23 ||
        f.wMinute > 59 || f.wSecond > 59 || f.wMilliseconds > 999)
        return false;
    const unsigned monthDays = f.wMonth == 2 && Calendar::IsLeap(f.wYear) ? 29 : cDays[f.wMonth - 1];
    if (f.wDay > monthDays)
        return false;
    const int64_t days = Calendar::DaysFromCivil(f.wYear, f.wMonth, f.wDay) + Calendar::cDays1601To1970;
    outTime = static_cast<uint64_t>(days) * cTicksPerDay +
              (static_cast<uint64_t>(f.wHour) * 3600 + f.wMinute * 60 + f.wSecond) * cTicksPerSecond +
              static_cast<uint64_t>(f.wMilliseconds) * 10000;
    return true;
}

}  // namespace SystemTime
}  // namespace Win32Shim

// File-local: the layer's sources are compiled together.
namespace TimeApi {

uint64_t FromFileTime(const FILETIME& inTime)
{
    return (static_cast<uint64_t>(inTime.dwHighDateTime) << 32) | inTime.dwLowDateTime;
}

FILETIME ToFileTime(uint64_t inTime)
{
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(inTime);
    result.dwHighDateTime = static_cast<DWORD>(inTime >> 32);
    return result;
}

BOOL Fail(DWORD inError)
{
    SetLastError(inError);
    return FALSE;
}

// inTime moved by inMinutes, failing outside 0 .. 2^63 - 1.
bool Shift(uint64_t inTime, int64_t inMinutes, uint64_t& outTime)
{
    const __int128 result = static_cast<__int128>(inTime) +
        static_cast<__int128>(inMinutes) * static_cast<__int128>(Win32Shim::SystemTime::cTicksPerMinute);
    if (result < 0 || result > static_cast<__int128>(INT64_MAX))
        return false;
    outTime = static_cast<uint64_t>(result);
    return true;
}

// A file time moved by the zone's offset in force now, as Windows moves every
// time: inToUtc from local time to UTC, otherwise from UTC to local time.
BOOL ShiftByCurrentBias(const FILETIME* inTime, LPFILETIME outTime, bool inToUtc)
{
    using namespace Win32Shim::SystemTime;
    if (!inTime || !outTime)
        return Fail(ERROR_INVALID_PARAMETER);
    const int64_t bias = BiasAtUtc(CurrentZone(), Now());
    uint64_t shifted = 0;
    if (!Shift(FromFileTime(*inTime), inToUtc ? bias : -bias, shifted))
        return Fail(ERROR_INVALID_PARAMETER);
    *outTime = ToFileTime(shifted);
    return TRUE;
}

}  // namespace TimeApi

// GetSystemTimeAsFileTime is with the file times (FileTimes.cpp).
void WINAPI GetSystemTimePreciseAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    *lpSystemTimeAsFileTime = TimeApi::ToFileTime(Win32Shim::SystemTime::Now());
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    Win32Shim::SystemTime::ToFields(Win32Shim::SystemTime::Now(), *lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    using namespace Win32Shim::SystemTime;
    const uint64_t now = Now();
    uint64_t local = now;
    TimeApi::Shift(now, -static_cast<int64_t>(BiasAtUtc(CurrentZone(), now)), local);
    ToFields(local, *lpSystemTime);
}

BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime)
{
    SYSTEMTIME fields;
    if (!lpFileTime || !lpFatDate || !lpFatTime ||
        !Win32Shim::SystemTime::ToFields(TimeApi::FromFileTime(*lpFileTime), fields) || fields.wYear < 1980 ||
        fields.wYear > 2107)
        return TimeApi::Fail(ERROR_INVALID_PARAMETER);
    *lpFatDate = static_cast<WORD>(((fields.wYear - 1980) << 9) | (fields.wMonth << 5) | fields.wDay);
    *lpFatTime = static_cast<WORD>((fields.wHour << 11) | (fields.wMinute << 5) | (fields.wSecond / 2));
    return TRUE;
}

BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime)
{
    SYSTEMTIME fields = {};
    fields.wYear = static_cast<WORD>(1980 + (wFatDate >> 9));
    fields.wMonth = static_cast<WORD>((wFatDate >> 5) & 0x0F);
    fields.wDay = static_cast<WORD>(wFatDate & 0x1F);
    fields.wHour = static_cast<WORD>(wFatTime >> 11);
    fields.wMinute = static_cast<WORD>((wFatTime >> 5) & 0x3F);
    fields.wSecond = static_cast<WORD>((wFatTime & 0x1F) * 2);
    uint64_t time = 0;
    if (!lpFileTime || !Win32Shim::SystemTime::FromFields(fields, time))
        return TimeApi::Fail(ERROR_INVALID_PARAMETER);
    *lpFileTime = TimeApi::ToFileTime(time);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    return TimeApi::ShiftByCurrentBias(lpFileTime, lpLocalFileTime, false);
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    return TimeApi::ShiftByCurrentBias(lpLocalFileTime, lpFileTime, true);
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation)
{
    using namespace Win32Shim::SystemTime;
    if (!lpTimeZoneInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    const Zone zone = CurrentZone();
    ToInformation(zone, *lpTimeZoneInformation);
    if (!zone.HasDaylight)
        return TIME_ZONE_ID_UNKNOWN;
    return IsDaylightAtUtc(zone, Now()) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                            const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime)
{
    using namespace Win32Shim::SystemTime;
    uint64_t utc = 0, local = 0;
    if (!lpUniversalTime || !lpLocalTime || !FromFields(*lpUniversalTime, utc))
        return TimeApi::Fail(ERROR_INVALID_PARAMETER);
    const Zone zone = lpTimeZoneInformation ? FromInformation(*lpTimeZoneInformation) : CurrentZone();
    if (!TimeApi::Shift(utc, -static_cast<int64_t>(BiasAtUtc(zone, utc)), local) || !ToFields(local, *lpLocalTime))
        return TimeApi::Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                            const SYSTEMTIME* lpLocalTime, LPSYSTEMTIME lpUniversalTime)
{
    using namespace Win32Shim::SystemTime;
    uint64_t local = 0, utc = 0;
    if (!lpLocalTime || !lpUniversalTime || !FromFields(*lpLocalTime, local))
        return TimeApi::Fail(ERROR_INVALID_PARAMETER);
    const Zone zone = lpTimeZoneInformation ? FromInformation(*lpTimeZoneInformation) : CurrentZone();
    if (!TimeApi::Shift(local, BiasAtLocal(zone, local), utc) || !ToFields(utc, *lpUniversalTime))
        return TimeApi::Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}
