// GFileSystemBase<Imp>: the one entry point of the system for work on files
// and folders by path, over the platform's implementation Imp
// (GFileSystemBase<PWin32FileSystemImp>, also called GFileSystem). A class of
// static members only.
//
// Every operation takes absolute paths: each path argument that the operation
// works on goes through GFileSystemSupport::ThrowIfRelative, in argument
// order, before anything else happens, so a path without root name ('a.txt',
// '/a.txt') raises GSimpleException 40068 "Invalid path" and nothing is done.
// The single-object operations then forward to the member of the same name of
// Imp and return its result; their errors pass through unchanged.
//
// Own operations:
// - the Try variants, which return false for a relative path and when a
//   framework exception (GException) is raised; other exceptions pass;
// - uniquely named files and folders (CreateUniqueFile, CreateUniqueFolder);
// - work on whole folders: removal (RemoveFolder, RemoveFolderContent),
//   copies (CopyFolderTo, CopyFolderContentsTo), dates and permissions
//   (CopyDateTimeInfoRecursive, CopyPermissionsRecursive).
//
// The folder operations take the words of GFileSystemIterator:
// - remove word: 1 files, 2 folders, 4 aliases, 8 hidden objects as well;
// - descend word: 2 enter sub-folders, 4 enter the folders aliases point to,
//   8 enter hidden folders as well.
// The system's own callers pass -1 and 10: remove everything, enter hidden
// sub-folders too, never follow an alias. A ".DS_Store" file is removed
// whatever the words say. Folder walks list a folder's entries completely,
// and close the listing, before they change anything in it. A walk never
// enters a folder that is being walked already (an alias leading back to it
// or above it), nor one of the folders a copy is writing: such trees end.
// A walk that fails part-way leaves in place what it did. A removal never
// enters a symbolic link or junction (Imp::IsLink), whatever the words say:
// the link counts as an alias and goes itself, its target keeps everything.
//
// The numbered special folders and the folder getters come from
// GFileSystemSpecialPaths<Imp>.
//
// No locks: the unique-name counters and the special-path table are plain
// process-wide values used from the host's thread.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "platform/GFileSystemSpecialPaths.h"
#include "platform/GFileSystemSupport.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"

class GDateTime;
class GFileType;
class GUniqueNameClaim;

template <class Imp>
class GFileSystemBase : public GFileSystemSpecialPaths<Imp> {
public:
    typedef typename Imp::LockedStatus LockedStatus;
    typedef typename Imp::UserType UserType;
    typedef typename Imp::VolumeType VolumeType;

    GFileSystemBase() = delete;

    // ---- Existence and aliases ------------------------------------------------------

    static bool FileExists(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::FileExists(inPath);
    }
    static bool FolderExists(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::FolderExists(inPath);
    }
    // False for a relative path and when the test raises a framework
    // exception.
    static bool TryFileExists(const GPathName& inPath);
    static bool TryFolderExists(const GPathName& inPath);
    static bool IsAlias(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::IsAlias(inPath);
    }
    static void GetAliasTarget(const GPathName& inAlias, GPathName& outTarget)
    {
        ThrowIfRelative(inAlias);
        Imp::GetAliasTarget(inAlias, outTarget);
    }
    static bool AliasHasTarget(const GPathName& inAlias, GPathName& outTarget)
    {
        ThrowIfRelative(inAlias);
        return Imp::AliasHasTarget(inAlias, outTarget);
    }
    // A shortcut at the alias path (the implementation may add ".lnk")
    // pointing to the target; returns the path of the shortcut made.
    static GPathName CreateAlias(const GPathName& inAliasPath, const GPathName& inTarget,
                                 const GString& inDescription);

    // ---- Creating ---------------------------------------------------------------------

