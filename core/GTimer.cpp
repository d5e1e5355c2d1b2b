#include "core/GTimer.h"

#include <windows.h>

GTimer::ClockFunction GTimer::sClock = nullptr;

GTimer::GTimer() : fStartSeconds(0.0), fAccumulatedSeconds(0.0), fRunning(false) {}

void GTimer::Start()
{
    if (fRunning)
        return;
    fStartSeconds = GetCurrentSeconds();
    fRunning = true;
}

void GTimer::Stop()
{
    if (!fRunning)
        return;
    fAccumulatedSeconds += GetCurrentSeconds() - fStartSeconds;
    fRunning = false;
}

void GTimer::Reset()
{
    fRunning = false;
    fAccumulatedSeconds = 0.0;
}

void GTimer::Restart()
{
    fAccumulatedSeconds = 0.0;
    fStartSeconds = GetCurrentSeconds();
    fRunning = true;
}

double GTimer::GetElapsedSeconds() const
{
    if (!fRunning)
        return fAccumulatedSeconds;
    return GetCurrentSeconds() + fAccumulatedSeconds - fStartSeconds;
}

bool GTimer::operator==(const GTimer& inOther) const
{
    return fStartSeconds == inOther.fStartSeconds && fAccumulatedSeconds == inOther.fAccumulatedSeconds &&
        fRunning == inOther.fRunning;
}

void GTimer::SetClock(ClockFunction inClock)
{
    sClock = inClock;
}

double GTimer::GetCurrentSeconds() const
{
    if (sClock != nullptr)
        return sClock();
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    // A frequency of 0 counts as a failure: it cannot divide.
    if (QueryPerformanceCounter(&counter) && QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0)
        return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<double>(ticks) / 10000000.0;
}
