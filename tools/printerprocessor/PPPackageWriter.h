// Writes a Relvox package: a zip archive whose entries are encrypted with
// the package password (traditional PKWARE encryption), as the plug-in reads
// it: a job-options file below "PrinterFiles/" and the project preferences
// "Project/Project.prefs" in UTF-16 with a byte-order mark.
#pragma once

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"

class GPathName;

namespace PPPackageWriter {

struct Entry {
    GBuffer fName;  // ASCII entry name
    GBuffer fData;
};

// Writes the archive through the Windows file layer (its folder is made
// when missing). A write that fails (a full disk, a write-protected medium)
// leaves nothing behind (no archive, nor a folder made for it) and throws
// the system's error under the archive's path (where the zip library gives
// no system error, 2464).
void Write(const GPathName& inArchive, const GTable<Entry>& inEntries, const GString& inPassword);

// The package of a Relvox: "PrinterFiles/Relvox.joboptions" and the project
// preferences with "PluginSettings" "UserSettings" "true".
void WriteRelvoxPackage(const GPathName& inArchive, const GString& inRelvoxName);
// The same with page adjustments "Key=Value" in the project preferences'
// "PluginSettings" section, after "UserSettings".
void WriteRelvoxPackage(const GPathName& inArchive, const GString& inRelvoxName, const GTable<GString>& inAdjustments);

}  // namespace PPPackageWriter
