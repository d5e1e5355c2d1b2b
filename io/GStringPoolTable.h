// GStringPoolTable: one language's table of numbered strings.
//
// Maps a string id to its text and to the encoding the text arrived in (the
// compiled-in tables register WinAnsi text, string files their own encoding).
// The encoding pointer is a process-wide singleton and is not owned; it may be
// null for texts registered under an encoding name nobody knows. The text
// itself keeps its own counted reference to the encoding it is stored in.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GString.h"

class GEncoding;

class GStringPoolTable {
public:
    struct Entry {
        GString fText;
        const GEncoding* fEncoding;  // the encoding the text came in; not owned, may be null

        static constexpr bool cBitwiseRelocatable = true;
    };

    // An empty table (a dictionary of initial size 7).
    GStringPoolTable();
    // Copies are deep: every entry is copied.
    GStringPoolTable(const GStringPoolTable& inOther) = default;
    GStringPoolTable& operator=(const GStringPoolTable& inOther) = default;
    ~GStringPoolTable() = default;

    // Inserts the text, or replaces the text an id already has.
    void SetString(int32_t inID, const GString& inText, const GEncoding* inEncoding);
    // Inserts the text only when the id has none yet.
    void SetDefaultString(int32_t inID, const GString& inText, const GEncoding* inEncoding);

    // The id's text, or null. Valid until the id is set again or the table goes.
    const GString* FindStringForID(int32_t inID) const;
    // The id's entry (text and encoding), or null.
    const Entry* FindEntryForID(int32_t inID) const;

    // Empties the out dictionary, then copies every id and text into it.
    void GetAllStrings(GDict<int32_t, GString>& outStrings) const;

    int32_t GetCount() const { return fStrings.GetCount(); }
    // Every entry, for iteration (GDictConstIterator).
    const GDict<int32_t, Entry>& GetEntries() const { return fStrings; }

private:
    GDict<int32_t, Entry> fStrings;
};
