#include "core/GOrlavexGeneralPrefs.h"

namespace {
namespace GOrlavexGeneralPrefsLocal {

// Borrows the literal: making the constants allocates nothing.
GBuffer MakeStaticText(const char* inText)
{
    GBuffer buffer;
    buffer.SetFromStatic(inText);
    return buffer;
}

}  // namespace GOrlavexGeneralPrefsLocal
}  // namespace

const GBuffer GOrlavexGeneralPrefs::cGroupIDGeneralPrefs = GOrlavexGeneralPrefsLocal::MakeStaticText("General");
const GBuffer GOrlavexGeneralPrefs::cPrefIDUnit = GOrlavexGeneralPrefsLocal::MakeStaticText("Unit");
const GBuffer GOrlavexGeneralPrefs::cPrefIDLanguage = GOrlavexGeneralPrefsLocal::MakeStaticText("Language");
