// GDateTime: localised date and time texts and their English string table.
#include "core/GDateTime.h"

#include <cstdio>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"

namespace {
namespace GDateTimeTextLocal {

// Ids of the texts: month names follow cMonthNames (January is 2401).
constexpr int32_t cMonthNames = 2400;
constexpr int32_t cDateFormat = 2413;  // %1 day, %2 month name, %3 year
constexpr int32_t cTimeFormat = 2414;  // %1 second, %2 minute, %3 hour

const GStringPoolDataStruct cDateTimeTexts[] = {
    {2401, "January"},  {2402, "February"}, {2403, "March"},     {2404, "April"},
    {2405, "May"},      {2406, "June"},     {2407, "July"},      {2408, "August"},
    {2409, "September"}, {2410, "October"}, {2411, "November"}, {2412, "December"},
    {cDateFormat, "%2 %1, %3"},
    {cTimeFormat, "%3:%2:%1"},
};

// An empty language: the current language (with the neutral table and
// English as fall-backs). A named language: its own table, else English.
void LookUp(int32_t inID, const GString& inLanguage, GString& outText)
{
    if (inLanguage.IsEmpty()) {
        outText = GStringPool::GetString(inID);
        return;
    }
    if (!GStringPool::GetString(inLanguage, inID, outText))
        GStringPool::GetString(GString("enUS"), inID, outText);
}

// Two digits at least; a field out of range is written whole.
GString TwoDigits(int32_t inValue)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(inValue));
    return GString(text);
}

}  // namespace GDateTimeTextLocal
}  // namespace

void GDateTime::Initialize()
{
    const int32_t count = static_cast<int32_t>(sizeof(GDateTimeTextLocal::cDateTimeTexts) /
                                               sizeof(GDateTimeTextLocal::cDateTimeTexts[0]));
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", GDateTimeTextLocal::cDateTimeTexts,
                                          count, false);
}

void GDateTime::GetDateAsString(GString& outDate, bool inIsUTC, const GString& inFormat,
                                const GString& inLanguage) const
{
    int32_t day, month, year, hour, minute, second;
    GetFieldsIn(inIsUTC, day, month, year, hour, minute, second);
    GString pattern;
    if (inFormat.IsEmpty())
        GDateTimeTextLocal::LookUp(GDateTimeTextLocal::cDateFormat, inLanguage, pattern);
    else
        pattern = inFormat;
    GString monthName;
    if (month >= 1 && month <= 12)
        GDateTimeTextLocal::LookUp(GDateTimeTextLocal::cMonthNames + month, inLanguage, monthName);
    pattern.SubstituteParams(GString(day), monthName, GString(year));
    outDate = pattern;
}

void GDateTime::GetTimeAsString(GString& outTime, bool inIsUTC, const GString& inFormat) const
{
    int32_t day, month, year, hour, minute, second;
    GetFieldsIn(inIsUTC, day, month, year, hour, minute, second);
    GString pattern = inFormat.IsEmpty() ? GStringPool::GetString(GDateTimeTextLocal::cTimeFormat) : inFormat;
    pattern.SubstituteParams(GDateTimeTextLocal::TwoDigits(second), GDateTimeTextLocal::TwoDigits(minute),
                             GDateTimeTextLocal::TwoDigits(hour));
    outTime = pattern;
}
