/*
 * Converts between Qt's date types and GDateTime field by field, in whole seconds.
 */
#include "qtbridge/GQDateSupport.h"

namespace GQDateSupport {

GDateTime ToGDateTime(const QDate& inDate, bool inIsUTC)
{
    return GDateTime(inDate.day(), inDate.month(), inDate.year(), inIsUTC);
}

GDateTime ToGDateTime(const QDateTime& inDateTime)
{
    const QDate date = inDateTime.date();
    const QTime time = inDateTime.time();
    // Only the Qt::UTC specification sets the flag; times with an offset or a named zone pass as
    // not UTC.
    return GDateTime(date.day(), date.month(), date.year(), time.hour(), time.minute(), time.second(),
                     inDateTime.timeSpec() == Qt::UTC);
}

QDateTime ToQDateTime(const GDateTime& inDateTime, bool inUTC)
{
    // The fields are read as UTC in either case; inUTC only decides whether the result is
    // converted to local time.
    const QDateTime utc(QDate(inDateTime.GetYear(), inDateTime.GetMonth(), inDateTime.GetDay()),
                        QTime(inDateTime.GetHour(), inDateTime.GetMinute(), inDateTime.GetSecond(), 0), Qt::UTC);
    return inUTC ? utc : utc.toLocalTime();
}

QDate ToQDate(const GDateTime& inDateTime, bool inUTC)
{
    // Converting the full time first can shift the day: 23:30 UTC becomes 00:30 on the next day at
    // UTC+1.
    return ToQDateTime(inDateTime, inUTC).date();
}

QTime ToQTime(const GDateTime& inDateTime, bool inUTC)
{
    return ToQDateTime(inDateTime, inUTC).time();
}

}  // namespace GQDateSupport