    // True when this call made the file (or folder); false when it existed.
    static bool CreateFile(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::CreateFile(inPath);
    }
    // With inReplaceExtension the path first takes the type's extension.
    static bool CreateFile(GPathName& ioPath, const GFileType* inFileType, bool inReplaceExtension)
    {
        ThrowIfRelative(ioPath);
        return Imp::CreateFile(ioPath, inFileType, inReplaceExtension);
    }
    static bool CreateFolder(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::CreateFolder(inPath);
    }
    // A new file, respectively folder, named after the template: a run of
    // 'X' in the template's leaf (the one after the first "_X", else the
    // first 'X'; "XXXXX" inserted before the extension of a file or at the
    // end of a folder's leaf when the leaf has none) is replaced by a
    // zero-padded number, trying each number of the run's width once,
    // starting after the number the previous call of the kind used (the
    // process's first call starts at a pseudo-random number). The folder of
    // the template is made first when missing. The made path goes to
    // outPath. The search goes on only while a name is taken: the system
    // says that it exists (ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS), or after
    // another failure of the system something is found under it. Any other
    // failure (write protection, a full disk, access denied on a free name,
    // a missing folder, out of memory) ends the search at once and passes
    // on, a system error with the template's folder as its context; outPath
    // then holds the name tried.
    // When every number is taken, outPath is cleared and 40063 "Unique file
    // or folder can't be created" is raised in the context of that folder.
    // Runs longer than nine 'X' are written in full but count at most 10^9
    // numbers.
    static void CreateUniqueFile(const GPathName& inTemplate, GPathName& outPath, const GFileType* inFileType,
                                 bool inReplaceExtension);
    static void CreateUniqueFolder(const GPathName& inTemplate, GPathName& outPath);
    // CreateUniqueFile and CreateUniqueFolder with each name claimed before
    // the file or folder is made under it (GUniqueNameClaim): a name at which
    // something exists is passed over unclaimed, and a claimed name that
    // cannot be made is released before the next one is tried or the search
    // ends; a name that cannot be looked at ends the search unclaimed. A
    // null claim: the calls without one.
    static void CreateUniqueFile(const GPathName& inTemplate, GPathName& outPath, const GFileType* inFileType,
                                 bool inReplaceExtension, GUniqueNameClaim* ioClaim);
    static void CreateUniqueFolder(const GPathName& inTemplate, GPathName& outPath, GUniqueNameClaim* ioClaim);

    // ---- Copying and moving -------------------------------------------------------------

