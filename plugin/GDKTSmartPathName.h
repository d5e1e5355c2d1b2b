// The temporary-file list: temporary files and folders that must not outlive
// the plug-in are recorded in the plug-in's preference file (domain -3, group
// "SmartFileList": "MaxCount", the highest record number handed out, and
// "FilePathName_<n>" per record), so what a crash leaves behind is removed at
// the next start.
//
// GDKTSmartPathName is one such temporary path: it records itself when made
// and removes its file or folder and its record when destroyed.
#pragma once

#include "core/GBuffer.h"
#include "core/GNonCopyable.h"
#include "platform/GPathName.h"

class GDKTSmartPathName : private GNonCopyable {
public:
    // Records a non-empty path.
    explicit GDKTSmartPathName(const GPathName& inPath);
    // Removes the path, then its record (and writes the preferences).
    virtual ~GDKTSmartPathName();

    const GPathName& GetPath() const { return fPath; }
    const GBuffer& GetRecordKey() const { return fRecordKey; }

    // Removes the current path and takes the new one; a non-empty new path
    // overwrites this object's record, or gets a new record when it has none.
    void SetPath(const GPathName& inPath);
    // Removes the current path and empties it; the record stays.
    void RemoveNow();

private:
    GPathName fPath;
    GBuffer fRecordKey;  // "FilePathName_<n>"; empty when not recorded
};

// Records the path as the next record ("MaxCount" + 1) and writes the
// preferences; the record's key goes to outRecordKey. An empty path records
// nothing.
void RegisterSmartPath(const GPathName& inPath, GBuffer& outRecordKey);
// Removes the record (and writes the preferences) when the key is not empty
// and the record exists.
void UnregisterSmartPath(const GBuffer& inRecordKey);
// Removes every recorded path and record and sets "MaxCount" to 0; the
// preferences are written with their next flush.
void CleanUpSmartFiles();
// Removes a file, or a folder with its content; failures are ignored.
void RemoveSmartPath(const GPathName& inPath);

// The folders the Relvox packages are extracted to, each held as a
// GDKTSmartPathName (so recorded in the list the moment it is made) until
// ReleaseExtractionFolders removes them with their records: an export holds
// the folders of its packages until it ends.
void HoldExtractionFolder(const GPathName& inFolder);
void ReleaseExtractionFolders();

// The export-action module: reference counted; the first Initialize starts the
// framework core, cleans the list up and has the package reader's extraction
// folders held (HoldExtractionFolder); the last Finalize releases them, cleans
// the list up and ends the core.
class GDKTLayer {
public:
    static void Initialize();
    static void Finalize();
    static int32_t GetInitializeCount() { return sInitialized; }

private:
    static int32_t sInitialized;
};
