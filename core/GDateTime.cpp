// GDateTime: construction, setting, comparison and calendar arithmetic.
#include "core/GDateTime.h"

#include <windows.h>

#include <cmath>

namespace {
namespace GDateTimeCalendarLocal {

// The sum of a field and an amount. Sums beyond 32 bits wrap instead of
// overflowing; such values are far outside the calendar's range anyway.
int32_t Sum(int32_t inValue, int64_t inAmount)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(inValue) + inAmount));
}

int32_t Negated(int32_t inValue)
{
    return Sum(0, -static_cast<int64_t>(inValue));
}

struct tm MakeTm(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute,
                 int32_t inSecond)
{
    struct tm fields = {};
    fields.tm_mday = inDay;
    fields.tm_mon = Sum(inMonth, -1);
    fields.tm_year = Sum(inYear, -1900);
    fields.tm_hour = inHour;
    fields.tm_min = inMinute;
    fields.tm_sec = inSecond;
    fields.tm_isdst = -1;
    return fields;
}

void ReadTm(const struct tm& inFields, int32_t& outDay, int32_t& outMonth, int32_t& outYear, int32_t& outHour,
            int32_t& outMinute, int32_t& outSecond)
{
    outDay = inFields.tm_mday;
    outMonth = Sum(inFields.tm_mon, 1);
    outYear = Sum(inFields.tm_year, 1900);
    outHour = inFields.tm_hour;
    outMinute = inFields.tm_min;
    outSecond = inFields.tm_sec;
}

// The calendar of UTC fields, in seconds since 1970 (negative before), done
// here rather than by the runtime, whose UTC functions stop at 1970: dates
// read from documents and preferences reach back to 1900 and earlier. The
// range is the Windows file-time start (1601) to the end of 3000, the end of
// the runtime's range.
constexpr int64_t cFirstSecond = -11644473600ll;  // 1601-01-01 00:00:00
constexpr int64_t cLastSecond = 32535215999ll;    // 3000-12-31 23:59:59

// Days since 1970-01-01 of a proleptic Gregorian date; the month (0 based)
// and the day may lie outside their ranges and carry.
int64_t DaysFromCivil(int64_t inYear, int64_t inMonth, int64_t inDay)
{
    inYear += inMonth / 12;
    inMonth %= 12;
    if (inMonth < 0) {
        inMonth += 12;
        --inYear;
    }
    const int64_t month = inMonth + 1;
    const int64_t year = inYear - (month <= 2 ? 1 : 0);
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + inDay - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The fields as seconds since 1970; false outside the calendar's range.
bool ToSeconds(const struct tm& inFields, int64_t& outSeconds)
{
    const int64_t days = DaysFromCivil(int64_t(inFields.tm_year) + 1900, inFields.tm_mon, inFields.tm_mday);
    outSeconds = days * 86400 + int64_t(inFields.tm_hour) * 3600 + int64_t(inFields.tm_min) * 60 + inFields.tm_sec;
    return outSeconds >= cFirstSecond && outSeconds <= cLastSecond;
}

// Seconds since 1970 (within the range) as normalised fields.
struct tm FromSeconds(int64_t inSeconds)
{
    int64_t days = inSeconds / 86400;
    int64_t rest = inSeconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    struct tm fields = {};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mon = static_cast<int>(month - 1);
    fields.tm_mday = static_cast<int>(day);
    fields.tm_hour = static_cast<int>(rest / 3600);
    fields.tm_min = static_cast<int>(rest / 60 % 60);
    fields.tm_sec = static_cast<int>(rest % 60);
    return fields;
}

// Beyond this many seconds (about 31,700 years) a shift leaves the
// calendar's range whatever the start; it is not computed.
constexpr double cLargestShiftSeconds = 1.0e12;

}  // namespace GDateTimeCalendarLocal
}  // namespace

// ---- Construction ----------------------------------------------------------

