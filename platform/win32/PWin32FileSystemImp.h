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
class GFileType;
class GPathName;
class GString;

class PWin32FileSystemImp {
public:
    // The object lock (the read-only attribute) of GetObjectLocked.
    enum LockedStatus {
        cObjectUnlocked = 1,
        cObjectLocked = 2,
    };

    // Whose access rights an operation means (GetPermissions, SetPermissions).
    // When reading, one of owner, everyone and current user; when setting, a
    // bit mask. Group and others have no Windows counterpart: reading them
    // raises the system error E_FAIL, setting them does nothing.
    enum UserType {
        cUserOwner = 1,
        cUserGroup = 2,
        cUserOthers = 4,
        cUserEveryone = 7,  // owner, group and others: the world SID S-1-1-0
        cUserCurrent = 8,   // the process's user (on a network volume: the connection's user)
    };

    // The kind of volume a path lies on (GetVolumeType).
    enum VolumeType {
        cVolumeUnknown = 0,  // the system does not know, or the path has no volume root
        cVolumeFixed = 1,
        cVolumeNetwork = 2,
        cVolumeCDROM = 3,
        cVolumeNoRoot = 4,  // the root names no mounted volume
        cVolumeRemovable = 5,
        cVolumeRAMDisk = 6,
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
    // Whether the path itself is a symbolic link or a junction (a reparse
    // point that stands for another object), whatever it leads to and
    // whether that exists; false for a missing object. Such a link answers
    // the existence tests as the kind of link it is (a link to a folder is a
    // folder, any other a file); the folder removals remove the link itself
    // and never enter it.
    static bool IsLink(const GPathName& inPath);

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
    // Moves the file to the target path on the same volume in one step of the
    // system, replacing a file there (not a read-only one, never a folder);
    // the move is on the disk when the call returns. Whoever opens the
    // target path meanwhile finds the old file or the moved one whole.
    static void MoveFileOver(const GPathName& inSource, const GPathName& inTarget);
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

    // ---- Special folders ---------------------------------------------------------------
    //
    // Each getter fills the out path; none checks for an absolute path. The
    // shell folders are made when missing; one that cannot be made raises
    // the system's error (40073) under the folder's path, another shell
    // failure 40072.

    // The shell folder of the CSIDL id (CSIDL_FLAG_CREATE is added).
    static void GetSHFolder(int32_t inFolderID, GPathName& outPath);
    // The process's current folder.
    static void GetCurrentFolder(GPathName& outPath);
    // The temporary folder, without its trailing separator; an empty path
    // when the system cannot give it.
    static void GetGlobalTempFolder(GPathName& outPath);
    // "OrlavexDebug" in the temporary folder (beside it when the temporary
    // path is a file). Not made here.
    static void GetDebugFolder(GPathName& outPath);
    // The executable's file path.
    static void GetApplicationPath(GPathName& outPath);
    // The file path of the module registered with PSystem::SetHInstance; the
    // executable's while none is registered.
    static void GetDllPath(GPathName& outPath);
    // "Resources" in the folder that holds GetDllPath's module.
    static void GetResourceFolder(GPathName& outPath);
    // Shell folders: the profile, documents, program files (32-bit program
    // files), desktop, common application data (also the global preference
    // folder), the user's application data (also the user preference folder),
    // the system folder and the Windows folder.
    static void GetUserHomeFolder(GPathName& outPath);
    static void GetUserDocumentsFolder(GPathName& outPath);
    static void GetApplicationsFolder(GPathName& outPath);
    static void GetApplicationsFolder32(GPathName& outPath);
    static void GetDesktopFolder(GPathName& outPath);
    static void GetCommonAppDataFolder(GPathName& outPath);
    static void GetGlobalPreferenceFolder(GPathName& outPath);
    static void GetUserPreferenceFolder(GPathName& outPath);
    static void GetUserApplicationDataFolder(GPathName& outPath);
    static void GetSystemFolder(GPathName& outPath);
    static void GetGlobalSystemFolder(GPathName& outPath);

    // ---- Shortcuts and the recycle bin ------------------------------------------------

    // A shortcut file at ioAlias pointing to inTarget, with the description.
    // ".lnk" is appended to the alias's leaf unless its extension is exactly
    // "lnk" (the caller sees the final path); an existing file of that name
    // is replaced. A target the shell-link object refuses (empty or invalid)
    // raises its HRESULT and writes nothing. COM must be initialised on the
    // calling thread.
    static void CreateAlias(GPathName& ioAlias, const GPathName& inTarget, const GString& inDescription);
    // Moves the object (a shortcut itself, not its target) to its volume's
    // recycle bin, or deletes it where the volume has none, never asking the
    // user. A refusal raises 40072.
    static void MoveFileToTrash(const GPathName& inPath);
    static void MoveFolderToTrash(const GPathName& inPath);

    // ---- Access rights --------------------------------------------------------------
    //
    // Rights are the file rights of the access-control list: read 0x120089,
    // write 0x1F0156, execute 0x1200A0. The members without "Alias" follow an
    // alias one level; those with "Alias" work on the path itself.

