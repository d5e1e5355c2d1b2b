#include "core/GProgressor.h"

#include <cmath>
#include <cstdio>
#include <limits>

GProgressor::GProgressor() : fValue(-1), fMaximum(-1) {}

GProgressor::GProgressor(const GProgressor& inOther)
    : fValue(inOther.fValue), fMaximum(inOther.fMaximum), fText(inOther.fText)
{
}

GProgressor& GProgressor::operator=(const GProgressor& inOther)
{
    if (this != &inOther) {
        fText = inOther.fText;
        fValue = inOther.fValue;
        fMaximum = inOther.fMaximum;
    }
    return *this;
}

GProgressor::~GProgressor() = default;

void GProgressor::SetMaximum(int32_t inMaximum)
{
    if (inMaximum == fMaximum)
        return;
    fMaximum = inMaximum;
    MaximumChangedSelf();
}

void GProgressor::SetValue(int32_t inValue)
{
    if (inValue <= fValue)
        return;
    fValue = inValue;
    ValueChangedSelf();
}

void GProgressor::ForceValue(int32_t inValue)
{
    fValue = inValue;
    ValueChangedSelf();
}

void GProgressor::ResetValue()
{
    fValue = -1;
    ValueChangedSelf();
}

void GProgressor::SetToMaximum()
{
    if (fValue >= fMaximum)
        return;
    fValue = fMaximum;
    ValueChangedSelf();
}

void GProgressor::SetText(const GString& inText)
{
    if (inText == fText)
        return;
    fText = inText;
    SetTextSelf();
}

void GProgressor::ValueChangedSelf() {}

void GProgressor::MaximumChangedSelf() {}

void GProgressor::SetTextSelf() {}

GConsoleProgressor::GConsoleProgressor() = default;

GConsoleProgressor::GConsoleProgressor(const GConsoleProgressor& inOther) : GProgressor(inOther) {}

GConsoleProgressor::~GConsoleProgressor() = default;

void GConsoleProgressor::ValueChangedSelf()
{
    const int32_t maximum = GetMaximum();
    if (maximum <= 0)
        return;
    // A value far above the maximum gives a percentage beyond int: it is
    // shown as the largest one that fits.
    double percent = std::trunc(GetValue() * 100.0 / maximum);
    const double largest = std::numeric_limits<int>::max();
    if (percent > largest)
        percent = largest;
    else if (percent < -largest)
        percent = -largest;
    std::printf("%3d%%\b\b\b\b", static_cast<int>(percent));
    std::fflush(stdout);
}
