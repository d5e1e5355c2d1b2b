#include "platform/win32/PWin32EventImp.h"

#include <cmath>

PWin32EventImp::PWin32EventImp() : fEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

PWin32EventImp::~PWin32EventImp() = default;

void PWin32EventImp::Set()
{
    SetEvent(fEvent.Get());
}

void PWin32EventImp::Reset()
{
    ResetEvent(fEvent.Get());
}

bool PWin32EventImp::Wait(double inSeconds)
{
    return WaitForSingleObject(fEvent.Get(), ToMilliseconds(inSeconds)) == WAIT_OBJECT_0;
}

DWORD PWin32EventImp::ToMilliseconds(double inSeconds)
{
    const double milliseconds = std::trunc(inSeconds * 1000.0);
    if (std::isnan(milliseconds))
        return 0;
    if (milliseconds < 0.0)
        return INFINITE;
    if (milliseconds >= static_cast<double>(INFINITE))
        return INFINITE - 1;
    return static_cast<DWORD>(milliseconds);
}
