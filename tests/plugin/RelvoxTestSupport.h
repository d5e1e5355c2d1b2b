// Relvoxes for the plug-in's tests: encrypted packages made with Info-ZIP
// zip under the test's own folder, entered in a fresh printer-processor
// registry.
#pragma once

#include <QStringList>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/Win32Shim.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace RelvoxTestSupport {

// The Linux path the layer maps a framework path to.
inline std::string HostOf(const GPathName& inPath)
{
    return GTestSupport::LinuxOf(GTestSupport::Utf8Of(inPath.GetCrossPlatformString()));
}

// Empties the registry (its file removed).
inline void ClearRegistry()
{
    GPathName path;
    GPPRegistry::GetPathName(path);
    GFileSystem::TryToRemoveFile(path);
}

// Removes the plug-in's output folders with every export in them, so the
// next export lands where a first one does.
inline void ClearOutputFolders()
{
    GPathName folder;
    GetOutputBaseFolder(folder);
    std::string linux;
    if (Win32Shim::ToLinuxPath(Win32Shim::ToUtf16(GTestSupport::Utf8Of(folder.GetWin32PathString())), linux))
        std::filesystem::remove_all(linux);
}

// A package in the portable folder with the files (name, content); its path.
inline GPathName MakePackage(const std::string& inFolder, const std::string& inName,
                             const std::vector<std::pair<std::string, std::string>>& inFiles)
{
    const std::string tree = inFolder + "/" + inName + "-tree";
    QStringList names;
    for (const auto& file : inFiles) {
        GFileSystem::CreateFolder((GTestSupport::PathOf(tree + "/" + file.first)).GetBranch());
        GTestSupport::WriteContent(tree + "/" + file.first, file.second);
        names << QString::fromStdString(file.first);
    }
    const std::string package = inFolder + "/" + inName + ".zip";
    const QString password = QString::fromStdString(GTestSupport::Utf8Of(GetRelvoxPackagePassword()));
    EXPECT_EQ(0, ZipTestSupport::Run(QStringLiteral("zip"),
                                     QStringList{QStringLiteral("-q"), QStringLiteral("-P"), password,
                                                 QString::fromStdString(GTestSupport::LinuxOf(package))} +
                                         names,
                                     QString::fromStdString(GTestSupport::LinuxOf(tree))));
    return GTestSupport::PathOf(package);
}

// An entry of a plain package: its text followed by that many zero bytes.
struct RawEntry {
    std::string fName;
    int64_t fZeros = 0;
    std::string fText = {};
};

// A plain package made by Python's zipfile whose entries are deflated: a
// few KB for MBs of zeros. Entry names are taken as given, backslashes and
// all. Its path.
inline GPathName MakeZerosPackage(const std::string& inPackage, const std::vector<RawEntry>& inEntries)
{
    QStringList arguments{QString::fromStdString(GTestSupport::LinuxOf(inPackage))};
    for (const auto& entry : inEntries)
        arguments << QString::fromStdString(entry.fName) << QString::number(entry.fZeros)
                  << QString::fromStdString(entry.fText);
    EXPECT_EQ(0, ZipTestSupport::RunPython(QStringLiteral("import sys, zipfile\n"
                                                          "a = sys.argv[2:]\n"
                                                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                                          "    for name, size, text in zip(a[0::3], a[1::3], a[2::3]):\n"
                                                          "        z.writestr(zipfile.ZipInfo(name), text.encode() + bytes(int(size)), zipfile.ZIP_DEFLATED)\n"),
                                           arguments, QStringLiteral("/")));
    return GPathName(GStringTestSupport::UTF8(inPackage));
}

// The project preferences of a package (UTF-16LE with its byte-order mark):
// the page adjustments given as key and value of the "PluginSettings" group.
inline std::string ProjectPrefs(const std::vector<std::pair<std::string, std::string>>& inSettings)
{
    std::string text = "#BEGINPREFS\r\n\r\n\"PluginSettings\"\r\n#BEGINDICT\r\n";
    for (const auto& entry : inSettings)
        text += "\"" + entry.first + "\" \"" + entry.second + "\"\r\n";
    text += "#ENDDICT\r\n\r\n#ENDPREFS\r\n";
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

inline void AddRelvox(const std::string& inName, const GPathName& inPackage, const char* inPDFSettings,
                      int inCacheNumber = 812, bool inPlugin = true)
{
    GPPActorInfo info;
    info.fApplicationPath =
        GPPRegistry::GetCacheFolder() / GPathName((std::to_string(inCacheNumber) + "/app.exe").c_str());
    info.fContextFilePath = inPackage;
    info.fPDFSettings = GString(inPDFSettings);
    info.fRelvoxName = GString(inName.c_str());
    info.fIsPlugin = inPlugin;
    GPPRegistry().AddActor(GString(inName.c_str()), info);
}

}  // namespace RelvoxTestSupport
