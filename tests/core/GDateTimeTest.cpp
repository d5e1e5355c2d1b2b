// GDateTime: construction and the recorded zone, normalisation, PDF date
// texts, local and UTC setting, arithmetic, comparison and localised texts.
// Every test pins the layer's time zone and, where "now" matters, its clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "core/GBuffer.h"
#include "core/GDateTime.h"
#include "core/GString.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GDateTimeTestLocal {

using GTestSupport::AsciiOf;
using GTestSupport::StringOf;

// In these POSIX zone strings the number is what must be added to local time to reach UTC, so its
// sign is the reverse of the usual one: "CET-1" lies at +01:00 and "EST5" at -05:00.
const char cUTC[] = "UTC0";
// M3.5.0 is the last Sunday of March, M10.5.0/3 the last Sunday of October at 03:00 local time.
// Without a "/" the change comes at 02:00.
const char cCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
const char cEasternUS[] = "EST5EDT,M3.2.0,M11.1.0";
const char cIndia[] = "IST-5:30";
// West of Greenwich with a half hour: -03:30 in winter and -02:30 in summer. This shows whether
// the sign applies to the minutes as well as the hours.
const char cNewfoundland[] = "NST3:30NDT,M3.2.0,M11.1.0";

// The layer's fixed clock for a time in seconds since 1970 (UTC).
uint64_t FileTimeOf(int64_t inUnixSeconds)
{
    // The layer's clock counts 100 ns steps since 1601, and 11644473600 seconds lie between 1601
    // and 1970. The sum is made while still signed, so times before 1970 work too: 0 gives
    // 116444736000000000, and -1 gives ten million less.
    return static_cast<uint64_t>(inUnixSeconds + 11644473600ll) * 10000000ull;
}

// Sets the layer's zone and (0: the running) clock for the length of a scope.
class ZoneScope {
public:
    // The settings in force are saved before the body changes them, so the destructor can put them
    // back even when a failed ASSERT leaves the test early.
    explicit ZoneScope(const char* inZone, int64_t inUnixNow = 0) : fSaved(Win32Shim::GetSettings())
    {
        // Starting from a copy leaves the settings that are not about time as they were.
        Win32Shim::Settings settings = fSaved;
        settings.TimeZone = inZone;
        settings.ClockOffset = 0;
        // 0 means "running clock" here, so the instant 1970-01-01 00:00:00 itself cannot be pinned
        // through this class.
        settings.FixedClock = inUnixNow != 0 ? FileTimeOf(inUnixNow) : 0;
        Win32Shim::SetSettings(settings);
    }
    ~ZoneScope() { Win32Shim::SetSettings(fSaved); }
    // A copy would write the saved settings back a second time when it ends, possibly over those
    // of a scope opened since.
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    Win32Shim::Settings fSaved;
};

// Some instants (UTC).
constexpr int64_t c5June2018At1230 = 1528201800;    // summer time in Europe and America
// With a summer and a winter instant, a zone that has summer time must show two different offsets;
// tests that pin this one can also tell the offset of now from that of a summer date.
constexpr int64_t c15January2018At1200 = 1516017600;  // winter

// "2018-06-05 12:30:00 +02:00": the UTC fields and the recorded zone.
std::string Fields(const GDateTime& inValue)
{
    // The regular text takes 26 characters. The spare room is for fields beyond their normal
    // width, and snprintf cuts off what would not fit.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", inValue.GetYear(),
                  inValue.GetMonth(), inValue.GetDay(), inValue.GetHour(), inValue.GetMinute(), inValue.GetSecond(),
                  inValue.GetRelationToUTC() < 0 ? '-' : '+', inValue.GetOffsetHours(), inValue.GetOffsetMinutes());
    return text;
}

// Returns the writer's output as a string, so that a mismatch shows up as readable text in the
// test log.
std::string PDFText(const GDateTime& inValue)
{
    GBuffer text;
    inValue.GetAsPDFDateTime(text);
    return StringOf(text);
}

// A UTC value with a recorded zone of the caller's choice.
GDateTime At(int32_t inYear, int32_t inMonth, int32_t inDay, int32_t inHour, int32_t inMinute, int32_t inSecond,
             int32_t inRelation = 1, int32_t inOffsetHours = 0, int32_t inOffsetMinutes = 0)
{
    // The date given here is a placeholder; the constructor is used to record the zone. Passing
    // the real fields would have them read as local time in that zone and shifted to UTC. Note the
    // order: this helper takes year, month, day, while GDateTime takes day, month, year.
    GDateTime value(1, 1, 2000, 0, 0, 0, inRelation, inOffsetHours, inOffsetMinutes);
    value.Set(inDay, inMonth, inYear, inHour, inMinute, inSecond, true);  // the recorded zone stays
    return value;
}

