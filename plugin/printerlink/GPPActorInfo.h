// GPPActorInfo: the values of one actor (a Relvox or another job destination)
// of the printer-processor registry, as GPPRegistry reads and writes them.
#pragma once

#include "core/GString.h"
#include "platform/GPathName.h"

struct GPPActorInfo {
    // Empty paths and texts, both flags false, active.
    GPPActorInfo() : fIsVirtualPrinter(false), fIsPlugin(false), fIsActive(true) {}
    // Paths and strings hold no pointer into themselves.
    static constexpr bool cBitwiseRelocatable = true;

    GPathName fApplicationPath;
    GPathName fContextFilePath;  // the Relvox's settings package
    bool fIsVirtualPrinter;
    bool fIsPlugin;              // listed by the plug-in
    GString fPDFSettings;        // the name the plug-in shows
    GString fRelvoxName;
    GPathName fRelvoxIconPath;
    bool fIsActive;
};
