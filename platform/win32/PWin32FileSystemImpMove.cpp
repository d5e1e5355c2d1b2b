// Moving, copying and renaming files and folders.
#include <windows.h>

#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"

namespace PWin32FileSystemMoveLocal {

// The system's move with the flags; 0, or the move's error code.
DWORD MoveWithFlags(const GPathName& inSource, const GPathName& inTarget, DWORD inFlags)
{
    const std::u16string source = PWin32FileSystemCalls::GetAPIText(inSource);
    const std::u16string target = PWin32FileSystemCalls::GetAPIText(inTarget);
    return MoveFileExW(source.c_str(), target.c_str(), inFlags) ? ERROR_SUCCESS : GetLastError();
}

// Moves the item by the system's move, copying between volumes; 0, or the
// move's error code.
DWORD MoveItem(const GPathName& inSource, const GPathName& inTarget, bool inReplace)
{
    return MoveWithFlags(inSource, inTarget, MOVEFILE_COPY_ALLOWED | (inReplace ? MOVEFILE_REPLACE_EXISTING : 0));
}

bool EndsWithLinkExtension(const GString& inName)
{
    const std::u16string units = PWin32PathNameText::GetUnits(inName);
    return units.size() >= 4 && units.compare(units.size() - 4, 4, u".lnk") == 0;
}

GString WithLinkExtension(const GString& inName)
{
    return PWin32PathNameText::MakeUnicodeString(PWin32PathNameText::GetUnits(inName) + u".lnk");
}

// The path with ".lnk" appended to its text.
GPathName WithLinkExtension(const GPathName& inPath)
{
    return GPathName(WithLinkExtension(inPath.GetCrossPlatformString()));
}

}  // namespace PWin32FileSystemMoveLocal

// ---- Moving ----------------------------------------------------------------------------------