    // The rights of the owner (1), everyone (7) or the current user (8): for
    // the owner and everyone the effective rights the list grants them, for
    // the current user an access check with the process's own token. Null
    // outputs are not written. Other user types raise the system error E_FAIL.
    static void GetPermissions(const GPathName& inPath, int32_t inUserType, bool* outRead, bool* outWrite,
                               bool* outExecute);
    static void GetAliasPermissions(const GPathName& inPath, int32_t inUserType, bool* outRead, bool* outWrite,
                                    bool* outExecute);
    // Replaces the explicit entries of the owner (bit 1), the current user
    // (bit 8), or of owner, current user and everyone (bits 1, 2 and 4 all
    // set): the requested rights are granted and the others denied. On a
    // folder the entries are inherited by everything below.
    static void SetPermissions(const GPathName& inPath, int32_t inUserMask, bool inRead, bool inWrite,
                               bool inExecute);
    static void SetAliasPermissions(const GPathName& inPath, int32_t inUserMask, bool inRead, bool inWrite,
                                    bool inExecute);
    // The source's access list (its entries, not owner, group or protection)
    // stored on the target.
    static void CopyPermissions(const GPathName& inSource, const GPathName& inTarget);
    static void CopyAliasPermissions(const GPathName& inSource, const GPathName& inTarget);
    // Whether the calling thread's user is the object's owner or in the
    // owning group.
    static bool CheckIfOwner(const GPathName& inPath);
    static bool CheckAliasIfOwner(const GPathName& inPath);
    // False for a read-only object; otherwise the current user's write right.
    static bool IsWritable(const GPathName& inPath);
    // Makes the object writable or not for the current user: both the
    // read-only attribute and the user's write right follow the wish.
    static void SetWritable(const GPathName& inPath, bool inWritable);

    // ---- Volumes ------------------------------------------------------------------------

    // The kind of volume the path (its alias target with inFollowAlias) lies
    // on; 0 for a path without volume root ('//srv' without share).
    static VolumeType GetVolumeType(const GPathName& inPath, bool inFollowAlias);
    // Whether the two paths (aliases followed) lie on one volume.
    static bool IsOnSameVolume(const GPathName& inFirst, const GPathName& inSecond);
    // The path with its drive replaced by the network share the drive is
    // connected to ('Q:/a' gives '//srv/share/a'): true. A server path is
    // already in that form: true at once. Anything else: false, outUNC is
    // the path.
    static bool GetUNCPath(const GPathName& inPath, GPathName& outUNC);
    // Volume names are not looked up on Windows: false.
    static bool VolumeNameExists(const GString& inName);
    // The path itself: Windows programs are no bundles.
    static void FindRealExecutable(const GPathName& inPath, GPathName& outPath);
    // The volume root of a path: for a server path '//srv/share/...' the
    // server and share ('//srv/share'; none without a share), for any other
    // path its root name ("C:", possibly empty). False when there is none.
    static bool GetVolumeRoot(const GPathName& inPath, GPathName& outRoot);

    // ---- File types ---------------------------------------------------------------------
    //
    // Windows knows a file's kind by its extension only.

    // CreateFile after replacing the path's extension by the type's, with
    // inReplaceExtension and a type given (the caller sees the new path).
    static bool CreateFile(GPathName& ioPath, const GFileType* inFileType, bool inReplaceExtension);
    // RenameFile with the type's extension on the new name, with
    // inReplaceExtension and a type given.
    static void RenameFile(GPathName& ioPath, const GString& inNewName, const GFileType* inFileType,
                           bool inReplaceExtension);
    // SetFileExtension with the type's extension.
    static void SetFileType(GPathName& ioPath, const GFileType& inFileType, bool inRename);
    // The registered kind of the extension of the path (of an alias's
    // target); never null (an unknown extension registers a kind).
    static const GFileType* GetFileTypePtr(const GPathName& inPath);

private:
    // Whether any bit of inMask is set in the attributes of the path (of its
    // alias's target with inFollowAlias). False without exception when the
    // attributes cannot be read and the system gives no error code.
    static bool GetFileAttribute(const GPathName& inPath, int32_t inMask, bool inFollowAlias);
    // Sets or clears the bits of inMask; writes only when the value changes.
    static void SetFileAttribute(const GPathName& inPath, int32_t inMask, bool inSet, bool inFollowAlias);

    // Whether the two paths name one object, as IsSameFileOrFolder tells it
    // but without following aliases: a shortcut is its own file here (two
    // shortcuts to one file are two objects). A symbolic link stands for
    // what it leads to, as the system opens it.
    static bool IsSameObject(const GPathName& inFirst, const GPathName& inSecond);
    // Folder existence with a limit on chains of aliases (an alias of an
    // alias ... or of itself), beyond which the answer is "not a folder".
    static bool FolderExistsFollowing(const GPathName& inPath, int32_t inAliasesFollowed);
    // The alias (its link file, not its target) written anew to the target.
    static void CopyAlias(const GPathName& inSource, const GPathName& inTarget);
    // The creation or last-write time of the object itself or of its alias
    // target.
    static void ReadFileTime(const GPathName& inPath, bool inCreation, GDateTime& ioDate);
    static void WriteFileTime(const GPathName& inPath, bool inCreation, const GDateTime& inDate);
    // WriteFileTime without the exception: 0, or the system's error code.
    static uint32_t TryWriteFileTime(const GPathName& inPath, bool inCreation, const GDateTime& inDate);
    // Sets the read-only attribute again after a failed attempt when the
    // object is still there; a failure here does not hide the first one.
    static void RestoreReadOnly(const GPathName& inPath);
};
