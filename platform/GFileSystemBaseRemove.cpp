// GFileSystemBase: removing folders with what they hold.
#include "platform/GFileSystemBase.h"

#include <vector>

#include "platform/GFileSystemWalk.h"

namespace GFileSystemBaseRemoveLocal {

// The bits of the remove and descend words.
enum : int32_t {
    cFiles = 1,
    cFolders = 2,
    cAliases = 4,
    cHidden = 8,
};

// Files of this leaf go whatever the remove word says (exact comparison).
const char* const cDesktopServicesStore = ".DS_Store";

// Removes a symbolic link or junction itself (by the call for its kind:
// a link to a folder as a folder, any other as a file); its target stays.
template <class Imp>
bool RemoveLink(const GPathName& inLink)
{
    return Imp::FolderExists(inLink) ? Imp::RemoveFolderOnly(inLink) : Imp::RemoveFile(inLink);
}

// Removes what the words ask for in one folder, entering sub-folders as the
// descend word allows; true when all of it is gone.
template <class Imp>
bool RemoveEntries(const GPathName& inFolder, int32_t inRemove, int32_t inDescend, GFileSystemWalk<Imp>& ioWalk)
{
    bool result = true;
    const std::vector<GPathName> entries = GFileSystemWalk<Imp>::ListEntries(inFolder);
    for (const GPathName& entry : entries) {
        const bool hidden = Imp::IsHidden(entry);
        const bool allowed = !hidden || (inRemove & cHidden) != 0;
        if (Imp::IsLink(entry)) {
            // A link counts as an alias of the words, but is never entered,
            // whatever the descend word says: what it leads to lies outside
            // the tree (another process may have put the link there), so
            // only the link goes.
            if ((inRemove & cAliases) == 0 || !allowed || !RemoveLink<Imp>(entry))
                result = false;
            continue;
        }
        const bool alias = Imp::IsAlias(entry);

        if (Imp::FileExists(entry)) {
            if (entry.GetLeaf() == GString(cDesktopServicesStore))
                Imp::RemoveFile(entry);
            else if ((inRemove & (alias ? cAliases : cFiles)) != 0 && allowed)
                Imp::RemoveFile(entry);
            else
                result = false;
        } else if (Imp::FolderExists(entry)) {
            const int32_t kind = alias ? cAliases : cFolders;
            if ((inDescend & kind) != 0) {
                if (hidden && (inDescend & cHidden) == 0) {
                    result = false;
                    continue;
                }
                const GPathName resolved = GFileSystemWalk<Imp>::Resolve(entry);
                if (ioWalk.LeadsBack(resolved)) {
                    // An alias back into the tree being removed: neither
                    // entered nor removed.
                    result = false;
                    continue;
                }
                bool emptied;
                {
                    typename GFileSystemWalk<Imp>::Entering entering(ioWalk, resolved);
                    emptied = RemoveEntries(entry, inRemove, inDescend, ioWalk);
                }
                if (!emptied || (inRemove & kind) == 0 || !allowed) {
                    result = false;
                } else if ((inDescend & cAliases) != 0 && alias) {
                    GPathName target;
                    Imp::GetAliasTarget(entry, target);
                    Imp::RemoveFolderOnly(entry);
                    Imp::RemoveFolderOnly(target);
                } else {
                    Imp::RemoveFolderOnly(entry);
                }
            } else if ((inRemove & kind) != 0) {
                if (alias && allowed)
                    Imp::RemoveFolderOnly(entry);
                else if (!alias && allowed && GFileSystemWalk<Imp>::IsEmptyFolder(entry))
                    Imp::RemoveFolderOnly(entry);
                else
                    result = false;
            } else {
                result = false;
            }
        } else if (alias && (inRemove & cAliases) != 0) {
            // An alias that is neither a file nor a folder: its target is gone.
            Imp::RemoveFile(entry);
        }
    }
    return result;
}

}  // namespace GFileSystemBaseRemoveLocal

template <class Imp>
bool GFileSystemBase<Imp>::RecursiveRemoveFolder(const GPathName& inFolder, int32_t inRemoveWord,
                                                 int32_t inDescendWord)
{
    ThrowIfRelative(inFolder);
    if (Imp::IsLink(inFolder))
        return false;  // a link is never entered: what it leads to is not the folder's
    GFileSystemWalk<Imp> walk(inFolder);
    return GFileSystemBaseRemoveLocal::RemoveEntries<Imp>(inFolder, inRemoveWord, inDescendWord, walk);
}

template <class Imp>
bool GFileSystemBase<Imp>::RemoveFolder(const GPathName& inFolder, int32_t inRemoveWord, int32_t inDescendWord)
{
    ThrowIfRelative(inFolder);
    if (!Imp::FolderExists(inFolder))
        return false;
    if (Imp::IsLink(inFolder)) {
        // A link to a folder: the link goes, what it leads to stays.
        Imp::RemoveFolderOnly(inFolder);
        return true;
    }
    const bool alias = Imp::IsAlias(inFolder);
    if (alias && (inDescendWord & GFileSystemBaseRemoveLocal::cAliases) == 0) {
        Imp::RemoveFolderOnly(inFolder);
        return true;
    }
    if (RecursiveRemoveFolder(inFolder, inRemoveWord, inDescendWord)) {
        if (alias) {
            GPathName target;
            Imp::GetAliasTarget(inFolder, target);
            Imp::RemoveFolderOnly(inFolder);
            Imp::RemoveFolderOnly(target);
        } else {
            Imp::RemoveFolderOnly(inFolder);
        }
    }
    // The folder existed: true, also when content (and so the folder) stayed.
    return true;
}

template <class Imp>
void GFileSystemBase<Imp>::RemoveFolderContent(const GPathName& inFolder, int32_t inRemoveWord,
                                               int32_t inDescendWord)
{
    ThrowIfRelative(inFolder);
    RecursiveRemoveFolder(inFolder, inRemoveWord, inDescendWord);
}

template bool GFileSystemBase<PWin32FileSystemImp>::RemoveFolder(const GPathName&, int32_t, int32_t);
template void GFileSystemBase<PWin32FileSystemImp>::RemoveFolderContent(const GPathName&, int32_t, int32_t);