void PWin32FileSystemImp::MoveFileTo(const GPathName& inSource, const GPathName& inTargetFolder,
                                     GPathName& outResult, bool inReplace)
{
    namespace L = PWin32FileSystemMoveLocal;
    // Copies: the out path may be one of the arguments.
    const GPathName sourcePath = inSource;
    const GPathName targetFolder = inTargetFolder;
    const GPathName result = ResolveAliasPathName(targetFolder) / GPathName(sourcePath.GetLeaf());
    outResult = result;
    GExceptionLocation location(GMessageIDs::cMoving, sourcePath, result);
    if (!FileExists(sourcePath))
        PWin32FileSystemCalls::ThrowSystemError(ERROR_FILE_NOT_FOUND);

    bool targetReadOnly = false;
    if (FileExists(result)) {
        // A file in the way that is the source itself (moved into the folder
        // it is in) is not replaced: the system's move leaves it as it is,
        // and it keeps its read-only attribute.
        if (!IsSameObject(sourcePath, result))
            targetReadOnly = GetFileAttribute(result, FILE_ATTRIBUTE_READONLY, false);
        if (targetReadOnly)
            SetFileAttribute(result, FILE_ATTRIBUTE_READONLY, false, false);
    } else {
        CreateFolder(targetFolder);
    }

    // A move between volumes copies the file, which gets a new creation
    // date: the old one is put back afterwards. The dates are those of the
    // moved object itself, also when it is an alias.
    GDateTime created(false);
    ReadFileTime(sourcePath, true, created);

    if (const DWORD error = L::MoveItem(sourcePath, result, inReplace)) {
        if (targetReadOnly)
            RestoreReadOnly(result);
        PWin32FileSystemCalls::ThrowSystemError(error);
    }
    // The file is moved: putting its date back is best effort, so that a
    // move that happened is never told as failed.
    const std::u16string moved = PWin32FileSystemCalls::GetAPIText(result);
    const DWORD attributes = GetFileAttributesW(moved.c_str());
    const bool movedReadOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (movedReadOnly)
        SetFileAttributesW(moved.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    TryWriteFileTime(result, true, created);
    if (movedReadOnly)
        RestoreReadOnly(result);
}

void PWin32FileSystemImp::MoveFileTo(const GPathName& inSource, const GPathName& inTargetFolder, bool inReplace)
{
    GPathName result;
    MoveFileTo(inSource, inTargetFolder, result, inReplace);
}

void PWin32FileSystemImp::MoveFileOver(const GPathName& inSource, const GPathName& inTarget)
{
    namespace L = PWin32FileSystemMoveLocal;
    GExceptionLocation location(GMessageIDs::cMoving, inSource, inTarget);
    // Without MOVEFILE_COPY_ALLOWED: a copy between volumes is not one step.
    if (const DWORD error = L::MoveWithFlags(inSource, inTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        PWin32FileSystemCalls::ThrowSystemError(error);
}

void PWin32FileSystemImp::MoveFolderTo(const GPathName& inSource, const GPathName& inTargetFolder,
                                       GPathName& outResult, bool inReplace)
{
    namespace L = PWin32FileSystemMoveLocal;
    // Copies: the out path may be one of the arguments.
    const GPathName sourcePath = inSource;
    const GPathName targetFolder = inTargetFolder;
    const GPathName result = ResolveAliasPathName(targetFolder) / GPathName(sourcePath.GetLeaf());
    outResult = result;
    GExceptionLocation location(GMessageIDs::cMoving, sourcePath, result);
    if (!FolderExists(sourcePath))
        PWin32FileSystemCalls::ThrowSystemError(ERROR_FILE_NOT_FOUND);

    if (!FolderExists(result)) {
        CreateFolder(targetFolder);
    } else if (inReplace) {
        // The folder in the way may be the source itself (moved into the
        // folder it is in, that folder perhaps spelled in another case): it
        // stays, and the system's move below leaves it as it is. Any other
        // goes whole (remove word -1); the descent takes sub-folders, hidden
        // ones too, but not alias targets (word 10).
        if (!IsSameObject(sourcePath, result))
            GFileSystem::RemoveFolder(result, -1, 10);
    } else {
        GExceptionLocation target(result);
        throw GSimpleException(GMessageIDs::cDuplicateName);
    }

    if (const DWORD error = L::MoveItem(sourcePath, result, inReplace)) {
        outResult = sourcePath;
        PWin32FileSystemCalls::ThrowSystemError(error);
    }
}

// ---- Copying ---------------------------------------------------------------------------------

void PWin32FileSystemImp::CopyFileTo(const GPathName& inSource, const GPathName& inTargetFolder,
                                     GPathName& outResult, bool inReplace)
{
    // An alias is copied as the file it points to, under its own name
    // without ".lnk".
    const GPathName source = inSource;  // the out path may be one of the arguments
    const GString leaf = IsAlias(source) ? source.GetLeafWithoutExtension() : source.GetLeaf();
    outResult = ResolveAliasPathName(inTargetFolder) / GPathName(leaf);
    const GPathName result = outResult;
    CopyAndRenameFile(source, result, inReplace, true);
}

void PWin32FileSystemImp::CopyAndRenameFile(const GPathName& inSource, const GPathName& inTarget, bool inReplace,
                                            bool inFollowAliases)
{
    namespace L = PWin32FileSystemMoveLocal;
    GExceptionLocation location(GMessageIDs::cCopying, inSource, inTarget);
    GPathName source = inSource;
    GPathName target = inTarget;
    if (inFollowAliases) {
        source = ResolveAliasPathName(inSource);
        if (FileExists(target))
            target = ResolveAliasPathName(target);
    }
    const GPathName parent = target.GetBranch();
    if (!FolderExists(parent))
        CreateFolder(parent);

    if (IsAlias(source)) {
        // The alias itself is copied: its link file is loaded and saved, so
        // it points where the source points.
        if (PWin32PathNameText::GetUnits(target.GetExtension()) != u"lnk")
            target = L::WithLinkExtension(target);
        if (GFileSystem::TryFileExists(target)) {
            if (!inReplace)
                throw GSimpleException(GMessageIDs::cDuplicateName);
            // A copy onto the alias itself is refused, as the system refuses
            // to copy a file onto itself; removing the target would remove
            // the source.
            if (IsSameObject(source, target))
                PWin32FileSystemCalls::ThrowSystemError(ERROR_SHARING_VIOLATION);
            RemoveFile(target);
        }
        CopyAlias(source, target);
        return;
    }

    const std::u16string from = PWin32FileSystemCalls::GetAPIText(source);
    const std::u16string to = PWin32FileSystemCalls::GetAPIText(target);
    if (!CopyFileW(from.c_str(), to.c_str(), inReplace ? FALSE : TRUE)) {
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS)
            PWin32FileSystemCalls::ThrowSystemError(error);
    }
}

// ---- Renaming --------------------------------------------------------------------------------

void PWin32FileSystemImp::RenameFile(GPathName& ioPath, const GString& inNewName, const GString* inNewExtension)
{
    namespace L = PWin32FileSystemMoveLocal;
    const GPathName path = ioPath;
    GPathName renamed = path.GetBranch() / GPathName(inNewName);
    if (inNewExtension)
        renamed.ReplaceExtension(*inNewExtension);
    // An alias stays an alias under its new name.
    if (!L::EndsWithLinkExtension(inNewName) && IsAlias(path))
        renamed = L::WithLinkExtension(renamed);

    GExceptionLocation location(GMessageIDs::cMoving, path, renamed);
    if (!FileExists(path))
        PWin32FileSystemCalls::ThrowSystemError(ERROR_FILE_NOT_FOUND);
    const std::u16string from = PWin32FileSystemCalls::GetAPIText(path);
    const std::u16string to = PWin32FileSystemCalls::GetAPIText(renamed);
    if (!MoveFileW(from.c_str(), to.c_str()))
        PWin32FileSystemCalls::ThrowSystemError(GetLastError());
    ioPath = renamed;
}

void PWin32FileSystemImp::RenameFolder(GPathName& ioPath, const GString& inNewName)
{
    namespace L = PWin32FileSystemMoveLocal;
    const GPathName path = ioPath;
    GString name = inNewName;
    if (!L::EndsWithLinkExtension(inNewName) && IsAlias(path))
        name = L::WithLinkExtension(inNewName);
    const GPathName renamed = path.GetBranch() / GPathName(name);

    GExceptionLocation location(GMessageIDs::cMoving, path, renamed);
    if (!FolderExists(path))
        PWin32FileSystemCalls::ThrowSystemError(ERROR_PATH_NOT_FOUND);
    const std::u16string from = PWin32FileSystemCalls::GetAPIText(path);
    const std::u16string to = PWin32FileSystemCalls::GetAPIText(renamed);
    if (!MoveFileW(from.c_str(), to.c_str()))
        PWin32FileSystemCalls::ThrowSystemError(GetLastError());
    ioPath = renamed;
}

void PWin32FileSystemImp::SetFileExtension(GPathName& ioPath, const GString& inExtension, bool inRename)
{
    ioPath = ResolveAliasPathName(ioPath);
    if (!inRename)
        return;
    if (PWin32PathNameText::GetUnits(ioPath.GetExtension()) == PWin32PathNameText::GetUnits(inExtension))
        return;
    GPathName leaf(ioPath.GetLeaf());
    leaf.ReplaceExtension(inExtension);
    RenameFile(ioPath, leaf.GetCrossPlatformString(), &inExtension);
}
