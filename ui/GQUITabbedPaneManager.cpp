/*
 * Holds one dictionary from pane name to tab index, shared by all callers through the single
 * instance. Panes are stored and looked up one at a time, or a group is copied out by prefix and
 * suffix and later merged back with SetTabs.
 */
#include "ui/GQUITabbedPaneManager.h"

#include <cstring>

namespace {

// Compares without a bounds check, so the position plus the part's length must lie within the
// name.
bool HasAt(const GBuffer& inName, int32_t inPosition, const GBuffer& inPart)
{
    return std::memcmp(inName.GetPtr() + inPosition, inPart.GetPtr(), size_t(inPart.GetLength())) == 0;
}

}  // namespace

GQUITabbedPaneManager::GQUITabbedPaneManager() : fTabs(7) {}

GQUITabbedPaneManager::~GQUITabbedPaneManager() = default;

GQUITabbedPaneManager& GQUITabbedPaneManager::GetInstance()
{
    // A function-local static: made once, thread-safe, destroyed with the
    // library's other static objects.
    static GQUITabbedPaneManager sManager;
    return sManager;
}

void GQUITabbedPaneManager::SetCurrentTab(const GBuffer& inPaneName, int32_t inIndex)
{
    fTabs.Set(inPaneName, inIndex);
}

int32_t GQUITabbedPaneManager::GetCurrentTab(const GBuffer& inPaneName) const
{
    const int32_t* index = fTabs.Find(inPaneName);
    return index != nullptr ? *index : -1;
}

void GQUITabbedPaneManager::GetTabsMatching(const GBuffer& inPrefix, const GBuffer& inSuffix,
                                            TabDict& ioTabs) const
{
    GDictConstIterator<GBuffer, int32_t> it(fTabs);
    while (it.Next()) {
        const GBuffer& name = it.GetKey();
        const int32_t length = name.GetLength();
        // Keeps both comparisons below inside the name.
        if (length < inPrefix.GetLength() || length < inSuffix.GetLength())
            continue;
        // The two parts may overlap: "aba" matches prefix "ab" with suffix "ba". An empty part
        // matches any name.
        if (HasAt(name, 0, inPrefix) && HasAt(name, length - inSuffix.GetLength(), inSuffix))
            ioTabs.Set(name, it.GetValue());
    }
}

void GQUITabbedPaneManager::SetTabs(const TabDict& inTabs)
{
    GDictConstIterator<GBuffer, int32_t> it(inTabs);
    while (it.Next())
        fTabs.Set(it.GetKey(), it.GetValue());
}
