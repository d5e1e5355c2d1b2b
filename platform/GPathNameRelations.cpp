// GPathName: prefixes, component counts and relative paths between paths.
#include "platform/GPathName.h"

#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32PathNameText.h"

namespace GPathNameRelationsLocal {

// The parts between '/'s, empty ones dropped ('//srv/share/a' gives 'srv',
// "share", "a").
std::vector<std::u16string> SplitNonEmpty(const std::u16string& inUnits)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= inUnits.size()) {
        size_t slash = inUnits.find(u'/', start);
        if (slash == std::u16string::npos)
            slash = inUnits.size();
        if (slash > start)
            parts.push_back(inUnits.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace GPathNameRelationsLocal

bool GPathName::StartsWith(const GPathName& inPrefix) const
{
    const std::u16string prefix = inPrefix.GetPortableUnits();
    const std::u16string units = GetPortableUnits();
    const size_t n = prefix.size();
    const size_t m = units.size();
    if (n >= 1 && n < m) {
        // The prefix must end at a component boundary of this path.
        const size_t at = prefix.back() == u'/' ? n - 1 : n;
        if (units[at] != u'/')
            return false;
        return FromUnits(units.substr(0, n)).Equals(inPrefix);
    }
    if (n == m)
        return Equals(inPrefix);
    return false;
}

int32_t GPathName::GetNumberOfComponents() const
{
    const size_t rootLength = static_cast<size_t>(GetStartPositionRelativePath());
    GPathName copy(fPath);
    int32_t count = 0;
    for (;;) {
        const std::u16string units = copy.GetPortableUnits();
        if (units.size() <= rootLength)
            break;
        const int32_t leaf = LeafStartPositionOf(units);
        if (leaf == -1) {
            // A text that still ends in '/' after normalisation ('C://',
            // '//server//') has no leaf: its trailing empty component counts
            // as one, and the text goes on without that '/'.
            copy = FromUnits(units.substr(0, units.size() - 1));
        } else {
            copy = copy.GetPartialPath(leaf);
        }
        ++count;
    }
    return count;
}

GPathName GPathName::GetRelativePathFrom(const GPathName& inBase) const
{
    namespace L = GPathNameRelationsLocal;
    if (!HasRootPath() || !inBase.HasRootPath())
        throw GSimpleException(GMessageIDs::cPathNotAbsolute);
    if (!GetRootName().Equals(inBase.GetRootName()))
        throw GSimpleException(GMessageIDs::cDifferentVolumes);

    const std::vector<std::u16string> target = L::SplitNonEmpty(GetPortableUnits());
    const std::vector<std::u16string> base = L::SplitNonEmpty(inBase.GetPortableUnits());
    size_t common = 0;
    while (common < target.size() && common < base.size() &&
           FromUnits(target[common]).Equals(FromUnits(base[common])))
        ++common;

    std::u16string result;
    for (size_t i = common; i < base.size(); ++i) {
        if (!result.empty())
            result += u'/';
        result += u"..";
    }
    for (size_t i = common; i < target.size(); ++i) {
        if (!result.empty())
            result += u'/';
        result += target[i];
    }
    return FromUnits(result);
}
