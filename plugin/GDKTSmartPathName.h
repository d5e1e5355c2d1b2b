// The temporary-file list: temporary files and folders that must not outlive
// the plug-in are recorded in the plug-in's preference file (domain -3, group
// "SmartFileList": "MaxCount", the highest record number in use, and per
// record "FilePathName_<n>", the path, and "FileOwner_<n>", the id of the
// process that made it), so what a crash leaves behind is removed at the next
// start.
//
// Every host of the user shares the file. When the list lies in a preference
// file, each change is made under the file's exclusive lock (the lock file a
// shared preference file has beside it) on the list as the file holds it at
// that moment, and written before the lock is let go: record numbers stay
// unique across processes, and no process drops another's records. A clean-up
// leaves the records of other processes that still run, and of paths that
// could not be removed; records without an owner (made by an older plug-in)
// count as left by an ended session.
//
// A clean-up removes a recorded path only where the plug-in makes the paths
// it records (GDKTSmartPathPlaces.h); any other record is dropped from the
// list and its path left alone. A record whose path does not exist (made
// before its path, by a host that ended in between) is dropped as well.
//
// GDKTSmartPathName is one such temporary path: it records itself when made
// and removes its file or folder and its record when destroyed.
//
// A change of the list that the preference file refuses to take (the file
// is read-only, another program holds it open sharing no writing, or its
// disk or quota is full) stops
// nothing: the change is undone in memory, a path being recorded stays
// unrecorded (its object still removes it when it goes), and the refusal is
// told once (GDKTPrefWriteRefusal.h). A path that stays unrecorded is left
// behind only when the host ends before its object goes.
#pragma once

#include "core/GBuffer.h"
#include "core/GNonCopyable.h"
#include "platform/GPathName.h"

class GDKTSmartPathName : private GNonCopyable {
public:
    // Records a non-empty path; a path that cannot be recorded is removed
    // before the failure goes on (a path the file refuses to record stays,
    // unrecorded).
    explicit GDKTSmartPathName(const GPathName& inPath);
    // Records a path that is made only once it is recorded, so that a host
    // ending at any moment leaves it recorded or absent: nothing is removed
    // when it cannot be recorded (and a path the file refuses to record is
    // taken unrecorded).
    enum NotMadeYet { cNotMadeYet };
    GDKTSmartPathName(const GPathName& inPath, NotMadeYet);
    // Removes the path, then its record (and writes the preferences); a path
    // that could not be removed stays recorded for a later clean-up.
    virtual ~GDKTSmartPathName();

    const GPathName& GetPath() const { return fPath; }
    const GBuffer& GetRecordKey() const { return fRecordKey; }

    // Removes the current path and takes the new one; a non-empty new path
    // overwrites this object's record, or gets a new record when it has none.
    void SetPath(const GPathName& inPath);
    // Removes the current path and empties it; the record stays.
    void RemoveNow();
    // Lets go of the path without removing it: drops its record and empties
    // it (a path recorded before it was made that could not be made after
    // all: something else is there, or the folder refuses it). The record's
    // number is given back when no later one was handed out, so a path that
    // could not be made does not raise "MaxCount".
    void Forget();

private:
    GPathName fPath;
    GBuffer fRecordKey;  // "FilePathName_<n>"; empty when not recorded
};

// Records the path, owned by this process, as the next record ("MaxCount"
// + 1, or the first number after it that no record uses; a count that no
// number can follow, below 0 or the largest number, counts as 0) and writes
// the preferences; the record's key goes to outRecordKey. An empty path records
// nothing; when the file refuses the write, the record is undone and
// outRecordKey is empty.
void RegisterSmartPath(const GPathName& inPath, GBuffer& outRecordKey);
// Removes the record (and writes the preferences) when the key is not empty
// and the record exists and belongs to this process; when it was the last
// record of the list, "MaxCount" becomes 0 with it.
void UnregisterSmartPath(const GBuffer& inRecordKey);
// Removes the recorded paths with their records, but for those of another
// process that runs now and those that could not be removed; drops the
// records of paths outside the places the plug-in makes them in without
// touching those paths (GetRemovableSmartPath). When anything went, sets
// "MaxCount" to the highest number that stays (0 when none does) and writes
// the preferences; a list from which nothing goes is left as it is and
// nothing is written. Nothing when there is no
// "MaxCount". The list's lock is waited for at most inMaxWaitMilliseconds
// (0: as long as any lock of the framework, GLockByFile::GetMaxWait); a wait
// that runs out leaves the list as it is and throws the plug-in's message
// 30060106 under the file's path ("The file is in use by another program or
// host. Try again when it is done."), as every change of the list does.
void CleanUpSmartFiles(int32_t inMaxWaitMilliseconds = 0);
// Removes a file, or a folder with its content; true when the path is gone
// (or empty), false when anything of it stayed.
bool RemoveSmartPath(const GPathName& inPath);

// The folders the Relvox packages are extracted to, each held as a
// GDKTSmartPathName until ReleaseExtractionFolders removes them with their
// records: an export holds the folders of its packages until it ends.
// HoldExtractionFolder holds a folder made already; the claim held by the
// package reader (SetRelvoxExtractionRecorder) records each folder before
// it is made, and lets go of a name that could not be made without removing
// what is there.
void HoldExtractionFolder(const GPathName& inFolder);
void ReleaseExtractionFolders();

// The export-action module: reference counted; the first Initialize starts the
// framework core, cleans the list up and has the package reader's extraction
// folders held (recorded before they are made); the last Finalize releases
// them, cleans the list up, writes the plug-in's preferences and ends the
// core. These clean-ups wait for the list's lock at most
// cCleanUpMaxWaitMilliseconds (a host frozen inside it keeps no other from
// starting or ending), and what they cannot do, for that or any other
// failure, is left to the next start without a word: neither throws.
// The last write of the run is made in the same hold of the lock as the
// clean-up, on the list and its count as the file holds them then; when the
// file was not written so (the lock stayed busy, the file could not be read
// or refused the write), it is left as it is and the changes of this run not
// written yet are dropped (logged), so the framework's shut-down writes no
// preference file of the plug-in without its lock.
// From the first Initialize to the last Finalize is one run of the plug-in,
// in which a refused write of the preference file is told at most once.
class GDKTLayer {
public:
    enum : int32_t { cCleanUpMaxWaitMilliseconds = 3000 };

    static void Initialize();
    static void Finalize();
    static int32_t GetInitializeCount() { return sInitialized; }

private:
    static int32_t sInitialized;
};
