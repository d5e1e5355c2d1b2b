// GStringPoolSupport: finding and reading a product's string files in a
// folder, and the languages they provide.
#include <algorithm>
#include <vector>

#include "io/GLanguageInfoCache.h"
#include "io/GStringFileReader.h"
#include "io/GStringPoolSupport.h"
#include "platform/GFileSystemBase.h"
#include "platform/GFileSystemIterator.h"

namespace GStringPoolSupportFilesLocal {

// A product's folder as the five-argument ReadStringFiles records it.
class ProductFolder : public GStringPoolSupport::StringFileFolder {
public:
    ProductFolder(const GPathName& inFolder, const GString& inPrefix, int32_t inMinimum, int32_t inMaximum,
                  int32_t inVersionLength)
        : fFolder(inFolder),
          fPrefix(inPrefix),
          fMinimum(inMinimum),
          fMaximum(inMaximum),
          fVersionLength(inVersionLength)
    {
    }

    int32_t ReadStringFiles(const GString& inLanguage) override
    {
        return GStringPoolSupport::ReadStringFiles(fFolder, fPrefix, fMinimum, fMaximum, fVersionLength, inLanguage);
    }

    void GetLanguages(GTable<GString>& ioLanguages) override
    {
        if (fFolder.IsEmpty() || !GFileSystem::FolderExists(fFolder))
            return;
        const GTable<GPathName> files =
            GStringPoolSupport::ListStringFiles(fFolder, fPrefix, fMinimum, fMaximum, fVersionLength, GString());
        GLanguageInfoCache* cache = GLanguageInfoCache::GetInstance();
        // Without an installed cache a private one answers (and forgets).
        GLanguageInfoCache privateCache;
        if (cache == nullptr)
            cache = &privateCache;
        for (int32_t i = 0; i < files.GetCount(); ++i)
            ioLanguages.Append(cache->AddLanguageInfo(files[i])->GetLanguageID());
    }

    GPathName fFolder;
    GString fPrefix;
    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fVersionLength;
};

// The files (not folders) of a folder that pass the test, sorted by their
// paths: the file system's own order differs between systems, and the order
// decides which of two files defining the same id wins.
template <class Test>
GTable<GPathName> ListFiles(const GPathName& inFolder, Test inTest)
{
    std::vector<GPathName> found;
    for (GFileSystemIterator entry(inFolder, 1, 0); entry != GFileSystemIterator::cEnd; ++entry) {
        if (inTest(*entry))
            found.push_back(*entry);
    }
    std::sort(found.begin(), found.end(), [](const GPathName& inFirst, const GPathName& inSecond) {
        return GString::IsLessThan(inFirst.GetCrossPlatformString(), inSecond.GetCrossPlatformString());
    });
    GTable<GPathName> files;
    for (const GPathName& path : found)
        files.Append(path);
    return files;
}

bool IsWildCardFile(const GPathName& inPath)
{
    GString extension = inPath.GetExtension();
    extension.ToLower();
    GString leaf = inPath.GetLeafWithoutExtension();
    leaf.ToLower();
    return extension == GString("lng") && leaf.GetLength() >= 2 && leaf.GetSubstring(0, 2) == GString("wc");
}

}  // namespace GStringPoolSupportFilesLocal

void GStringPoolSupport::ReadStringFiles(const GPathName& inFolder, const GString& inPrefix, int32_t inMinimum,
                                         int32_t inMaximum, int32_t inVersionLength)
{
    SetDefaultStringFileFolder(
        new GStringPoolSupportFilesLocal::ProductFolder(inFolder, inPrefix, inMinimum, inMaximum, inVersionLength));
}

int32_t GStringPoolSupport::ReadStringFiles(const GPathName& inFolder, const GString& inPrefix, int32_t inMinimum,
                                            int32_t inMaximum, int32_t inVersionLength, const GString& inLanguage)
{
    if (inFolder.IsEmpty() || !GFileSystem::FolderExists(inFolder))
        return 0;
    const GTable<GPathName> files =
        ListStringFiles(inFolder, inPrefix, inMinimum, inMaximum, inVersionLength, inLanguage);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
        GStringFileReader reader(files[i]);
        reader.ParseStringFile();
    }
    return files.GetCount();
}

void GStringPoolSupport::ReadStringFilesAndWildCardFiles(const GPathName& inFolder, const GString& inPrefix,
                                                         int32_t inMinimum, int32_t inMaximum,
                                                         int32_t inVersionLength)
{
    namespace L = GStringPoolSupportFilesLocal;
    const bool hasWildCardFile = !inFolder.IsEmpty() && GFileSystem::FolderExists(inFolder)
                                 && L::ListFiles(inFolder, &L::IsWildCardFile).GetCount() > 0;
    if (!hasWildCardFile) {
        ReadStringFiles(inFolder, inPrefix, inMinimum, inMaximum, inVersionLength);
        return;
    }
    ReadStringFiles(inFolder, inPrefix, inMinimum, inMaximum, inVersionLength, GString());
    ReadStringFiles(inFolder, GString("WC"), inMinimum, inMaximum, inVersionLength, GString());
}

bool GStringPoolSupport::GetDefaultStringFileParams(GPathName& outFolder, GString& outPrefix, int32_t& outMinimum,
                                                    int32_t& outMaximum, int32_t& outVersionLength)
{
    const auto* folder = dynamic_cast<const GStringPoolSupportFilesLocal::ProductFolder*>(sDefaultStringFileFolder);
    if (!sDefaultStringFileParamsSet || folder == nullptr)
        return false;
    outFolder = folder->fFolder;
    outPrefix = folder->fPrefix;
    outMinimum = folder->fMinimum;
    outMaximum = folder->fMaximum;
    outVersionLength = folder->fVersionLength;
    return true;
}

GTable<GPathName> GStringPoolSupport::ListStringFiles(const GPathName& inFolder, const GString& inPrefix,
                                                      int32_t inMinimum, int32_t inMaximum,
                                                      int32_t inVersionLength, const GString& inLanguage)
{
    return GStringPoolSupportFilesLocal::ListFiles(inFolder, [&](const GPathName& inPath) {
        return IsStringFile(inPath, inPrefix, inMinimum, inMaximum, inVersionLength, inLanguage);
    });
}

bool GStringPoolSupport::IsStringFile(const GPathName& inPath, const GString& inPrefix, int32_t inMinimum,
                                      int32_t inMaximum, int32_t inVersionLength, const GString& inLanguage)
{
    return IsStringFileName(inPath.GetLeafWithoutExtension(), inPath.GetExtension(), inPrefix, inMinimum, inMaximum,
                            inVersionLength, inLanguage);
}
