// GOrlavexGeneralPrefs: the group and keys of the framework's general
// preferences, as byte strings for GPreferences.
#pragma once

#include "core/GBuffer.h"

class GOrlavexGeneralPrefs {
public:
    static const GBuffer cGroupIDGeneralPrefs;  // "General"
    static const GBuffer cPrefIDUnit;           // "Unit": the symbol of the default measurement unit
    static const GBuffer cPrefIDLanguage;       // "Language"

private:
    GOrlavexGeneralPrefs() = delete;
};