class GDateTimeTest : public GStringTestSupport::GStringTestBase {
protected:
    // This runs before the test body and therefore before any ZoneScope: both calls see the zone
    // and clock settings that hold outside the tests.
    void SetUp() override
    {
        GStringPool::Initialize();
        GDateTime::Initialize();
    }
    void TearDown() override { GStringPool::Finalize(); }
};

// ---- Construction and the recorded zone ------------------------------------

TEST_F(GDateTimeTest, WithoutCurrentTimeIsTheStartOf1980)
{
    // The clock and zone are pinned to values that differ from the expected text, so a constructor
    // that consulted either would fail.
    ZoneScope zone(cCentralEurope, c5June2018At1230);
    EXPECT_EQ(Fields(GDateTime(false)), "1980-01-01 00:00:00 +00:00");
}

// The fields stay in UTC in each row; the zone shows up in the recorded offset alone, which
// follows the date of now: Central Europe gives +02:00 in June and +01:00 in January.
TEST_F(GDateTimeTest, CurrentTimeIsTheClockInUTCWithTheZoneOfNow)
{
    const struct {
        const char* Zone;
        int64_t Now;
        const char* Expected;
    } cases[] = {
        {cUTC, c5June2018At1230, "2018-06-05 12:30:00 +00:00"},
        {cCentralEurope, c5June2018At1230, "2018-06-05 12:30:00 +02:00"},
        {cCentralEurope, c15January2018At1200, "2018-01-15 12:00:00 +01:00"},
        {cEasternUS, c5June2018At1230, "2018-06-05 12:30:00 -04:00"},
        {cEasternUS, c15January2018At1200, "2018-01-15 12:00:00 -05:00"},
        {cIndia, c15January2018At1200, "2018-01-15 12:00:00 +05:30"},
        {cNewfoundland, c15January2018At1200, "2018-01-15 12:00:00 -03:30"},
        {cNewfoundland, c5June2018At1230, "2018-06-05 12:30:00 -02:30"},
    };
    for (const auto& c : cases) {
        // The scope ends with each pass of the loop, so every row starts from the settings saved
        // outside it.
        ZoneScope zone(c.Zone, c.Now);
        EXPECT_EQ(Fields(GDateTime()), c.Expected) << c.Zone;
    }
}

// The offset comes back in three parts, the sign apart from the hours and minutes: -03:30 is -1,
// 3, 30. A zero offset has the sign 1.
TEST_F(GDateTimeTest, LocalToUTCDifferenceIsTheWholeOffsetOfNow)
{
    // Central Europe changes to summer time at 01:00 UTC on 25 March 2018 and
    // back at 01:00 UTC on 28 October 2018; the offset follows at once.
    const struct {
        const char* Zone;
        // The rows sit close to both changes: one minute before and half an hour after the one in
        // March, one minute before and exactly at the one in October.
        int64_t Now;
        int32_t Relation, Hours, Minutes;
    } cases[] = {
        {cUTC, c15January2018At1200, 1, 0, 0},
        {cCentralEurope, 1521939540, 1, 1, 0},  // 00:59 UTC, 25 March
        {cCentralEurope, 1521941400, 1, 2, 0},  // 01:30 UTC, the first hour of summer time
        {cCentralEurope, 1540688400 - 60, 1, 2, 0},
        {cCentralEurope, 1540688400, 1, 1, 0},
        {cEasternUS, c5June2018At1230, -1, 4, 0},
        {cIndia, c5June2018At1230, 1, 5, 30},
        {cNewfoundland, c15January2018At1200, -1, 3, 30},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.Zone, c.Now);
        // No row expects these starting values, so an output the call leaves unset is noticed.
        int32_t relation = 0, hours = -1, minutes = -1;
        GDateTime::GetLocalToUTCDifference(relation, hours, minutes);
        EXPECT_EQ(relation, c.Relation) << c.Zone << " at " << c.Now;
        EXPECT_EQ(hours, c.Hours) << c.Zone << " at " << c.Now;
        EXPECT_EQ(minutes, c.Minutes) << c.Zone << " at " << c.Now;
    }
}

// Two offsets are at work in one value: that of the date given turns local fields into UTC, while
// that of the pinned clock is recorded.
TEST_F(GDateTimeTest, ConstructorsTakeLocalOrUTCValuesAndRecordTheZoneOfNow)
{
    ZoneScope zone(cCentralEurope, c15January2018At1200);
    // Local summer values become UTC with the summer offset, though the zone
    // recorded is that of now (winter).
    EXPECT_EQ(Fields(GDateTime(5, 6, 2018, 14, 30, 0, false)), "2018-06-05 12:30:00 +01:00");
    // UTC fields are stored unshifted, yet the zone of now is still recorded.
    EXPECT_EQ(Fields(GDateTime(5, 6, 2018, 14, 30, 0, true)), "2018-06-05 14:30:00 +01:00");
    // Without a time of day the value stands at noon: 12:00 local at +02:00 is 10:00 UTC.
    EXPECT_EQ(Fields(GDateTime(5, 6, 2018, false)), "2018-06-05 10:00:00 +01:00");
    EXPECT_EQ(Fields(GDateTime(5, 6, 2018, true)), "2018-06-05 12:00:00 +01:00");
    // Nine values: local time in the zone given, which is recorded.
    EXPECT_EQ(Fields(GDateTime(5, 6, 2018, 8, 30, 0, -1, 5, 30)), "2018-06-05 14:00:00 -05:30");
    // 01:00 at +02:00 is 23:00 UTC of the day before, which here also takes the month and the year
    // back.
    EXPECT_EQ(Fields(GDateTime(1, 1, 2018, 1, 0, 0, 1, 2, 0)), "2017-12-31 23:00:00 +02:00");
}

