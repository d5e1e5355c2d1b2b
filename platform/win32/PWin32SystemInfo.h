// PWin32SystemInfo: the Windows reporter of system facts (GSystemInfo),
// installed by the platform start-up.
//
// - Processor: "Processor Name:" (the registry's name of processor 0),
//   "Num Processors:" (as the system sees them), "Running under Wow64" on
//   64-bit Windows.
// - Windows version: major and minor 6.3 or 10.0 from the OS code (asked
//   once per process), with "Windows Server version" on a server edition;
//   for any other code the numbers, platform and service pack that
//   GetVersionExA reports.
// - Memory: the six figures of GlobalMemoryStatusEx in whole mebibytes (" MB").
// - Modules: the file with the extension "dll" in a folder, the system
//   folder (special path -7) or the Windows folder (-1); the product and file
//   versions of a file's version resource.
#pragma once

#include "core/GSystemInfo.h"

class PWin32SystemInfo : public GSystemInfo {
public:
    PWin32SystemInfo() = default;
    ~PWin32SystemInfo() override = default;

    void GetProcessorInfo(GString& ioText) override;
    void GetOSVersionInfo(GString& ioText) override;
    void GetMemoryInfo(GString& ioText) override;
    GPathName FindModule(const GPathName& inFolder, const GString& inName) override;
    GString GetModuleVersion(const GPathName& inFile) override;

private:
    // PSystem::GetOSCode, asked at the first version report and kept.
    static int32_t GetCachedOSCode();
};
