#include "core/GIdleTimeTimer.h"

#include <windows.h>

GIdleTimeTimer::ClockFunction GIdleTimeTimer::sClock = nullptr;

GIdleTimeTimer::GIdleTimeTimer() : fStartSeconds(0.0), fAccumulatedSeconds(0.0), fRunning(false) {}

void GIdleTimeTimer::Start()
{
    if (fRunning)
        return;
    fStartSeconds = GetCurrentSeconds();
    fRunning = true;
}

void GIdleTimeTimer::Stop()
{
    if (!fRunning)
        return;
    fAccumulatedSeconds += GetCurrentSeconds() - fStartSeconds;
    fRunning = false;
}

void GIdleTimeTimer::Reset()
{
    fRunning = false;
    fAccumulatedSeconds = 0.0;
}

void GIdleTimeTimer::Restart()
{
    fAccumulatedSeconds = 0.0;
    fStartSeconds = GetCurrentSeconds();
    fRunning = true;
}

double GIdleTimeTimer::GetElapsedSeconds() const
{
    if (!fRunning)
        return fAccumulatedSeconds;
    return GetCurrentSeconds() + fAccumulatedSeconds - fStartSeconds;
}

void GIdleTimeTimer::SetClock(ClockFunction inClock)
{
    sClock = inClock;
}

double GIdleTimeTimer::GetPerformanceSeconds()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&counter))
        return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
    return static_cast<double>(GetTickCount64()) / 1000.0;
}

double GIdleTimeTimer::GetCurrentSeconds()
{
    return sClock != nullptr ? sClock() : GetPerformanceSeconds();
}
