// GPathName: the native, slash-separated, colon-separated, device-independent,
// UNC and URL text forms, and valid file names.
#include <windows.h>

#include <functional>
#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWin32PathNameText.h"

namespace GPathNameFormsLocal {

std::vector<std::u16string> SplitKeepingEmpty(const std::u16string& inUnits, char16_t inSeparator)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = inUnits.find(inSeparator, start);
        if (at == std::u16string::npos) {
            parts.push_back(inUnits.substr(start));
            return parts;
        }
        parts.push_back(inUnits.substr(start, at - start));
        start = at + 1;
    }
}

std::u16string Join(const std::vector<std::u16string>& inParts, char16_t inSeparator)
{
    std::u16string result;
    for (size_t i = 0; i < inParts.size(); ++i) {
        if (i > 0)
            result += inSeparator;
        result += inParts[i];
    }
    return result;
}

bool BeginsWith(const std::u16string& inText, const std::u16string& inStart)
{
    return inText.compare(0, inStart.size(), inStart) == 0;
}

// The text one of the path's conversions makes of inText. inCallee is what
// std::invoke takes before the two texts: a const member function and the
// path it is called on (virtually), or a static function alone.
template <typename... Callee>
GString ConvertedText(const GString& inText, const Callee&... inCallee)
{
    GString result;
    std::invoke(inCallee..., inText, result);
    return result;
}

// The process's current folder. Stands for the file system's current-folder
// query until the file-system facade exists; a failed call is the system
// error.
GPathName GetCurrentFolder()
{
    const DWORD size = 32766;
    std::vector<WCHAR> buffer(size, 0);
    DWORD length = GetCurrentDirectoryW(size, buffer.data());
    if (length == 0 && GetLastError() != 0)
        throw PWin32SystemException(static_cast<int32_t>(GetLastError()));
    if (length >= size)
        length = 0;  // a size report, not a text: no folder to name
    GPathName folder;
    folder.SetNativePathString(
        PWin32PathNameText::MakeUnicodeString(std::u16string(buffer.data(), static_cast<size_t>(length))));
    return folder;
}

}  // namespace GPathNameFormsLocal

// ---------------------------------------------------------------------------
// Native form

void GPathName::ConvertPortableToWin32(const GString& inPortable, GString& outNative) const
{
    namespace T = PWin32PathNameText;
    if (inPortable.IsEmpty()) {
        outNative = GString();
        return;
    }
    outNative = T::MakeUnicodeString(T::ReplaceAll(T::GetUnits(inPortable), u'/', u'\\'));
}

void GPathName::ConvertWin32ToPortable(const GString& inNative, GString& outPortable) const
{
    namespace L = GPathNameFormsLocal;
    namespace T = PWin32PathNameText;
    std::u16string units = T::GetUnits(inNative);
    if (L::BeginsWith(units, u"\\\\?\\")) {
        if (units.compare(4, 4, u"UNC\\") == 0)
            units.replace(0, 7, u"\\");  // '\\?\UNC\srv\share' is '\\srv\share'
        else
            units.erase(0, 4);
    }
    outPortable = T::MakeUnicodeString(T::ReplaceAll(units, u'\\', u'/'));
}

GString GPathName::GetNativePathString() const
{
    return GPathNameFormsLocal::ConvertedText(fPath, &GPathName::ConvertPortableToNative, *this);
}

void GPathName::SetNativePathString(const GString& inNative)
{
    SetCrossPlatformString(GPathNameFormsLocal::ConvertedText(inNative, &GPathName::ConvertNativeToPortable, *this));
}

GString GPathName::GetWin32PathString() const
{
    return GetNativePathString();
}

void GPathName::SetWin32PathString(const GString& inNative)
{
    SetNativePathString(inNative);
}

GString GPathName::GetLegacyPlatformString() const
{
    return GetNativePathString();
}

void GPathName::SetLegacyPlatformString(const GString& inNative)
{
    SetNativePathString(inNative);
}

// ---------------------------------------------------------------------------
// Slash-separated forms: the portable text itself

void GPathName::ConvertPortableToUNIX(const GString& inPortable, GString& outUNIX) const
{
    outUNIX = inPortable;
}

void GPathName::ConvertUNIXToPortable(const GString& inUNIX, GString& outPortable) const
{
    outPortable = inUNIX;
}

void GPathName::ConvertPortableToMachO(const GString& inPortable, GString& outMachO) const
{
    ConvertPortableToUNIX(inPortable, outMachO);
}

void GPathName::ConvertMachOToPortable(const GString& inMachO, GString& outPortable) const
{
    ConvertUNIXToPortable(inMachO, outPortable);
}

GString GPathName::GetMachOPathString() const
{
    return GPathNameFormsLocal::ConvertedText(fPath, &GPathName::ConvertPortableToMachO, *this);
}

void GPathName::SetMachOPathString(const GString& inMachO)
{
    SetCrossPlatformString(GPathNameFormsLocal::ConvertedText(inMachO, &GPathName::ConvertMachOToPortable, *this));
}

// ---------------------------------------------------------------------------
// Colon-separated form

