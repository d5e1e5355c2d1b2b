// GFileSystemBase: copying folders, and the dates and permissions of whole
// trees.
#include "platform/GFileSystemBase.h"

#include <vector>

#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GFileSystemWalk.h"
#include "platform/win32/PWin32SystemException.h"

namespace GFileSystemBaseCopyLocal {

// The system's "The file exists".
const int32_t cFileExistsError = 80;

// Whether the exception says that the copy's target exists already.
bool IsTargetExistsError(const GException& inException)
{
    if (inException.GetExceptionID() == GMessageIDs::cDuplicateName)
        return true;
    const PWin32SystemException* system = dynamic_cast<const PWin32SystemException*>(&inException);
    return system && system->GetSystemErrorCode() == cFileExistsError;
}

// The target of an entry: the target folder joined with the entry's leaf.
GPathName TargetOf(const GPathName& inTargetFolder, const GPathName& inEntry)
{
    return inTargetFolder / GPathName(inEntry.GetLeaf());
}

template <class Imp>
void CopyFolder(const GPathName& inSource, const GPathName& inTargetFolder, GPathName& outNewFolder,
                bool inReplace, GFileSystemWalk<Imp>& ioWalk)
{
    outNewFolder = TargetOf(inTargetFolder, inSource);
    if (!Imp::CreateFolder(outNewFolder) && !inReplace)
        throw GSimpleException(GMessageIDs::cDestinationExists);

    {
        typename GFileSystemWalk<Imp>::Writing writing(ioWalk, outNewFolder);
        const std::vector<GPathName> entries = GFileSystemWalk<Imp>::ListEntries(inSource);
        for (const GPathName& entry : entries) {
            GPathName result;
            if (Imp::FileExists(entry)) {
                Imp::CopyFileTo(entry, outNewFolder, result, inReplace);
                continue;
            }
            const GPathName resolved = GFileSystemWalk<Imp>::Resolve(entry);
            if (ioWalk.LeadsBack(resolved))
                continue;  // an alias back into the tree, or the copy itself
            typename GFileSystemWalk<Imp>::Entering entering(ioWalk, resolved);
            CopyFolder<Imp>(entry, outNewFolder, result, inReplace, ioWalk);
        }
    }

    GDateTime modified;
    Imp::GetModificationDateTime(inSource, modified);
    Imp::SetModificationDateTime(outNewFolder, modified);
    Imp::CopyPermissions(inSource, outNewFolder);
    Imp::SetObjectLocked(outNewFolder, Imp::GetObjectLocked(inSource) == Imp::cObjectLocked);
}

template <class Imp>
void CopyContents(const GPathName& inSource, const GPathName& inTargetFolder, bool inReplace,
                  GFileSystemWalk<Imp>& ioWalk)
{
    typename GFileSystemWalk<Imp>::Writing writing(ioWalk, inTargetFolder);
    const std::vector<GPathName> entries = GFileSystemWalk<Imp>::ListEntries(inSource);
    for (const GPathName& entry : entries) {
        if (Imp::FileExists(entry)) {
            try {
                GPathName result;
                Imp::CopyFileTo(entry, inTargetFolder, result, inReplace);
            } catch (const GException& exception) {
                if (!IsTargetExistsError(exception))
                    throw;
            }
            continue;
        }
        const GPathName resolved = GFileSystemWalk<Imp>::Resolve(entry);
        if (ioWalk.LeadsBack(resolved))
            continue;
        const GPathName target = TargetOf(inTargetFolder, entry);
        Imp::CreateFolder(target);
        typename GFileSystemWalk<Imp>::Entering entering(ioWalk, resolved);
        CopyContents<Imp>(entry, target, inReplace, ioWalk);
    }
}

template <class Imp>
void CopyDates(const GPathName& inSource, const GPathName& inTarget)
{
    GDateTime date;
    Imp::GetCreationDateTime(inSource, date);
    Imp::SetCreationDateTime(inTarget, date);
    Imp::GetModificationDateTime(inSource, date);
    Imp::SetModificationDateTime(inTarget, date);
}

// Applies inCopy (source entry, target entry) to every file below the source
// and to every folder after its content; other entries are skipped.
template <class Imp, class Copy>
void CopyTreeAttributes(const GPathName& inSource, const GPathName& inTarget, Copy inCopy,
                        GFileSystemWalk<Imp>& ioWalk)
{
    typename GFileSystemWalk<Imp>::Writing writing(ioWalk, inTarget);
    const std::vector<GPathName> entries = GFileSystemWalk<Imp>::ListEntries(inSource);
    for (const GPathName& entry : entries) {
        const GPathName target = TargetOf(inTarget, entry);
        if (Imp::FileExists(entry)) {
            inCopy(entry, target);
        } else if (Imp::FolderExists(entry)) {
            const GPathName resolved = GFileSystemWalk<Imp>::Resolve(entry);
            if (ioWalk.LeadsBack(resolved))
                continue;
            {
                typename GFileSystemWalk<Imp>::Entering entering(ioWalk, resolved);
                CopyTreeAttributes<Imp>(entry, target, inCopy, ioWalk);
            }
            inCopy(entry, target);
        }
    }
}

}  // namespace GFileSystemBaseCopyLocal

