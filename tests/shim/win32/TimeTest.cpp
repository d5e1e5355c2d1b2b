// The layer's clock, time zones, local times and MS-DOS dates. Every test
// sets the zone and, where it matters, the clock through the settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"

namespace {

// Puts one zone and one clock in force for a test. A fixed clock of 0 leaves the clock running
// with the host's, which suits tests whose result does not depend on the present moment. The
// offset is set to 0 so that a value from the surrounding settings cannot shift the expected
// times.
class TimeSettingsScope : public SettingsTestSupport::SettingsScope {
public:
    TimeSettingsScope(const std::string& inZone, uint64_t inFixedClock = 0)
    {
        (*this)->TimeZone = inZone;
        (*this)->FixedClock = inFixedClock;
        (*this)->ClockOffset = 0;
        Apply();
    }
};

// Builds a SYSTEMTIME with months counted from 1. The day of the week stays 0, which does no harm
// since SystemTimeToFileTime ignores it, but a result's wDayOfWeek must not be compared with this
// one.
SYSTEMTIME Fields(WORD inYear, WORD inMonth, WORD inDay, WORD inHour, WORD inMinute, WORD inSecond, WORD inMs = 0)
{
    SYSTEMTIME fields = {};
    fields.wYear = inYear;
    fields.wMonth = inMonth;
    fields.wDay = inDay;
    fields.wHour = inHour;
    fields.wMinute = inMinute;
    fields.wSecond = inSecond;
    fields.wMilliseconds = inMs;
    return fields;
}

// Joins the two halves of a FILETIME into one count of 100-nanosecond steps since 1601, so that
// tests can add and compare times as plain integers.
uint64_t Ticks(const SYSTEMTIME& inFields)
{
    FILETIME time = {};
    SystemTimeToFileTime(&inFields, &time);
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The reverse of Ticks: the first cast keeps the low 32 bits, the shift brings down the high ones,
// in the member order of FILETIME.
FILETIME FileTime(uint64_t inTicks)
{
    return {static_cast<DWORD>(inTicks), static_cast<DWORD>(inTicks >> 32)};
}

// The date and time fields as "YYYY-MM-DD hh:mm:ss".
std::string FieldsText(const SYSTEMTIME& inFields)
{
    char text[64];
    // Milliseconds are left out of the text, so a test that cares about them has to compare
    // wMilliseconds itself.
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", inFields.wYear, inFields.wMonth, inFields.wDay,
                  inFields.wHour, inFields.wMinute, inFields.wSecond);
    return text;
}

// POSIX counts offsets westward, so CET-1 is one hour ahead of UTC. Summer time starts on the last
// Sunday (week 5, day 0) of March at 02:00, the default hour, and ends on the last Sunday of
// October at 03:00.
const char* const cCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Windows states a bias in minutes to add to local time to reach UTC, the same direction as POSIX:
// EST5 becomes 300, and <+0330>-3:30 becomes -210. The cases also cover a rule without dates
// (EST5EDT takes the United States ones), a southern zone whose summer spans January, and text
// that is no zone, which counts as UTC.
TEST(TimeZone, ReadsPosixRulesIntoWindowsTerms)
{
    const uint64_t june = Ticks(Fields(2018, 6, 5, 12, 0, 0));
    const uint64_t january = Ticks(Fields(2018, 1, 15, 12, 0, 0));
    const struct {
        const char* Rule;
        uint64_t Clock;
        DWORD Result;
        LONG Bias, DaylightBias;
        // Zeros in these six fields stand for a zone without daylight saving.
        WORD StartMonth, StartWeek, StartHour, EndMonth, EndWeek, EndHour;
        const char16_t* StandardName;
    } cases[] = {
        {"UTC0", june, TIME_ZONE_ID_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 0, u"UTC"},
        {cCentralEurope, june, TIME_ZONE_ID_DAYLIGHT, -60, -60, 3, 5, 2, 10, 5, 3, u"CET"},
        {cCentralEurope, january, TIME_ZONE_ID_STANDARD, -60, -60, 3, 5, 2, 10, 5, 3, u"CET"},
        {"EST5EDT", june, TIME_ZONE_ID_DAYLIGHT, 300, -60, 3, 2, 2, 11, 1, 2, u"EST"},
        {"<+0330>-3:30", june, TIME_ZONE_ID_UNKNOWN, -210, 0, 0, 0, 0, 0, 0, 0, u"+0330"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", january, TIME_ZONE_ID_DAYLIGHT, -600, -60, 10, 1, 2, 4, 1, 3, u"AEST"},
        {"not a zone", june, TIME_ZONE_ID_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 0, u"UTC"},
    };
    for (const auto& c : cases) {
        TimeSettingsScope scope(c.Rule, c.Clock);
        TIME_ZONE_INFORMATION zone;
        // The result tells which part of the year the clock is in, so the same rule has to give
        // DAYLIGHT in June and STANDARD in January; this is why the cases carry a clock.
        EXPECT_EQ(GetTimeZoneInformation(&zone), c.Result) << c.Rule;
        EXPECT_EQ(zone.Bias, c.Bias) << c.Rule;
        EXPECT_EQ(zone.StandardBias, 0) << c.Rule;
        EXPECT_EQ(zone.DaylightBias, c.DaylightBias) << c.Rule;
        EXPECT_EQ(zone.DaylightDate.wMonth, c.StartMonth) << c.Rule;
        // In a recurring rule wDay is not a day of the month but the week, 1 to 5, where 5 means
        // the last one in the month.
        EXPECT_EQ(zone.DaylightDate.wDay, c.StartWeek) << c.Rule;
        EXPECT_EQ(zone.DaylightDate.wDayOfWeek, 0) << c.Rule;
        EXPECT_EQ(zone.DaylightDate.wHour, c.StartHour) << c.Rule;
        EXPECT_EQ(zone.StandardDate.wMonth, c.EndMonth) << c.Rule;
        EXPECT_EQ(zone.StandardDate.wDay, c.EndWeek) << c.Rule;
        EXPECT_EQ(zone.StandardDate.wHour, c.EndHour) << c.Rule;
        EXPECT_EQ(std::u16string(zone.StandardName), c.StandardName) << c.Rule;
    }
}

// The cases stand in pairs one second apart on both sides of a change. In Central Europe the
// clocks change at 01:00 UTC: in March 00:59:59 UTC is 01:59:59 and the next second is 03:00:00,
// while in October 02:59:59 is followed by 02:00:00. EST5EDT changes at 02:00 local standard time,
// which is 07:00 UTC.
TEST(TimeZone, LocalTimeFollowsTheRuleAtTheTimeConverted)
{
    const struct {
        const char* Rule;
        SYSTEMTIME Utc;
        const char* Local;
    } cases[] = {
        {cCentralEurope, Fields(2018, 3, 25, 0, 59, 59), "2018-03-25 01:59:59"},
        {cCentralEurope, Fields(2018, 3, 25, 1, 0, 0), "2018-03-25 03:00:00"},
        {cCentralEurope, Fields(2018, 10, 28, 0, 59, 59), "2018-10-28 02:59:59"},
        {cCentralEurope, Fields(2018, 10, 28, 1, 0, 0), "2018-10-28 02:00:00"},
        {cCentralEurope, Fields(2017, 12, 31, 23, 30, 0), "2018-01-01 00:30:00"},
        {"EST5EDT", Fields(2018, 3, 11, 6, 59, 59), "2018-03-11 01:59:59"},
        {"EST5EDT", Fields(2018, 3, 11, 7, 0, 0), "2018-03-11 03:00:00"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Fields(2018, 1, 15, 0, 0, 0), "2018-01-15 11:00:00"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Fields(2018, 7, 1, 0, 0, 0), "2018-07-01 10:00:00"},
    };
    for (const auto& c : cases) {
        // No clock is fixed here, because the offset has to come from the time being converted and
        // not from the present moment.
        TimeSettingsScope scope(c.Rule);
        SYSTEMTIME local, back;
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.Utc, &local));
        EXPECT_EQ(FieldsText(local), c.Local) << c.Rule << " " << FieldsText(c.Utc);
        // Back to UTC, except in the hour that repeats when daylight saving
        // ends (taken as daylight time).
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &back));
        // Thirteen characters reach as far as the hour. 01:00:00 UTC shows as 02:00:00, and
        // reading that as daylight time gives 00:00:00 UTC, an hour off, so the repeated hour is
        // not compared.
        if (std::string(c.Local).compare(0, 13, "2018-10-28 02") != 0) {
            EXPECT_EQ(FieldsText(back), FieldsText(c.Utc)) << c.Rule;
        }
    }
    // An explicit zone serves as well as the current one.
    TIME_ZONE_INFORMATION centralEurope;
    {
        // The inner block takes a copy of the Central European zone while it is current. The
        // conversions below then run with UTC as the current zone, so a result of 14:30 can come
        // from the passed structure alone.
        TimeSettingsScope scope(cCentralEurope);
        GetTimeZoneInformation(&centralEurope);
    }
    TimeSettingsScope scope("UTC0");
    const SYSTEMTIME summer = Fields(2018, 6, 5, 12, 30, 0);
    SYSTEMTIME local;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&centralEurope, &summer, &local));
    EXPECT_EQ(FieldsText(local), "2018-06-05 14:30:00");
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
    EXPECT_EQ(FieldsText(local), "2018-06-05 12:30:00");
}