GDateTime::GDateTime(bool inCurrentTime)
    : fDay(1), fMonth(1), fYear(1980), fHour(0), fMinute(0), fSecond(0), fRelationToUTC(1), fOffsetHours(0),
      fOffsetMinutes(0)
{
    if (!inCurrentTime)
        return;
    const __time64_t now = _time64(nullptr);
    if (now != -1) {
        if (const struct tm* utc = _gmtime64(&now))
            GDateTimeCalendarLocal::ReadTm(*utc, fDay, fMonth, fYear, fHour, fMinute, fSecond);
    }
    RecordCurrentOffset();
}

GDateTime::GDateTime(int32_t inDay, int32_t inMonth, int32_t inYear, bool inIsUTC) : GDateTime(false)
{
    Set(inDay, inMonth, inYear, 12, 0, 0, inIsUTC);
    RecordCurrentOffset();
}

GDateTime::GDateTime(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute,
                     int32_t inSecond, bool inIsUTC)
    : GDateTime(false)
{
    Set(inDay, inMonth, inYear, inHour, inMinute, inSecond, inIsUTC);
    RecordCurrentOffset();
}

GDateTime::GDateTime(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute,
                     int32_t inSecond, int32_t inRelationToUTC, int32_t inOffsetHours, int32_t inOffsetMinutes)
    : GDateTime(false)
{
    Set(inDay, inMonth, inYear, inHour, inMinute, inSecond, inRelationToUTC, inOffsetHours, inOffsetMinutes);
    SetOffset(inRelationToUTC, inOffsetHours, inOffsetMinutes);
}

// ---- Setting ---------------------------------------------------------------

void GDateTime::Set(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute,
                    int32_t inSecond, bool inIsUTC)
{
    if (!inIsUTC) {
        // Local values: the runtime finds their instant in the local zone
        // (daylight saving as in force then) and breaks it down as UTC.
        struct tm local = GDateTimeCalendarLocal::MakeTm(inDay, inMonth, inYear, inHour, inMinute, inSecond);
        const __time64_t instant = _mktime64(&local);
        if (instant != -1) {
            if (const struct tm* utc = _gmtime64(&instant))
                GDateTimeCalendarLocal::ReadTm(*utc, inDay, inMonth, inYear, inHour, inMinute, inSecond);
        }
    }
    fDay = inDay;
    fMonth = inMonth;
    fYear = inYear;
    fHour = inHour;
    fMinute = inMinute;
    fSecond = inSecond;
    Normalize();
}

void GDateTime::Set(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute,
                    int32_t inSecond, int32_t inRelationToUTC, int32_t inOffsetHours, int32_t inOffsetMinutes)
{
    TranslateUTCToLocal(inDay, inMonth, inYear, inHour, inMinute, inSecond,
                        GDateTimeCalendarLocal::Negated(inRelationToUTC), inOffsetHours, inOffsetMinutes);
    Set(inDay, inMonth, inYear, inHour, inMinute, inSecond, true);
}

void GDateTime::Set(const GDateTime& inOther)
{
    Set(inOther.fDay, inOther.fMonth, inOther.fYear, inOther.fHour, inOther.fMinute, inOther.fSecond, true);
    SetOffset(inOther.fRelationToUTC, inOther.fOffsetHours, inOther.fOffsetMinutes);
}

void GDateTime::SetDate(int32_t inDay, int32_t inMonth, int32_t inYear, bool inIsUTC)
{
    if (inIsUTC) {
        fDay = inDay;
        fMonth = inMonth;
        fYear = inYear;
        Normalize();
        return;
    }
    int32_t day, month, year, hour, minute, second;
    GetFieldsIn(false, day, month, year, hour, minute, second);
    TranslateUTCToLocal(inDay, inMonth, inYear, hour, minute, second,
                        GDateTimeCalendarLocal::Negated(fRelationToUTC), fOffsetHours, fOffsetMinutes);
    Set(inDay, inMonth, inYear, hour, minute, second, true);
}

void GDateTime::SetTime(int32_t inHour, int32_t inMinute, int32_t inSecond, bool inIsUTC)
{
    if (inIsUTC) {
        fHour = inHour;
        fMinute = inMinute;
        fSecond = inSecond;
        Normalize();
        return;
    }
    int32_t day, month, year, hour, minute, second;
    GetFieldsIn(false, day, month, year, hour, minute, second);
    TranslateUTCToLocal(day, month, year, inHour, inMinute, inSecond,
                        GDateTimeCalendarLocal::Negated(fRelationToUTC), fOffsetHours, fOffsetMinutes);
    Set(day, month, year, inHour, inMinute, inSecond, true);
}

