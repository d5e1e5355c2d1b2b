#include "io/GStringPool.h"

#include "io/GStringPoolSupport.h"

GString GStringPool::sCurrentLanguage;
GString GStringPool::cNeutral;
GDict<GString, GStringPoolTable*> GStringPool::sStringPoolTables(GDictSlots::cOnFirstSet);
GStringPoolTable* GStringPool::sEnglishTable = nullptr;
GStringPoolTable* GStringPool::sNeutralTable = nullptr;
GStringPoolTable* GStringPool::sCurrentLanguageTable = nullptr;
GTable<GString> GStringPool::sLanguages;
GTable<GString> GStringPool::sLanguagesRead;
GTable<GString> GStringPool::sAvailableLanguages;
bool GStringPool::sAvailableLanguagesCached = false;

namespace GStringPoolLocal {

const char* const cEnglish = "enUS";
const char* const cNeutralName = "Neutral";

}  // namespace GStringPoolLocal

void GStringPool::Initialize()
{
    const GString english(GStringPoolLocal::cEnglish);
    const GString neutral(GStringPoolLocal::cNeutralName);
    sEnglishTable = &GetTable(english);
    sNeutralTable = &GetTable(neutral);
    sCurrentLanguageTable = sEnglishTable;
    sCurrentLanguage = english;
    cNeutral = neutral;
}

void GStringPool::Finalize()
{
    {
        GDictIterator<GString, GStringPoolTable*> it(sStringPoolTables);
        while (it.Next())
            delete it.GetValue();
    }
    sStringPoolTables.RemoveAll();
    sLanguagesRead.RemoveAll();
    sLanguages.RemoveAll();
    sAvailableLanguages.RemoveAll();
    sAvailableLanguagesCached = false;
    sEnglishTable = nullptr;
    sNeutralTable = nullptr;
    sCurrentLanguageTable = nullptr;
    sCurrentLanguage.Clear();
    cNeutral.Clear();
}

GStringPoolTable* GStringPool::FindTable(const GString& inLanguage)
{
    GStringPoolTable* const* table = sStringPoolTables.Find(inLanguage);
    return table != nullptr ? *table : nullptr;
}

GStringPoolTable& GStringPool::GetTable(const GString& inLanguage)
{
    if (GStringPoolTable* table = FindTable(inLanguage))
        return *table;
    GStringPoolTable* table = new GStringPoolTable;
    try {
        sStringPoolTables.Set(inLanguage, table);
    } catch (...) {
        delete table;
        throw;
    }
    // "Neutral" is no language of its own: it is never listed.
    if (inLanguage != GString(GStringPoolLocal::cNeutralName))
        sLanguages.AddUnique(inLanguage);
    return *table;
}

GStringPoolTable* GStringPool::GetStringPoolTable(const GString& inLanguage)
{
    if (GStringPoolTable* table = FindTable(inLanguage))
        return table;
    if (sLanguagesRead.Find(inLanguage) >= 0)
        return nullptr;
    // Recorded before reading: a language whose files fail to read is not
    // tried again in this run.
    sLanguagesRead.Append(inLanguage);
    GStringPoolSupport::ReadDefaultStringFile(inLanguage);
    return FindTable(inLanguage);
}

const GString& GStringPool::GetString(int32_t inID)
{
    const GStringPoolTable* const tables[] = {sNeutralTable, sCurrentLanguageTable, sEnglishTable};
    for (const GStringPoolTable* table : tables) {
        if (table == nullptr)
            continue;
        if (const GString* text = table->FindStringForID(inID))
            return *text;
    }
    return GString::cEmptyString;
}

bool GStringPool::GetString(int32_t inID, GString& outString)
{
    const GStringPoolTable* const tables[] = {sNeutralTable, sCurrentLanguageTable, sEnglishTable};
    for (const GStringPoolTable* table : tables) {
        if (table == nullptr)
            continue;
        if (const GString* text = table->FindStringForID(inID)) {
            outString = *text;
            return true;
        }
    }
    outString.Clear();
    return false;
}

bool GStringPool::GetString(const GString& inLanguage, int32_t inID, GString& outString)
{
    const GString& text = GetString(inLanguage, inID);
    if (&text == &GString::cEmptyString) {
        outString.Clear();
        return false;
    }
    outString = text;
    return true;
}

const GString& GStringPool::GetString(const GString& inLanguage, int32_t inID)
{
    if (const GStringPoolTable* table = GetStringPoolTable(inLanguage)) {
        if (const GString* text = table->FindStringForID(inID))
            return *text;
    }
    return GString::cEmptyString;
}

void GStringPool::GetStringList(int32_t inFirstID, GTable<GString>& outStrings)
{
    outStrings.RemoveAll();
    GString text;
    for (int64_t id = inFirstID; id <= INT32_MAX && GetString(static_cast<int32_t>(id), text); ++id)
        outStrings.Append(text);
}

GTable<GString> GStringPool::GetStringList(int32_t inFirstID)
{
    GTable<GString> strings;
    GetStringList(inFirstID, strings);
    return strings;
}

void GStringPool::GetLanguage(GString& outLanguage)
{
    outLanguage = sCurrentLanguage;
}

bool GStringPool::SetLanguage(const GString& inLanguage)
{
    // A copy: the argument may be the current language itself.
    const GString language(inLanguage);
    GStringPoolTable* table = GetStringPoolTable(language);
    if (table != nullptr) {
        sCurrentLanguage = language;
        sCurrentLanguageTable = table;
        return true;
    }
    sCurrentLanguage = GString(GStringPoolLocal::cEnglish);
    sCurrentLanguageTable = FindTable(sCurrentLanguage);
    return false;
}

const GTable<GString>& GStringPool::GetAvailableLanguages()
{
    if (!sAvailableLanguagesCached) {
        GTable<GString> languages(sLanguages);
        GTable<GString> fileLanguages;
        GStringPoolSupport::GetDefaultAvailableLanguages(fileLanguages);
        for (int32_t i = 0; i < fileLanguages.GetCount(); ++i)
            languages.AddUnique(fileLanguages[i]);
        sAvailableLanguages = std::move(languages);
        sAvailableLanguagesCached = true;
    }
    return sAvailableLanguages;
}

int32_t GStringPool::GetNumAvailableLanguages()
{
    return GetAvailableLanguages().GetCount();
}

void GStringPool::DeleteLanguage(const GString& inLanguage)
{
    // The look-ups rely on both tables, so neither is ever removed.
    if (inLanguage == GString(GStringPoolLocal::cEnglish) || inLanguage == GString(GStringPoolLocal::cNeutralName))
        return;
    const GString language(inLanguage);
    if (language == sCurrentLanguage)
        SetLanguage(GString(GStringPoolLocal::cEnglish));
    sLanguages.Remove(language);
    GStringPoolTable* table = FindTable(language);
    sStringPoolTables.Remove(language);
    delete table;
}

GStringPool::TempLanguageForcer::TempLanguageForcer(const GString& inLanguage)
{
    GetLanguage(fPreviousLanguage);
    SetLanguage(inLanguage);
}

GStringPool::TempLanguageForcer::~TempLanguageForcer()
{
    try {
        SetLanguage(fPreviousLanguage);
    } catch (...) {
    }
}

bool GStringPool::TempLanguageForcer::WasForced() const
{
    return sCurrentLanguage != fPreviousLanguage;
}
