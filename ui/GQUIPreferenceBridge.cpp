/*
 * Keeps one shared set of display flags and tells observers about changes. Each static setter
 * names its flag to Set, which writes it and notifies; assigning a public flag directly would
 * notify nobody.
 */
#include "ui/GQUIPreferenceBridge.h"

GQUIPreferenceBridge::GQUIPreferenceBridge()
    : fRGBInPercent(true), fSecondSetting(true), fThirdSetting(true), fPositionGridLocked(true)
{
}

GQUIPreferenceBridge::~GQUIPreferenceBridge() = default;

GQUIPreferenceBridge* GQUIPreferenceBridge::GetInstance()
{
    // Lives as long as the library is loaded.
    static GQUIPreferenceBridge* sInstance = new GQUIPreferenceBridge();
    return sInstance;
}

// The member pointer selects the flag. The value is written before Notify, so observers reading
// the flag during the notification find the new value.
void GQUIPreferenceBridge::Set(bool GQUIPreferenceBridge::*inField, bool inValue)
{
    GQUIPreferenceBridge* bridge = GetInstance();
    bridge->*inField = inValue;
    bridge->Notify();
}

void GQUIPreferenceBridge::SetRGBInPercent(bool inValue)
{
    Set(&GQUIPreferenceBridge::fRGBInPercent, inValue);
}

void GQUIPreferenceBridge::SetSecondSetting(bool inValue)
{
    Set(&GQUIPreferenceBridge::fSecondSetting, inValue);
}

void GQUIPreferenceBridge::SetThirdSetting(bool inValue)
{
    Set(&GQUIPreferenceBridge::fThirdSetting, inValue);
}

void GQUIPreferenceBridge::SetPositionGridLocked(bool inValue)
{
    Set(&GQUIPreferenceBridge::fPositionGridLocked, inValue);
}
