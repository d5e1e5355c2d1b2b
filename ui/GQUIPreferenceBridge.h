// GQUIPreferenceBridge: four yes/no display settings shared in memory by the
// library's widgets, all true at first. Each setter notifies the observers,
// also when the value does not change, so every widget of a kind follows a
// change made in one of them.
#pragma once

#include "core/GSubject.h"

class GQUIPreferenceBridge : public GSubject {
public:
    // The single instance, made on first use.
    static GQUIPreferenceBridge* GetInstance();

    static void SetRGBInPercent(bool inValue);
    static void SetSecondSetting(bool inValue);
    static void SetThirdSetting(bool inValue);
    static void SetPositionGridLocked(bool inValue);

    bool fRGBInPercent;        // RGB slider grid entries in percent, else 0..255
    bool fSecondSetting;       // no reader
    bool fThirdSetting;        // no reader
    bool fPositionGridLocked;  // lock state of the editable position grids

private:
    GQUIPreferenceBridge();
    ~GQUIPreferenceBridge() override;
    static void Set(bool GQUIPreferenceBridge::*inField, bool inValue);
};
