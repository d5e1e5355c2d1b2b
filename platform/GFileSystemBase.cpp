// GFileSystemBase: the Try variants, CreateAlias and IsBeingCopied.
#include "platform/GFileSystemBase.h"

#include "core/GException.h"

template <class Imp>
bool GFileSystemBase<Imp>::TryFileExists(const GPathName& inPath)
{
    if (inPath.IsRelative())
        return false;
    try {
        return Imp::FileExists(inPath);
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
bool GFileSystemBase<Imp>::TryFolderExists(const GPathName& inPath)
{
    if (inPath.IsRelative())
        return false;
    try {
        return Imp::FolderExists(inPath);
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
bool GFileSystemBase<Imp>::TryToRemoveFile(const GPathName& inPath)
{
    if (inPath.IsRelative())
        return false;
    try {
        RemoveFile(inPath);
        return true;
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
bool GFileSystemBase<Imp>::TryToRemoveFolder(const GPathName& inFolder, int32_t inRemoveWord,
                                             int32_t inDescendWord)
{
    if (inFolder.IsRelative())
        return false;
    try {
        RemoveFolder(inFolder, inRemoveWord, inDescendWord);
        return true;
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
bool GFileSystemBase<Imp>::TryToRemoveFolderContent(const GPathName& inFolder, int32_t inRemoveWord,
                                                    int32_t inDescendWord)
{
    if (inFolder.IsRelative())
        return false;
    try {
        RemoveFolderContent(inFolder, inRemoveWord, inDescendWord);
        return true;
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
bool GFileSystemBase<Imp>::TryMoveFileToTrash(const GPathName& inPath)
{
    if (inPath.IsRelative())
        return false;
    try {
        MoveFileToTrash(inPath);
        return true;
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
GPathName GFileSystemBase<Imp>::CreateAlias(const GPathName& inAliasPath, const GPathName& inTarget,
                                            const GString& inDescription)
{
    ThrowIfRelative(inAliasPath);
    ThrowIfRelative(inTarget);
    GPathName alias(inAliasPath);
    Imp::CreateAlias(alias, inTarget, inDescription);
    return alias;
}

template <class Imp>
bool GFileSystemBase<Imp>::IsBeingCopied(const GPathName& inPath)
{
    ThrowIfRelative(inPath);
    return false;
}

template bool GFileSystemBase<PWin32FileSystemImp>::TryFileExists(const GPathName&);
template bool GFileSystemBase<PWin32FileSystemImp>::TryFolderExists(const GPathName&);
template bool GFileSystemBase<PWin32FileSystemImp>::TryToRemoveFile(const GPathName&);
template bool GFileSystemBase<PWin32FileSystemImp>::TryToRemoveFolder(const GPathName&, int32_t, int32_t);
template bool GFileSystemBase<PWin32FileSystemImp>::TryToRemoveFolderContent(const GPathName&, int32_t, int32_t);
template bool GFileSystemBase<PWin32FileSystemImp>::TryMoveFileToTrash(const GPathName&);
template GPathName GFileSystemBase<PWin32FileSystemImp>::CreateAlias(const GPathName&, const GPathName&,
                                                                     const GString&);
template bool GFileSystemBase<PWin32FileSystemImp>::IsBeingCopied(const GPathName&);
