// The system's code pages and locales: GetACP, GetOEMCP, IsValidCodePage,
// IsDBCSLeadByteEx, the default LCIDs and language ids, GetLocaleInfoA/W.
//
// Differences from Windows, and what this layer does:
// - The ANSI code page is the layer's setting AnsiCodePage (default 1252),
//   read once at the first call, as Windows reads it once at boot. A setting
//   the layer cannot convert is replaced by 1252; 65001 (UTF-8) is accepted.
// - The layer knows two locales besides the invariant one: en-US (0x0409,
//   ANSI 1252, OEM 437, Mac 10000) and ja-JP (0x0411, ANSI 932, OEM 932, Mac
//   10001). The system and user locale is the one whose ANSI code page is the
//   setting; for any other setting it is en-US with that ANSI code page (and
//   OEM 437); the setting OemCodePage, when not 0, replaces the OEM code
//   page. The user's language (GetUserDefaultLangID) is the setting
//   UserLanguage when it is not 0, else the system locale's language; the
//   user interface language follows it.
// - GetLocaleInfo answers the items LOCALE_ILANGUAGE, LOCALE_IDEFAULTCODEPAGE,
//   LOCALE_IDEFAULTANSICODEPAGE, LOCALE_IDEFAULTMACCODEPAGE, LOCALE_SNAME,
//   LOCALE_SISO639LANGNAME, LOCALE_SISO3166CTRYNAME, LOCALE_SENGLANGUAGE and
//   LOCALE_SENGCOUNTRY; other items fail with ERROR_INVALID_FLAGS. User
//   overrides do not exist, so LOCALE_NOUSEROVERRIDE changes nothing.
#include "NlsLocale.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "NlsCodePage.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32ShimNls {