void GPathName::ConvertPortableToCFM(const GString& inPortable, GString& outCFM) const
{
    namespace L = GPathNameFormsLocal;
    namespace T = PWin32PathNameText;
    const std::u16string text = T::GetUnits(inPortable);
    if (text.empty()) {
        outCFM = T::MakeUnicodeString(text);
        return;
    }
    std::vector<std::u16string> parts = L::SplitKeepingEmpty(text, u'/');
    size_t first = 0;  // the first part converted below
    if (parts[0].empty()) {
        // Rooted: the volume ("/" or "/Volumes/<name>") becomes the first part.
        std::u16string volume = u"/";
        if (parts.size() >= 3 && parts[1] == u"Volumes") {
            volume = u"/Volumes/" + parts[2];
            parts.erase(parts.begin() + 1, parts.begin() + 3);
        }
        parts[0] = T::GetUnits(GetCFMVolumeName(T::MakeUnicodeString(volume)));
        first = 1;
        if (parts.size() == 1) {
            parts.emplace_back();
            first = 2;
        }
    } else if (parts.size() > 1 || parts[0] == u"..") {
        parts.insert(parts.begin(), std::u16string());  // a relative CFM path begins with ':'
    }
    if (parts.back() == u"..")
        parts.emplace_back();
    for (size_t i = first; i < parts.size(); ++i) {
        if (parts[i] == u"..")
            parts[i].clear();
        else
            parts[i] = T::ReplaceAll(parts[i], u':', u'/');
    }
    outCFM = T::MakeUnicodeString(L::Join(parts, u':'));
}

void GPathName::ConvertCFMToPortable(const GString& inCFM, GString& outPortable) const
{
    namespace L = GPathNameFormsLocal;
    namespace T = PWin32PathNameText;
    const std::u16string text = T::GetUnits(inCFM);
    if (text.empty()) {
        outPortable = T::MakeUnicodeString(text);
        return;
    }
    std::vector<std::u16string> parts = L::SplitKeepingEmpty(text, u':');
    bool hasVolume = false;
    std::u16string volume;
    if (parts[0].empty()) {
        parts.erase(parts.begin());  // relative
    } else if (parts.size() > 1) {
        volume = T::GetUnits(GetMachOVolumeName(T::MakeUnicodeString(parts[0])));
        hasVolume = true;
        parts.erase(parts.begin());
    }
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    for (std::u16string& part : parts) {
        if (part.empty())
            part = u"..";
        else
            part = T::ReplaceAll(part, u'/', u':');
    }
    std::u16string result = L::Join(parts, u'/');
    if (hasVolume) {
        if (volume.empty() || volume.back() != u'/')
            volume += u'/';
        result = volume + result;
    }
    outPortable = T::MakeUnicodeString(result);
}

GString GPathName::GetCFMPathString() const
{
    return GPathNameFormsLocal::ConvertedText(fPath, &GPathName::ConvertPortableToCFM, *this);
}

void GPathName::SetCFMPathString(const GString& inCFM)
{
    SetCrossPlatformString(GPathNameFormsLocal::ConvertedText(inCFM, &GPathName::ConvertCFMToPortable, *this));
}

// ---------------------------------------------------------------------------
// Device-independent, UNC and URL forms

void GPathName::ConvertDISpecToPortable(const GString& inDI, GString& outPortable)
{
    PWin32PathNameImp::ConvertDISpecToPortable(inDI, outPortable);
}

void GPathName::ConvertPortableToDISpec(const GString& inPortable, GString& outDI)
{
    PWin32PathNameImp::ConvertPortableToDISpec(inPortable, outDI);
}

GString GPathName::GetDIPathString() const
{
    return GPathNameFormsLocal::ConvertedText(fPath, &GPathName::ConvertPortableToDISpec);
}

void GPathName::SetDIPathString(const GString& inDI)
{
    namespace L = GPathNameFormsLocal;
    const std::u16string text = PWin32PathNameText::GetUnits(inDI);
    if (L::BeginsWith(text, u"http://") || L::BeginsWith(text, u"ftp://"))
        throw GSimpleException(GMessageIDs::cURLNotSupported);
    SetCrossPlatformString(GPathNameFormsLocal::ConvertedText(inDI, &GPathName::ConvertDISpecToPortable));
}

GString GPathName::GetUNCPathString() const
{
    return GPathNameFormsLocal::ConvertedText(fPath, &GPathName::ConvertPortableToUNCSpec);
}

void GPathName::SetUNCPathString(const GString& inUNC)
{
    SetCrossPlatformString(GPathNameFormsLocal::ConvertedText(inUNC, &GPathName::ConvertUNCSpecToPortable));
}

GString GPathName::GetURLPathString() const
{
    std::u16string text = GetPortableUnits();
    if (IsRelative())
        text = (GPathNameFormsLocal::GetCurrentFolder() / *this).GetPortableUnits();
    std::u16string url = u"file://";
    if (!text.empty() && text[0] != u'/')
        url += u'/';
    for (char16_t unit : text) {
        if (unit == u' ')
            url += u"%20";
        else
            url += unit;
    }
    return PWin32PathNameText::MakeUnicodeString(url);
}

// ---------------------------------------------------------------------------
// Valid file names

void GPathName::CreateValidFileName(GString& ioName, int32_t inFlags, unsigned short inReplacement)
{
    if (inFlags & (1 | 4))
        ioName.Replace(0, static_cast<unsigned short>(u':'), inReplacement);
    if (inFlags & (2 | 4 | 8))
        ioName.Replace(0, static_cast<unsigned short>(u'/'), inReplacement);
    if (inFlags & 4) {
        for (char16_t unit : {u'\\', u'*', u'?', u'"', u'<', u'>', u'|'})
            ioName.Replace(0, static_cast<unsigned short>(unit), inReplacement);
    }
}
