#include "plugin/GDKTSmartPathPlaces.h"

#include <windows.h>

#include <string>

#include "core/GException.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"
#include "plugin/GDQPUPDFSettingsPreset.h"

namespace GDKTSmartPathPlacesLocal {

const int32_t cTemporaryFolderID = -2;

bool StartsWithIgnoringCase(const std::u16string& inText, const std::u16string& inPrefix)
{
    if (inText.size() < inPrefix.size())
        return false;
    for (size_t i = 0; i < inPrefix.size(); ++i) {
        const char16_t unit = inText[i] >= u'a' && inText[i] <= u'z' ? char16_t(inText[i] - u'a' + u'A') : inText[i];
        if (unit != inPrefix[i])
            return false;
    }
    return true;
}

// The absolute path as Windows resolves it; false for a relative path or one
// Windows cannot resolve. The long-path forms name what their plain forms
// name, and are resolved like them here, so that no "..", doubled separator
// or backslash inside them passes unseen.
bool Resolve(const GPathName& inPath, GPathName& outPath)
{
    std::u16string text =
        PWin32PathNameText::ReplaceAll(PWin32PathNameText::GetUnits(inPath.GetNativePathString()), u'/', u'\\');
    if (StartsWithIgnoringCase(text, u"\\\\?\\UNC\\"))
        text = u"\\\\" + text.substr(8);
    else if (StartsWithIgnoringCase(text, u"\\\\?\\"))
        text = text.substr(4);
    // A drive with its root folder, or a server: nothing resolved against
    // the current folder or drive.
    const bool onDrive = text.size() >= 3 && text[1] == u':' && text[2] == u'\\';
    const bool onServer = text.size() >= 3 && text[0] == u'\\' && text[1] == u'\\' && text[2] != u'\\';
    if (!onDrive && !onServer)
        return false;
    std::u16string full(32768, u'\0');
    const DWORD length = GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0 || length >= full.size())
        return false;
    full.resize(length);
    outPath.SetNativePathString(PWin32PathNameText::MakeUnicodeString(full));
    return !outPath.IsEmpty();
}

// Whether the resolved path lies below the folder, not the folder itself,
// and is reached from it through folders alone: a link on the way (the path
// itself may be one: only it goes) leads out of the folder. What on the way
// is not a folder that can be looked at counts as such a link.
bool IsStrictlyInside(const GPathName& inResolved, const GPathName& inFolder)
{
    GPathName folder;
    if (!Resolve(inFolder, folder) || !inResolved.StartsWith(folder) || inResolved == folder)
        return false;
    try {
        for (GPathName step = inResolved.GetBranch(); step.StartsWith(folder) && !(step == folder);
             step = step.GetBranch()) {
            if (!GFileSystem::TryFolderExists(step) || PWin32FileSystemImp::IsLink(step))
                return false;
        }
    } catch (const GException&) {
        return false;
    }
    return true;
}

// Whether the folder is the user's own and reached through folders alone:
// the user owns it, and neither it nor a folder above it is a link. What
// cannot be looked at counts as neither.
bool IsOwnRealFolder(const GPathName& inFolder)
{
    GPathName folder;
    if (!Resolve(inFolder, folder))
        return false;
    try {
        if (!GFileSystem::TryFolderExists(folder) || !GFileSystem::CheckAliasIfOwner(folder))
            return false;
        for (GPathName step = folder; step.HasLeaf(); step = step.GetBranch()) {
            if (PWin32FileSystemImp::IsLink(step))
                return false;
        }
        return true;
    } catch (const GException&) {
        return false;
    }
}

// Whether the resolved path is a preset copy the plug-in installs: a file,
// not a folder, right in the presets folder, named as the copies are.
bool IsPresetCopy(const GPathName& inResolved)
{
    GPathName folder;
    return Resolve(GDQPUPDFSettingsPreset::GetPresetsFolder(), folder) && inResolved.GetBranch() == folder
           && GDQPUPDFSettingsPreset::IsCopyName(inResolved.GetLeaf())
           && !GFileSystem::TryFolderExists(inResolved);
}

}  // namespace GDKTSmartPathPlacesLocal

bool GetRemovableSmartPath(const GPathName& inRecorded, GPathName& outPath)
{
    namespace L = GDKTSmartPathPlacesLocal;
    GPathName resolved;
    if (!L::Resolve(inRecorded, resolved))
        return false;
    const GPathName temporary = GFileSystem::GetSpecialPath(L::cTemporaryFolderID);
    if (!(L::IsStrictlyInside(resolved, temporary) && L::IsOwnRealFolder(temporary)) && !L::IsPresetCopy(resolved))
        return false;
    outPath = resolved;
    return true;
}