// A fixed clock must reach the system time, the local time and the precise file time alike, down
// to the milliseconds; afterwards a running clock is checked with an offset.
TEST(TimeClock, FixedClockAndOffset)
{
    const SYSTEMTIME fixed = Fields(2018, 6, 5, 12, 30, 0, 250);
    {
        TimeSettingsScope scope(cCentralEurope, Ticks(fixed));
        SYSTEMTIME system, local;
        GetSystemTime(&system);
        GetLocalTime(&local);
        EXPECT_EQ(FieldsText(system), "2018-06-05 12:30:00");
        EXPECT_EQ(system.wMilliseconds, 250);
        EXPECT_EQ(system.wDayOfWeek, 2);  // a Tuesday
        EXPECT_EQ(FieldsText(local), "2018-06-05 14:30:00");
        FILETIME precise;
        GetSystemTimePreciseAsFileTime(&precise);
        EXPECT_EQ((uint64_t(precise.dwHighDateTime) << 32) | precise.dwLowDateTime, Ticks(fixed));
    }
    // A clock one day ahead of the host's.
    Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings ahead = saved;
    ahead.FixedClock = 0;
    // The offset is in 100-nanosecond steps: 86400 seconds times 10,000,000.
    ahead.ClockOffset = 864000000000ll;
    Win32Shim::SetSettings(ahead);
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    // The settings go back before the checks, so a failing expectation cannot leave the clock a
    // day ahead for later tests.
    Win32Shim::SetSettings(saved);
    // 11644473600 is the number of seconds from 1601 to 1970, which takes the C library's time to
    // the FILETIME epoch before it is scaled to 100-nanosecond steps.
    const int64_t expected = (int64_t(std::time(nullptr)) + 86400 + 11644473600ll) * 10000000ll;
    const int64_t seen = int64_t((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    // The two clocks are read one after the other and std::time gives whole seconds, so the values
    // cannot be expected to match exactly.
    EXPECT_LT(std::llabs(seen - expected), 600000000ll);  // within a minute
}

// Unlike SystemTimeToTzSpecificLocalTime, the file time functions take the offset of the clock's
// present moment and not of the time converted. The same January time therefore moves by two hours
// when the clock says June and by one when it says January.
TEST(TimeZone, FileTimesMoveByTheOffsetInForceNow)
{
    const uint64_t winterTime = Ticks(Fields(2018, 1, 15, 12, 0, 0));
    const FILETIME winter = FileTime(winterTime);
    FILETIME local, back;
    {
        // In summer, Windows moves every file time by the summer offset.
        TimeSettingsScope scope(cCentralEurope, Ticks(Fields(2018, 6, 5, 12, 0, 0)));
        ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &local));
        // One hour is 36000000000 steps of 100 nanoseconds.
        EXPECT_EQ((uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime, winterTime + 2 * 36000000000ull);
        // The way back uses the same present offset, so the round trip is exact as long as the
        // clock stays in the same part of the year.
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(CompareFileTime(&back, &winter), 0);
    }
    TimeSettingsScope scope(cCentralEurope, winterTime);
    ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &local));
    EXPECT_EQ((uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime, winterTime + 36000000000ull);
    const FILETIME early = FileTime(0);
    // Time 0 is the first moment of 1601 in UTC. Five hours west of it the count would be
    // negative, which an unsigned FILETIME cannot hold, so a zone east of UTC would not show this
    // failure.
    TimeSettingsScope west("EST5EDT", winterTime);
    EXPECT_FALSE(FileTimeToLocalFileTime(&early, &local));  // before 1601 in local time
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day from bit 0; a
// DOS time packs the hour from bit 11, the minute from bit 5 and half the seconds from bit 0.
// Hence 2018 is stored as 38, and second 47 as 23, which comes back as 46.
TEST(TimeDos, DatesOf1980To2107InTwoSecondSteps)
{
    const FILETIME time = FileTime(Ticks(Fields(2018, 6, 5, 14, 30, 47)));
    WORD date = 0, clock = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&time, &date, &clock));
    EXPECT_EQ(date, (38 << 9) | (6 << 5) | 5);
    EXPECT_EQ(clock, (14 << 11) | (30 << 5) | 23);
    FILETIME back;
    ASSERT_TRUE(DosDateTimeToFileTime(date, clock, &back));
    EXPECT_EQ((uint64_t(back.dwHighDateTime) << 32) | back.dwLowDateTime, Ticks(Fields(2018, 6, 5, 14, 30, 46)));

    const FILETIME tooEarly = FileTime(Ticks(Fields(1979, 12, 31, 23, 59, 59)));
    // Clears the last error so that a code left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(FileTimeToDosDateTime(&tooEarly, &date, &clock));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Seven bits hold the year, at most 127, so 2107 is the last one and the first moment of 2108
    // has to fail.
    const FILETIME tooLate = FileTime(Ticks(Fields(2108, 1, 1, 0, 0, 0)));
    EXPECT_FALSE(FileTimeToDosDateTime(&tooLate, &date, &clock));
    // Month 13, 30 February and hour 24 all fit their bit fields, so the conversion has to check
    // the calendar and not just the widths.
    EXPECT_FALSE(DosDateTimeToFileTime((38 << 9) | (13 << 5) | 1, 0, &back));  // month 13
    EXPECT_FALSE(DosDateTimeToFileTime((38 << 9) | (2 << 5) | 30, 0, &back));   // 30 February
    EXPECT_FALSE(DosDateTimeToFileTime((38 << 9) | (2 << 5) | 1, 24 << 11, &back));
}

}  // namespace

