// The preference store: reading across domains, typed values and the
// substitutions of path values.
#include "core/GASCIIEncoding.h"
#include "core/GDateTime.h"
#include "core/GStringSupport.h"
#include "io/GDictText.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefModule.h"
#include "io/GPreferences.h"
#include "platform/GPathName.h"

// ---- Across domains ---------------------------------------------------------------

bool GPreferences::Has(const GBuffer& inGroup, const GBuffer& inName)
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        if (sModules[i].fModule->Has(inGroup, inName))
            return true;
    }
    return false;
}

const GString& GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName)
{
    const GPrefModule* shared = GetSharingModule(inGroup);
    if (shared != nullptr)
        return shared->Get(inGroup, inName);
    return GetNonSharedPref(inGroup, inName);
}

const GString& GPreferences::GetNonSharedPref(const GBuffer& inGroup, const GBuffer& inName)
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        if (sModules[i].fKey == cSharedDomain)
            continue;
        const GPrefModule* module = sModules[i].fModule;
        if (module->Has(inGroup, inName))
            return module->Get(inGroup, inName);
    }
    return GString::cEmptyString;
}

int32_t GPreferences::GetInt32(const GBuffer& inGroup, const GBuffer& inName)
{
    return Get(inGroup, inName).GetInt32();
}

double GPreferences::GetReal(const GBuffer& inGroup, const GBuffer& inName)
{
    return Get(inGroup, inName).GetReal();
}

bool GPreferences::GetBool(const GBuffer& inGroup, const GBuffer& inName)
{
    return IsTrueText(Get(inGroup, inName));
}

GPathName GPreferences::GetPathName(const GBuffer& inGroup, const GBuffer& inName)
{
    GString text(Get(inGroup, inName));
    if (WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathStringType))
        SubstituteFromVariables(GVariableSubstitution::cPathStringType, text);
    GPathName path;
    path.SetCrossPlatformString(text);
    return path;
}

namespace {
namespace GPreferencesValuesLocal {

// The current UTC time set from the value's text as a PDF date; whether the
// text parsed. A date text is ASCII: other characters make it invalid.
bool ReadDateTime(const GString& inText, GDateTime& outValue)
{
    GDateTime value(true);
    GBuffer bytes;
    const bool parsed = inText.GetBuffer(bytes, GASCIIEncoding::GetInstance()) == GEncoding::cLossless &&
        value.SetFromPDFDateTime(bytes) != GDateTime::cPDFDateInvalid;
    outValue = value;
    return parsed;
}

}  // namespace GPreferencesValuesLocal
}  // namespace

GDateTime GPreferences::GetDateTime(const GBuffer& inGroup, const GBuffer& inName)
{
    GDateTime value(true);
    GPreferencesValuesLocal::ReadDateTime(Get(inGroup, inName), value);
    return value;
}

bool GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName, GDateTime& outValue)
{
    return GPreferencesValuesLocal::ReadDateTime(Get(inGroup, inName), outValue);
}

GString GPreferences::GetUnscramble(const GBuffer& inGroup, const GBuffer& inName)
{
    return GStringSupport::DeScramble(Get(inGroup, inName));
}

int32_t GPreferences::GetUnscrambleInt32(const GBuffer& inGroup, const GBuffer& inName)
{
    return GetUnscramble(inGroup, inName).GetInt32();
}

void GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName, GString& outValue)
{
    outValue = Get(inGroup, inName);
}

void GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName, int32_t& outValue)
{
    outValue = GetInt32(inGroup, inName);
}

void GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName, bool& outValue)
{
    outValue = GetBool(inGroup, inName);
}

void GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName, double& outValue)
{
    outValue = GetReal(inGroup, inName);
}

void GPreferences::Get(const GBuffer& inGroup, const GBuffer& inName, GPathName& outValue)
{
    outValue = GetPathName(inGroup, inName);
}

// ---- Typed writers ------------------------------------------------------------------

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, int32_t inValue)
{
    Set(inKey, inGroup, inName, GString(inValue));
}

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, bool inValue)
{
    Set(inKey, inGroup, inName, GString(inValue ? "true" : "false"));
}

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, double inValue)
{
    GString text;
    text.SetWithHighPrecision(inValue);
    Set(inKey, inGroup, inName, text);
}

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const char* inValue)
{
    Set(inKey, inGroup, inName, GString(inValue));
}

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GPathName& inValue)
{
    GString text(inValue.GetCrossPlatformString());
    if (WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathStringType))
        SubstituteToVariables(GVariableSubstitution::cPathStringType, text);
    Set(inKey, inGroup, inName, text);
}

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GDateTime& inValue)
{
    GBuffer text;
    inValue.GetAsPDFDateTime(text);
    Set(inKey, inGroup, inName, GString(text, GPlatformEncoding::GetInstance(), true));
}

void GPreferences::SetScramble(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue)
{
    RequireModule(GetWriteDomain(inKey, inGroup)).Set(inGroup, inName, GStringSupport::Scramble(inValue));
}

void GPreferences::SetScramble(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, int32_t inValue)
{
    SetScramble(inKey, inGroup, inName, GString(inValue));
}

// ---- Variable substitutions ------------------------------------------------------------

bool GPreferences::WillSubstituteVariablesInPrefType(GVariableSubstitution::StringType inType)
{
    for (int32_t i = 0; i < sVariableSubstitutors.GetCount(); ++i) {
        if (sVariableSubstitutors[i]->WillProcessStringTypes(inType))
            return true;
    }
    return false;
}

void GPreferences::SubstituteToVariables(GVariableSubstitution::StringType inType, GString& ioText)
{
    for (int32_t i = 0; i < sVariableSubstitutors.GetCount(); ++i) {
        if (sVariableSubstitutors[i]->WillProcessStringTypes(inType))
            sVariableSubstitutors[i]->ToVariables(ioText);
    }
}

void GPreferences::SubstituteFromVariables(GVariableSubstitution::StringType inType, GString& ioText)
{
    for (int32_t i = 0; i < sVariableSubstitutors.GetCount(); ++i) {
        if (sVariableSubstitutors[i]->WillProcessStringTypes(inType))
            sVariableSubstitutors[i]->FromVariables(ioText);
    }
}