namespace {
namespace NlsLocaleLocal {

const LocaleData cEnglishUS = {0x0409, 1252, 437, 10000, "en", "US", "en-US", "English", "United States", "en_US"};
const LocaleData cJapanese = {0x0411, 932, 932, 10001, "ja", "JP", "ja-JP", "Japanese", "Japan", "ja_JP"};
const LocaleData cInvariant = {0x007F, 1252, 437, 10000, "iv", "IV", "", "Invariant Language",
                               "Invariant Country", ""};

UINT ReadAnsiCodePage()
{
    const UINT codePage = Win32Shim::GetSettings().AnsiCodePage;
    if (codePage == CP_UTF8 || FindCodePageTable(codePage) != nullptr)
        return codePage;
    return cEnglishUS.fAnsiCodePage;
}

LocaleData MakeSystemLocale()
{
    const UINT ansi = GetACP();
    if (ansi == cJapanese.fAnsiCodePage)
        return cJapanese;
    LocaleData result = cEnglishUS;
    result.fAnsiCodePage = ansi;
    return result;
}

// An item's value: a number, or a text.
struct ItemValue {
    bool fIsNumber = false;
    DWORD fNumber = 0;
    std::string fText;
};

// False (with the error set) for an item this layer does not answer or a
// number request for a text item.
bool GetItem(const LocaleData& inLocale, LCTYPE inItem, bool inAsNumber, ItemValue& outValue)
{
    char text[16];
    switch (inItem) {
    case LOCALE_ILANGUAGE:
        outValue.fIsNumber = true;
        outValue.fNumber = LANGIDFROMLCID(inLocale.fLcid);
        std::snprintf(text, sizeof(text), "%04x", static_cast<unsigned>(outValue.fNumber));
        outValue.fText = text;
        return true;
    case LOCALE_IDEFAULTCODEPAGE:
    case LOCALE_IDEFAULTANSICODEPAGE:
    case LOCALE_IDEFAULTMACCODEPAGE:
        outValue.fIsNumber = true;
        outValue.fNumber = inItem == LOCALE_IDEFAULTCODEPAGE       ? inLocale.fOemCodePage
                           : inItem == LOCALE_IDEFAULTANSICODEPAGE ? inLocale.fAnsiCodePage
                                                                   : inLocale.fMacCodePage;
        outValue.fText = std::to_string(outValue.fNumber);
        return true;
    case LOCALE_SNAME:
        outValue.fText = inLocale.fName;
        break;
    case LOCALE_SISO639LANGNAME:
        outValue.fText = inLocale.fIso639;
        break;
    case LOCALE_SISO3166CTRYNAME:
        outValue.fText = inLocale.fIso3166;
        break;
    case LOCALE_SENGLANGUAGE:
        outValue.fText = inLocale.fEnglishLanguage;
        break;
    case LOCALE_SENGCOUNTRY:
        outValue.fText = inLocale.fEnglishCountry;
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    if (inAsNumber) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    return true;
}

// The shared part of GetLocaleInfoA and GetLocaleInfoW: the value of the
// item, checked arguments. Returns false with the error set.
bool LookUpItem(LCID inLocale, LCTYPE inType, int inCapacity, const void* inData, ItemValue& outValue,
                bool& outAsNumber)
{
    if (inCapacity < 0 || (inCapacity > 0 && inData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const LocaleData* locale = FindLocale(inLocale);
    if (locale == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    outAsNumber = (inType & LOCALE_RETURN_NUMBER) != 0;
    const LCTYPE item = inType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    return GetItem(*locale, item, outAsNumber, outValue);
}

// Copies units with their NUL; the count, or 0 with the error set.
template <class Char>
int CopyText(const std::string& inText, Char* outData, int inCapacity)
{
    const int needed = static_cast<int>(inText.size()) + 1;
    if (inCapacity == 0)
        return needed;
    if (inCapacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < inText.size(); ++i)
        outData[i] = static_cast<Char>(static_cast<unsigned char>(inText[i]));
    outData[inText.size()] = 0;
    return needed;
}

// A DWORD in the caller's buffer, which counts in Char units.
template <class Char>
int CopyNumber(DWORD inNumber, Char* outData, int inCapacity)
{
    const int needed = static_cast<int>(sizeof(DWORD) / sizeof(Char));
    if (inCapacity == 0)
        return needed;
    if (inCapacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(outData, &inNumber, sizeof(DWORD));
    return needed;
}

template <class Char>
int GetLocaleInfoT(LCID inLocale, LCTYPE inType, Char* outData, int inCapacity)
{
    ItemValue value;
    bool asNumber = false;
    if (!LookUpItem(inLocale, inType, inCapacity, outData, value, asNumber))
        return 0;
    return asNumber ? CopyNumber(value.fNumber, outData, inCapacity) : CopyText(value.fText, outData, inCapacity);
}

}  // namespace NlsLocaleLocal
}  // namespace

const LocaleData& GetSystemLocale()
{
    static const LocaleData systemLocale = NlsLocaleLocal::MakeSystemLocale();
    return systemLocale;
}

const LocaleData* FindLocale(LCID inLocale)
{
    namespace L = NlsLocaleLocal;
    const LocaleData& system = GetSystemLocale();
    if (inLocale == LOCALE_SYSTEM_DEFAULT || inLocale == LOCALE_USER_DEFAULT || inLocale == LOCALE_NEUTRAL ||
        inLocale == system.fLcid)
        return &system;
    if (inLocale == L::cInvariant.fLcid)
        return &L::cInvariant;
    if (inLocale == L::cEnglishUS.fLcid)
        return &L::cEnglishUS;
    if (inLocale == L::cJapanese.fLcid)
        return &L::cJapanese;
    return nullptr;
}

UINT GetMacCodePage()
{
    return GetSystemLocale().fMacCodePage;
}

}  // namespace Win32ShimNls

UINT WINAPI GetACP()
{
    static const UINT ansiCodePage = Win32ShimNls::NlsLocaleLocal::ReadAnsiCodePage();
    return ansiCodePage;
}

UINT WINAPI GetOEMCP()
{
    const UINT setting = Win32Shim::GetSettings().OemCodePage;
    if (setting != 0 && setting != CP_UTF8 && Win32ShimNls::FindCodePageTable(setting) != nullptr)
        return setting;
    return Win32ShimNls::GetSystemLocale().fOemCodePage;
}

BOOL WINAPI IsValidCodePage(UINT CodePage)
{
    if (CodePage == CP_UTF8)
        return TRUE;
    const Win32ShimNls::CodePageTable* table = nullptr;
    return Win32ShimNls::LookUpCodePageTable(CodePage, table) && table != nullptr ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar)
{
    const UINT codePage = Win32ShimNls::ResolveCodePage(CodePage);
    if (codePage == CP_UTF8)
        return FALSE;
    const Win32ShimNls::CodePageTable* table = nullptr;
    if (!Win32ShimNls::LookUpCodePageTable(codePage, table))
        return FALSE;
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return table->GetByteKind(TestChar) == Win32ShimNls::CodePageTable::cByteLead ? TRUE : FALSE;
}

LCID WINAPI GetSystemDefaultLCID()
{
    return Win32ShimNls::GetSystemLocale().fLcid;
}

LCID WINAPI GetUserDefaultLCID()
{
    return Win32ShimNls::GetSystemLocale().fLcid;
}

LANGID WINAPI GetSystemDefaultLangID()
{
    return LANGIDFROMLCID(GetSystemDefaultLCID());
}

// The user's language is a setting of its own (the user locale's other
// figures stay those of the system locale).
LANGID WINAPI GetUserDefaultLangID()
{
    const WORD language = Win32Shim::GetSettings().UserLanguage;
    return language != 0 ? language : LANGIDFROMLCID(GetUserDefaultLCID());
}

LANGID WINAPI GetSystemDefaultUILanguage()
{
    return GetSystemDefaultLangID();
}

LANGID WINAPI GetUserDefaultUILanguage()
{
    return GetUserDefaultLangID();
}

int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData)
{
    return Win32ShimNls::NlsLocaleLocal::GetLocaleInfoT(Locale, LCType, lpLCData, cchData);
}

int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData)
{
    return Win32ShimNls::NlsLocaleLocal::GetLocaleInfoT(Locale, LCType, lpLCData, cchData);
}