void GDateTime::SetAnsiCTm(const struct tm& inTime, bool inIsUTC)
{
    int32_t day, month, year, hour, minute, second;
    GDateTimeCalendarLocal::ReadTm(inTime, day, month, year, hour, minute, second);
    Set(day, month, year, hour, minute, second, inIsUTC);
    RecordCurrentOffset();
}

void GDateTime::GetAnsiCTm(struct tm& outTime) const
{
    outTime.tm_sec = fSecond;
    outTime.tm_min = fMinute;
    outTime.tm_hour = fHour;
    outTime.tm_mday = fDay;
    outTime.tm_mon = GDateTimeCalendarLocal::Sum(fMonth, -1);
    outTime.tm_year = GDateTimeCalendarLocal::Sum(fYear, -1900);
    outTime.tm_isdst = -1;
}

// ---- Comparison ------------------------------------------------------------

int32_t GDateTime::CompareWith(const GDateTime& inOther) const
{
    const int32_t mine[] = {fYear, fMonth, fDay, fHour, fMinute, fSecond};
    const int32_t others[] = {inOther.fYear, inOther.fMonth, inOther.fDay,
                              inOther.fHour, inOther.fMinute, inOther.fSecond};
    for (int32_t index = 0; index < 6; ++index) {
        if (mine[index] != others[index])
            return mine[index] < others[index] ? -1 : 1;
    }
    return 0;
}

bool GDateTime::AreEqual(const GDateTime& inFirst, const GDateTime& inSecond, double inToleranceSeconds)
{
    int64_t first, second;
    if (!inFirst.GetInstant(first) || !inSecond.GetInstant(second))
        return false;
    return std::fabs(_difftime64(first, second)) < inToleranceSeconds;
}

bool operator==(const GDateTime& inFirst, const GDateTime& inSecond)
{
    return inFirst.CompareWith(inSecond) == 0;
}

bool operator!=(const GDateTime& inFirst, const GDateTime& inSecond)
{
    return inFirst.CompareWith(inSecond) != 0;
}

bool operator<(const GDateTime& inFirst, const GDateTime& inSecond)
{
    return inFirst.CompareWith(inSecond) == -1;
}

bool operator<=(const GDateTime& inFirst, const GDateTime& inSecond)
{
    return inFirst.CompareWith(inSecond) != 1;
}

// ---- Arithmetic ------------------------------------------------------------

void GDateTime::AddTime(int32_t inDays, int32_t inMonths, int32_t inYears, int32_t inHours, int32_t inMinutes,
                        int32_t inSeconds)
{
    fDay = GDateTimeCalendarLocal::Sum(fDay, inDays);
    fMonth = GDateTimeCalendarLocal::Sum(fMonth, inMonths);
    fYear = GDateTimeCalendarLocal::Sum(fYear, inYears);
    fHour = GDateTimeCalendarLocal::Sum(fHour, inHours);
    fMinute = GDateTimeCalendarLocal::Sum(fMinute, inMinutes);
    fSecond = GDateTimeCalendarLocal::Sum(fSecond, inSeconds);
    Normalize();
}

void GDateTime::AddDays(int32_t inDays)
{
    AddTime(inDays, 0, 0, 0, 0, 0);
}

void GDateTime::AddMonths(int32_t inMonths)
{
    AddTime(0, inMonths, 0, 0, 0, 0);
}

double GDateTime::GetSecondsBetween(const GDateTime& inOther) const
{
    int64_t mine, others;
    if (!GetInstant(mine) || !inOther.GetInstant(others))
        return 0.0;
    return _difftime64(mine, others);
}

int32_t GDateTime::GetDaysBetween(const GDateTime& inOther) const
{
    return static_cast<int32_t>(GetSecondsBetween(inOther) / 86400.0);
}

// ---- The clock and the local zone -------------------------------------------

uint32_t GDateTime::ElapsedSeconds()
{
    return GetTickCount() / 1000;
}

