// GPrefMemoryModule: a preference module backed by a saved copy of its groups
// in memory. FlushPrefs commits the live groups to the saved copy (when
// dirty); Refresh reverts them to it. The saved copy may start from
// preference-list text (a settings file read into a string).
#pragma once

#include "io/GPrefModule.h"

class GString;

class GPrefMemoryModule : public GPrefModule {
public:
    // No encoding, no groups, clean.
    GPrefMemoryModule();
    // The saved groups are read from the preference-list text, in the text's
    // own encoding (a leading U+FEFF of UTF-16 text is skipped); the live
    // groups start as a copy of them; clean. An empty text gives no groups.
    // Text that does not parse whole throws GSimpleException
    // GMessageIDs::cMalformedData rather than giving part of the settings.
    explicit GPrefMemoryModule(const GString& inText);
    ~GPrefMemoryModule() override;

    // The live groups as preference-list text in UTF-16; the string begins
    // with U+FEFF.
    void GetPrefsData(GString& outText) const;

protected:
    // Clean; the live groups become a copy of the saved ones.
    void ReadDict() override;
    // When dirty: the saved groups become a copy of the live ones; clean.
    void WriteDict() override;

private:
    GroupsDict fSavedGroups;
};