template <class Imp>
void GFileSystemBase<Imp>::CopyFolderTo(const GPathName& inSource, const GPathName& inTargetFolder,
                                        GPathName& outNewFolder, bool inReplace)
{
    ThrowIfRelative(inSource);
    ThrowIfRelative(inTargetFolder);
    GFileSystemWalk<Imp> walk(inSource);
    GFileSystemBaseCopyLocal::CopyFolder<Imp>(inSource, inTargetFolder, outNewFolder, inReplace, walk);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyFolderContentsTo(const GPathName& inSource, const GPathName& inTargetFolder,
                                                bool inReplace)
{
    ThrowIfRelative(inSource);
    ThrowIfRelative(inTargetFolder);
    GFileSystemWalk<Imp> walk(inSource);
    GFileSystemBaseCopyLocal::CopyContents<Imp>(inSource, inTargetFolder, inReplace, walk);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyDateTimeInfo(const GPathName& inSource, const GPathName& inTarget)
{
    ThrowIfRelative(inSource);
    ThrowIfRelative(inTarget);
    GFileSystemBaseCopyLocal::CopyDates<Imp>(inSource, inTarget);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyDateTimeInfoRecursive(const GPathName& inSource, const GPathName& inTarget)
{
    ThrowIfRelative(inSource);
    ThrowIfRelative(inTarget);
    GFileSystemWalk<Imp> walk(inSource);
    GFileSystemBaseCopyLocal::CopyTreeAttributes<Imp>(inSource, inTarget,
                                                      &GFileSystemBaseCopyLocal::CopyDates<Imp>, walk);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyPermissionsRecursive(const GPathName& inSource, const GPathName& inTarget)
{
    ThrowIfRelative(inSource);
    ThrowIfRelative(inTarget);
    GFileSystemWalk<Imp> walk(inSource);
    GFileSystemBaseCopyLocal::CopyTreeAttributes<Imp>(inSource, inTarget, &Imp::CopyPermissions, walk);
}

template void GFileSystemBase<PWin32FileSystemImp>::CopyFolderTo(const GPathName&, const GPathName&, GPathName&,
                                                                 bool);
template void GFileSystemBase<PWin32FileSystemImp>::CopyFolderContentsTo(const GPathName&, const GPathName&, bool);
template void GFileSystemBase<PWin32FileSystemImp>::CopyDateTimeInfo(const GPathName&, const GPathName&);
template void GFileSystemBase<PWin32FileSystemImp>::CopyDateTimeInfoRecursive(const GPathName&, const GPathName&);
template void GFileSystemBase<PWin32FileSystemImp>::CopyPermissionsRecursive(const GPathName&, const GPathName&);