    static void CopyFileTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outResult,
                           bool inReplace)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTargetFolder);
        Imp::CopyFileTo(inSource, inTargetFolder, outResult, inReplace);
    }
    static void CopyAndRenameFile(const GPathName& inSource, const GPathName& inTarget, bool inReplace,
                                  bool inFollowAliases)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTarget);
        Imp::CopyAndRenameFile(inSource, inTarget, inReplace, inFollowAliases);
    }
    // Copies the folder with everything in it into the target folder, as
    // target folder / the source's leaf (outNewFolder). A folder of that name
    // that exists already raises 40065 "Destination file already exists"
    // unless inReplace, which merges into it. The new folder then takes the
    // source's modification time, permissions and object lock.
    static void CopyFolderTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outNewFolder,
                             bool inReplace);
    // Copies the content of the source folder into the target folder. Files
    // that exist in the target already are skipped (without inReplace); no
    // dates or permissions are copied.
    static void CopyFolderContentsTo(const GPathName& inSource, const GPathName& inTargetFolder, bool inReplace);
    static void MoveFileTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outResult,
                           bool inReplace)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTargetFolder);
        Imp::MoveFileTo(inSource, inTargetFolder, outResult, inReplace);
    }
    static void MoveFileTo(const GPathName& inSource, const GPathName& inTargetFolder, bool inReplace)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTargetFolder);
        Imp::MoveFileTo(inSource, inTargetFolder, inReplace);
    }
    // Moves the file to the target path on the same volume in one step,
    // replacing a file there: whoever opens the target path finds the old
    // file or the moved one whole, never a part of one.
    static void MoveFileOver(const GPathName& inSource, const GPathName& inTarget)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTarget);
        Imp::MoveFileOver(inSource, inTarget);
    }
    static void MoveFolderTo(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outResult,
                             bool inReplace)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTargetFolder);
        Imp::MoveFolderTo(inSource, inTargetFolder, outResult, inReplace);
    }
    static void RenameFile(GPathName& ioPath, const GString& inNewName, const GFileType* inFileType,
                           bool inReplaceExtension)
    {
        ThrowIfRelative(ioPath);
        Imp::RenameFile(ioPath, inNewName, inFileType, inReplaceExtension);
    }
    static void RenameFolder(GPathName& ioPath, const GString& inNewName)
    {
        ThrowIfRelative(ioPath);
        Imp::RenameFolder(ioPath, inNewName);
    }

    // ---- Removing ----------------------------------------------------------------------

    // True when a file was deleted.
    static bool RemoveFile(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::RemoveFile(inPath);
    }
    static bool RemoveFolderOnly(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::RemoveFolderOnly(inPath);
    }
    // Removes what the words ask for in the folder and, when all of that is
    // gone, the folder itself (an alias of a folder: the alias alone unless
    // the descend word has 4, else the alias and then its target; a symbolic
    // link or junction: the link alone). False when the folder does not
    // exist; true otherwise, also when content and so the folder stayed.
    static bool RemoveFolder(const GPathName& inFolder, int32_t inRemoveWord, int32_t inDescendWord);
    // Removes what the words ask for in the folder; the folder stays. A
    // folder given as a symbolic link or junction is not entered.
    static void RemoveFolderContent(const GPathName& inFolder, int32_t inRemoveWord, int32_t inDescendWord);
    // True when the operation completed (also when there was nothing to
    // remove, and whatever RemoveFolder answered).
    static bool TryToRemoveFile(const GPathName& inPath);
    static bool TryToRemoveFolder(const GPathName& inFolder, int32_t inRemoveWord, int32_t inDescendWord);
    static bool TryToRemoveFolderContent(const GPathName& inFolder, int32_t inRemoveWord, int32_t inDescendWord);

    // ---- The recycle bin -------------------------------------------------------------

    static void MoveFileToTrash(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        Imp::MoveFileToTrash(inPath);
    }
    static void MoveFolderToTrash(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        Imp::MoveFolderToTrash(inPath);
    }
    static bool TryMoveFileToTrash(const GPathName& inPath);

    // ---- Dates ------------------------------------------------------------------------

    static void GetCreationDateTime(const GPathName& inPath, GDateTime& outDate)
    {
        ThrowIfRelative(inPath);
        Imp::GetCreationDateTime(inPath, outDate);
    }
    static void GetModificationDateTime(const GPathName& inPath, GDateTime& outDate)
    {
        ThrowIfRelative(inPath);
        Imp::GetModificationDateTime(inPath, outDate);
    }
    static void SetCreationDateTime(const GPathName& inPath, const GDateTime& inDate)
    {
        ThrowIfRelative(inPath);
        Imp::SetCreationDateTime(inPath, inDate);
    }
    static void SetModificationDateTime(const GPathName& inPath, const GDateTime& inDate)
    {
        ThrowIfRelative(inPath);
        Imp::SetModificationDateTime(inPath, inDate);
    }
    // The source's creation and then modification time set on the target.
    static void CopyDateTimeInfo(const GPathName& inSource, const GPathName& inTarget);
    // The same for every file and folder below the source (a folder after
    // its content) onto the object of the same relative path below the
    // target; the two top folders keep their dates.
    static void CopyDateTimeInfoRecursive(const GPathName& inSource, const GPathName& inTarget);

    // ---- Attributes and locks ----------------------------------------------------------

    static bool IsHidden(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::IsHidden(inPath);
    }
    static void SetHidden(const GPathName& inPath, bool inHidden)
    {
        ThrowIfRelative(inPath);
        Imp::SetHidden(inPath, inHidden);
    }
    static LockedStatus GetObjectLocked(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::GetObjectLocked(inPath);
    }
    static LockedStatus GetAliasObjectLocked(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::GetAliasObjectLocked(inPath);
    }
    static void SetObjectLocked(const GPathName& inPath, bool inLocked)
    {
        ThrowIfRelative(inPath);
        Imp::SetObjectLocked(inPath, inLocked);
    }
    static void SetAliasObjectLocked(const GPathName& inPath, bool inLocked)
    {
        ThrowIfRelative(inPath);
        Imp::SetAliasObjectLocked(inPath, inLocked);
    }
    static bool IsNameLocked(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::IsNameLocked(inPath);
    }
    static void SetNameLocked(const GPathName& inPath, bool inLocked)
    {
        ThrowIfRelative(inPath);
        Imp::SetNameLocked(inPath, inLocked);
    }
    // Nothing copies files in the background: always false.
    static bool IsBeingCopied(const GPathName& inPath);

    // ---- Other queries ---------------------------------------------------------------------

    static bool FileInUse(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::FileInUse(inPath);
    }
    // No absolute-path check: the implementation compares what it can open.
    static bool IsSameFileOrFolder(const GPathName& inFirst, const GPathName& inSecond, bool inUnused)
    {
        return Imp::IsSameFileOrFolder(inFirst, inSecond, inUnused);
    }
    static bool IsApplication(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::IsApplication(inPath);
    }
    static void GetApplicationVersion(const GPathName& inPath, int32_t& outMajor, int32_t& outMinor)
    {
        ThrowIfRelative(inPath);
        Imp::GetApplicationVersion(inPath, outMajor, outMinor);
    }
    static const GFileType* GetFileTypePtr(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::GetFileTypePtr(inPath);
    }
    static void SetFileType(GPathName& ioPath, const GFileType& inFileType, bool inRename)
    {
        ThrowIfRelative(ioPath);
        Imp::SetFileType(ioPath, inFileType, inRename);
    }

    // ---- Access rights --------------------------------------------------------------

    static void GetPermissions(const GPathName& inPath, UserType inUserType, bool* outRead, bool* outWrite,
                               bool* outExecute)
    {
        ThrowIfRelative(inPath);
        Imp::GetPermissions(inPath, inUserType, outRead, outWrite, outExecute);
    }
    static void GetAliasPermissions(const GPathName& inPath, UserType inUserType, bool* outRead, bool* outWrite,
                                    bool* outExecute)
    {
        ThrowIfRelative(inPath);
        Imp::GetAliasPermissions(inPath, inUserType, outRead, outWrite, outExecute);
    }
    static void SetPermissions(const GPathName& inPath, int32_t inUserMask, bool inRead, bool inWrite,
                               bool inExecute)
    {
        ThrowIfRelative(inPath);
        Imp::SetPermissions(inPath, inUserMask, inRead, inWrite, inExecute);
    }
    static void SetAliasPermissions(const GPathName& inPath, int32_t inUserMask, bool inRead, bool inWrite,
                                    bool inExecute)
    {
        ThrowIfRelative(inPath);
        Imp::SetAliasPermissions(inPath, inUserMask, inRead, inWrite, inExecute);
    }
    static void CopyPermissions(const GPathName& inSource, const GPathName& inTarget)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTarget);
        Imp::CopyPermissions(inSource, inTarget);
    }
    static void CopyAliasPermissions(const GPathName& inSource, const GPathName& inTarget)
    {
        ThrowIfRelative(inSource);
        ThrowIfRelative(inTarget);
        Imp::CopyAliasPermissions(inSource, inTarget);
    }
    // CopyPermissions for every file and folder below the source (a folder
    // after its content); the two top folders are not touched.
    static void CopyPermissionsRecursive(const GPathName& inSource, const GPathName& inTarget);
    static bool CheckIfOwner(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::CheckIfOwner(inPath);
    }
    static bool CheckAliasIfOwner(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::CheckAliasIfOwner(inPath);
    }
    static bool IsWritable(const GPathName& inPath)
    {
        ThrowIfRelative(inPath);
        return Imp::IsWritable(inPath);
    }
    static void SetWritable(const GPathName& inPath, bool inWritable)
    {
        ThrowIfRelative(inPath);
        Imp::SetWritable(inPath, inWritable);
    }

    // ---- Volumes ------------------------------------------------------------------------

    static VolumeType GetVolumeType(const GPathName& inPath, bool inFollowAlias)
    {
        ThrowIfRelative(inPath);
        return Imp::GetVolumeType(inPath, inFollowAlias);
    }
    static bool IsOnSameVolume(const GPathName& inFirst, const GPathName& inSecond)
    {
        ThrowIfRelative(inFirst);
        ThrowIfRelative(inSecond);
        return Imp::IsOnSameVolume(inFirst, inSecond);
    }
    static bool GetUNCPath(const GPathName& inPath, GPathName& outUNC)
    {
        ThrowIfRelative(inPath);
        return Imp::GetUNCPath(inPath, outUNC);
    }
    static bool VolumeNameExists(const GString& inName) { return Imp::VolumeNameExists(inName); }
    static void FindRealExecutable(const GPathName& inPath, GPathName& outPath)
    {
        ThrowIfRelative(inPath);
        Imp::FindRealExecutable(inPath, outPath);
    }

private:
    static void ThrowIfRelative(const GPathName& inPath) { GFileSystemSupport::ThrowIfRelative(inPath); }

    // The search of CreateUniqueFile and CreateUniqueFolder.
    static void CreateUniqueObject(const GPathName& inTemplate, bool inIsFile, GPathName& outPath,
                                   const GFileType* inFileType, bool inReplaceExtension,
                                   GUniqueNameClaim* ioClaim);
    // Removes what the words ask for in the folder; true when all of it is
    // gone. A link is not entered (false).
    static bool RecursiveRemoveFolder(const GPathName& inFolder, int32_t inRemoveWord, int32_t inDescendWord);

    // The number the next unique file, respectively folder, is tried with;
    // -1 until the process's first call of the kind draws it.
    static int32_t sUniqueFileCounter;
    static int32_t sUniqueFolderCounter;
};

// The file system of this platform.
typedef GFileSystemBase<PWin32FileSystemImp> GFileSystem;
