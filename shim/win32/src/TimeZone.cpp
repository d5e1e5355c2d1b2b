// The local time zone: POSIX TZ rules read into Windows' zone terms, and the
// daylight-saving test at a UTC or local time.
//
// POSIX offsets count west of Greenwich, as Windows' Bias does, so
// "CET-1CEST,M3.5.0,M10.5.0/3" is Bias -60 and DaylightBias -60 with daylight
// saving from the last Sunday of March, 02:00 local standard time, to the
// last Sunday of October, 03:00 local daylight time. A daylight name without
// rules takes the US rules (M3.2.0,M11.1.0). The day forms "Jn" and "n" become
// fixed dates (for "n" the day of a common year).
#include <cctype>
#include <mutex>

#include "SystemTime.h"
#include "shim/Win32Shim.h"

namespace Win32Shim {
namespace SystemTime {

// File-local: the layer's sources are compiled together.
namespace ZoneRules {

class Reader {
public:
    explicit Reader(const std::string& inText) : fText(inText) {}

    bool AtEnd() const { return fPos >= fText.size(); }
    char Peek() const { return AtEnd() ? '\0' : fText[fPos]; }
    bool Take(char inChar)
    {
        if (Peek() != inChar)
            return false;
        ++fPos;
        return true;
    }

    // A zone name: three or more letters, or any text in angle brackets.
    bool Name(std::string& outName)
    {
        outName.clear();
        if (Take('<')) {
            while (!AtEnd() && Peek() != '>')
                outName += fText[fPos++];
            return Take('>') && !outName.empty();
        }
        while (std::isalpha(static_cast<unsigned char>(Peek())))
            outName += fText[fPos++];
        return outName.size() >= 3;
    }

    bool Number(int& outValue, int inMaxDigits)
    {
        int digits = 0;
        outValue = 0;
        while (digits < inMaxDigits && std::isdigit(static_cast<unsigned char>(Peek()))) {
            outValue = outValue * 10 + (fText[fPos++] - '0');
            ++digits;
        }
        return digits > 0;
    }

    // [+|-]hh[:mm[:ss]] in seconds.
    bool Time(int32_t& outSeconds, int inMaxHourDigits = 2)
    {
        int sign = 1;
        if (Take('-'))
            sign = -1;
        else
            Take('+');
        int hours = 0, minutes = 0, seconds = 0;
        if (!Number(hours, inMaxHourDigits))
            return false;
        if (Take(':')) {
            if (!Number(minutes, 2))
                return false;
            if (Take(':') && !Number(seconds, 2))
                return false;
        }
        outSeconds = sign * (hours * 3600 + minutes * 60 + seconds);
        return true;
    }

