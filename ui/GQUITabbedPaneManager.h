// The process-wide memory of the tab last shown in each named tabbed pane,
// so that a pane opened again returns to it. Pane names are the callers'
// byte strings, compared byte for byte. The manager is made on first use
// (from any thread); its dictionary is used on the user-interface thread.
#pragma once

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GNonCopyable.h"

class GQUITabbedPaneManager : public GNonCopyable {
public:
    typedef GDict<GBuffer, int32_t> TabDict;

    static GQUITabbedPaneManager& GetInstance();
    virtual ~GQUITabbedPaneManager();

    void SetCurrentTab(const GBuffer& inPaneName, int32_t inIndex);
    // The stored index, or -1.
    int32_t GetCurrentTab(const GBuffer& inPaneName) const;
    // Copies every stored pane whose name starts with the prefix and ends
    // with the suffix into the out dictionary; its other entries stay.
    void GetTabsMatching(const GBuffer& inPrefix, const GBuffer& inSuffix, TabDict& ioTabs) const;
    // Stores every entry, keeping stored panes of other names.
    void SetTabs(const TabDict& inTabs);

private:
    GQUITabbedPaneManager();

    TabDict fTabs;
};
