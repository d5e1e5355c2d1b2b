#include "platform/win32/PWin32PathNameImp.h"

#include <iterator>

#include "core/GString.h"
#include "core/GStringSupport.h"
#include "platform/win32/PWin32PathNameText.h"

namespace PWin32PathNameImpLocal {

// The long-path prefixes of the API form and the length from which they
// apply. Plain arrays: a constant of the library that took memory as the
// library loads could throw out of the loader.
const char16_t cLongPathPrefix[] = u"\\\\?\\";
const char16_t cLongUNCPrefix[] = u"\\\\?\\UNC";
const size_t cLongPathLimit = 247;

bool StartsWithTwoSlashes(const std::u16string& inText)
{
    return inText.size() >= 2 && inText[0] == u'/' && inText[1] == u'/';
}

}  // namespace PWin32PathNameImpLocal

PWin32PathNameImp::~PWin32PathNameImp() = default;

// ---------------------------------------------------------------------------
// Measuring

int32_t PWin32PathNameImp::RootNameLengthOf(const std::u16string& inText)
{
    const size_t n = inText.size();
    if (n >= 2 && inText[1] == u':')
        return 2;  // a drive; its first character may be any character
    if (n >= 3 && PWin32PathNameImpLocal::StartsWithTwoSlashes(inText)) {
        const size_t slash = inText.find(u'/', 2);
        return static_cast<int32_t>(slash == std::u16string::npos ? n : slash);
    }
    if (n >= 2 && inText[n - 1] == u':')
        return static_cast<int32_t>(n);  // a volume name
    return 0;
}

bool PWin32PathNameImp::HasRootNameOf(const std::u16string& inText)
{
    const size_t n = inText.size();
    if (n < 2)
        return false;
    return inText[1] == u':' || PWin32PathNameImpLocal::StartsWithTwoSlashes(inText) || inText[n - 1] == u':';
}

bool PWin32PathNameImp::HasRootDirectoryOf(const std::u16string& inText)
{
    // The separator right after the root name (drive, server or volume), or
    // a leading one; a root name that takes the whole text leaves none.
    const size_t rootName = static_cast<size_t>(RootNameLengthOf(inText));
    return rootName < inText.size() && inText[rootName] == u'/';
}

int32_t PWin32PathNameImp::LeafStartPositionOf(const std::u16string& inText)
{
    const size_t n = inText.size();
    if (n == 0)
        return -1;
    const size_t slash = inText.rfind(u'/');
    size_t candidate = 0;
    if (slash == std::u16string::npos) {
        const size_t colon = inText.rfind(u':');
        candidate = colon == std::u16string::npos ? 0 : colon + 1;
    } else if (slash == 1 && inText[0] == u'/') {
        return -1;  // a bare server root '//server'
    } else {
        candidate = slash + 1;
    }
    return candidate < n ? static_cast<int32_t>(candidate) : -1;
}

std::u16string PWin32PathNameImp::GetPortableUnits() const
{
    return PWin32PathNameText::GetUnits(GetPortablePath());
}

int32_t PWin32PathNameImp::GetRootNameLength() const
{
    return RootNameLengthOf(GetPortableUnits());
}

bool PWin32PathNameImp::HasRootName() const
{
    return HasRootNameOf(GetPortableUnits());
}

bool PWin32PathNameImp::HasRootDirectory() const
{
    return HasRootDirectoryOf(GetPortableUnits());
}

int32_t PWin32PathNameImp::GetRootDirectoryLength() const
{
    return HasRootDirectory() ? 1 : 0;
}

int32_t PWin32PathNameImp::GetStartPositionRelativePath() const
{
    const std::u16string units = GetPortableUnits();
    return RootNameLengthOf(units) + (HasRootDirectoryOf(units) ? 1 : 0);
}

int32_t PWin32PathNameImp::GetLeafStartPosition() const
{
    return LeafStartPositionOf(GetPortableUnits());
}

// ---------------------------------------------------------------------------
// Equality

bool PWin32PathNameImp::Equals(const PWin32PathNameImp& inOther) const
{
    return GStringSupport::IsEqualIgnoreCase(GetPortablePath(), inOther.GetPortablePath());
}

uint32_t PWin32PathNameImp::GetHash() const
{
    GString lower(GetPortablePath());
    lower.ToLower();
    return lower.GetHash();
}

// ---------------------------------------------------------------------------
// Replacing roots

void PWin32PathNameImp::SetCrossPlatformRootNameString(const GString& inRootName)
{
    const std::u16string units = GetPortableUnits();
    const std::u16string rest = units.substr(static_cast<size_t>(RootNameLengthOf(units)));
    SetCrossPlatformString(PWin32PathNameText::MakeUnicodeString(PWin32PathNameText::GetUnits(inRootName) + rest));
}

void PWin32PathNameImp::SetCrossPlatformRootPathString(const GString& inRootPath)
{
    if (GetPortablePath().IsEmpty()) {
        SetCrossPlatformString(inRootPath);
        return;
    }
    const std::u16string units = GetPortableUnits();
    const size_t start = static_cast<size_t>(RootNameLengthOf(units) + (HasRootDirectoryOf(units) ? 1 : 0));
    std::u16string rest = units.substr(start);
    const std::u16string root = PWin32PathNameText::GetUnits(inRootPath);
    if (!root.empty() && root.back() != u':' && root.back() != u'/')
        rest.insert(rest.begin(), u'/');
    SetCrossPlatformString(PWin32PathNameText::MakeUnicodeString(root + rest));
}

// ---------------------------------------------------------------------------
// Native and API forms

void PWin32PathNameImp::ConvertPortableToNative(const GString& inPortable, GString& outNative) const
{
    ConvertPortableToWin32(inPortable, outNative);
}

void PWin32PathNameImp::ConvertNativeToPortable(const GString& inNative, GString& outPortable) const
{
    ConvertWin32ToPortable(inNative, outPortable);
}

GString PWin32PathNameImp::GetWin32APIPathString() const
{
    namespace L = PWin32PathNameImpLocal;
    GString native;
    ConvertPortableToWin32(GetPortablePath(), native);
    const std::u16string units = PWin32PathNameText::GetUnits(native);
    if (units.size() < L::cLongPathLimit ||
        units.compare(0, std::size(L::cLongPathPrefix) - 1, L::cLongPathPrefix) == 0)
        return native;
    if (units[0] == u'\\' && units[1] == u'\\')
        return PWin32PathNameText::MakeUnicodeString(L::cLongUNCPrefix + units.substr(1));
    // Only a drive path with its root directory takes the prefix: the system
    // does not resolve a prefixed name against the current folder or drive,
    // so a prefixed relative path ("a\b", "\a", "C:a") would name nothing.
    if (units[1] == u':' && units[2] == u'\\')
        return PWin32PathNameText::MakeUnicodeString(L::cLongPathPrefix + units);
    return native;
}

// ---------------------------------------------------------------------------
// Volume names and caching

GString PWin32PathNameImp::GetMachOVolumeName(const GString& inVolume)
{
    return inVolume;
}

GString PWin32PathNameImp::GetCFMVolumeName(const GString& inVolume)
{
    return inVolume;
}
