#include "core/GOrlavexGeneralPrefs.h"
#include "core/GStaticBuffer.h"

const GBuffer GOrlavexGeneralPrefs::cGroupIDGeneralPrefs = MakeStaticBuffer("General");
const GBuffer GOrlavexGeneralPrefs::cPrefIDUnit = MakeStaticBuffer("Unit");
const GBuffer GOrlavexGeneralPrefs::cPrefIDLanguage = MakeStaticBuffer("Language");
