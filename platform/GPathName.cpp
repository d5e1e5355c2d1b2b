// GPathName: the value, normalisation, joining and roots.
#include "platform/GPathName.h"

#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32PathNameText.h"

const GPathName GPathName::cEmptyPathName;

namespace GPathNameLocal {

// The rest of a path after its root prefix, normalised component by
// component. Returns false when nothing changes.
bool NormalizeComponents(const std::u16string& inRest, std::u16string& outRest)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = inRest.find(u'/', start);
        if (slash == std::u16string::npos) {
            parts.push_back(inRest.substr(start));
            break;
        }
        parts.push_back(inRest.substr(start, slash - start));
        start = slash + 1;
    }

    bool changed = false;
    size_t j = 0;
    while (j < parts.size()) {
        std::u16string& part = parts[j];
        // Windows ignores trailing spaces and full stops of a name; "." and
        // ".." keep theirs, and stripping stops as soon as one of them is left.
        while (!part.empty() && part != u"." && part != u".." && (part.back() == u' ' || part.back() == u'.')) {
            part.pop_back();
            changed = true;
        }
        if (j > 0 && part == u".." && parts[j - 1] != u".." && !parts[j - 1].empty()) {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j - 1), parts.begin() + static_cast<std::ptrdiff_t>(j + 1));
            --j;
            changed = true;
        } else if (part == u".") {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
            changed = true;
        } else {
            ++j;
        }
    }
    // Trailing separators go, all of them so that the result is stable,
    // unless the rest is just "/" (the two empty components of '//' after the
    // root prefix).
    while (parts.size() >= 2 && parts.back().empty() && !(parts.size() == 2 && parts[0].empty())) {
        parts.pop_back();
        changed = true;
    }
    if (!changed)
        return false;

    outRest.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            outRest += u'/';
        outRest += parts[i];
    }
    return true;
}

}  // namespace GPathNameLocal

// ---------------------------------------------------------------------------
// Construction and access

GPathName::GPathName() = default;

GPathName::GPathName(const GString& inText)
{
    SetCrossPlatformString(inText);
}

GPathName::GPathName(const char* inText)
{
    SetCrossPlatformString(GString(inText));
}

GPathName::GPathName(const GPathName& inOther) : PWin32PathNameImp(inOther), fPath(inOther.fPath) {}

GPathName& GPathName::operator=(const GPathName& inOther)
{
    if (this != &inOther) {
        RemoveFSRef();
        fPath = inOther.fPath;
    }
    return *this;
}

GPathName::~GPathName() = default;

bool GPathName::IsEmpty() const
{
    return fPath.IsEmpty();
}

void GPathName::Clear()
{
    RemoveFSRef();
    fPath = GString();
}

void GPathName::SetCrossPlatformString(const GString& inText)
{
    CheckCrossPlatformString(inText);
    // Normalised on a separate path first, so that this path stays as it was
    // when anything throws.
    GPathName normalized;
    normalized.SetPortablePath(inText);
    normalized.Normalize();
    RemoveFSRef();
    fPath = std::move(normalized.fPath);
}

const GString& GPathName::GetPortablePath() const
{
    return fPath;
}

const GString& GPathName::GetCrossPlatformString() const
{
    return fPath;
}

void GPathName::SetPortablePath(const GString& inText) const
{
    RemoveFSRef();
    fPath = inText;
}

GString GPathName::GetNormalizedPortablePathFrom(const GString& inText) const
{
    return GPathName(inText).GetPortablePath();
}

void GPathName::CheckCrossPlatformString(const GString&) const {}

GPathName GPathName::FromUnits(const std::u16string& inUnits)
{
    return GPathName(PWin32PathNameText::MakeUnicodeString(inUnits));
}

void GPathName::Normalize() const
{
    if (fPath.IsEmpty())
        return;
    const std::u16string units = GetPortableUnits();
    const size_t prefix = static_cast<size_t>(RootNameLengthOf(units) + (HasRootDirectoryOf(units) ? 1 : 0));
    std::u16string rest;
    if (!GPathNameLocal::NormalizeComponents(units.substr(prefix), rest))
        return;  // unchanged: the stored form stays exactly as it is
    fPath = PWin32PathNameText::MakeUTF8String(units.substr(0, prefix) + rest);
}

// ---------------------------------------------------------------------------
// Joining

void GPathName::Append(const GString& inText)
{
    if (inText.IsEmpty())
        return;
    if (fPath.IsEmpty()) {
        SetCrossPlatformString(inText);
        return;
    }
    std::u16string units = GetPortableUnits();
    if (units.empty()) {
        // A stored text without one whole unit (a stray byte) reads as empty.
        SetCrossPlatformString(inText);
        return;
    }
    if (units.back() != u'/')
        units += u'/';
    units += PWin32PathNameText::GetUnits(inText);
    SetCrossPlatformString(PWin32PathNameText::MakeUnicodeString(units));
}

GPathName& GPathName::operator/=(const GPathName& inOther)
{
    if (!inOther.IsRelative())
        throw GSimpleException(GMessageIDs::cPathNotRelative);
    Append(inOther.GetPortablePath());
    return *this;
}

GPathName operator/(const GPathName& inLeft, const GPathName& inRight)
{
    GPathName result(inLeft);
    result /= inRight;
    return result;
}

// ---------------------------------------------------------------------------
// Roots

bool GPathName::HasRootPath() const
{
    const std::u16string units = GetPortableUnits();
    return HasRootDirectoryOf(units) || HasRootNameOf(units);
}

GPathName GPathName::GetRootName() const
{
    return GPathName(GetCrossPlatformRootNameString());
}

GString GPathName::GetCrossPlatformRootNameString() const
{
    const std::u16string units = GetPortableUnits();
    return PWin32PathNameText::MakeUnicodeString(units.substr(0, static_cast<size_t>(RootNameLengthOf(units))));
}

GPathName GPathName::GetRootDirectory() const
{
    return GPathName(GetCrossPlatformRootDirectoryString());
}

GString GPathName::GetCrossPlatformRootDirectoryString() const
{
    return HasRootDirectory() ? GString("/") : GString();
}

GPathName GPathName::GetRootPath() const
{
    const std::u16string units = GetPortableUnits();
    return FromUnits(units.substr(0, static_cast<size_t>(GetStartPositionRelativePath())));
}

GPathName GPathName::GetRelativePath() const
{
    const std::u16string units = GetPortableUnits();
    const size_t start = static_cast<size_t>(GetStartPositionRelativePath());
    if (start >= units.size())
        return GPathName();
    return FromUnits(units.substr(start));
}

void GPathName::SetRootName(const GPathName& inRootName)
{
    SetCrossPlatformRootNameString(inRootName.GetPortablePath());
}

void GPathName::SetRootPath(const GPathName& inRootPath)
{
    SetCrossPlatformRootPathString(inRootPath.GetPortablePath());
}

void CheckCondition(bool) {}