namespace {

// Runs the runtime's 64-bit time functions on the fixed clock and zone, then at the limits of
// their range.
TEST(TimeRuntime, SixtyFourBitTimesOnTheLayersClockAndZone)
{
    TimeSettingsScope scope(cCentralEurope, Ticks(Fields(2018, 6, 5, 12, 30, 0, 900)));
    __time64_t now = 0;
    // The clock stands at 900 milliseconds past the second: the fraction is cut off, not rounded
    // up to 1528201801.
    EXPECT_EQ(_time64(&now), 1528201800);
    EXPECT_EQ(now, 1528201800);

    const struct tm* utc = _gmtime64(&now);
    ASSERT_NE(utc, nullptr);
    EXPECT_EQ(utc->tm_hour, 12);
    EXPECT_EQ(utc->tm_isdst, 0);
    // The Windows runtime may keep the results of _gmtime64 and _localtime64 in one shared
    // structure, so the UTC fields are checked before this call.
    const struct tm* local = _localtime64(&now);
    ASSERT_NE(local, nullptr);
    // Years count from 1900 and months from 0, so 118 and 5 mean June 2018. Day 155 counts from 0
    // as well: 151 days up to the end of May, plus 4.
    EXPECT_EQ(local->tm_year, 118);
    EXPECT_EQ(local->tm_mon, 5);
    EXPECT_EQ(local->tm_mday, 5);
    EXPECT_EQ(local->tm_hour, 14);
    EXPECT_EQ(local->tm_wday, 2);
    EXPECT_EQ(local->tm_yday, 155);
    EXPECT_EQ(local->tm_isdst, 1);

    const __time64_t start = 0;
    utc = _gmtime64(&start);
    ASSERT_NE(utc, nullptr);
    EXPECT_EQ(utc->tm_year, 70);
    EXPECT_EQ(utc->tm_wday, 4);  // a Thursday
    // The runtime's range ends before 1970 and after 3000.
    const __time64_t before = -1, after = 32535216000ll;
    EXPECT_EQ(_gmtime64(&before), nullptr);
    EXPECT_EQ(_localtime64(&after), nullptr);
    struct tm failed;
    EXPECT_EQ(_gmtime64_s(&failed, &before), EINVAL);
    // On failure the _s form fills the fields with -1 besides returning the error.
    EXPECT_EQ(failed.tm_year, -1);
    EXPECT_DOUBLE_EQ(_difftime64(10, 25), -15.0);
}

// _mktime64 takes local fields, accepts values out of their range and writes the carried-over
// fields back. Day 62 of January 2018 becomes 3 March (31 + 28 days, then 3), month 12 becomes
// January of the next year, and minute -30 goes back to the evening before.
TEST(TimeRuntime, MakeTimeReadsLocalFieldsAndCarriesOver)
{
    TimeSettingsScope scope(cCentralEurope);
    const struct {
        // Month counts from 0, as tm_mon does, while the expected text counts from 1. IsDaylight
        // -1 lets the zone's rule decide; 0 insists on standard time, so 14:30 in June is 13:30
        // UTC and is written back as 15:30 daylight time.
        int Year, Month, Day, Hour, Minute, Second, IsDaylight;
        __time64_t Result;
        const char* Normalised;  // local, as _mktime64 rewrites the fields
    } cases[] = {
        {2018, 5, 5, 14, 30, 0, -1, 1528201800, "2018-06-05 14:30:00 dst"},
        {2018, 5, 5, 14, 30, 0, 0, 1528205400, "2018-06-05 15:30:00 dst"},  // taken as standard time
        {2018, 0, 15, 12, 0, 0, -1, 1516014000, "2018-01-15 12:00:00 std"},
        {2018, 0, 31 + 31, 12, 0, 0, -1, 1520074800, "2018-03-03 12:00:00 std"},
        {2017, 12, 1, 0, 0, 0, -1, 1514761200, "2018-01-01 00:00:00 std"},
        {2018, 0, 1, 0, -30, 0, -1, 1514759400, "2017-12-31 23:30:00 std"},
        {1969, 11, 31, 12, 0, 0, -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        struct tm fields = {};
        fields.tm_year = c.Year - 1900;
        fields.tm_mon = c.Month;
        fields.tm_mday = c.Day;
        fields.tm_hour = c.Hour;
        fields.tm_min = c.Minute;
        fields.tm_sec = c.Second;
        fields.tm_isdst = c.IsDaylight;
        EXPECT_EQ(_mktime64(&fields), c.Result) << c.Year << "-" << c.Month << "-" << c.Day;
        // A time before 1970 gives -1 and has no rewritten fields to compare.
        if (!c.Normalised)
            continue;
        char text[64];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d %s", fields.tm_year + 1900,
                      fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                      fields.tm_isdst ? "dst" : "std");
        EXPECT_STREQ(text, c.Normalised);
    }
}

}  // namespace

