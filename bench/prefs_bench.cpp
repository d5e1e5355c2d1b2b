// Reading a preference file beside Qt's INI settings: a file of 20 groups
// of 50 keys is opened and every value is read, in the framework's text form
// (UTF-16 with a byte-order mark, range 0, or UTF-8, range 1) and as an INI
// file through QSettings. Both files are written once, before the timing.
//
// The same read in a folder that holds 20,000 other files as well (a
// user's crowded application-data folder), beside a listing of that folder
// entry by entry, which is what finding the copies of cut writes beside a
// preference file cost when the read looked for them that way.
//
// Writing the file after a change of one value: moved over the file from
// the copy beside it (range 0), or, while another program holds the file
// open sharing writing, written into the file itself (range 1), which
// records and marks its copy beside and flushes what it changed.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GString.h"
#include "io/GPrefFileModule.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemIterator.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"

namespace {

const int cGroups = 20;
const int cKeys = 50;
const int cOtherFiles = 20000;

std::string GroupName(int inGroup)
{
    return "Group " + std::to_string(inGroup);
}

std::string KeyName(int inKey)
{
    return "Key" + std::to_string(inKey);
}

// Values as settings hold them: numbers, flags, paths and short texts.
std::string ValueText(int inGroup, int inKey)
{
    switch (inKey % 4) {
    case 0:
        return std::to_string(inGroup * 1000 + inKey * 37);
    case 1:
        return inKey % 8 == 1 ? "true" : "false";
    case 2:
        return "C:/Users/Someone/Documents/Relvox " + std::to_string(inKey) + "/Output.pdf";
    default:
        return "Page adjustments " + std::to_string(inGroup) + "." + std::to_string(inKey);
    }
}

GBuffer Ascii(const std::string& inText)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(inText.data()), static_cast<int32_t>(inText.size()));
}

// The framework started once for the program, and the files to read.
struct Files {
    QTemporaryDir fFolder;
    GPathName fPreferences[2];  // UTF-16, UTF-8
    QTemporaryDir fCrowdedFolder;
    GPathName fCrowded;  // UTF-16, among cOtherFiles other files
    QString fIni;
    std::vector<GBuffer> fGroups;
    std::vector<GBuffer> fKeys;
    std::vector<QString> fIniKeys;  // "group/key"

    Files()
    {
        GBasicFrameworkCoreLayer::Initialize();
        for (int group = 0; group < cGroups; ++group)
            fGroups.push_back(Ascii(GroupName(group)));
        for (int key = 0; key < cKeys; ++key)
            fKeys.push_back(Ascii(KeyName(key)));
        GEncoding* const encodings[2] = {GUnicodeEncoding::GetInstance(), GUTF8Encoding::GetInstance()};
        const std::string folder = "Z:" + fFolder.path().toStdString();
        for (int kind = 0; kind < 2; ++kind) {
            fPreferences[kind] = GPathName((folder + "/settings" + std::to_string(kind) + ".pref").c_str());
            GPrefFileModule module(fPreferences[kind], encodings[kind]);
            for (int group = 0; group < cGroups; ++group) {
                for (int key = 0; key < cKeys; ++key) {
                    const std::string value = ValueText(group, key);
                    module.Set(fGroups[group], fKeys[key], GString(value.c_str()));
                }
            }
            module.FlushPrefs();
        }
        // The other files are made past the layer: only the read is timed.
        for (int other = 0; other < cOtherFiles; ++other) {
            QFile file(fCrowdedFolder.path() + "/other " + QString::number(other) + ".dat");
            file.open(QIODevice::WriteOnly);
        }
        fCrowded = GPathName(("Z:" + fCrowdedFolder.path().toStdString() + "/settings.pref").c_str());
        GPrefFileModule crowded(fCrowded, encodings[0]);
        crowded.UpdateWith(GPrefFileModule(fPreferences[0], encodings[0]));
        crowded.FlushPrefs();
        fIni = fFolder.path() + "/settings.ini";
        QSettings ini(fIni, QSettings::IniFormat);
        for (int group = 0; group < cGroups; ++group) {
            for (int key = 0; key < cKeys; ++key) {
                const QString name = QString::fromStdString(GroupName(group) + "/" + KeyName(key));
                ini.setValue(name, QString::fromStdString(ValueText(group, key)));
                fIniKeys.push_back(name);
            }
        }
    }
};

