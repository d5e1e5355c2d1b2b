// The special-path table and the defaults of its ids.
#include "platform/GFileSystemSpecialPaths.h"

namespace GFileSystemSpecialPathsLocal {

// The ids that have a default.
enum : int32_t {
    cWindowsFolder = -1,
    cTempFolder = -2,
    cCommonAppDataFolder = -3,
    cUserPreferenceFolder = -4,
    cApplicationFile = -5,
    cModuleFile = -6,
    cSystemFolder = -7,
    cUserAppDataFolder = -8,
    cCMapFolder = 7,
    cResourceFolder = 11,
    cFontMetricsFolder = 21,
    cStringFolder = 22,
    cICCFolder = 23,
    cCommonPrefsFolder = 33,
    cUserPrefsFolder = 35,
    cXMLFolder = 52,
    cUserProductFolder = 53,
    cArtworkFolder = 54,
};

const char* const cPrefsFolderLeaf = "Orlavex Prefs Folder";
const char* const cProductFolderLeaf = "Orlavex";

// The leaf of the ids built on the resource folder; null for the others.
const char* ResourceSubfolderLeaf(int32_t inID)
{
    switch (inID) {
    case cCMapFolder:
        return "CMap";
    case cFontMetricsFolder:
        return "FontMetrics";
    case cStringFolder:
        return "Lng";
    case cICCFolder:
        return "ICC";
    case cXMLFolder:
        return "xml";
    case cArtworkFolder:
        return "Artwork";
    default:
        return nullptr;
    }
}

}  // namespace GFileSystemSpecialPathsLocal

template <class Imp>
GDict<int32_t, GPathName> GFileSystemSpecialPaths<Imp>::sSpecialPaths(GDictSlots::cOnFirstSet);

template <class Imp>
GPathName GFileSystemSpecialPaths<Imp>::GetSpecialPath(int32_t inID)
{
    if (const GPathName* found = sSpecialPaths.Find(inID))
        return *found;
    SetSpecialPathToDefault(inID);
    // Every id gets an entry, an empty path where there is no default.
    const GPathName* stored = sSpecialPaths.Find(inID);
    return stored ? *stored : GPathName();
}

template <class Imp>
void GFileSystemSpecialPaths<Imp>::SetSpecialPathToDefault(int32_t inID)
{
    GPathName path;
    ComputeDefault(inID, path);
    AddSpecialPath(inID, path);
}

template <class Imp>
void GFileSystemSpecialPaths<Imp>::AddSpecialPath(int32_t inID, const GPathName& inPath)
{
    sSpecialPaths.Set(inID, inPath);
}

template <class Imp>
void GFileSystemSpecialPaths<Imp>::RemoveSpecialPath(int32_t inID)
{
    sSpecialPaths.Remove(inID);
}

template <class Imp>
void GFileSystemSpecialPaths<Imp>::RemoveAllSpecialPaths()
{
    sSpecialPaths.RemoveAll();
}

template <class Imp>
void GFileSystemSpecialPaths<Imp>::ComputeDefault(int32_t inID, GPathName& outPath)
{
    namespace L = GFileSystemSpecialPathsLocal;
    if (const char* leaf = L::ResourceSubfolderLeaf(inID)) {
        outPath = GetSpecialPath(L::cResourceFolder);
        outPath /= GPathName(leaf);
        return;
    }
    switch (inID) {
    case L::cWindowsFolder:
        Imp::GetGlobalSystemFolder(outPath);
        break;
    case L::cTempFolder:
        Imp::GetGlobalTempFolder(outPath);
        break;
    case L::cCommonAppDataFolder:
        Imp::GetGlobalPreferenceFolder(outPath);
        break;
    case L::cUserPreferenceFolder:
        GetUserPreferenceFolder(outPath);
        break;
    case L::cApplicationFile:
        Imp::GetApplicationPath(outPath);
        break;
    case L::cModuleFile:
        Imp::GetDllPath(outPath);
        break;
    case L::cSystemFolder:
        Imp::GetSystemFolder(outPath);
        break;
    case L::cUserAppDataFolder:
        Imp::GetUserApplicationDataFolder(outPath);
        break;
    case L::cResourceFolder:
        Imp::GetResourceFolder(outPath);
        break;
    case L::cCommonPrefsFolder:
        // The getter itself, not the entry of -3.
        Imp::GetGlobalPreferenceFolder(outPath);
        outPath /= GPathName(L::cPrefsFolderLeaf);
        break;
    case L::cUserPrefsFolder:
        // The getter itself, not the entry of -4.
        GetUserPreferenceFolder(outPath);
        outPath /= GPathName(L::cPrefsFolderLeaf);
        break;
    case L::cUserProductFolder:
        outPath = GetSpecialPath(L::cUserAppDataFolder);
        outPath /= GPathName(L::cProductFolderLeaf);
        break;
    default:
        outPath.Clear();
        break;
    }
}

template class GFileSystemSpecialPaths<PWin32FileSystemImp>;
