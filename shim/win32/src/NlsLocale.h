// The locales the national-language functions know.
#pragma once

#include "shim/winnls.h"

namespace Win32ShimNls {

struct LocaleData {
    LCID fLcid;
    UINT fAnsiCodePage;
    UINT fOemCodePage;
    UINT fMacCodePage;
    const char* fIso639;          // "en"
    const char* fIso3166;         // "US"
    const char* fName;            // "en-US"
    const char* fEnglishLanguage;
    const char* fEnglishCountry;
    const char* fCollationLocale;  // ICU locale id of its collation ("" = root)
};

// The locale of an LCID (LOCALE_SYSTEM_DEFAULT, LOCALE_USER_DEFAULT and
// LOCALE_NEUTRAL are the system locale); null for an unknown one.
const LocaleData* FindLocale(LCID inLocale);
// The system locale: the locale of the ANSI code page.
const LocaleData& GetSystemLocale();

}  // namespace Win32ShimNls
