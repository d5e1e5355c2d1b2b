// GPathName: leaf, branch and extension.
#include "platform/GPathName.h"

#include "platform/win32/PWin32PathNameText.h"

namespace GPathNameLeafLocal {

// The leaf's units; empty when the path has none.
std::u16string LeafOf(const std::u16string& inUnits, int32_t inPosition)
{
    return inPosition < 0 ? std::u16string() : inUnits.substr(static_cast<size_t>(inPosition));
}

// The position of the leaf's last '.', or npos.
size_t LastDot(const std::u16string& inLeaf)
{
    return inLeaf.rfind(u'.');
}

}  // namespace GPathNameLeafLocal

GString GPathName::GetLeaf() const
{
    const std::u16string units = GetPortableUnits();
    const std::u16string leaf = GPathNameLeafLocal::LeafOf(units, LeafStartPositionOf(units));
    GString native;
    ConvertPortableToNative(PWin32PathNameText::MakeUnicodeString(leaf), native);
    return native;
}

GString GPathName::GetLeafWithoutExtension() const
{
    namespace L = GPathNameLeafLocal;
    const std::u16string units = GetPortableUnits();
    std::u16string leaf = L::LeafOf(units, LeafStartPositionOf(units));
    const size_t dot = L::LastDot(leaf);
    if (dot != std::u16string::npos && dot > 0)
        leaf.erase(dot);
    return PWin32PathNameText::MakeUnicodeString(leaf);
}

GString GPathName::GetExtension() const
{
    namespace L = GPathNameLeafLocal;
    const std::u16string units = GetPortableUnits();
    const std::u16string leaf = L::LeafOf(units, LeafStartPositionOf(units));
    const size_t dot = L::LastDot(leaf);
    if (dot == std::u16string::npos || dot == 0 || dot + 1 == leaf.size())
        return PWin32PathNameText::MakeUnicodeString(std::u16string());
    return PWin32PathNameText::MakeUnicodeString(leaf.substr(dot + 1));
}

bool GPathName::HasLeaf() const
{
    return GetLeafStartPosition() != -1;
}

bool GPathName::HasExtension() const
{
    namespace L = GPathNameLeafLocal;
    const std::u16string units = GetPortableUnits();
    const std::u16string leaf = L::LeafOf(units, LeafStartPositionOf(units));
    const size_t dot = L::LastDot(leaf);
    return !leaf.empty() && dot != std::u16string::npos && dot > 0;
}

bool GPathName::HasBranch() const
{
    const std::u16string units = GetPortableUnits();
    const int32_t position = LeafStartPositionOf(units);
    if (position != -1)
        return position > 0;
    return HasRootDirectoryOf(units) || HasRootNameOf(units);
}

GPathName GPathName::GetPartialPath(int32_t inPosition) const
{
    if (inPosition == -1)
        return GPathName(fPath);
    const std::u16string units = GetPortableUnits();
    if (inPosition == 1)
        return FromUnits(units.substr(0, 1));
    if (inPosition < 2)
        return GPathName();
    // Up to the separator in front of the position, except that a root
    // prefix ('C:/', '//server/', "/") stays whole.
    const int32_t rootLength = static_cast<int32_t>(GetRootPath().GetPortableUnits().size());
    const size_t count = static_cast<size_t>(inPosition != rootLength ? inPosition - 1 : inPosition);
    return FromUnits(units.substr(0, count));
}

GPathName GPathName::GetBranch() const
{
    return GetPartialPath(GetLeafStartPosition());
}

GPathName GPathName::GetMachOBranch() const
{
    if (fPath.IsEmpty())
        return GPathName();
    const std::u16string units = GetPortableUnits();
    const size_t slash = units.rfind(u'/');
    if (slash == std::u16string::npos)
        return GPathName();
    if (slash + 1 == units.size())
        return GetPartialPath(-1);
    return GetPartialPath(static_cast<int32_t>(slash + 1));
}

void GPathName::ReplaceLeaf(const GString& inLeaf)
{
    GString portable;
    ConvertNativeToPortable(inLeaf, portable);
    const std::u16string leaf = PWin32PathNameText::GetUnits(portable);

    std::u16string units = GetPortableUnits();
    const int32_t position = LeafStartPositionOf(units);
    if (position != -1) {
        // The leaf goes, and with it the separator in front of it; a leaf
        // right after a colon ("C:a", "Data:x") keeps the colon and takes the
        // new leaf in its place, so a drive-relative path stays one.
        size_t cut = static_cast<size_t>(position);
        const bool afterColon = cut > 0 && units[cut - 1] == u':';
        if (position > 1 && units[cut - 1] == u'/')
            --cut;
        units.erase(cut);
        if (units.empty()) {
            SetPortablePath(portable);  // the new leaf as it is
            return;
        }
        if (afterColon) {
            SetCrossPlatformString(PWin32PathNameText::MakeUnicodeString(units + leaf));
            return;
        }
        if (leaf.empty()) {
            SetPortablePath(PWin32PathNameText::MakeUnicodeString(units));  // appending nothing
            return;
        }
    } else if (leaf.empty()) {
        return;
    } else if (units.empty()) {
        SetCrossPlatformString(portable);
        return;
    }
    if (units.back() != u'/')
        units += u'/';
    SetCrossPlatformString(PWin32PathNameText::MakeUnicodeString(units + leaf));
}

void GPathName::ReplaceLeafWithoutExtension(const GString& inName)
{
    const GString extension = GetExtension();
    if (extension.IsEmpty()) {
        ReplaceLeaf(inName);
        return;
    }
    GString leaf(inName);
    leaf += GString(".");
    leaf += extension;
    ReplaceLeaf(leaf);
}

void GPathName::ReplaceExtension(const GString& inExtension)
{
    namespace L = GPathNameLeafLocal;
    const std::u16string units = GetPortableUnits();
    std::u16string leaf = L::LeafOf(units, LeafStartPositionOf(units));
    if (leaf.empty())
        return;
    const std::u16string extension = PWin32PathNameText::GetUnits(inExtension);
    const size_t dot = L::LastDot(leaf);
    if (dot != std::u16string::npos && dot > 0 && dot + 1 == leaf.size()) {
        leaf += extension;
    } else {
        if (dot != std::u16string::npos && dot > 0)
            leaf.erase(dot);
        leaf += u'.';
        leaf += extension;
    }
    ReplaceLeaf(PWin32PathNameText::MakeUnicodeString(leaf));
}
