// Reading a preference file beside Qt's INI settings: a file of 20 groups
// of 50 keys is opened and every value is read, in the framework's text form
// (UTF-16 with a byte-order mark, range 0, or UTF-8, range 1) and as an INI
// file through QSettings. Both files are written once, before the timing.
#include <benchmark/benchmark.h>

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
#include "platform/GPathName.h"

namespace {

const int cGroups = 20;
const int cKeys = 50;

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

void PreferenceFileRead(benchmark::State& ioState)
{
    Files& files = TheFiles();
    const GPathName& path = files.fPreferences[ioState.range(0)];
    GEncoding* const encoding =
        ioState.range(0) == 0 ? static_cast<GEncoding*>(GUnicodeEncoding::GetInstance()) : GUTF8Encoding::GetInstance();
    for (auto _ : ioState) {
        GPrefFileModule module(path, encoding);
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
BENCHMARK(QSettingsIniRead)->Unit(benchmark::kMicrosecond);
