// The layer's clock, calendar and time-zone rules, shared by its time,
// registry and file functions.
#pragma once

#include <cstdint>
#include <string>

#include "shim/wintime.h"

namespace Win32Shim {
namespace SystemTime {

constexpr uint64_t cTicksPerSecond = 10000000ull;
constexpr uint64_t cTicksPerMinute = 60 * cTicksPerSecond;
constexpr uint64_t cTicksPerDay = 86400 * cTicksPerSecond;

// The system clock in 100-ns intervals since 1 January 1601 (UTC): the host's
// clock moved by the settings' ClockOffset, or their FixedClock.
uint64_t Now();

// Calendar fields of a time (the day of the week included), and back. The
// conversion back checks every field but the day of the week and accepts the
// years 1601 to 30827.
bool ToFields(uint64_t inTime, SYSTEMTIME& outFields);
bool FromFields(const SYSTEMTIME& inFields, uint64_t& outTime);

// When daylight saving starts or ends in a year: in the day-in-month form
// (month, week 1-5 where 5 is the last, weekday 0 Sunday - 6) or, when
// Absolute, on a fixed month and day; Seconds after local midnight.
struct Transition {
    bool Absolute = false;
    int Month = 0;
    int Week = 0;
    int Weekday = 0;
    int Day = 0;
    int32_t Seconds = 7200;
};

// A time zone in Windows' terms: UTC = local time + Bias (+ StandardBias, or
// + DaylightBias while daylight saving is in force) minutes.
struct Zone {
    std::u16string StandardName;
    std::u16string DaylightName;
    int32_t Bias = 0;
    int32_t StandardBias = 0;
    int32_t DaylightBias = 0;
    bool HasDaylight = false;
    Transition DaylightStart;  // local standard time
    Transition DaylightEnd;    // local daylight time
};

// Reads a POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3"); false when it is not one.
bool ParseZone(const std::string& inRule, Zone& outZone);
// The zone of the settings (UTC when their rule cannot be read).
Zone CurrentZone();
Zone FromInformation(const TIME_ZONE_INFORMATION& inInformation);
void ToInformation(const Zone& inZone, TIME_ZONE_INFORMATION& outInformation);

// Whether daylight saving is in force at a UTC time, and at a local time.
bool IsDaylightAtUtc(const Zone& inZone, uint64_t inUtc);
bool IsDaylightAtLocal(const Zone& inZone, uint64_t inLocal);
// The whole bias in minutes in force at a UTC time, and at a local time.
int32_t BiasAtUtc(const Zone& inZone, uint64_t inUtc);
int32_t BiasAtLocal(const Zone& inZone, uint64_t inLocal);

}  // namespace SystemTime
}  // namespace Win32Shim
