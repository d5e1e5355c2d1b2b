// Support functions of the plug-in that need no host: its user-interface
// languages, module version numbers, Windows error codes as framework
// exceptions, and two small wrappers.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

// Appends "enUS", "deDE", "esES", "frFR", "itIT", "nlNL", "jaJA", "plPL",
// "zhCN", in this order.
void AddPluginLanguages(GTable<GBuffer>& ioLanguages);
// The plug-in language that suits the user (one of the above; "enUS" when
// none does).
GString GetPluginLanguage();

// The "ProductVersion" text of the file's version resource in a process-wide
// buffer of 256 units that the next call overwrites (a longer text is cut to
// 250 characters); null when the file has none.
const char16_t* ReadProductVersion(const char16_t* inFileName);
// The product version of the file as text; empty when it has none.
void GetProductVersion(const GPathName& inPath, GString& outText);
void GetProductVersionText(const GPathName& inPath, GString& outText);
// The number after "Build" in the product version ("x Build 123" gives 123);
// otherwise the build number of the file version (GetFileBuildNumber).
int64_t GetBuildNumber(const GPathName& inPath);
// The build number of the file version; GSimpleException 40071 when the file
// has no readable version.
int64_t GetFileBuildNumber(const GPathName& inPath);

// A non-zero code throws PWin32SystemException with it.
void ThrowIfWin32Error(uint32_t inCode);
// A non-zero result of the Windows facility (7) throws PWin32SystemException
// with the whole code; of any other facility GSimpleException 40071.
void ThrowIfHResultFailed(int32_t inResult);

// A bool in use: the caller's, or one of its own when the caller gives none.
class GCCLBooleanPtr {
public:
    GCCLBooleanPtr(bool* inPointer, bool inValue);
    virtual ~GCCLBooleanPtr();
    GCCLBooleanPtr(const GCCLBooleanPtr&) = delete;
    GCCLBooleanPtr& operator=(const GCCLBooleanPtr&) = delete;

    bool* Get() const { return fPointer; }

private:
    bool fOwnValue;
    bool* fPointer;
};

void GetUserLogonName(GString& outName);
void GetHostApplicationPath(GPathName& outPath);
