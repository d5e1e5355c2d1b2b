// The trace's settings file: "<module leaf>.tpr" in the debug folder.
#include "core/GTrace.h"

#include "core/GException.h"
#include "core/GString.h"
#include "io/GDictListReader.h"
#include "io/GFileInStream.h"
#include "io/GPlatformEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"

namespace {
namespace GTraceSettingsLocal {

// Special path of the running module's file, which names the trace files.
const int32_t cModulePathID = -6;

}  // namespace GTraceSettingsLocal
}  // namespace

void GTrace::GetTraceFilePath(const char* inExtension, GPathName& outPath)
{
    namespace L = GTraceSettingsLocal;
    GPathName folder;
    GFileSystem::GetDebugFolder(folder);
    const GPathName module = GFileSystem::GetSpecialPath(L::cModulePathID);
    GPathName path = folder / GPathName(module.GetLeafWithoutExtension());
    // The module's leaf may itself hold a full stop: the extension is added,
    // never replacing a part of the name.
    GString leaf = path.GetLeaf();
    leaf += GString(".");
    leaf += GString(inExtension);
    path.ReplaceLeaf(leaf);
    outPath = path;
}

void GTrace::ReadSettings()
{
    GPathName path;
    GetTraceFilePath("tpr", path);
    // A debug folder without root (the temporary folder could not be read)
    // holds no settings.
    if (!GFileSystem::TryFileExists(path))
        return;
    ReadPrefs(path);
}

void GTrace::ReadPrefs(const GPathName& inPath)
{
    typedef GDictBufferReader<GString, GString> Reader;
    Reader::OuterDict groups;
    try {
        GFileInStream input(inPath);
        Reader reader(groups, GString("#BEGINPREFS"), GString("#ENDPREFS"));
        // A list that does not parse keeps the groups read before the fault.
        reader.Read(input, nullptr);
    } catch (const GException&) {
        // A settings file that cannot be read leaves the trace silent (or
        // with the groups read before the failure).
    }

    const GBuffer defaultsName("Defaults");
    if (const GDict<GString, GString>* defaults = groups.Find(defaultsName)) {
        SetDefaultBool(*defaults, GBuffer("Log"), fLog);
        SetDefaultBool(*defaults, GBuffer("LogAssert"), fLogAssert);
        SetDefaultBool(*defaults, GBuffer("LogDetail"), fLogDetail);
        SetDefaultBool(*defaults, GBuffer("AssertOnLog"), fAssertOnLog);
        SetDefaultBool(*defaults, GBuffer("AssertOnAssert"), fAssertOnAssert);
        SetDefaultBool(*defaults, GBuffer("AssertOnDetail"), fAssertOnDetail);
        SetDefaultBuffer(*defaults, GBuffer("Indent"), fIndent);
        SetDefaultBuffer(*defaults, GBuffer("Prefix"), fPrefix);
        SetDefaultBool(*defaults, GBuffer("LogLocation"), fLogLocation);
        SetDefaultBool(*defaults, GBuffer("LogTime"), fLogTime);
        SetDefaultBool(*defaults, GBuffer("AlwaysUseNewFile"), fAlwaysUseNewFile);
        groups.Remove(defaultsName);
    }

    GDictConstIterator<GBuffer, GDict<GString, GString>> group(groups);
    while (group.Next()) {
        const GBuffer& category = group.GetKey();
        bool log = false;
        bool alert = false;
        switch (GetCatType(category)) {
        case cCatAssert:
            log = fLogAssert;
            alert = fAssertOnAssert;
            break;
        case cCatDetail:
            log = fLogDetail;
            alert = fAssertOnDetail;
            break;
        default:
            log = fLog;
            alert = fAssertOnLog;
            break;
        }
        SetDefaultBool(group.GetValue(), GBuffer("Log"), log);
        SetDefaultBool(group.GetValue(), GBuffer("Assert"), alert);
        fCategories.Set(category, (log ? cCategoryLog : 0) | (alert ? cCategoryAlert : 0));
    }
}

void GTrace::SetDefaultBool(const GDict<GString, GString>& inGroup, const GBuffer& inKey, bool& ioSetting)
{
    const GString* found = inGroup.Find(GString(inKey, GPlatformEncoding::GetInstance()));
    if (found == nullptr || found->IsEmpty())
        return;
    GString value(*found);
    value.ToUpper();
    if (value == GString("TRUE") || value == GString("1"))
        ioSetting = true;
    else if (value == GString("FALSE") || value == GString("0"))
        ioSetting = false;
}

void GTrace::SetDefaultBuffer(const GDict<GString, GString>& inGroup, const GBuffer& inKey, GBuffer& ioSetting)
{
    const GString* found = inGroup.Find(GString(inKey, GPlatformEncoding::GetInstance()));
    if (found == nullptr || found->IsEmpty())
        return;
    found->GetBuffer(ioSetting, GPlatformEncoding::GetInstance());
}
