// Where the clean-up of the temporary-file list (GDKTSmartPathName.h) may
// remove what a record names. The list lies in a preference file that
// outlives the plug-in, and a damaged one, one an older version left or one
// restored from another profile may name any path: a record is trusted only
// for the places where the plug-in makes the paths it records, strictly
// inside the user's temporary folder (the Relvox packages' extraction
// folders) and, among the user's PDF presets, the copies of PDF settings the
// plug-in installs (GDQPUPDFSettingsPreset).
//
// Paths are compared as Windows resolves them: a long-path prefix ("\\?\",
// "\\?\UNC\") taken off, either slash a separator, "." and ".." resolved
// (GetFullPathNameW), case ignored. The temporary folder itself is no such
// place, nor is a relative path, nor a path below a link inside the
// temporary folder (what the link leads to lies elsewhere). Nothing in the
// temporary folder is removed when the folder is not the user's own real
// folder: when it, or a folder above it, is a link (its records name paths
// elsewhere, whatever their text), or when another user owns it.
#pragma once

class GPathName;

// The path the record names as Windows resolves it, in outPath, when the
// clean-up may remove it; false for every other record.
bool GetRemovableSmartPath(const GPathName& inRecorded, GPathName& outPath);
