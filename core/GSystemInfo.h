// GSystemInfo: the framework's replaceable reporter of facts about the
// machine, for diagnostic texts: the processor, the Windows version and the
// memory, each appended to a text as lines of "label<TAB>value<unit><LF>" and
// closed by a line of a tab and a line feed; plus where a system module's
// file is and a file's version text.
//
// Abstract: the platform start-up installs its implementation as the
// process-wide instance and the shut-down removes it. No lock: used from the
// host's thread.
#pragma once

#include "platform/GPathName.h"

class GString;

class GSystemInfo {
public:
    // The installed reporter, or null.
    static GSystemInfo* GetInstance() { return sInstance; }
    // Deletes the installed reporter (if any) and installs the given one
    // (may be null).
    static void SetInstance(GSystemInfo* inInstance);

    GSystemInfo() = default;
    // A copy is a new, empty reporter.
    GSystemInfo(const GSystemInfo&) {}
    GSystemInfo& operator=(const GSystemInfo&) { return *this; }

    // Appends the processor report: name, count, the 64-bit Windows line.
    virtual void GetProcessorInfo(GString& ioText) = 0;
    // Appends the Windows version report.
    virtual void GetOSVersionInfo(GString& ioText) = 0;
    // Appends the memory report, in whole mebibytes.
    virtual void GetMemoryInfo(GString& ioText) = 0;
    // The module's file (the name with the extension "dll") in the folder,
    // else in the Windows system folder, else in the Windows folder; an
    // empty path when it is in none of them.
    virtual GPathName FindModule(const GPathName& inFolder, const GString& inName) = 0;
    // "a.b.c.d" of the product version, then " / " and the file version when
    // that differs; empty when the file has no version resource.
    virtual GString GetModuleVersion(const GPathName& inFile) = 0;

protected:
    virtual ~GSystemInfo() = default;

private:
    static GSystemInfo* sInstance;
};
