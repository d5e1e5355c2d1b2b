#include "plugin/GDKTSmartPathName.h"

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "plugin/printerlink/RelvoxSupport.h"

#include <memory>
#include <vector>

namespace {

const int32_t cSmartFileDomain = -3;  // the plug-in's "DravikPlugins.pref"
const char* const cSmartFileGroup = "SmartFileList";
const char* const cMaxCount = "MaxCount";
const char* const cRecordPrefix = "FilePathName_";

GBuffer RecordKey(int32_t inNumber)
{
    return GBuffer(cRecordPrefix) + GBuffer(inNumber);
}

bool HasRecord(const GBuffer& inKey)
{
    return GPreferences::Has(cSmartFileDomain, GBuffer(cSmartFileGroup), inKey);
}

}  // namespace

void RemoveSmartPath(const GPathName& inPath)
{
    if (inPath.IsEmpty())
        return;
    if (GFileSystem::TryFolderExists(inPath))
        GFileSystem::TryToRemoveFolder(inPath, -1, 10);
    else
        GFileSystem::TryToRemoveFile(inPath);
}

void RegisterSmartPath(const GPathName& inPath, GBuffer& outRecordKey)
{
    if (inPath.IsEmpty())
        return;
    const GBuffer group(cSmartFileGroup);
    int32_t count = 0;
    if (GPreferences::Has(cSmartFileDomain, group, GBuffer(cMaxCount))) {
        const GString& text = GPreferences::Get(cSmartFileDomain, group, GBuffer(cMaxCount));
        count = text.IsEmpty() ? 0 : text.GetInt32();
    }
    outRecordKey = RecordKey(count + 1);
    GPreferences::Set(cSmartFileDomain, group, outRecordKey, inPath);
    GPreferences::Set(cSmartFileDomain, group, GBuffer(cMaxCount), count + 1);
    GPreferences::FlushPrefs();
}

void UnregisterSmartPath(const GBuffer& inRecordKey)
{
    if (inRecordKey.IsEmpty() || !HasRecord(inRecordKey))
        return;
    GPreferences::Remove(cSmartFileDomain, GBuffer(cSmartFileGroup), inRecordKey);
    GPreferences::FlushPrefs();
}

void CleanUpSmartFiles()
{
    const GBuffer group(cSmartFileGroup);
    if (!GPreferences::Has(cSmartFileDomain, group, GBuffer(cMaxCount)))
        return;
    const int32_t count = GPreferences::GetInt32(group, GBuffer(cMaxCount));
    for (int32_t number = 1; number <= count; ++number) {
        const GBuffer key = RecordKey(number);
        if (!HasRecord(key))
            continue;
        const GPathName path(GPreferences::Get(cSmartFileDomain, group, key));
        RemoveSmartPath(path);
        GPreferences::Remove(cSmartFileDomain, group, key);
    }
    GPreferences::Set(cSmartFileDomain, group, GBuffer(cMaxCount), static_cast<int32_t>(0));
}

// ---- GDKTSmartPathName ----------------------------------------------------------

GDKTSmartPathName::GDKTSmartPathName(const GPathName& inPath) : fPath(inPath)
{
    RegisterSmartPath(fPath, fRecordKey);
}

GDKTSmartPathName::~GDKTSmartPathName()
{
    try {
        RemoveSmartPath(fPath);
        UnregisterSmartPath(fRecordKey);
    } catch (...) {
        // A destructor lets nothing pass; the next clean-up takes the record.
    }
}

void GDKTSmartPathName::SetPath(const GPathName& inPath)
{
    RemoveSmartPath(fPath);
    fPath = inPath;
    if (fPath.IsEmpty())
        return;
    if (!fRecordKey.IsEmpty() && HasRecord(fRecordKey)) {
        GPreferences::Set(cSmartFileDomain, GBuffer(cSmartFileGroup), fRecordKey, fPath);
        GPreferences::FlushPrefs();
    } else {
        fRecordKey = GBuffer();
        RegisterSmartPath(fPath, fRecordKey);
    }
}

void GDKTSmartPathName::RemoveNow()
{
    RemoveSmartPath(fPath);
    fPath.Clear();
}

// ---- Extraction folders ----------------------------------------------------------

namespace {

std::vector<std::unique_ptr<GDKTSmartPathName>> sExtractionFolders;

}  // namespace

void HoldExtractionFolder(const GPathName& inFolder)
{
    std::unique_ptr<GDKTSmartPathName> folder(new GDKTSmartPathName(inFolder));
    sExtractionFolders.push_back(std::move(folder));
}

void ReleaseExtractionFolders()
{
    std::vector<std::unique_ptr<GDKTSmartPathName>> folders;
    folders.swap(sExtractionFolders);
}

// ---- GDKTLayer ----------------------------------------------------------------------

int32_t GDKTLayer::sInitialized = 0;

void GDKTLayer::Initialize()
{
    if (sInitialized++ > 0)
        return;
    GBasicFrameworkCoreLayer::Initialize();
    CleanUpSmartFiles();
    SetRelvoxExtractionRecorder(&HoldExtractionFolder);
}

void GDKTLayer::Finalize()
{
    if (sInitialized <= 0)
        return;
    if (--sInitialized > 0)
        return;
    SetRelvoxExtractionRecorder(nullptr);
    ReleaseExtractionFolders();
    CleanUpSmartFiles();
    GBasicFrameworkCoreLayer::Finalize();
}
