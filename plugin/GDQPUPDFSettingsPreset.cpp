/*
 * Makes read-only copies of PDF settings under unique names and keeps a register of them in step
 * with the Relvox list. While a copy is made, TargetClaim puts each tried name into fTarget, then
 * Install writes the content; deleting the copy lets fTarget remove the file and its record.
 * SyncPDFSettingsPresets sorts out entries without a Relvox, serves new names, and only then
 * deletes or drops the old entries.
 */
#include "plugin/GDQPUPDFSettingsPreset.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "core/GException.h"
#include "core/GStringSupport.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/GUniqueNameClaim.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "qtbridge/GQStringSupport.h"

namespace GDQPUPresetLocal {

const int32_t cUserApplicationData = -8;
const char* const cPresetName = "Orlavex_Relvox_PDF.joboptions";

std::u16string NativeText(const GPathName& inPath)
{
    return GQStringSupport::ToQString(inPath.GetNativePathString()).toStdU16String();
}

bool Contains(const GTable<GString>& inNames, const GString& inName)
{
    for (int32_t index = 0; index < inNames.GetCount(); ++index)
        if (inNames[index] == inName)
            return true;
    return false;
}

// The copy's claim: each name is recorded as the copy's path before the
// file is made under it, so that a host ending at any moment leaves the
// copy recorded or not made; a name that could not be made is let go of,
// and what is there is left alone.
class TargetClaim final : public GUniqueNameClaim {
public:
    // Refers to the preset's own fTarget, so the name that succeeds stays held after the claim has
    // gone.
    explicit TargetClaim(GAutoPtr<GDKTSmartPathName>& ioTarget) : fTarget(ioTarget) {}

    void Claim(const GPathName& inPath) override
    {
        fTarget.Reset(new GDKTSmartPathName(inPath, GDKTSmartPathName::cNotMadeYet));
    }
    void Release(const GPathName&) override
    {
        // Taken out of fTarget first, so the preset holds no path after a failed name; Forget
        // empties the path, and the destructor at the end of the scope then has nothing to remove.
        std::unique_ptr<GDKTSmartPathName> target(fTarget.Release());
        if (target)
            target->Forget();
    }

private:
    GAutoPtr<GDKTSmartPathName>& fTarget;
};

}  // namespace GDQPUPresetLocal

using namespace GDQPUPresetLocal;

const GPathName& GDQPUPDFSettingsPreset::GetPresetsFolder()
{
    // A function-local static: made once, thread-safely, on first use.
    static const GPathName sFolder = [] {
        GPathName folder = GFileSystem::GetSpecialPath(cUserApplicationData);
        folder /= GPathName("Adobe");
        folder /= GPathName("Adobe PDF");
        folder /= GPathName("Settings");
        return folder;
    }();
    return sFolder;
}

bool GDQPUPDFSettingsPreset::IsCopyName(const GString& inLeaf)
{
    const GPathName preset(cPresetName);
    const GPathName name(inLeaf);
    const GString base = preset.GetLeafWithoutExtension();
    const GString stem = name.GetLeafWithoutExtension();
    // The base "Orlavex_Relvox_PDF" has 18 characters, so the stem must be longer than 18: the
    // preset name without a number is refused.
    if (!GStringSupport::IsEqualIgnoreCase(name.GetExtension(), preset.GetExtension())
        || stem.GetLength() <= base.GetLength()
        || !GStringSupport::IsEqualIgnoreCase(stem.GetSubstring(0, base.GetLength()), base))
        return false;
    // For "Orlavex_Relvox_PDF12.joboptions" this checks the characters at 18 and 19, "1" and "2",
    // and accepts; "PDF1a" at the end of the stem would fail at "a".
    for (int32_t index = base.GetLength(); index < stem.GetLength(); ++index) {
        if (stem[index] < '0' || stem[index] > '9')
            return false;
    }
    return true;
}

