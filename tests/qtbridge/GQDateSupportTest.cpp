// Conversions between framework dates and Qt dates, in a local zone of
// central Europe (UTC+1, summer UTC+2) that the Windows layer and Qt share.
#include <QDateTime>

#include "qtbridge/GQDateSupport.h"
#include "shim/Win32Shim.h"
#include "tests/qtbridge/FrameworkFixture.h"

namespace {

// A zone rule in POSIX form, where the sign is reversed: CET-1 is one hour ahead of UTC. Summer
// time runs from the last Sunday of March (M3.5.0, at 2:00 by default) to the last Sunday of
// October at 3:00.
const char cZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Gives the Windows layer and Qt the same zone for one test and puts both back afterwards. If only
// one were set, the two sides would disagree about local time and the expected hours would depend
// on the machine.
class GQDateSupportTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        fSavedSettings = Win32Shim::GetSettings();
        // A copy of the current settings, so that only the zone changes.
        Win32Shim::Settings settings = fSavedSettings;
        settings.TimeZone = cZone;
        Win32Shim::SetSettings(settings);
        fSavedTZ = qgetenv("TZ");
        // Kept apart from the value, because TearDown must remove a variable that did not exist
        // before instead of setting it to an empty text.
        fHadTZ = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", cZone);
    }
    void TearDown() override
    {
        Win32Shim::SetSettings(fSavedSettings);
        if (fHadTZ)
            qputenv("TZ", fSavedTZ);
        else
            qunsetenv("TZ");
    }

    // Compares the stored fields, which are in UTC, down to the second; fractions of a second are
    // not looked at.
    static void ExpectUTC(const GDateTime& inValue, int inDay, int inMonth, int inYear, int inHour, int inMinute,
                          int inSecond)
    {
        EXPECT_EQ(inValue.GetDay(), inDay);
        EXPECT_EQ(inValue.GetMonth(), inMonth);
        EXPECT_EQ(inValue.GetYear(), inYear);
        EXPECT_EQ(inValue.GetHour(), inHour);
        EXPECT_EQ(inValue.GetMinute(), inMinute);
        EXPECT_EQ(inValue.GetSecond(), inSecond);
    }

private:
    Win32Shim::Settings fSavedSettings;
    QByteArray fSavedTZ;
    bool fHadTZ = false;
};

TEST_F(GQDateSupportTest, DateGivesNoon)
{
    // With true the date becomes noon UTC. With false it is noon local time, which is 11:00 UTC in
    // January and 10:00 UTC in July.
    ExpectUTC(GQDateSupport::ToGDateTime(QDate(2026, 1, 15), true), 15, 1, 2026, 12, 0, 0);
    ExpectUTC(GQDateSupport::ToGDateTime(QDate(2026, 1, 15), false), 15, 1, 2026, 11, 0, 0);
    ExpectUTC(GQDateSupport::ToGDateTime(QDate(2026, 7, 15), false), 15, 7, 2026, 10, 0, 0);
}

TEST_F(GQDateSupportTest, OnlyUtcValuesAreReadAsUtc)
{
    const QDate date(2026, 1, 15);
    const QTime time(14, 0, 7, 500);
    // Winter: local 14:00 is 13:00 UTC, where the +2 h offset would give 12:00.
    ExpectUTC(GQDateSupport::ToGDateTime(QDateTime(date, time, Qt::OffsetFromUTC, 7200)), 15, 1, 2026, 13, 0, 7);
    // The same clock fields as local time give the same result as with the offset above: a value
    // with an offset is read by its fields, and the offset is ignored.
    ExpectUTC(GQDateSupport::ToGDateTime(QDateTime(date, time, Qt::LocalTime)), 15, 1, 2026, 13, 0, 7);
    ExpectUTC(GQDateSupport::ToGDateTime(QDateTime(date, time, Qt::UTC)), 15, 1, 2026, 14, 0, 7);
}

TEST_F(GQDateSupportTest, ToQtInUtcOrLocalTime)
{
    // One hour east of UTC this is 00:30:15 on 1 January 2027, so day, month and year all have to
    // carry over.
    const GDateTime value(31, 12, 2026, 23, 30, 15, true);
    const QDateTime utc = GQDateSupport::ToQDateTime(value, true);
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    EXPECT_EQ(utc, QDateTime(QDate(2026, 12, 31), QTime(23, 30, 15), Qt::UTC));
    const QDateTime local = GQDateSupport::ToQDateTime(value, false);
    // QDateTime compares instants and not their time spec, so the spec needs a check of its own.
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local, utc);  // the same instant
    EXPECT_EQ(GQDateSupport::ToQDate(value, false), QDate(2027, 1, 1));
    EXPECT_EQ(GQDateSupport::ToQTime(value, false), QTime(0, 30, 15));
    EXPECT_EQ(GQDateSupport::ToQDate(value, true), QDate(2026, 12, 31));
    EXPECT_EQ(GQDateSupport::ToQTime(value, true), QTime(23, 30, 15));
}

TEST_F(GQDateSupportTest, LocalValuesRoundTrip)
{
    // A summer date: 9:15 local is 7:15 UTC, and the way back must add the same two hours.
    const QDateTime local(QDate(2026, 7, 4), QTime(9, 15, 0), Qt::LocalTime);
    EXPECT_EQ(GQDateSupport::ToQDateTime(GQDateSupport::ToGDateTime(local), false), local);
}

}  // namespace