void GDateTime::GetLocalToUTCDifference(int32_t& outRelationToUTC, int32_t& outHours, int32_t& outMinutes)
{
    outRelationToUTC = 1;
    outHours = 0;
    outMinutes = 0;
    const __time64_t now = _time64(nullptr);
    const struct tm* broken = _gmtime64(&now);
    if (!broken)
        return;
    struct tm utc = *broken;
    broken = _localtime64(&now);
    if (!broken)
        return;
    struct tm local = *broken;
    // The local wall clock minus the UTC wall clock of the same instant, both
    // read as UTC: the zone's whole offset now, daylight saving included.
    const __time64_t localWall = _mkgmtime64(&local);
    const __time64_t utcWall = _mkgmtime64(&utc);
    const double difference = localWall == -1 || utcWall == -1 ? 0.0 : _difftime64(localWall, utcWall);
    outRelationToUTC = difference >= 0.0 ? 1 : -1;
    const double seconds = std::fabs(difference) + 0.5;
    outHours = static_cast<int32_t>(seconds / 3600.0);
    outMinutes = static_cast<int32_t>((seconds - outHours * 3600.0) / 60.0);
}

void GDateTime::TranslateUTCToLocal(int32_t& ioDay, int32_t& ioMonth, int32_t& ioYear, int32_t& ioHour,
                                    int32_t& ioMinute, int32_t& ioSecond, int32_t inRelationToUTC,
                                    int32_t inOffsetHours, int32_t inOffsetMinutes)
{
    // A pure shift of wall-clock values: both ends are read as UTC, so no
    // daylight-saving change of the local clock enters the result.
    namespace L = GDateTimeCalendarLocal;
    const struct tm fields = L::MakeTm(ioDay, ioMonth, ioYear, ioHour, ioMinute, ioSecond);
    int64_t instant;
    if (!L::ToSeconds(fields, instant))
        return;
    const double shift = static_cast<double>(inRelationToUTC) *
        (static_cast<double>(inOffsetMinutes) + static_cast<double>(inOffsetHours) * 60.0) * 60.0;
    if (std::fabs(shift) > L::cLargestShiftSeconds)
        return;
    const int64_t shifted = instant + static_cast<int64_t>(shift);
    if (shifted < L::cFirstSecond || shifted > L::cLastSecond)
        return;
    L::ReadTm(L::FromSeconds(shifted), ioDay, ioMonth, ioYear, ioHour, ioMinute, ioSecond);
}

// ---- Private helpers ---------------------------------------------------------

void GDateTime::Normalize()
{
    namespace L = GDateTimeCalendarLocal;
    int64_t instant;
    if (L::ToSeconds(L::MakeTm(fDay, fMonth, fYear, fHour, fMinute, fSecond), instant))
        L::ReadTm(L::FromSeconds(instant), fDay, fMonth, fYear, fHour, fMinute, fSecond);
}

void GDateTime::RecordCurrentOffset()
{
    GetLocalToUTCDifference(fRelationToUTC, fOffsetHours, fOffsetMinutes);
}

void GDateTime::SetOffset(int32_t inRelationToUTC, int32_t inOffsetHours, int32_t inOffsetMinutes)
{
    fRelationToUTC = inRelationToUTC;
    fOffsetHours = inOffsetHours;
    fOffsetMinutes = inOffsetMinutes;
}

bool GDateTime::GetInstant(int64_t& outInstant) const
{
    namespace L = GDateTimeCalendarLocal;
    return L::ToSeconds(L::MakeTm(fDay, fMonth, fYear, fHour, fMinute, fSecond), outInstant);
}

void GDateTime::GetFieldsIn(bool inIsUTC, int32_t& outDay, int32_t& outMonth, int32_t& outYear, int32_t& outHour,
                            int32_t& outMinute, int32_t& outSecond) const
{
    outDay = fDay;
    outMonth = fMonth;
    outYear = fYear;
    outHour = fHour;
    outMinute = fMinute;
    outSecond = fSecond;
    if (!inIsUTC)
        TranslateUTCToLocal(outDay, outMonth, outYear, outHour, outMinute, outSecond, fRelationToUTC, fOffsetHours,
                            fOffsetMinutes);
}