Files& TheFiles()
{
    static Files* const sFiles = new Files;  // lives as long as the program
    return *sFiles;
}

// Opens the module on the path and reads every value.
void ReadEveryValue(benchmark::State& ioState, const GPathName& inPath, GEncoding* inEncoding)
{
    Files& files = TheFiles();
    for (auto _ : ioState) {
        GPrefFileModule module(inPath, inEncoding);
        int64_t length = 0;
        for (const GBuffer& group : files.fGroups) {
            for (const GBuffer& key : files.fKeys)
                length += module.Get(group, key).GetEncodedBuffer().GetLength();
        }
        if (length == 0)
            ioState.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(length);
    }
    ioState.SetItemsProcessed(ioState.iterations() * cGroups * cKeys);
}

void PreferenceFileRead(benchmark::State& ioState)
{
    Files& files = TheFiles();
    GEncoding* const encoding =
        ioState.range(0) == 0 ? static_cast<GEncoding*>(GUnicodeEncoding::GetInstance()) : GUTF8Encoding::GetInstance();
    ReadEveryValue(ioState, files.fPreferences[ioState.range(0)], encoding);
}

void PreferenceFileReadInCrowdedFolder(benchmark::State& ioState)
{
    ReadEveryValue(ioState, TheFiles().fCrowded, GUnicodeEncoding::GetInstance());
}

// Every entry of the crowded folder, as a look for the files beside the
// preference file by listing its folder walks them.
void CrowdedFolderListing(benchmark::State& ioState)
{
    const GPathName folder = TheFiles().fCrowded.GetBranch();
    for (auto _ : ioState) {
        int32_t entries = 0;
        for (GFileSystemIterator entry(folder, 1, 0); entry != GFileSystemIterator::cEnd; ++entry)
            entries += entry->GetLeaf().GetLength() > 0 ? 1 : 0;
        if (entries <= cOtherFiles)
            ioState.SkipWithError("the folder was not listed");
        benchmark::DoNotOptimize(entries);
    }
}

// Changes one value and writes the file, as a program's settings are
// saved after a change.
void PreferenceFileWrite(benchmark::State& ioState)
{
    Files& files = TheFiles();
    const GPathName path = files.fPreferences[0].GetBranch() / GPathName("written.pref");
    GPrefFileModule module(path, GUnicodeEncoding::GetInstance());
    module.UpdateWith(GPrefFileModule(files.fPreferences[0], GUnicodeEncoding::GetInstance()));
    module.FlushPrefs();
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (ioState.range(0) == 1) {
        holder = CreateFileW(PWin32FileSystemCalls::GetAPIText(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (holder == INVALID_HANDLE_VALUE)
            ioState.SkipWithError("the file could not be held open");
    }
    int64_t change = 0;
    for (auto _ : ioState) {
        module.Set(files.fGroups[0], files.fKeys[0], GString(std::to_string(++change).c_str()));
        module.FlushPrefs();
    }
    if (holder != INVALID_HANDLE_VALUE)
        CloseHandle(holder);
}

void QSettingsIniRead(benchmark::State& ioState)
{
    Files& files = TheFiles();
    for (auto _ : ioState) {
        QSettings ini(files.fIni, QSettings::IniFormat);
        int64_t length = 0;
        for (const QString& key : files.fIniKeys)
            length += ini.value(key).toString().size();
        if (length == 0)
            ioState.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(length);
    }
    ioState.SetItemsProcessed(ioState.iterations() * cGroups * cKeys);
}

}  // namespace

BENCHMARK(PreferenceFileRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreferenceFileReadInCrowdedFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(CrowdedFolderListing)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreferenceFileWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(QSettingsIniRead)->Unit(benchmark::kMicrosecond);