namespace TimeZoneVariableTests {

// The layer's local times in a process whose TZ variable holds inArguments[0]
// (and whose settings name no zone of their own), against the C library's
// localtime for every half hour of a year: 0 when they all agree, else 1
// with the first disagreements on the standard error.
G_TEST_CHILD(LocalTimesAgainstTheCLibrary)
{
    setenv("TZ", inArguments[0].c_str(), 1);
    // The C library reads TZ again here, so that localtime_r below is sure to use the new value.
    tzset();
    unsetenv("WIN32SHIM_TZ");
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    // The defaults are read after the environment was changed, since they are what carries the
    // zone of TZ into the settings.
    settings.TimeZone = Win32Shim::DefaultSettings().TimeZone;
    Win32Shim::SetSettings(settings);
    int disagreements = 0;
    const time_t start = 1609459200;  // 2021-01-01 00:00 UTC
    // 2021 has 365 days, which makes 17520 instants. A whole year takes in both changes of the
    // clocks, in whichever order the hemisphere has them.
    for (time_t instant = start; instant < start + 365 * 86400; instant += 1800) {
        struct tm utcFields, localFields;
        gmtime_r(&instant, &utcFields);
        localtime_r(&instant, &localFields);
        const SYSTEMTIME utc =
            Fields(static_cast<WORD>(utcFields.tm_year + 1900), static_cast<WORD>(utcFields.tm_mon + 1),
                   static_cast<WORD>(utcFields.tm_mday), static_cast<WORD>(utcFields.tm_hour),
                   static_cast<WORD>(utcFields.tm_min), static_cast<WORD>(utcFields.tm_sec));
        const SYSTEMTIME expected =
            Fields(static_cast<WORD>(localFields.tm_year + 1900), static_cast<WORD>(localFields.tm_mon + 1),
                   static_cast<WORD>(localFields.tm_mday), static_cast<WORD>(localFields.tm_hour),
                   static_cast<WORD>(localFields.tm_min), static_cast<WORD>(localFields.tm_sec));
        // Zeroed, so that a failed conversion reads as 0000-00-00 and counts as a disagreement.
        SYSTEMTIME local = {};
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
        // The count rises at a mismatch alone, because && stops before it otherwise. It goes on
        // past three, while the printing stops there.
        if (FieldsText(local) != FieldsText(expected) && ++disagreements <= 3)
            std::fprintf(stderr, "TZ=%s (the layer's rule \"%s\"): %s UTC is %s, the C library says %s\n",
                         inArguments[0].c_str(), settings.TimeZone.c_str(), FieldsText(utc).c_str(),
                         FieldsText(local).c_str(), FieldsText(expected).c_str());
    }
    // The count itself would not do as an exit status: just its low eight bits reach the parent,
    // so 256 disagreements would look like success.
    return disagreements == 0 ? 0 : 1;
}

// A form of the TZ variable.
struct ZoneVariable {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* Name;
    const char* Value;
};

const ZoneVariable cZoneVariables[] = {
    {"ZoneName", "Europe/Berlin"},
    {"ZoneNameAfterAColon", ":America/New_York"},
    {"ZoneFilePath", "/usr/share/zoneinfo/Australia/Sydney"},
    {"ZoneNameThatReadsAsARule", "EST5EDT"},
    {"RuleWithoutSlash", "CET-1CEST,M3.5.0,M10.5.0"},
    {"RuleWithAnEndHour", "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"RuleWithAStartHour", "GMT0BST,M3.5.0/1,M10.5.0"},
    {"RuleOfTheSouth", "AEST-10AEDT,M10.1.0,M4.1.0/3"},
    {"RuleWithTimesInSeconds", "EST5EDT,M3.2.0/2:00:00,M11.1.0/2:00:00"},
    {"Empty", ""},
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside ZoneVariable;
// without it a failure would show the structure's raw bytes.
void PrintTo(const ZoneVariable& inVariable, std::ostream* outStream)
{
    *outStream << "TZ=" << inVariable.Value;
}

class TimeZoneVariable : public testing::TestWithParam<ZoneVariable> {};

// The comparison runs in a child because it changes TZ and the settings of the whole process,
// which would otherwise reach the tests that follow.
TEST_P(TimeZoneVariable, GivesTheLocalTimesOfTheCLibrary)
{
    EXPECT_EQ(GTestSupport::RunChild("LocalTimesAgainstTheCLibrary", {GetParam().Value}), 0)
        << "TZ=" << GetParam().Value << " (the child's standard error shows where)";
}

INSTANTIATE_TEST_SUITE_P(Forms, TimeZoneVariable, testing::ValuesIn(cZoneVariables),
                         [](const testing::TestParamInfo<ZoneVariable>& inInfo) { return inInfo.param.Name; });

}  // namespace TimeZoneVariableTests
