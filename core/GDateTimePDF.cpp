// GDateTime: the PDF date text "D:YYYYMMDDHHmmSS" with "Z" or "+hh'mm'".
#include "core/GDateTime.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/GBuffer.h"

namespace {
namespace GDateTimePDFLocal {

bool IsZoneCharacter(char inCharacter)
{
    return inCharacter == '+' || inCharacter == '-' || inCharacter == 'Z';
}

// A year written as "19" followed by the years since 1900 ("19100" for
// 2000, "19118" for 2018) has five digits, so its date digits come to an odd
// count (5, 7, ... 15), while a date with a four-digit year always has an
// even count. Only such a run of digits is read with the five-digit year:
// "19150601" stays 1 June 1915.
bool HasFiveDigitYear(const std::string& inDigits)
{
    if (inDigits.size() < 5 || inDigits[1] != '9' || inDigits[2] != '1')
        return false;
    size_t count = 0;
    while (count < inDigits.size() && inDigits[count] >= '0' && inDigits[count] <= '9')
        ++count;
    return count % 2 == 1;
}

// The highest value two digits give; a larger number read by "%2u" came
// from a sign, which a zone offset does not have.
constexpr unsigned cLargestTwoDigits = 99;

// The parsed value: the six fields (local time in the zone when there is
// one) and the zone.
struct GPDFDate {
    unsigned fYear = 2000;
    unsigned fMonth = 1;
    unsigned fDay = 1;
    unsigned fHour = 0;
    unsigned fMinute = 0;
    unsigned fSecond = 0;
    bool fHasZone = false;
    int32_t fRelation = 1;
    unsigned fOffsetHours = 0;
    unsigned fOffsetMinutes = 0;
    int32_t fYearCorrection = 0;  // added to the year read
};

// The result of reading, 0 when the text is not a date.
int32_t Parse(const GBuffer& inText, GPDFDate& outDate)
{
    const char* text = reinterpret_cast<const char*>(inText.GetPtr());
    const int32_t length = inText.GetLength();
    int32_t start = 0;
    if (length >= 2 && text[0] == 'D') {
        if (text[1] != ':')
            return GDateTime::cPDFDateInvalid;
        start = 2;
    }
    if (length - start < 4)
        return GDateTime::cPDFDateInvalid;

    // The first zone character ends the date digits; the year needs four.
    int32_t zone = start;
    while (zone < length && !IsZoneCharacter(text[zone]))
        ++zone;
    if (zone < length && zone - start < 4)
        return GDateTime::cPDFDateInvalid;

    const std::string digits(text + start, static_cast<size_t>(zone - start));
    int32_t result = GDateTime::cPDFDateValid;
    int read;
    if (HasFiveDigitYear(digits)) {
        read = std::sscanf(digits.c_str(), "%5u%2u%2u%2u%2u%2u", &outDate.fYear, &outDate.fMonth, &outDate.fDay,
                           &outDate.fHour, &outDate.fMinute, &outDate.fSecond);
        outDate.fYearCorrection = -17100;
        result = GDateTime::cPDFDateRepaired;
    } else {
        read = std::sscanf(digits.c_str(), "%4u%2u%2u%2u%2u%2u", &outDate.fYear, &outDate.fMonth, &outDate.fDay,
                           &outDate.fHour, &outDate.fMinute, &outDate.fSecond);
    }
    // The day is not tested against the month's length: normalisation
    // carries 31 February into March.
    if (read < 1 || outDate.fDay < 1 || outDate.fDay > 31 || outDate.fMonth < 1 || outDate.fMonth > 12 ||
        outDate.fHour > 23 || outDate.fMinute > 59 || outDate.fSecond > 59)
        return GDateTime::cPDFDateInvalid;

    if (zone < length) {
        outDate.fHasZone = true;
        if (text[zone] != 'Z') {
            outDate.fRelation = text[zone] == '-' ? -1 : 1;
            const std::string offset(text + zone + 1, static_cast<size_t>(length - zone - 1));
            std::sscanf(offset.c_str(), "%2u'%2u'", &outDate.fOffsetHours, &outDate.fOffsetMinutes);
            if (outDate.fOffsetHours > cLargestTwoDigits || outDate.fOffsetMinutes > cLargestTwoDigits)
                return GDateTime::cPDFDateInvalid;
        }
    }
    return result;
}

}  // namespace GDateTimePDFLocal
}  // namespace

int32_t GDateTime::SetFromPDFDateTime(const GBuffer& inText)
{
    GDateTimePDFLocal::GPDFDate date;
    const int32_t result = GDateTimePDFLocal::Parse(inText, date);
    if (result == cPDFDateInvalid)
        return result;
    // The zone's local time moves to UTC; Set carries an hour or a minute
    // pushed out of range into the neighbouring units.
    const int32_t relation = date.fRelation;
    const int32_t hour = static_cast<int32_t>(date.fHour) - relation * static_cast<int32_t>(date.fOffsetHours);
    const int32_t minute = static_cast<int32_t>(date.fMinute) - relation * static_cast<int32_t>(date.fOffsetMinutes);
    Set(static_cast<int32_t>(date.fDay), static_cast<int32_t>(date.fMonth),
        static_cast<int32_t>(date.fYear) + date.fYearCorrection, hour, minute, static_cast<int32_t>(date.fSecond),
        true);
    if (date.fHasZone)
        SetOffset(relation, static_cast<int32_t>(date.fOffsetHours), static_cast<int32_t>(date.fOffsetMinutes));
    return result;
}

int32_t GDateTime::CheckPDFDateTime(const GBuffer& inText)
{
    GDateTime scratch(false);
    return scratch.SetFromPDFDateTime(inText);
}

void GDateTime::GetAsPDFDateTime(GBuffer& outText) const
{
    int32_t day, month, year, hour, minute, second;
    GetFieldsIn(false, day, month, year, hour, minute, second);
    // Room for every field at its widest (ten digits each).
    char text[128];
    if (fOffsetHours > 0 || fOffsetMinutes > 0) {
        std::snprintf(text, sizeof text, "D:%04u%02u%02u%02u%02u%02u%c%02u'%02u'", static_cast<unsigned>(year),
                      static_cast<unsigned>(month), static_cast<unsigned>(day), static_cast<unsigned>(hour),
                      static_cast<unsigned>(minute), static_cast<unsigned>(second), fRelationToUTC < 0 ? '-' : '+',
                      static_cast<unsigned>(fOffsetHours), static_cast<unsigned>(fOffsetMinutes));
    } else {
        // A zero offset is "Z" whatever the relation.
        std::snprintf(text, sizeof text, "D:%04u%02u%02u%02u%02u%02uZ", static_cast<unsigned>(year),
                      static_cast<unsigned>(month), static_cast<unsigned>(day), static_cast<unsigned>(hour),
                      static_cast<unsigned>(minute), static_cast<unsigned>(second));
    }
    outText = text;
}