GDQPUPDFSettingsPreset::GDQPUPDFSettingsPreset(const GPathName& inSource) : fState(0)
{
    // A failure while the unique file is made skips Install and leaves fState 0; a failure inside
    // Install leaves it 1. SyncPDFSettingsPresets tells the two apart by this.
    try {
        GPathName presetTemplate = GetPresetsFolder();
        presetTemplate /= GPathName(cPresetName);
        GPathName target;
        TargetClaim claim(fTarget);
        GFileSystem::CreateUniqueFile(presetTemplate, target, nullptr, false, &claim);
        Install(inSource);
    } catch (const GException& inError) {
        fError = inError.GetDescription();
    }
}

GDQPUPDFSettingsPreset::~GDQPUPDFSettingsPreset() = default;

const GPathName& GDQPUPDFSettingsPreset::GetPath() const
{
    return fTarget.Get() ? fTarget->GetPath() : GPathName::cEmptyPathName;
}

bool GDQPUPDFSettingsPreset::Install(const GPathName& inSource)
{
    // Set before the copy is tried, so a failed installation counts as attempted too.
    fState = 1;
    try {
        GFileSystem::CopyAndRenameFile(inSource, GetPath(), true, true);
        // The read-only mark through the Windows layer's file attributes.
        const std::u16string native = NativeText(GetPath());
        // SetFileAttributesW replaces the whole set, so the present attributes are read first and
        // the read-only bit is added to them.
        const DWORD attributes = GetFileAttributesW(native.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return false;
        return SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_READONLY) != FALSE;
    } catch (const GException& inError) {
        fError = inError.GetDescription();
        return false;
    }
}

void GDQPUPDFSettingsPreset::GetDisplayName(GString& outName) const
{
    outName = GetPath().GetLeafWithoutExtension();
    const std::u16string native = NativeText(GetPath());
    const DWORD attributes = GetFileAttributesW(native.c_str());
    // A file whose attributes cannot be read counts as not writable and gets the brackets as well.
    const bool writable = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
    if (!writable)
        outName = GString("[") + outName + GString("]");
}

namespace {

// A package that is refused, like one that cannot be read, gives no copy;
// the other Relvoxes still get theirs.
bool TryCheckRelvoxPDFSettings(const GString& inName, GPathName& outPath)
{
    try {
        return CheckRelvoxPDFSettings(inName, outPath);
    } catch (const GException&) {
        return false;
    }
}

}  // namespace

void SyncPDFSettingsPresets(GDQPUPDFSettingsPresets& ioPresets)
{
    GTable<GString> names;
    ListRelvoxes(names);

    // Copies whose Relvox has gone: installed ones (A) go, the others (B)
    // may serve a new Relvox.
    std::vector<GString> installedGone;
    std::vector<GString> spare;
    {
        // Only keys are collected here; the register is changed after the iterator has gone, so it
        // never walks a dictionary that changes under it.
        GDictIterator<GString, GDQPUPDFSettingsPreset*> entry(ioPresets);
        while (entry.Next()) {
            if (!entry.GetValue() || Contains(names, entry.GetKey()))
                continue;
            (entry.GetValue()->GetState() == 1 ? installedGone : spare).push_back(entry.GetKey());
        }
    }

    std::vector<GString> handedOn;
    for (int32_t index = 0; index < names.GetCount(); ++index) {
        const GString& name = names[index];
        GPathName settingsFile;
        // Skips a name without usable settings and one that already has an entry.
        if (!TryCheckRelvoxPDFSettings(name, settingsFile) || ioPresets.Find(name))
            continue;
        GDQPUPDFSettingsPreset* preset = nullptr;
        if (!spare.empty()) {
            // Each spare serves one name: with one spare and two new names, the first takes the
            // spare and the second gets a new copy.
            ioPresets.Get(spare.front(), preset);
            handedOn.push_back(spare.front());
            spare.erase(spare.begin());
        } else {
            preset = new GDQPUPDFSettingsPreset(settingsFile);
        }
        ioPresets.Set(name, preset);
    }

    for (const GString& name : installedGone) {
        GDQPUPDFSettingsPreset* preset = nullptr;
        ioPresets.Get(name, preset);
        // The register holds bare pointers, so the copy must be deleted here; Remove alone is not
        // relied on to do it.
        delete preset;
        ioPresets.Remove(name);
    }
    // Only the old key goes: the object is now registered under its new name and must not be
    // deleted.
    for (const GString& name : handedOn)
        ioPresets.Remove(name);
}