TEST_F(GDateTimeTest, SetKeepsTheRecordedZoneAndSetOfAValueCopiesIt)
{
    ZoneScope zone(cEasternUS, c15January2018At1200);
    // This value records +00:00, which differs from the layer's zone, so the checks below can tell
    // a kept zone from a newly recorded one.
    GDateTime value(false);
    value.Set(5, 6, 2018, 8, 30, 0, false);  // local summer time: UTC - 4
    EXPECT_EQ(Fields(value), "2018-06-05 12:30:00 +00:00");
    // Unlike the nine-value constructor, the nine-value Set uses its zone for the conversion but
    // does not record it: 08:30 - 2:00 is 06:30, and the zone still reads +00:00.
    value.Set(5, 6, 2018, 8, 30, 0, 1, 2, 0);  // local time in UTC + 2
    EXPECT_EQ(Fields(value), "2018-06-05 06:30:00 +00:00");
    GDateTime other(false);
    // Copying from a value takes both parts: 03:04:05 + 7:15 is 10:19:05 UTC, and -07:15 replaces
    // the +00:00 held before.
    other.Set(GDateTime(1, 2, 2019, 3, 4, 5, -1, 7, 15));
    EXPECT_EQ(Fields(other), "2019-02-01 10:19:05 -07:15");
    GDateTime copy(other);
    EXPECT_EQ(Fields(copy), Fields(other));
}

// ---- Normalisation -----------------------------------------------------------

// UTC fields carry into the next unit; local values become UTC through the
// zone in force then.
TEST_F(GDateTimeTest, SetTakesUTCFieldsOrLocalValues)
{
    // The clock may run, because the conversion depends on the date given and not on the present
    // one.
    ZoneScope zone(cCentralEurope);
    const struct {
        bool IsUTC;
        // The fields stand in the order Set takes them. An excess carries upwards: 31 February
        // 2018 is three days past the 28th, so 3 March; month 13 is January of the next year, and
        // 61 seconds are 1:01.
        int32_t Day, Month, Year, Hour, Minute, Second;
        const char* Expected;
    } cases[] = {
        {true, 31, 2, 2018, 0, 0, 0, "2018-03-03 00:00:00"},
        {true, 29, 2, 2016, 0, 0, 0, "2016-02-29 00:00:00"},
        {true, 5, 6, 2018, 25, 0, 0, "2018-06-06 01:00:00"},
        {true, 0, 3, 2018, 12, 0, 0, "2018-02-28 12:00:00"},
        {true, 1, 1, 2018, 0, -30, 0, "2017-12-31 23:30:00"},
        {true, 1, 13, 2018, 0, 0, 61, "2019-01-01 00:01:01"},
        // The hour the local clock skips at the start of summer time is an
        // ordinary UTC time.
        {true, 25, 3, 2018, 2, 30, 0, "2018-03-25 02:30:00"},
        // Dates before 1970 carry as well; outside the calendar's range
        // (1601 to 3000) the fields stay as given.
        {true, 15, 6, 1915, 0, 0, 0, "1915-06-15 00:00:00"},
        {true, 32, 1, 1960, 0, 0, 0, "1960-02-01 00:00:00"},
        {true, 32, 1, 1600, 0, 0, 0, "1600-01-32 00:00:00"},
        {false, 5, 6, 2018, 14, 30, 0, "2018-06-05 12:30:00"},
        {false, 15, 1, 2018, 0, 30, 0, "2018-01-14 23:30:00"},
        {false, 28, 10, 2018, 3, 30, 0, "2018-10-28 02:30:00"},
        {false, 31, 2, 2018, 1, 0, 0, "2018-03-03 00:00:00"},
        // A local time the runtime cannot place is stored as given.
        {false, 1, 1, 1960, 10, 0, 0, "1960-01-01 10:00:00"},
    };
    for (const auto& c : cases) {
        GDateTime value(false);
        value.Set(c.Day, c.Month, c.Year, c.Hour, c.Minute, c.Second, c.IsUTC);
        // The first 19 characters are the date and time. The zone is cut off, as Set leaves it
        // alone.
        EXPECT_EQ(Fields(value).substr(0, 19), c.Expected) << (c.IsUTC ? "UTC " : "local ") << c.Expected;
    }
}

