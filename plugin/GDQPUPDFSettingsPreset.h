// PDF-settings presets: for every Relvox of the plug-in's list, a read-only
// copy of its PDF-settings file among the user's PDF presets (the user's
// application-data folder / "Adobe/Adobe PDF/Settings"), so the settings can
// be picked by name outside the plug-in; copies of Relvoxes that have gone
// are removed. The copies are temporary files of the plug-in
// (GDKTSmartPathName): each goes with its object.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GDict.h"
#include "core/GNonCopyable.h"
#include "core/GString.h"
#include "plugin/GDKTSmartPathName.h"

class GPathName;

class GDQPUPDFSettingsPreset : private GNonCopyable {
public:
    // Makes a unique "Orlavex_Relvox_PDF.joboptions" in the presets folder,
    // recorded as a temporary file before it is made, and installs the
    // source there. A framework exception is kept as the error text.
    explicit GDQPUPDFSettingsPreset(const GPathName& inSource);
    ~GDQPUPDFSettingsPreset();

    // Copies the source over the copy and marks it read-only; true when the
    // mark was set. A framework exception is kept as the error text.
    bool Install(const GPathName& inSource);
    // The copy's name without extension, in "[%1]" when it is not writable
    // (always so after a successful installation).
    void GetDisplayName(GString& outName) const;

    // 0 until installation is attempted, then 1 (also after a failure).
    int32_t GetState() const { return fState; }
    const GString& GetError() const { return fError; }
    // The copy's path; empty when none could be made.
    const GPathName& GetPath() const;

    // The user's presets folder, computed once per process.
    static const GPathName& GetPresetsFolder();
    // Whether the file name is one a copy is made with: the preset name with
    // the number of the unique name before its extension, case ignored.
    static bool IsCopyName(const GString& inLeaf);

private:
    int32_t fState;
    GAutoPtr<GDKTSmartPathName> fTarget;
    GString fError;
};

// The register of copies, Relvox name to its copy (owned by the caller).
typedef GDict<GString, GDQPUPDFSettingsPreset*> GDQPUPDFSettingsPresets;

// Brings the register in line with the Relvox list: a new Relvox whose
// settings can be extracted gets a copy (reusing one set aside that was
// never installed), and the copies of Relvoxes no longer listed are deleted.
// A registry that cannot be read lists no Relvox as gone: the failure of
// its list (a lock that stays busy: the file in use) passes before the
// register is touched.
void SyncPDFSettingsPresets(GDQPUPDFSettingsPresets& ioPresets);
