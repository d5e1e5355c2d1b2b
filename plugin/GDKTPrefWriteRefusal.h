// A write of the plug-in's preference file that the file refuses: the file
// is read-only, another program (a backup or sync tool, an editor) holds it
// open sharing no writing, so that it can be neither replaced nor written
// into, or its place has no room (a full disk, a profile's quota reached)
// or is write-protected, or its folder, missing, cannot be made there for
// one of those reasons. Nothing of the export depends on the write: what
// could not be written is noted here instead of stopping the export, and the
// user is told once per run of the plug-in, after the export that met it,
// which file refused and why (the settings and the list of temporary files
// cannot be saved there). Every other failure of a write goes on as before.
#pragma once

#include "core/GString.h"

class GException;
class GPathName;

class GDKTPrefWriteRefusal {
public:
    // Whether the failure of a write of the preference file at inFile is the
    // file's refusal (a Windows error of access, sharing, room or write
    // protection, or the system's refusal of the file's lock file for one of
    // them); when it is, it is noted to be told, the last one noted
    // replacing an earlier one.
    static bool Note(const GException& inFailure, const GPathName& inFile);
    // Makes the folder of the preference file at inFile when it is missing
    // (a first run, or the user removed it). True when the folder is there;
    // false when its place refused it (no room, no quota, write-protected,
    // access denied), which is noted as the file's refusal (Note). Every
    // other failure passes on.
    static bool MakeFolderOf(const GPathName& inFile);
    // A write of the file went through: what was noted before is no longer
    // so (the holder has let go) and is not told.
    static void Clear();
    // Shows what is noted, once per run (see Reset): an information box with
    // the title, naming the file and the cause. Nothing when nothing is
    // noted or it was told in this run already. Never throws.
    static void TellOnce(const GString& inTitle) noexcept;
    // A run of the plug-in starts or ends: nothing noted, nothing told yet.
    static void Reset();
};
