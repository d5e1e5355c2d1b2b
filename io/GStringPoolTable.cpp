#include "io/GStringPoolTable.h"

GStringPoolTable::GStringPoolTable() : fStrings(7)
{
}

void GStringPoolTable::SetString(int32_t inID, const GString& inText, const GEncoding* inEncoding)
{
    fStrings.Set(inID, Entry{inText, inEncoding});
}

void GStringPoolTable::SetDefaultString(int32_t inID, const GString& inText, const GEncoding* inEncoding)
{
    if (fStrings.Find(inID) == nullptr)
        fStrings.Set(inID, Entry{inText, inEncoding});
}

const GString* GStringPoolTable::FindStringForID(int32_t inID) const
{
    const Entry* entry = fStrings.Find(inID);
    return entry != nullptr ? &entry->fText : nullptr;
}

const GStringPoolTable::Entry* GStringPoolTable::FindEntryForID(int32_t inID) const
{
    return fStrings.Find(inID);
}

void GStringPoolTable::GetAllStrings(GDict<int32_t, GString>& outStrings) const
{
    outStrings.RemoveAll();
    GDictConstIterator<int32_t, Entry> it(fStrings);
    while (it.Next())
        outStrings.Set(it.GetKey(), it.GetValue().fText);
}
