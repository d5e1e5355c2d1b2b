// _mkgmtime64: the instant of UTC fields, independent of the local zone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "shim/Win32Shim.h"
#include "tests/shim/win32/SettingsTestSupport.h"

namespace {

// The settings with another time zone, for one scope.
class UtcTimeZoneScope : public SettingsTestSupport::SettingsScope {
public:
    explicit UtcTimeZoneScope(const std::string& inZone)
    {
        (*this)->TimeZone = inZone;
        Apply();
    }
};

struct tm UtcFields(int inYear, int inMonth, int inDay, int inHour, int inMinute, int inSecond)
{
    struct tm fields = {};
    fields.tm_year = inYear - 1900;
    fields.tm_mon = inMonth;
    fields.tm_mday = inDay;
    fields.tm_hour = inHour;
    fields.tm_min = inMinute;
    fields.tm_sec = inSecond;
    fields.tm_isdst = 1;  // not read
    return fields;
}

TEST(TimeRuntimeUtc, MakeUtcTimeCarriesOverWhateverTheLocalZone)
{
    // The hour 02:30 on 25 March 2018 does not exist on a Central European
    // clock; as UTC it is an ordinary time and stays as it is.
    UtcTimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        int Year, Month, Day, Hour, Minute, Second;
        __time64_t Result;
        const char* Normalised;
    } cases[] = {
        {2018, 2, 25, 2, 30, 0, 1521945000, "2018-03-25 02:30:00 wday 0 yday 83"},
        {2018, 0, 31 + 31, 12, 0, 0, 1520078400, "2018-03-03 12:00:00 wday 6 yday 61"},
        {2018, 0, 1, 0, -30, 0, 1514763000, "2017-12-31 23:30:00 wday 0 yday 364"},
        {2017, 12, 1, 24, 0, 0, 1514851200, "2018-01-02 00:00:00 wday 2 yday 1"},
        {1970, 0, 1, 0, 0, 0, 0, "1970-01-01 00:00:00 wday 4 yday 0"},
        {3000, 11, 31, 23, 59, 59, 32535215999ll, "3000-12-31 23:59:59 wday 3 yday 364"},
        {1969, 11, 31, 23, 59, 59, -1, nullptr},
        {3000, 11, 31, 23, 59, 60, -1, nullptr},
    };
    for (const auto& c : cases) {
        struct tm fields = UtcFields(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second);
        const struct tm given = fields;
        EXPECT_EQ(_mkgmtime64(&fields), c.Result) << c.Year << "-" << c.Month << "-" << c.Day;
        if (!c.Normalised) {
            // A time out of range leaves the fields as they were.
            EXPECT_EQ(fields.tm_mday, given.tm_mday);
            EXPECT_EQ(fields.tm_sec, given.tm_sec);
            EXPECT_EQ(fields.tm_isdst, given.tm_isdst);
            continue;
        }
        char text[64];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d", fields.tm_year + 1900,
                      fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                      fields.tm_wday, fields.tm_yday);
        EXPECT_STREQ(text, c.Normalised);
        EXPECT_EQ(fields.tm_isdst, 0);
    }
    EXPECT_EQ(_mkgmtime64(nullptr), -1);
}

TEST(TimeRuntimeUtc, MakeUtcTimeInvertsGmTime)
{
    UtcTimeZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    for (__time64_t instant : {__time64_t(0), __time64_t(1528201800), __time64_t(1541308500),
                               __time64_t(4102444799ll)}) {
        struct tm fields = *_gmtime64(&instant);
        EXPECT_EQ(_mkgmtime64(&fields), instant);
    }
}

}  // namespace
