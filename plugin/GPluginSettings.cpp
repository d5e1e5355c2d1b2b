/*
 * Stores the plug-in's export settings as text in one group of a preference module and turns them
 * back into choices, flags and lengths. The named accessors pass a fixed key to a few typed
 * helpers, which read from and write to the module directly, so no value is cached here. Unknown
 * text reads as a default instead of an error. Equality works on the same stored texts, and its
 * keys must match those of the accessors.
 */
#include "plugin/GPluginSettings.h"

#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GPrefModule.h"
#include "io/GUTF8Encoding.h"

namespace {

// Reads and writes share this group name; changing it would leave settings already stored unread.
const char* const cSettingsGroup = "PluginSettings";

// The position in the table is the choice number that ApplyPDFExportSettings switches on, so the
// order must not change.
const char* const cBleedChoices[] = {"BleedNotSet", "BleedValueSet", "BleedUseDocSettingsSet"};
// Positions 0, 1 and 2 match the weights 0.125, 0.25 and 0.5 that ApplyPDFExportSettings picks by
// the same index.
const char* const cMarkWeights[] = {"MarkWeight0125", "MarkWeight025", "MarkWeight050"};

// The text's exact UTF-8 bytes equal the name.
bool IsExactly(const GString& inText, const char* inName)
{
    // Comparing bytes makes the match strict: "True" or "true " with a trailing blank does not
    // equal "true".
    GBuffer bytes;
    inText.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    return bytes == GBuffer(inName);
}

}  // namespace

int32_t GPluginSettings::GetBleedChoice() const
{
    const GString& text = fModule->Get(GBuffer(cSettingsGroup), GBuffer("BleedChoice"));
    if (IsExactly(text, cBleedChoices[1]))
        return 1;
    if (IsExactly(text, cBleedChoices[2]))
        return 2;
    // An absent or unknown text lands here, so a damaged setting leaves the bleed to the job
    // options.
    return 0;
}

void GPluginSettings::SetBleedChoice(int32_t inChoice)
{
    // A choice outside the table is stored as 0: 7 is written as "BleedNotSet". This also keeps
    // the index within the array.
    const int32_t choice = inChoice == 1 || inChoice == 2 ? inChoice : 0;
    fModule->Set(GBuffer(cSettingsGroup), GBuffer("BleedChoice"), GString(cBleedChoices[choice]));
}

int32_t GPluginSettings::GetMarkWeight() const
{
    const GString& text = fModule->Get(GBuffer(cSettingsGroup), GBuffer("MarkWeight"));
    if (IsExactly(text, cMarkWeights[0]))
        return 0;
    if (IsExactly(text, cMarkWeights[2]))
        return 2;
    // The middle weight is the default, so its own name needs no comparison: "MarkWeight025" and
    // an unknown text both give 1.
    return 1;
}

void GPluginSettings::SetMarkWeight(int32_t inWeight)
{
    // The fallback is 1 here, not 0 as for the bleed choice, so that it agrees with GetMarkWeight:
    // -1 is stored as "MarkWeight025".
    const int32_t weight = inWeight == 0 || inWeight == 2 ? inWeight : 1;
    fModule->Set(GBuffer(cSettingsGroup), GBuffer("MarkWeight"), GString(cMarkWeights[weight]));
}

bool GPluginSettings::GetBool(const char* inKey) const
{
    // Anything but the exact text "true" reads as false, including a value such as "1".
    return IsExactly(fModule->Get(GBuffer(cSettingsGroup), GBuffer(inKey)), "true");
}

void GPluginSettings::SetBool(const char* inKey, bool inValue)
{
    fModule->Set(GBuffer(cSettingsGroup), GBuffer(inKey), GString(inValue ? "true" : "false"));
}

double GPluginSettings::GetLength(const char* inKey) const
{
    // Lengths are kept as text and parsed on each read, so what comes back depends on how GString
    // writes and reads a real number.
    return fModule->Get(GBuffer(cSettingsGroup), GBuffer(inKey)).GetReal();
}

void GPluginSettings::SetLength(const char* inKey, double inPoints)
{
    fModule->Set(GBuffer(cSettingsGroup), GBuffer(inKey), GString(inPoints));
}

bool GPluginSettings::SameText(const GPluginSettings& inOther, const char* inKey) const
{
    // The texts are compared, not the numbers they stand for, so "3" and "3.0" count as different
    // lengths.
    return fModule->Get(GBuffer(cSettingsGroup), GBuffer(inKey)) == inOther.fModule->Get(GBuffer(cSettingsGroup), GBuffer(inKey));
}

