// PWin32FileSystemImp: the Windows work behind the file-system facade, one
// file or folder at a time. A class of static members; nothing makes an
// instance.
//
// The facade checks that paths are absolute before it calls here, so every
// member takes absolute paths. Each Windows call gets the API form of a path
// (GetWin32APIPathString); the shell-link object and the identity test get the
// native form.
//
// Aliases are Windows shortcut files: a file whose extension is exactly "lnk"
// (lower case) and which the shell reports as a link. Operations whose names
// lack "Alias" follow an alias one level (ResolveAliasPathName). The shell-link
// object is a COM object of the calling thread: COM must be initialised there.
//
// Errors are framework exceptions: a failed Windows call raises the system
// error (40073 with the call's error code), a failed shell call 40072, a
// failed COM call the system error with its HRESULT (facility FACILITY_WIN32)
// or 40071. Moves and renames run under the context "Moving %1 to %2" (40075),
// copies under "Copying %1 to %2" (40076), the other operations under their
// path. The conditions each operation tolerates ("not found" while testing or
// removing, "already exists" while creating) give false instead.
//
// Moves and removals clear a read-only attribute for the attempt and set it
// again afterwards when the object is still there.
//
// No locks are held: every operation is a sequence of separate Windows calls.
#pragma once

#include <cstdint>

class GDateTime;
class GPathName;
class GString;

class PWin32FileSystemImp {
public:
    // The object lock (the read-only attribute) of GetObjectLocked.
    enum LockedStatus {
        cObjectUnlocked = 1,
        cObjectLocked = 2,
    };

    PWin32FileSystemImp() = delete;

    // ---- Existence and aliases ------------------------------------------------------

    // An empty path counts as an existing folder; an alias counts as the kind
    // of its target (an alias of a folder is a folder).
    static bool FolderExists(const GPathName& inPath);
    // A file that is not an alias of a folder; an alias whose target cannot
    // be read counts as a file.
    static bool FileExists(const GPathName& inPath);
    // Whether the object with these attributes (as GetFileAttributesW gives
    // them) is an alias: a file named "*.lnk" that the shell takes for a link.
    static bool IsAliasWithAttributes(const GPathName& inPath, int32_t inAttributes);
    // False for a missing object; also for any object the system refuses to
    // describe when its extension is "sys".
    static bool IsAlias(const GPathName& inPath);
    // The target the alias points to (its link object resolved without any
    // user interface). outTarget is unchanged when reading fails.
    static void GetAliasTarget(const GPathName& inAlias, GPathName& outTarget);
    // Whether the alias's target can be read and is not empty; never throws
    // a framework exception.
    static bool AliasHasTarget(const GPathName& inAlias, GPathName& outTarget);
    // The path, or for an alias its target (one level).
    static GPathName ResolveAliasPathName(const GPathName& inPath);

    // ---- Creating ---------------------------------------------------------------------

    // An empty file, and the missing folders above it. True when this call
    // made it; false when it existed.
    static bool CreateFile(const GPathName& inPath);
    // The same after replacing the path's extension by inNewExtension (when
    // given; the caller sees the new path). The members that take a file
    // type are made of this.
    static bool CreateFile(GPathName& ioPath, const GString* inNewExtension);
    // A folder, and the missing folders above it. True when this call made
    // it; false when it existed, or for a bare server root ('//srv/share').
    // A file in the way raises the system error 183; a root that does not
    // exist raises 40068 "Invalid path".
    static bool CreateFolder(const GPathName& inPath);

    // ---- Moving, copying, renaming -----------------------------------------------------

