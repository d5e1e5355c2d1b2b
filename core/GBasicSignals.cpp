#include "core/GBasicSignals.h"

#include "core/GEmptyMessage.h"
#include "core/GSignal.h"

void GBasicSignals::DevoteTimeToIdlers()
{
    GSignal<GEmptyMessage>::GetOrCreate(cIdleTimeSignal)->Send(GEmptyMessage());
}

void GBasicSignals::DevoteTimeToRepeaters()
{
    GSignal<GEmptyMessage>::GetOrCreate(cRepeaterSignal)->Send(GEmptyMessage());
}

void GBasicSignals::SendPreferencesChanged()
{
    GSignal<GEmptyMessage>::GetOrCreate(cPreferencesChangedSignal)->Send(GEmptyMessage());
}