double GPluginSettings::GetBleedTopValue() const { return GetLength("BleedTopValue"); }
void GPluginSettings::SetBleedTopValue(double inPoints) { SetLength("BleedTopValue", inPoints); }
double GPluginSettings::GetBleedBottomValue() const { return GetLength("BleedBottomValue"); }
void GPluginSettings::SetBleedBottomValue(double inPoints) { SetLength("BleedBottomValue", inPoints); }
double GPluginSettings::GetBleedInsideValue() const { return GetLength("BleedInsideValue"); }
void GPluginSettings::SetBleedInsideValue(double inPoints) { SetLength("BleedInsideValue", inPoints); }
double GPluginSettings::GetBleedOutsideValue() const { return GetLength("BleedOutsideValue"); }
void GPluginSettings::SetBleedOutsideValue(double inPoints) { SetLength("BleedOutsideValue", inPoints); }
bool GPluginSettings::GetBleedSlugArea() const { return GetBool("BleedSlugArea"); }
void GPluginSettings::SetBleedSlugArea(bool inValue) { SetBool("BleedSlugArea", inValue); }
bool GPluginSettings::GetPrintSpreads() const { return GetBool("PrintSpreads"); }
void GPluginSettings::SetPrintSpreads(bool inValue) { SetBool("PrintSpreads", inValue); }
bool GPluginSettings::GetPrinterMarks() const { return GetBool("PrinterMarks"); }
void GPluginSettings::SetPrinterMarks(bool inValue) { SetBool("PrinterMarks", inValue); }
bool GPluginSettings::GetTrim() const { return GetBool("Trim"); }
void GPluginSettings::SetTrim(bool inValue) { SetBool("Trim", inValue); }
// The stored key is "Bleed", not the accessor's name; operator== spells it the same way, and both
// must change together.
bool GPluginSettings::GetBleedMarks() const { return GetBool("Bleed"); }
void GPluginSettings::SetBleedMarks(bool inValue) { SetBool("Bleed", inValue); }
bool GPluginSettings::GetPrinterRegistration() const { return GetBool("PrinterRegistration"); }
void GPluginSettings::SetPrinterRegistration(bool inValue) { SetBool("PrinterRegistration", inValue); }
bool GPluginSettings::GetColorBars() const { return GetBool("ColorBars"); }
void GPluginSettings::SetColorBars(bool inValue) { SetBool("ColorBars", inValue); }
bool GPluginSettings::GetPageInfo() const { return GetBool("PageInfo"); }
void GPluginSettings::SetPageInfo(bool inValue) { SetBool("PageInfo", inValue); }
double GPluginSettings::GetMarkOffset() const { return GetLength("MarkOffset"); }
void GPluginSettings::SetMarkOffset(double inPoints) { SetLength("MarkOffset", inPoints); }
bool GPluginSettings::GetUserSettings() const { return GetBool("UserSettings"); }
void GPluginSettings::SetUserSettings(bool inValue) { SetBool("UserSettings", inValue); }
bool GPluginSettings::GetIncludeFilePackage() const { return GetBool("IncludeFilePackage"); }
void GPluginSettings::SetIncludeFilePackage(bool inValue) { SetBool("IncludeFilePackage", inValue); }

bool GPluginSettings::operator==(const GPluginSettings& inOther) const
{
    const int32_t choice = GetBleedChoice();
    if (choice != inOther.GetBleedChoice())
        return false;
    // The four bleed values count only when the choice is 1. Two settings that both use the
    // document's bleed can be equal although old values still stored in them differ.
    if (choice == 1) {
        for (const char* key : {"BleedTopValue", "BleedBottomValue", "BleedInsideValue", "BleedOutsideValue"})
            if (!SameText(inOther, key))
                return false;
    }
    // Flags are compared as read, so an absent key and a stored "false" are equal.
    for (const char* key : {"PrintSpreads", "PrinterMarks", "Trim", "Bleed", "PrinterRegistration", "ColorBars",
                            "PageInfo", "UserSettings"})
        if (GetBool(key) != inOther.GetBool(key))
            return false;
    // The weight is compared after its fallback, so an unknown text equals "MarkWeight025".
    return GetMarkWeight() == inOther.GetMarkWeight() && GetIncludeFilePackage() == inOther.GetIncludeFilePackage();
}
