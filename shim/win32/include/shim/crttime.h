// The C runtime's 64-bit time functions of our Windows API subset, on the
// layer's clock and time zone (Settings::FixedClock, ClockOffset, TimeZone),
// with the Microsoft runtime's range: 1 January 1970 to 31 December 3000 UTC.
// Times outside it give NULL (_gmtime64, _localtime64), EINVAL (the _s forms)
// or -1 (_mktime64, _mkgmtime64).
#pragma once

#include <cstdint>
#include <ctime>

typedef int64_t __time64_t;
typedef int errno_t;

// Seconds since 1970 (UTC) of the layer's clock.
__time64_t _time64(__time64_t* destTime);
// Broken-down UTC and local time in a buffer of the calling thread.
struct tm* _gmtime64(const __time64_t* sourceTime);
struct tm* _localtime64(const __time64_t* sourceTime);
errno_t _gmtime64_s(struct tm* tmDest, const __time64_t* sourceTime);
errno_t _localtime64_s(struct tm* tmDest, const __time64_t* sourceTime);
// The instant of a local time. Out-of-range fields are carried over, the
// fields are rewritten normalised (with tm_wday, tm_yday and tm_isdst);
// tm_isdst > 0 takes the time as daylight time, 0 as standard time, < 0
// lets the zone's rules decide.
__time64_t _mktime64(struct tm* timeptr);
// The instant of a UTC time: out-of-range fields are carried over and the
// fields rewritten normalised (tm_wday, tm_yday, tm_isdst 0); tm_isdst is
// not read. -1, and the fields untouched, outside the range above.
__time64_t _mkgmtime64(struct tm* timeptr);
double _difftime64(__time64_t timeEnd, __time64_t timeStart);
