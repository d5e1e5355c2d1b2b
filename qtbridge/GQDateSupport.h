// Conversions between framework dates and Qt dates. A GDateTime holds UTC
// fields; Qt values in local time, with an offset or in a time zone are read
// as local wall-clock time, only Qt::UTC values as UTC.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "core/GDateTime.h"

namespace GQDateSupport {

// Noon of that day, as UTC (inIsUTC) or as local time.
GDateTime ToGDateTime(const QDate& inDate, bool inIsUTC);
// Milliseconds are dropped.
GDateTime ToGDateTime(const QDateTime& inDateTime);
// The value in UTC (inUTC), else the same instant in local time.
QDateTime ToQDateTime(const GDateTime& inDateTime, bool inUTC);
QDate ToQDate(const GDateTime& inDateTime, bool inUTC);
QTime ToQTime(const GDateTime& inDateTime, bool inUTC);

}  // namespace GQDateSupport
