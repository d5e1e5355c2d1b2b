// GDateTime: a calendar date and time of day held in UTC, with the offset of
// the local time zone as it was recorded when the value was made.
//
// The date and time fields are always UTC; relation, offset hours and offset
// minutes describe the local zone: local = UTC + relation * (hours * 60 +
// minutes) minutes. The offset is a record, never recomputed for the stored
// date. The text form is the PDF date "D:YYYYMMDDHHmmSS" followed by "Z" or a
// signed "hh'mm'" offset; dates in preference values have the same form.
//
// Calendar arithmetic goes through the C runtime's 64-bit time functions,
// with their range (1970 to 3000): values outside it are stored as given,
// without normalisation. The UTC fields are normalised and compared as UTC
// (_mkgmtime64), so a daylight-saving change of the local clock never moves
// or splits them; only conversions from and to local time use the local zone.
//
// Nothing here throws and nothing is locked.
#pragma once

#include <cstdint>
#include <ctime>

class GBuffer;
class GString;

class GDateTime {
public:
    // false: 1 January 1980, 00:00:00 UTC, relation +1, offset 0:00. true:
    // the current UTC time, then the current offset is recorded (the 1980
    // value stays when the clock cannot be read).
    explicit GDateTime(bool inCurrentTime = true);
    GDateTime(const GDateTime& inOther) = default;
    GDateTime& operator=(const GDateTime& inOther) = default;
    // That date at noon (local or UTC), then the current offset is recorded.
    GDateTime(int32_t inDay, int32_t inMonth, int32_t inYear, bool inIsUTC);
    // Set of the values, then the current offset is recorded.
    GDateTime(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute, int32_t inSecond,
              bool inIsUTC);
    // The six values are local time in the given zone, which is recorded.
    GDateTime(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute, int32_t inSecond,
              int32_t inRelationToUTC, int32_t inOffsetHours, int32_t inOffsetMinutes);

    // Local values (inIsUTC false) are moved to UTC through the local zone
    // first; the fields are stored normalised. The recorded offset stays.
    void Set(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute, int32_t inSecond,
             bool inIsUTC);
    // The six values are local time in the given zone; the recorded offset
    // stays as it was.
    void Set(int32_t inDay, int32_t inMonth, int32_t inYear, int32_t inHour, int32_t inMinute, int32_t inSecond,
             int32_t inRelationToUTC, int32_t inOffsetHours, int32_t inOffsetMinutes);
    // The other's date, time and recorded offset.
    void Set(const GDateTime& inOther);
    // Replace the date or the time of day. Local values are read in the
    // recorded zone: SetDate keeps the local time of day, SetTime the local
    // date.
    void SetDate(int32_t inDay, int32_t inMonth, int32_t inYear, bool inIsUTC);
    void SetTime(int32_t inHour, int32_t inMinute, int32_t inSecond, bool inIsUTC);

    // Set of the broken-down time, then the current offset is recorded.
    void SetAnsiCTm(const struct tm& inTime, bool inIsUTC);
    // The UTC fields into tm_sec .. tm_year, tm_isdst -1; other members stay.
    void GetAnsiCTm(struct tm& outTime) const;

    // Results of reading a PDF date text.
    enum {
        cPDFDateInvalid = 0,   // not a date: the value is unchanged
        cPDFDateValid = 1,
        cPDFDateRepaired = 2,  // a year written as "19" and the years since 1900 ("19100" for 2000)
    };
    // Reads "D:" (optional) followed by at least a four-digit year, then
    // month, day, hour, minute and second of two digits each as far as they
    // are given, and "Z", "+hh'mm'" or "-hh'mm'" (optional; without it the
    // time is UTC and the recorded offset stays).
    int32_t SetFromPDFDateTime(const GBuffer& inText);
    static int32_t CheckPDFDateTime(const GBuffer& inText);
    // Local time in the recorded zone: "D:YYYYMMDDHHmmSS+hh'mm'" (or "-"),
    // 23 bytes, or "D:YYYYMMDDHHmmSSZ", 17 bytes, for a zero offset.
    void GetAsPDFDateTime(GBuffer& outText) const;