// The function works on bare fields, so the shift comes entirely from the last three arguments:
// 02:00 on 1 March 2016 less 5:30 is 20:30 on 29 February.
TEST_F(GDateTimeTest, TranslateShiftsWallClockValuesByTheOffset)
{
    ZoneScope zone(cCentralEurope);
    const struct {
        int32_t Day, Month, Year, Hour, Minute, Second, Relation, Hours, Minutes;
        const char* Expected;
    } cases[] = {
        {5, 6, 2018, 12, 30, 0, 1, 2, 0, "2018-06-05 14:30:00"},
        {31, 12, 2017, 23, 30, 0, 1, 1, 0, "2018-01-01 00:30:00"},
        {1, 3, 2016, 2, 0, 0, -1, 5, 30, "2016-02-29 20:30:00"},
        // Across the change to summer time the shift stays the offset given.
        {25, 3, 2018, 1, 30, 0, 1, 1, 0, "2018-03-25 02:30:00"},
        {25, 3, 2018, 0, 59, 0, 1, 2, 0, "2018-03-25 02:59:00"},
        // Dates before 1970 shift as well; values outside the calendar's
        // range stay as they were.
        {1, 1, 1960, 0, 0, 0, 1, 1, 0, "1960-01-01 01:00:00"},
        {1, 1, 1600, 0, 0, 0, 1, 1, 0, "1600-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        // The call changes its arguments in place, so it is given copies of the row's fields.
        int32_t day = c.Day, month = c.Month, year = c.Year, hour = c.Hour, minute = c.Minute, second = c.Second;
        GDateTime::TranslateUTCToLocal(day, month, year, hour, minute, second, c.Relation, c.Hours, c.Minutes);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
        EXPECT_STREQ(text, c.Expected);
    }
}

TEST_F(GDateTimeTest, SetDateAndSetTimeReadLocalValuesInTheRecordedZone)
{
    // The process zone is UTC, so a shift of two hours in the results must come from the recorded
    // zone.
    ZoneScope zone(cUTC);
    // Local 23:30 in the recorded zone (+02:00) is 21:30 UTC.
    GDateTime value(5, 6, 2018, 23, 30, 0, 1, 2, 0);
    EXPECT_EQ(Fields(value), "2018-06-05 21:30:00 +02:00");

    GDateTime date(value);
    // The local date and time of day are rebuilt in the recorded zone: 10 July 23:30 at +02:00 is
    // 21:30 UTC.
    date.SetDate(10, 7, 2018, false);  // local 10 July, local time of day 23:30 kept
    EXPECT_EQ(Fields(date), "2018-07-10 21:30:00 +02:00");
    date = value;
    // Here the UTC time of day, 21:30, is kept instead. The result matches the local case because
    // 23:30 local and 21:30 UTC fall on the same day.
    date.SetDate(10, 7, 2018, true);
    EXPECT_EQ(Fields(date), "2018-07-10 21:30:00 +02:00");

    GDateTime time(value);
    // 01:15 at +02:00 on 5 June is 23:15 UTC on 4 June, so setting the time alone can move the UTC
    // date.
    time.SetTime(1, 15, 0, false);  // local 01:15 on the local date (5 June)
    EXPECT_EQ(Fields(time), "2018-06-04 23:15:00 +02:00");
    time = value;
    time.SetTime(1, 15, 0, true);
    EXPECT_EQ(Fields(time), "2018-06-05 01:15:00 +02:00");
    // Hour 24 carries: the UTC date goes from 5 to 6 June and five seconds remain.
    time.SetTime(24, 0, 5, true);
    EXPECT_EQ(Fields(time), "2018-06-06 00:00:05 +02:00");
}

TEST_F(GDateTimeTest, BrokenDownTimesInAndOut)
{
    ZoneScope zone(cEasternUS, c15January2018At1200);
    struct tm given = {};
    // A struct tm counts years from 1900 and months from 0, so 118 and 5 stand for June 2018.
    given.tm_year = 118;
    given.tm_mon = 5;
    given.tm_mday = 5;
    given.tm_hour = 8;
    given.tm_min = 30;
    given.tm_sec = 15;
    GDateTime value(false);
    // 08:30 becomes 12:30 through the summer offset of four hours, although tm_isdst is 0 in the
    // input. The recorded zone changes from +00:00 to the -05:00 of the pinned winter clock; Set
    // would have kept it.
    value.SetAnsiCTm(given, false);
    EXPECT_EQ(Fields(value), "2018-06-05 12:30:15 -05:00");
    value.SetAnsiCTm(given, true);
    EXPECT_EQ(Fields(value), "2018-06-05 08:30:15 -05:00");

    struct tm out = {};
    // Both fields start with values the checks can recognise: the weekday must survive the call,
    // and the summer time flag must be replaced by -1, which tells the C library that it is not
    // known.
    out.tm_wday = 42;
    out.tm_isdst = 1;
    // The fields come out in UTC, with no shift by the recorded -05:00: hour 8 is what the UTC
    // call above stored.
    value.GetAnsiCTm(out);
    EXPECT_EQ(out.tm_year, 118);
    EXPECT_EQ(out.tm_mon, 5);
    EXPECT_EQ(out.tm_mday, 5);
    EXPECT_EQ(out.tm_hour, 8);
    EXPECT_EQ(out.tm_min, 30);
    EXPECT_EQ(out.tm_sec, 15);
    EXPECT_EQ(out.tm_isdst, -1);
    EXPECT_EQ(out.tm_wday, 42);  // left as it was
}

// ---- PDF date texts ------------------------------------------------------------

TEST_F(GDateTimeTest, ReadsPDFDateTexts)
{
    ZoneScope zone(cUTC);
    // The value read into starts as 3 March 2001 04:05:06 with zone -07:08,
    // which a text without zone keeps and an invalid text keeps whole.
    const char* const cBefore = "2001-03-03 04:05:06 -07:08";
    const struct {
        // A text that names a zone holds local time there: 14:30 at -05:30 is 20:00 UTC. Without a
        // zone the fields are stored as they stand, even though the value records -07:08. Absent
        // month and day count as 1, absent time fields as 0.
        const char* Text;
        // Both calls return this: 0 for a refused text, 1 for a date, and 2 when the year is "19"
        // followed by the years since 1900, so that 19100 is 2000 and 19118 is 2018.
        int32_t Result;
        // A null pointer marks the refused texts, after which the value must equal cBefore in
        // every field.
        const char* Expected;
    } cases[] = {
        {"D:20180605143000+02'00'", 1, "2018-06-05 12:30:00 +02:00"},
        {"D:20180605143000-05'30'", 1, "2018-06-05 20:00:00 -05:30"},
        {"D:20180605143000Z", 1, "2018-06-05 14:30:00 +00:00"},
        {"D:20180605143000Z00'00'", 1, "2018-06-05 14:30:00 +00:00"},
        {"D:20180605143000+02", 1, "2018-06-05 12:30:00 +02:00"},
        {"D:20180605143000+", 1, "2018-06-05 14:30:00 +00:00"},
        {"20180605", 1, "2018-06-05 00:00:00 -07:08"},
        {"D:2018", 1, "2018-01-01 00:00:00 -07:08"},
        {"D:201806051430", 1, "2018-06-05 14:30:00 -07:08"},
        {"D:20180101003000+01'00'", 1, "2017-12-31 23:30:00 +01:00"},
        {"D:20180231", 1, "2018-03-03 00:00:00 -07:08"},
        {"D:19100", 2, "2000-01-01 00:00:00 -07:08"},
        {"D:1911805", 2, "2018-05-01 00:00:00 -07:08"},
        {"D:191180605143000Z", 2, "2018-06-05 14:30:00 +00:00"},
        // Genuine years 1910 to 1919 are read as four digits.
        {"D:19150601", 1, "1915-06-01 00:00:00 -07:08"},
        {"D:19120101", 1, "1912-01-01 00:00:00 -07:08"},
        {"D:201", 0, nullptr},
        {"D:", 0, nullptr},
        {"", 0, nullptr},
        {"Dx2018", 0, nullptr},
        {"D:20-1", 0, nullptr},
        {"D:2018Z", 1, "2018-01-01 00:00:00 +00:00"},
        {"D:201Z0101", 0, nullptr},
        {"D:20181301", 0, nullptr},
        {"D:20180001", 0, nullptr},
        {"D:20180632", 0, nullptr},
        {"D:20180600", 0, nullptr},
        {"D:2018060524", 0, nullptr},
        {"D:201806051260", 0, nullptr},
        {"D:20180605125960", 0, nullptr},
        {"D:abcd", 0, nullptr},
        {"D:2018+-5'", 0, nullptr},  // a zone offset has no sign of its own
    };
    for (const auto& c : cases) {
        // A new value for each row keeps the zone or fields read from one text out of the next.
        GDateTime value = At(2001, 3, 3, 4, 5, 6, -1, 7, 8);
        ASSERT_EQ(Fields(value), cBefore);
        const GBuffer text(c.Text);
        // The check must agree with the reader on each text, so callers can test a text first
        // without changing a value.
        EXPECT_EQ(GDateTime::CheckPDFDateTime(text), c.Result) << c.Text;
        EXPECT_EQ(value.SetFromPDFDateTime(text), c.Result) << c.Text;
        EXPECT_EQ(Fields(value), c.Expected ? c.Expected : cBefore) << c.Text;
    }
}

TEST_F(GDateTimeTest, PDFTextWithAZeroByteEndsTheDate)
{
    ZoneScope zone(cUTC);
    GDateTime value(false);
    // The bytes go in with their length, since a C string would end at the zero and the 5 behind
    // it would not reach the buffer. The reader stops at the zero: year and month are read, and
    // the day falls back to 1.
    const unsigned char bytes[] = {'D', ':', '2', '0', '1', '8', '0', '6', 0, '5'};
    EXPECT_EQ(value.SetFromPDFDateTime(GBuffer(bytes, sizeof bytes)), 1);
    EXPECT_EQ(Fields(value), "2018-06-01 00:00:00 +00:00");
}

// Reading takes the offset off and writing puts it back: 14:30 at +02:00 is held as 12:30 UTC and
// written as 14:30 again.
TEST_F(GDateTimeTest, WritesPDFDateTextsInTheRecordedZone)
{
    // The writer uses the recorded zone, not the local one.
    ZoneScope zone(cCentralEurope);
    const struct {
        const char* Text;
        const char* Written;
    } cases[] = {
        {"D:20180605143000+02'00'", "D:20180605143000+02'00'"},
        {"D:20180605143000-05'00'", "D:20180605143000-05'00'"},
        {"D:20180605143000+05'30'", "D:20180605143000+05'30'"},
        {"D:20180605143000-00'30'", "D:20180605143000-00'30'"},
        {"D:20180605143000Z", "D:20180605143000Z"},
        {"D:20180605143000-00'00'", "D:20180605143000Z"},  // a zero offset is "Z" whatever the sign
        {"D:20180101003000+01'00'", "D:20180101003000+01'00'"},
        {"D:19100", "D:20000101000000Z"},
    };
    for (const auto& c : cases) {
        GDateTime value(false);
        // Checking for "not 0" lets the last row through as well, whose five-digit year makes the
        // reader return 2.
        ASSERT_NE(value.SetFromPDFDateTime(GBuffer(c.Text)), 0) << c.Text;
        const std::string written = PDFText(value);
        EXPECT_EQ(written, c.Written);
        // "D:" and 14 digits make 16 characters; "Z" adds one, and an offset such as +02'00' adds
        // seven.
        EXPECT_EQ(written.size(), written.back() == 'Z' ? 17u : 23u);
    }
}

TEST_F(GDateTimeTest, PDFDatesFrom1900To2100WriteBackEqual)
{
    ZoneScope zone(cCentralEurope);
    // The texts lie on both sides of 1970 and at both ends of the range. The one from 1916 would
    // not write back equal if its year were taken for the "19" plus years form.
    for (const char* text : {"D:19160228024833+01'00'", "D:19000101000000+01'00'", "D:19000101003000-05'30'",
                             "D:19691231233000+02'00'", "D:19700101003000+01'00'", "D:19450508230100Z",
                             "D:20991231233000-08'00'", "D:21001231235959+14'00'"}) {
        GDateTime value(false);
        ASSERT_NE(value.SetFromPDFDateTime(GBuffer(text)), 0) << text;
        EXPECT_EQ(PDFText(value), text);
    }
    // The UTC fields of a date before 1970 carry across the day and the year.
    GDateTime early(false);
    ASSERT_NE(early.SetFromPDFDateTime(GBuffer("D:19000101003000+01'00'")), 0);
    EXPECT_EQ(Fields(early), "1899-12-31 23:30:00 +01:00");
    // The two values are an hour apart across the start of 1970, so the difference must not break
    // where the count of seconds changes sign.
    EXPECT_DOUBLE_EQ(At(1970, 1, 1, 0, 0, 0).GetSecondsBetween(At(1969, 12, 31, 23, 0, 0)), 3600.0);
}

// ---- Arithmetic and comparison -----------------------------------------------

TEST_F(GDateTimeTest, AddingCarriesThroughTheCalendar)
{
    ZoneScope zone(cCentralEurope);
    GDateTime value(false);
    value.Set(31, 1, 2018, 10, 0, 0, true);
    // The month is raised and the day kept, then the surplus carries: 31 February is 3 March in
    // 2018, and 2 March in the leap year 2016 below.
    value.AddMonths(1);
    EXPECT_EQ(Fields(value).substr(0, 19), "2018-03-03 10:00:00");
    value.Set(31, 1, 2016, 10, 0, 0, true);
    value.AddMonths(1);
    EXPECT_EQ(Fields(value).substr(0, 19), "2016-03-02 10:00:00");
    value.AddDays(-2);
    EXPECT_EQ(Fields(value).substr(0, 19), "2016-02-29 10:00:00");
    // The calls build on each other's results: 14 months before 29 February 2016 is 29 December
    // 2014.
    value.AddMonths(-14);
    EXPECT_EQ(Fields(value).substr(0, 19), "2014-12-29 10:00:00");
    // The arguments are days, months, years, hours, minutes, seconds. 32 December 2015 is 1
    // January 2016, and 23:59:61 carries into 00:00:01 on 2 January.
    value.AddTime(3, 0, 1, 13, 59, 61);
    EXPECT_EQ(Fields(value).substr(0, 19), "2016-01-02 00:00:01");
    // Across the change to summer time a day is 24 hours of UTC.
    value.Set(24, 3, 2018, 12, 0, 0, true);
    value.AddTime(0, 0, 0, 24, 0, 0);
    EXPECT_EQ(Fields(value).substr(0, 19), "2018-03-25 12:00:00");
}

TEST_F(GDateTimeTest, DifferencesInSecondsAndDays)
{
    ZoneScope zone(cCentralEurope);
    const GDateTime start = At(2018, 6, 5, 0, 0, 0);
    const GDateTime later = At(2018, 6, 6, 12, 0, 0);
    EXPECT_DOUBLE_EQ(later.GetSecondsBetween(start), 129600.0);
    // One and a half days (129600 / 86400) count as 1, and as -1 the other way round: the fraction
    // is dropped towards zero, not rounded down to -2.
    EXPECT_EQ(later.GetDaysBetween(start), 1);
    EXPECT_EQ(start.GetDaysBetween(later), -1);
    // The offsets play no part, and neither does the local clock's change to
    // summer time between the two values.
    const GDateTime winter = At(2018, 3, 24, 12, 0, 0, -1, 9, 0);
    const GDateTime summer = At(2018, 3, 26, 12, 0, 0, 1, 3, 0);
    EXPECT_DOUBLE_EQ(summer.GetSecondsBetween(winter), 172800.0);
    EXPECT_EQ(summer.GetDaysBetween(winter), 2);
    // A value outside the calendar's range gives 0.
    const GDateTime early = At(1600, 1, 1, 0, 0, 0);
    // A difference of 0 therefore does not prove that two values are the same; either one lying
    // outside the range is enough to give it.
    EXPECT_DOUBLE_EQ(early.GetSecondsBetween(start), 0.0);
    EXPECT_EQ(start.GetDaysBetween(early), 0);
}

TEST_F(GDateTimeTest, AreEqualWithinAStrictTolerance)
{
    ZoneScope zone(cCentralEurope);
    // The two values are one second apart in UTC, and their recorded zones differ by three hours,
    // which must not count.
    const GDateTime first = At(2018, 10, 28, 0, 59, 59);
    const GDateTime second = At(2018, 10, 28, 1, 0, 0, -1, 3, 0);
    // The difference has to be less than the tolerance: 1.0 is not below 1.0. For the same reason
    // a tolerance of 0 makes a value unequal even to itself.
    EXPECT_FALSE(GDateTime::AreEqual(first, second, 1.0));
    EXPECT_TRUE(GDateTime::AreEqual(first, second, 1.5));
    EXPECT_TRUE(GDateTime::AreEqual(second, first, 1.5));
    EXPECT_TRUE(GDateTime::AreEqual(first, first, 0.5));
    EXPECT_FALSE(GDateTime::AreEqual(first, first, 0.0));
    const GDateTime early = At(1600, 1, 1, 0, 0, 0);
    // Outside the calendar's range a value does not equal itself even within ten seconds, although
    // GetSecondsBetween gives 0 there.
    EXPECT_FALSE(GDateTime::AreEqual(early, early, 10.0));
}

TEST_F(GDateTimeTest, ComparesTheUTCFieldsOnly)
{
    ZoneScope zone(cUTC);
    const GDateTime base = At(2018, 6, 5, 12, 30, 30);
    const struct {
        GDateTime Other;
        // The sign is that of base against Other, -1 when base is the earlier. Rows such as 6 June
        // 00:00:00 have a later day but a smaller hour, so the larger unit must decide.
        int32_t Expected;
    } cases[] = {
        {At(2018, 6, 5, 12, 30, 30, -1, 5, 0), 0},
        {At(2018, 6, 5, 12, 30, 31), -1},
        {At(2018, 6, 5, 12, 31, 0), -1},
        {At(2018, 6, 5, 13, 0, 0), -1},
        {At(2018, 6, 6, 0, 0, 0), -1},
        {At(2018, 7, 1, 0, 0, 0), -1},
        {At(2019, 1, 1, 0, 0, 0), -1},
        {At(2018, 6, 5, 12, 30, 29), 1},
        {At(2017, 12, 31, 23, 59, 59), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.CompareWith(c.Other), c.Expected) << Fields(c.Other);
        // Swapping the two sides must turn the sign round, which catches a field compared in one
        // direction alone.
        EXPECT_EQ(c.Other.CompareWith(base), -c.Expected) << Fields(c.Other);
        EXPECT_EQ(base == c.Other, c.Expected == 0);
        EXPECT_EQ(base != c.Other, c.Expected != 0);
        EXPECT_EQ(base < c.Other, c.Expected == -1);
        EXPECT_EQ(base <= c.Other, c.Expected != 1);
    }
}

TEST_F(GDateTimeTest, ElapsedSecondsIsTheTickCountInSeconds)
{
    // The tick count moves on while the test runs, so the result is held between a reading before
    // and one after instead of being compared with a single one.
    const DWORD before = GetTickCount() / 1000;
    const uint32_t elapsed = GDateTime::ElapsedSeconds();
    const DWORD after = GetTickCount() / 1000;
    EXPECT_GE(elapsed, before);
    EXPECT_LE(elapsed, after);
}

// ---- Localised texts -----------------------------------------------------------

TEST_F(GDateTimeTest, DateAndTimeTextsInEnglish)
{
    ZoneScope zone(cUTC);
    const GDateTime value = At(2018, 6, 5, 9, 5, 3);
    GString text;
    // The flag asks for the UTC fields; the format and the language follow. With neither given,
    // the English pattern and month name are used.
    value.GetDateAsString(text, true, GString(), GString());
    EXPECT_EQ(AsciiOf(text), "June 5, 2018");
    value.GetDateAsString(text, true, GString(), GString("enUS"));
    EXPECT_EQ(AsciiOf(text), "June 5, 2018");
    value.GetTimeAsString(text, true, GString());
    EXPECT_EQ(AsciiOf(text), "09:05:03");
    // In a date format %1 is the day without a leading zero, %2 the month's name and %3 the year.
    value.GetDateAsString(text, true, GString("%1.%3 (%2)"), GString());
    EXPECT_EQ(AsciiOf(text), "5.2018 (June)");
    // In a time format the numbers run from the smallest unit: %1 is the seconds, %2 the minutes,
    // %3 the hours, each with at least two digits.
    value.GetTimeAsString(text, true, GString("%3h%2m%1s"));
    EXPECT_EQ(AsciiOf(text), "09h05m03s");
}

TEST_F(GDateTimeTest, LocalTextsUseTheRecordedZone)
{
    // The local zone of the process (Central Europe) plays no part.
    ZoneScope zone(cCentralEurope);
    const GDateTime value = At(2018, 12, 31, 23, 30, 0, -1, 5, 0);
    // 23:30 + 1:45 is 01:15 on the next day, so the local date must move into 2019. In the value
    // above, 23:30 - 5:00 stays on 31 December.
    const GDateTime east = At(2018, 12, 31, 23, 30, 0, 1, 1, 45);
    GString text;
    value.GetDateAsString(text, false, GString(), GString());
    EXPECT_EQ(AsciiOf(text), "December 31, 2018");
    value.GetTimeAsString(text, false, GString());
    EXPECT_EQ(AsciiOf(text), "18:30:00");
    east.GetDateAsString(text, false, GString(), GString());
    EXPECT_EQ(AsciiOf(text), "January 1, 2019");
    east.GetTimeAsString(text, false, GString());
    EXPECT_EQ(AsciiOf(text), "01:15:00");
    east.GetTimeAsString(text, true, GString());
    EXPECT_EQ(AsciiOf(text), "23:30:00");
}

TEST_F(GDateTimeTest, NamedLanguageFallsBackToEnglishPerText)
{
    ZoneScope zone(cUTC);
    // German gets a name for June and a date pattern, and nothing for July, so the lookups below
    // find one text and miss another. The count passed with the table has to match its two
    // entries.
    const GStringPoolDataStruct german[] = {{2406, "Juni"}, {2413, "%1. %2 %3"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("deDE"), "WinAnsiEncoding", german, 2, false);
    GString text;
    At(2018, 6, 5, 0, 0, 0).GetDateAsString(text, true, GString(), GString("deDE"));
    EXPECT_EQ(AsciiOf(text), "5. Juni 2018");
    // The fallback works text by text: the German pattern is still used, with the English name
    // filled in.
    At(2018, 7, 5, 0, 0, 0).GetDateAsString(text, true, GString(), GString("deDE"));
    EXPECT_EQ(AsciiOf(text), "5. July 2018");
    // No French texts were added by this test, so both the pattern and the name come out in
    // English.
    At(2018, 7, 5, 0, 0, 0).GetDateAsString(text, true, GString(), GString("frFR"));
    EXPECT_EQ(AsciiOf(text), "July 5, 2018");
    // The current language is English: the German texts are not used.
    At(2018, 6, 5, 0, 0, 0).GetDateAsString(text, true, GString(), GString());
    EXPECT_EQ(AsciiOf(text), "June 5, 2018");
}

TEST_F(GDateTimeTest, FieldsOutOfRangeMakeNoMonthNameAndWholeNumbers)
{
    ZoneScope zone(cUTC);
    GDateTime value(false);
    value.Set(1, 1, 1599, 0, 0, 0, true);
    // The sums are stored as they are: month 1 + 12 = 13 and hour 0 + 100 = 100.
    value.AddTime(0, 12, 0, 100, 0, 0);  // outside the calendar's range: not carried
    GString text;
    value.GetDateAsString(text, true, GString(), GString());
    // Month 13 has no name, so the text starts with the blank that follows the name in the English
    // pattern.
    EXPECT_EQ(AsciiOf(text), " 1, 1599");
    value.GetTimeAsString(text, true, GString());
    // Two digits are a minimum width, not a limit: the hour is written out as 100.
    EXPECT_EQ(AsciiOf(text), "100:00:00");
}

}  // namespace GDateTimeTestLocal
}  // namespace
