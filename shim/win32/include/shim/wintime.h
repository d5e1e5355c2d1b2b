// System time and the local time zone of our Windows API subset.
//
// The system clock is the host's clock, moved or stopped by the layer's
// settings (ClockOffset, FixedClock); the local zone is the settings'
// TimeZone, a POSIX TZ rule, so tests set both explicitly. As on Windows,
// FileTimeToLocalFileTime and LocalFileTimeToFileTime use the zone's current
// offset (daylight saving as it is now), while SystemTimeToTzSpecificLocalTime
// and TzSpecificLocalTimeToSystemTime use the offset in force at the time
// converted.
#pragma once

#include "shim/wintypes.h"
#include "shim/winfile.h"  // FILETIME, SYSTEMTIME

typedef WORD* LPWORD;

typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;  // minutes: UTC = local time + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;  // when daylight saving ends (day-in-month form), local daylight time
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;  // when daylight saving starts, local standard time
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

// The clock (GetSystemTimeAsFileTime and the conversions between FILETIME
// and SYSTEMTIME: shim/winfile.h).
void WINAPI GetSystemTimePreciseAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);

// MS-DOS date and time: years 1980 to 2107, seconds in steps of two.
BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime);
BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime);

// Local time.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
// A null zone is the current zone.
BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                            const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime);
BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                            const SYSTEMTIME* lpLocalTime, LPSYSTEMTIME lpUniversalTime);