    // Localised texts in the recorded zone's local time (or UTC). The format
    // takes %1 day, %2 month name, %3 year (date) and %1 second, %2 minute,
    // %3 hour (time); an empty format takes the language's own (texts 2413
    // and 2414). An empty language is the current one; a named language
    // falls back to "enUS" for texts it lacks.
    void GetDateAsString(GString& outDate, bool inIsUTC, const GString& inFormat, const GString& inLanguage) const;
    void GetTimeAsString(GString& outTime, bool inIsUTC, const GString& inFormat) const;

    // -1, 0 or 1 by year, month, day, hour, minute, second; offsets ignored.
    int32_t CompareWith(const GDateTime& inOther) const;
    // True when the values lie strictly less than the tolerance apart; false
    // when either is outside the calendar's range (1601 to 3000).
    static bool AreEqual(const GDateTime& inFirst, const GDateTime& inSecond, double inToleranceSeconds);

    // Add to the fields, then normalise (31 January plus a month is 3 March,
    // 2 March in a leap year).
    void AddTime(int32_t inDays, int32_t inMonths, int32_t inYears, int32_t inHours, int32_t inMinutes,
                 int32_t inSeconds);
    void AddDays(int32_t inDays);
    void AddMonths(int32_t inMonths);

    // This minus the other in seconds; 0 when either is outside the
    // calendar's range (1601 to 3000).
    double GetSecondsBetween(const GDateTime& inOther) const;
    // GetSecondsBetween / 86400, truncated toward zero.
    int32_t GetDaysBetween(const GDateTime& inOther) const;

    // Seconds since the system started (the tick count), wrapping after
    // about 49.7 days.
    static uint32_t ElapsedSeconds();
    // The local zone's offset from UTC now (daylight saving included):
    // relation +1 (at or ahead of UTC) or -1, whole hours and minutes.
    static void GetLocalToUTCDifference(int32_t& outRelationToUTC, int32_t& outHours, int32_t& outMinutes);
    // Moves the six wall-clock values by relation * (hours * 60 + minutes)
    // minutes with calendar carry; values outside the calendar's range
    // (1601 to 3000) stay.
    static void TranslateUTCToLocal(int32_t& ioDay, int32_t& ioMonth, int32_t& ioYear, int32_t& ioHour,
                                    int32_t& ioMinute, int32_t& ioSecond, int32_t inRelationToUTC,
                                    int32_t inOffsetHours, int32_t inOffsetMinutes);

    // Registers the English texts 2401 to 2414 (month names, date and time
    // formats). A start-up step.
    static void Initialize();

    int32_t GetDay() const { return fDay; }
    int32_t GetMonth() const { return fMonth; }
    int32_t GetYear() const { return fYear; }
    int32_t GetHour() const { return fHour; }
    int32_t GetMinute() const { return fMinute; }
    int32_t GetSecond() const { return fSecond; }
    int32_t GetRelationToUTC() const { return fRelationToUTC; }
    int32_t GetOffsetHours() const { return fOffsetHours; }
    int32_t GetOffsetMinutes() const { return fOffsetMinutes; }

private:
    // Puts the UTC fields through the calendar: out-of-range fields carry
    // into the next unit. Outside the calendar's range (1601 to 3000) the
    // fields stay.
    void Normalize();
    void RecordCurrentOffset();
    void SetOffset(int32_t inRelationToUTC, int32_t inOffsetHours, int32_t inOffsetMinutes);
    // The UTC fields as seconds since 1970; false outside the calendar's
    // range (1601 to 3000).
    bool GetInstant(int64_t& outInstant) const;
    // The stored UTC fields moved to local time in the recorded zone (or
    // left as UTC).
    void GetFieldsIn(bool inIsUTC, int32_t& outDay, int32_t& outMonth, int32_t& outYear, int32_t& outHour,
                     int32_t& outMinute, int32_t& outSecond) const;

    int32_t fDay;
    int32_t fMonth;
    int32_t fYear;
    int32_t fHour;
    int32_t fMinute;
    int32_t fSecond;
    int32_t fRelationToUTC;
    int32_t fOffsetHours;
    int32_t fOffsetMinutes;
};

// Equal when the six date and time fields are equal (offsets ignored).
bool operator==(const GDateTime& inFirst, const GDateTime& inSecond);
bool operator!=(const GDateTime& inFirst, const GDateTime& inSecond);
bool operator<(const GDateTime& inFirst, const GDateTime& inSecond);
bool operator<=(const GDateTime& inFirst, const GDateTime& inSecond);