    bool Rule(Transition& outTransition)
    {
        outTransition = Transition();
        if (Take('M')) {
            int month = 0, week = 0, weekday = 0;
            if (!Number(month, 2) || !Take('.') || !Number(week, 1) || !Take('.') || !Number(weekday, 1))
                return false;
            if (month < 1 || month > 12 || week < 1 || week > 5 || weekday > 6)
                return false;
            outTransition.Month = month;
            outTransition.Week = week;
            outTransition.Weekday = weekday;
        } else {
            const bool julian = Take('J');
            int day = 0;
            if (!Number(day, 3))
                return false;
            // "Jn" counts 1 to 365 without 29 February; "n" counts from 0.
            if (julian ? (day < 1 || day > 365) : day > 365)
                return false;
            int dayOfYear = julian ? day - 1 : day;
            static const int cDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            int month = 0;
            while (month < 11 && dayOfYear >= cDays[month])
                dayOfYear -= cDays[month++];
            outTransition.Absolute = true;
            outTransition.Month = month + 1;
            outTransition.Day = dayOfYear + 1;
        }
        if (Take('/'))
            return Time(outTransition.Seconds, 3);
        return true;
    }

private:
    const std::string& fText;
    size_t fPos = 0;
};

bool IsLeapYear(int inYear)
{
    return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0;
}

int DaysInMonth(int inYear, int inMonth)
{
    static const int cDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return inMonth == 2 && IsLeapYear(inYear) ? 29 : cDays[inMonth - 1];
}

// The local time of a transition in a year, in ticks since 1601.
int64_t TransitionTime(const Transition& inTransition, int inYear)
{
    SYSTEMTIME first = {};
    first.wYear = static_cast<WORD>(inYear);
    first.wMonth = static_cast<WORD>(inTransition.Month);
    first.wDay = 1;
    uint64_t monthStart = 0;
    if (!FromFields(first, monthStart))
        return 0;
    int day = 1;
    if (inTransition.Absolute) {
        day = inTransition.Day > DaysInMonth(inYear, inTransition.Month) ? DaysInMonth(inYear, inTransition.Month)
                                                                          : inTransition.Day;
    } else {
        SYSTEMTIME fields;
        ToFields(monthStart, fields);
        day = 1 + (inTransition.Weekday - fields.wDayOfWeek + 7) % 7 + 7 * (inTransition.Week - 1);
        while (day > DaysInMonth(inYear, inTransition.Month))
            day -= 7;
    }
    return static_cast<int64_t>(monthStart) + static_cast<int64_t>(day - 1) * static_cast<int64_t>(cTicksPerDay) +
        static_cast<int64_t>(inTransition.Seconds) * static_cast<int64_t>(cTicksPerSecond);
}

int YearOf(uint64_t inTime)
{
    SYSTEMTIME fields;
    return ToFields(inTime, fields) ? fields.wYear : 1601;
}

struct Cache {
    std::mutex Lock;
    std::string Rule;
    Zone Parsed;
    bool Valid = false;
};

Cache& TheCache()
{
    static Cache* cache = new Cache;  // never destroyed: used during exit
    return *cache;
}

}  // namespace ZoneRules

bool ParseZone(const std::string& inRule, Zone& outZone)
{
    ZoneRules::Reader reader(inRule);
    Zone zone;
    std::string name;
    int32_t standardOffset = 0;
    if (!reader.Name(name) || !reader.Time(standardOffset))
        return false;
    zone.StandardName = ToUtf16(name);
    zone.Bias = standardOffset / 60;
    if (!reader.AtEnd()) {
        if (!reader.Name(name))
            return false;
        zone.DaylightName = ToUtf16(name);
        int32_t daylightOffset = standardOffset - 3600;
        if (!reader.AtEnd() && reader.Peek() != ',' && !reader.Time(daylightOffset))
            return false;
        zone.HasDaylight = true;
        zone.DaylightBias = (daylightOffset - standardOffset) / 60;
        if (reader.Take(',')) {
            if (!reader.Rule(zone.DaylightStart) || !reader.Take(',') || !reader.Rule(zone.DaylightEnd))
                return false;
        } else {
            zone.DaylightStart = {false, 3, 2, 0, 0, 7200};
            zone.DaylightEnd = {false, 11, 1, 0, 0, 7200};
        }
        if (!reader.AtEnd())
            return false;
    }
    outZone = zone;
    return true;
}

Zone CurrentZone()
{
    const std::string rule = GetSettings().TimeZone;
    ZoneRules::Cache& cache = ZoneRules::TheCache();
    std::lock_guard<std::mutex> guard(cache.Lock);
    if (!cache.Valid || cache.Rule != rule) {
        Zone zone;
        if (!ParseZone(rule, zone))
            ParseZone("UTC0", zone);
        cache.Rule = rule;
        cache.Parsed = zone;
        cache.Valid = true;
    }
    return cache.Parsed;
}

Zone FromInformation(const TIME_ZONE_INFORMATION& inInformation)
{
    Zone zone;
    auto name = [](const WCHAR* inName) {
        size_t length = 0;
        while (length < 32 && inName[length])
            ++length;
        return std::u16string(inName, length);
    };
    zone.StandardName = name(inInformation.StandardName);
    zone.DaylightName = name(inInformation.DaylightName);
    zone.Bias = inInformation.Bias;
    zone.StandardBias = inInformation.StandardBias;
    zone.DaylightBias = inInformation.DaylightBias;
    zone.HasDaylight = inInformation.DaylightDate.wMonth != 0 && inInformation.StandardDate.wMonth != 0;
    auto transition = [](const SYSTEMTIME& inDate) {
        Transition result;
        result.Absolute = inDate.wYear != 0;
        result.Month = inDate.wMonth;
        result.Week = inDate.wDay;
        result.Weekday = inDate.wDayOfWeek;
        result.Day = inDate.wDay;
        result.Seconds = inDate.wHour * 3600 + inDate.wMinute * 60 + inDate.wSecond;
        return result;
    };
    if (zone.HasDaylight) {
        zone.DaylightStart = transition(inInformation.DaylightDate);
        zone.DaylightEnd = transition(inInformation.StandardDate);
    }
    return zone;
}

void ToInformation(const Zone& inZone, TIME_ZONE_INFORMATION& outInformation)
{
    outInformation = TIME_ZONE_INFORMATION();
    outInformation.Bias = inZone.Bias;
    outInformation.StandardBias = inZone.StandardBias;
    outInformation.DaylightBias = inZone.HasDaylight ? inZone.DaylightBias : 0;
    for (size_t i = 0; i < inZone.StandardName.size() && i < 31; ++i)
        outInformation.StandardName[i] = inZone.StandardName[i];
    for (size_t i = 0; i < inZone.DaylightName.size() && i < 31; ++i)
        outInformation.DaylightName[i] = inZone.DaylightName[i];
    if (!inZone.HasDaylight)
        return;
    auto date = [](const Transition& inTransition, SYSTEMTIME& outDate) {
        // A rule time outside the day cannot be written in this form; it is held to the day.
        const int32_t seconds = inTransition.Seconds < 0 ? 0 : inTransition.Seconds > 86399 ? 86399 : inTransition.Seconds;
        outDate.wMonth = static_cast<WORD>(inTransition.Month);
        outDate.wDay = static_cast<WORD>(inTransition.Absolute ? inTransition.Day : inTransition.Week);
        outDate.wDayOfWeek = static_cast<WORD>(inTransition.Absolute ? 0 : inTransition.Weekday);
        outDate.wHour = static_cast<WORD>(seconds / 3600);
        outDate.wMinute = static_cast<WORD>(seconds / 60 % 60);
        outDate.wSecond = static_cast<WORD>(seconds % 60);
    };
    date(inZone.DaylightStart, outInformation.DaylightDate);
    date(inZone.DaylightEnd, outInformation.StandardDate);
}

bool IsDaylightAtUtc(const Zone& inZone, uint64_t inUtc)
{
    if (!inZone.HasDaylight)
        return false;
    const int64_t utc = static_cast<int64_t>(inUtc);
    const int64_t standardBias = static_cast<int64_t>(inZone.Bias + inZone.StandardBias) * cTicksPerMinute;
    const int64_t daylightBias = static_cast<int64_t>(inZone.Bias + inZone.DaylightBias) * cTicksPerMinute;
    const int year = ZoneRules::YearOf(static_cast<uint64_t>(utc - standardBias));
    const int64_t start = ZoneRules::TransitionTime(inZone.DaylightStart, year) + standardBias;
    const int64_t end = ZoneRules::TransitionTime(inZone.DaylightEnd, year) + daylightBias;
    return start < end ? (utc >= start && utc < end) : (utc < end || utc >= start);
}

bool IsDaylightAtLocal(const Zone& inZone, uint64_t inLocal)
{
    if (!inZone.HasDaylight)
        return false;
    const int64_t local = static_cast<int64_t>(inLocal);
    const int year = ZoneRules::YearOf(inLocal);
    const int64_t start = ZoneRules::TransitionTime(inZone.DaylightStart, year);
    const int64_t end = ZoneRules::TransitionTime(inZone.DaylightEnd, year);
    return start < end ? (local >= start && local < end) : (local < end || local >= start);
}

int32_t BiasAtUtc(const Zone& inZone, uint64_t inUtc)
{
    return inZone.Bias + (IsDaylightAtUtc(inZone, inUtc) ? inZone.DaylightBias : inZone.StandardBias);
}

int32_t BiasAtLocal(const Zone& inZone, uint64_t inLocal)
{
    return inZone.Bias + (IsDaylightAtLocal(inZone, inLocal) ? inZone.DaylightBias : inZone.StandardBias);
}

}  // namespace SystemTime
}  // namespace Win32Shim