    // Moves the file into the folder (its alias target when the folder is an
    // alias), keeping its leaf; the folder is made when missing. A file that
    // is there already is replaced only with inReplace. The moved file keeps
    // its creation date and read-only attribute, also between volumes.
    static void MoveFileTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outResult,
                           bool inReplace);
    static void MoveFileTo(const GPathName& inSource, const GPathName& inTargetFolder, bool inReplace);
    // Moves the folder into the target folder. An existing folder of that
    // name is removed first with inReplace, else 40015 is raised. On failure
    // outResult is the source.
    static void MoveFolderTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outResult,
                             bool inReplace);
    // Copies the file (an alias: the file it points to, under the alias's
    // name without ".lnk") into the folder.
    static void CopyFileTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outResult,
                           bool inReplace);
    // Copies the file to the target path (folder and new name). With
    // inFollowAliases, an alias source is copied as its target's file and an
    // alias target is replaced by the file it points to; an alias that is
    // still the source is copied as an alias (".lnk" added to the name).
    static void CopyAndRenameFile(const GPathName& inSource, const GPathName& inTarget, bool inReplace,
                                  bool inFollowAliases);
    // Renames the file in its folder (never replacing another object); the
    // path becomes the new one. inNewExtension, when given, replaces the new
    // name's extension (the members that take a file type are made of this).
    // An alias keeps ".lnk" at the end of its name.
    static void RenameFile(GPathName& ioPath, const GString& inNewName, const GString* inNewExtension = nullptr);
    static void RenameFolder(GPathName& ioPath, const GString& inNewName);

    // ---- Removing -------------------------------------------------------------------------

    // Deletes the file (an alias: the alias itself, unless it points to a
    // folder). False when there is none. Waits up to a second for the name
    // to go.
    static bool RemoveFile(const GPathName& inPath);
    // Removes an empty folder, an alias of a folder or an alias whose target
    // is missing. False when there is none, and for a read-only folder that
    // cannot be removed.
    static bool RemoveFolderOnly(const GPathName& inPath);

    // ---- Dates (of an alias's target) -----------------------------------------------

    // UTC dates as the file system holds them; the date is unchanged when
    // the object cannot be looked up without an error code.
    static void GetCreationDateTime(const GPathName& inPath, GDateTime& outDate);
    static void GetModificationDateTime(const GPathName& inPath, GDateTime& outDate);
    // Written with 777 milliseconds; the other times stay.
    static void SetCreationDateTime(const GPathName& inPath, const GDateTime& inDate);
    static void SetModificationDateTime(const GPathName& inPath, const GDateTime& inDate);

    // ---- Attributes and locks ----------------------------------------------------------

    // The hidden attribute of the path itself (an alias is not followed).
    static bool IsHidden(const GPathName& inPath);
    static void SetHidden(const GPathName& inPath, bool inHidden);
    // The read-only attribute of the alias's target, or of the path itself.
    static LockedStatus GetObjectLocked(const GPathName& inPath);
    static LockedStatus GetAliasObjectLocked(const GPathName& inPath);
    static void SetObjectLocked(const GPathName& inPath, bool inLocked);
    static void SetAliasObjectLocked(const GPathName& inPath, bool inLocked);
    // Windows has no name lock.
    static bool IsNameLocked(const GPathName& inPath);
    static void SetNameLocked(const GPathName& inPath, bool inLocked);

    // ---- Other queries ---------------------------------------------------------------------

    // Whether the file cannot be opened for reading without sharing: held
    // open elsewhere, but also missing or unreadable.
    static bool FileInUse(const GPathName& inPath);
    // Whether the two paths (aliases followed) name one object: same volume,
    // file index, size and last-write time. inUnused has no effect.
    static bool IsSameFileOrFolder(const GPathName& inFirst, const GPathName& inSecond, bool inUnused);
    // Whether the file is a program the system can run.
    static bool IsApplication(const GPathName& inPath);
    // The major and minor numbers of the file's version; 40071 when it has
    // none. Both outputs are 0 first.
    static void GetApplicationVersion(const GPathName& inPath, int32_t& outMajor, int32_t& outMinor);
    // Gives the file (an alias's target: ioPath becomes the target) the
    // extension by renaming it, only with inRename and when the extension
    // differs. Windows keeps no type codes. SetFileType is made of this.
    static void SetFileExtension(GPathName& ioPath, const GString& inExtension, bool inRename);
    // Nothing copies files in the background here.
    static bool IsBeingCopied(const GPathName& inPath);

private:
    // Whether any bit of inMask is set in the attributes of the path (of its
    // alias's target with inFollowAlias). False without exception when the
    // attributes cannot be read and the system gives no error code.
    static bool GetFileAttribute(const GPathName& inPath, int32_t inMask, bool inFollowAlias);
    // Sets or clears the bits of inMask; writes only when the value changes.
    static void SetFileAttribute(const GPathName& inPath, int32_t inMask, bool inSet, bool inFollowAlias);

    // Folder existence with a limit on chains of aliases (an alias of an
    // alias ... or of itself), beyond which the answer is "not a folder".
    static bool FolderExistsFollowing(const GPathName& inPath, int32_t inAliasesFollowed);
    // The alias (its link file, not its target) written anew to the target.
    static void CopyAlias(const GPathName& inSource, const GPathName& inTarget);
    // The creation or last-write time of the object itself or of its alias
    // target.
    static void ReadFileTime(const GPathName& inPath, bool inCreation, GDateTime& ioDate);
    static void WriteFileTime(const GPathName& inPath, bool inCreation, const GDateTime& inDate);
    // Sets the read-only attribute again after a failed attempt when the
    // object is still there; a failure here does not hide the first one.
    static void RestoreReadOnly(const GPathName& inPath);
};
