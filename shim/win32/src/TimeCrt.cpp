// The C runtime's 64-bit time functions on the layer's clock and zone.
#include <cerrno>

#include "SystemTime.h"
#include "shim/crttime.h"

// File-local: the layer's sources are compiled together.
namespace CrtTimeLocal {

using Win32Shim::SystemTime::cTicksPerSecond;

// Seconds between 1 January 1601 and 1 January 1970.
constexpr int64_t cEpochSeconds = 11644473600ll;
// 31 December 3000, 23:59:59 UTC.
constexpr int64_t cMaxTime = 32535215999ll;

thread_local struct tm tBuffer;

bool InRange(int64_t inTime)
{
    return inTime >= 0 && inTime <= cMaxTime;
}

uint64_t Ticks(int64_t inTime)
{
    return static_cast<uint64_t>(inTime + cEpochSeconds) * cTicksPerSecond;
}

int DayOfYear(const SYSTEMTIME& inFields)
{
    static const int cStarts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int year = inFields.wYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return cStarts[inFields.wMonth - 1] + inFields.wDay - 1 + (leap && inFields.wMonth > 2 ? 1 : 0);
}

void Fill(uint64_t inTicks, int inIsDaylight, struct tm& outTime)
{
    SYSTEMTIME fields;
    Win32Shim::SystemTime::ToFields(inTicks, fields);
    outTime = tm();
    outTime.tm_year = fields.wYear - 1900;
    outTime.tm_mon = fields.wMonth - 1;
    outTime.tm_mday = fields.wDay;
    outTime.tm_hour = fields.wHour;
    outTime.tm_min = fields.wMinute;
    outTime.tm_sec = fields.wSecond;
    outTime.tm_wday = fields.wDayOfWeek;
    outTime.tm_yday = DayOfYear(fields);
    outTime.tm_isdst = inIsDaylight;
}

errno_t Utc(const __time64_t* inTime, struct tm* outTime)
{
    if (!inTime || !outTime || !InRange(*inTime))
        return EINVAL;
    Fill(Ticks(*inTime), 0, *outTime);
    return 0;
}

errno_t Local(const __time64_t* inTime, struct tm* outTime)
{
    if (!inTime || !outTime || !InRange(*inTime))
        return EINVAL;
    const Win32Shim::SystemTime::Zone zone = Win32Shim::SystemTime::CurrentZone();
    const uint64_t utc = Ticks(*inTime);
    const bool daylight = Win32Shim::SystemTime::IsDaylightAtUtc(zone, utc);
    const int64_t bias = Win32Shim::SystemTime::BiasAtUtc(zone, utc);
    const int64_t local = static_cast<int64_t>(utc) - bias * static_cast<int64_t>(Win32Shim::SystemTime::cTicksPerMinute);
    if (local < 0)
        return EINVAL;
    Fill(static_cast<uint64_t>(local), daylight ? 1 : 0, *outTime);
    return 0;
}

// Days since 1 January 1970 of a proleptic Gregorian date (any month and day
// counts, carried over).
int64_t DaysFromCivil(int64_t inYear, int64_t inMonth, int64_t inDay)
{
    inYear += inMonth / 12;
    inMonth %= 12;
    if (inMonth < 0) {
        inMonth += 12;
        --inYear;
    }
    const int64_t month = inMonth + 1;  // 1 to 12
    const int64_t year = inYear - (month <= 2);
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + inDay - 1;
}

// The seconds since 1970 that the fields of a tm name, every field carried
// over into the next larger one.
int64_t SecondsOfFields(const struct tm& inFields)
{
    const int64_t days = DaysFromCivil(int64_t(inFields.tm_year) + 1900, inFields.tm_mon, inFields.tm_mday);
    return days * 86400 + int64_t(inFields.tm_hour) * 3600 + int64_t(inFields.tm_min) * 60 + inFields.tm_sec;
}

// What the _s forms leave in the caller's structure on failure.
void Invalidate(struct tm* outTime)
{
    if (!outTime)
        return;
    *outTime = tm();
    outTime->tm_sec = outTime->tm_min = outTime->tm_hour = outTime->tm_mday = outTime->tm_mon = -1;
    outTime->tm_year = outTime->tm_wday = outTime->tm_yday = outTime->tm_isdst = -1;
}

}  // namespace CrtTimeLocal

__time64_t _time64(__time64_t* destTime)
{
    const __time64_t now = static_cast<__time64_t>(Win32Shim::SystemTime::Now() / CrtTimeLocal::cTicksPerSecond) -
        CrtTimeLocal::cEpochSeconds;
    if (destTime)
        *destTime = now;
    return now;
}

struct tm* _gmtime64(const __time64_t* sourceTime)
{
    return CrtTimeLocal::Utc(sourceTime, &CrtTimeLocal::tBuffer) == 0 ? &CrtTimeLocal::tBuffer : nullptr;
}

struct tm* _localtime64(const __time64_t* sourceTime)
{
    return CrtTimeLocal::Local(sourceTime, &CrtTimeLocal::tBuffer) == 0 ? &CrtTimeLocal::tBuffer : nullptr;
}

errno_t _gmtime64_s(struct tm* tmDest, const __time64_t* sourceTime)
{
    const errno_t result = CrtTimeLocal::Utc(sourceTime, tmDest);
    if (result != 0)
        CrtTimeLocal::Invalidate(tmDest);
    return result;
}

errno_t _localtime64_s(struct tm* tmDest, const __time64_t* sourceTime)
{
    const errno_t result = CrtTimeLocal::Local(sourceTime, tmDest);
    if (result != 0)
        CrtTimeLocal::Invalidate(tmDest);
    return result;
}

__time64_t _mktime64(struct tm* timeptr)
{
    using namespace Win32Shim::SystemTime;
    if (!timeptr)
        return -1;
    // The local wall-clock seconds since 1970.
    const int64_t local = CrtTimeLocal::SecondsOfFields(*timeptr);
    if (local < -86400 || local > CrtTimeLocal::cMaxTime + 86400)
        return -1;
    const Zone zone = CurrentZone();
    bool daylight = timeptr->tm_isdst > 0;
    if (timeptr->tm_isdst < 0 && zone.HasDaylight)
        daylight = IsDaylightAtLocal(zone, CrtTimeLocal::Ticks(local > 0 ? local : 0));
    const int64_t bias = zone.Bias + (daylight && zone.HasDaylight ? zone.DaylightBias : zone.StandardBias);
    const __time64_t result = local + bias * 60;
    if (!CrtTimeLocal::InRange(result) || CrtTimeLocal::Local(&result, timeptr) != 0)
        return -1;
    return result;
}

__time64_t _mkgmtime64(struct tm* timeptr)
{
    if (!timeptr)
        return -1;
    const __time64_t result = CrtTimeLocal::SecondsOfFields(*timeptr);
    if (!CrtTimeLocal::InRange(result))
        return -1;
    CrtTimeLocal::Utc(&result, timeptr);
    return result;
}

double _difftime64(__time64_t timeEnd, __time64_t timeStart)
{
    return static_cast<double>(timeEnd - timeStart);
}
