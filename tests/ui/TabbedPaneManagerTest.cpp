// The tabbed-pane memory: stored and unknown panes, matching by prefix and
// suffix (names shorter than either never match), merging dictionaries, and
// one manager for every thread.
#include <gtest/gtest.h>

#include <thread>

#include "ui/GQUITabbedPaneManager.h"

namespace {

typedef GQUITabbedPaneManager::TabDict TabDict;

TEST(TabbedPaneManager, RemembersTheLastTab)
{
    // The manager is shared by the whole process and keeps its entries from one test to the next,
    // so each test that stores tabs uses a name prefix of its own.
    GQUITabbedPaneManager& manager = GQUITabbedPaneManager::GetInstance();
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("Remember/Never stored")), -1);
    manager.SetCurrentTab(GBuffer("Remember/Pane"), 3);
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("Remember/Pane")), 3);
    // Tab 0 is a real answer and must stay distinct from -1, which stands for a pane that was
    // never stored.
    manager.SetCurrentTab(GBuffer("Remember/Pane"), 0);
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("Remember/Pane")), 0);
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("remember/pane")), -1);  // byte for byte
}

TEST(TabbedPaneManager, MatchesNamesByPrefixAndSuffix)
{
    GQUITabbedPaneManager& manager = GQUITabbedPaneManager::GetInstance();
    const char* names[] = {"Match/Export/General", "Match/Export/Marks", "Match/Exporter",
                           "Match/Import/General", "Match/", "eral"};
    // Each name is stored with its position as the tab, so "Match/Export/Marks" has tab 1, which
    // the merge check at the end relies on.
    for (int i = 0; i < 6; ++i)
        manager.SetCurrentTab(GBuffer(names[i]), i);

    // A name must satisfy both ends, and an empty prefix or suffix accepts any name.
    // "Match/Exporter/" finds nothing because the stored name lacks the last slash.
    struct Case {
        const char* Prefix;
        const char* Suffix;
        std::vector<const char*> Expected;
    } cases[] = {
        {"Match/Export/", "", {"Match/Export/General", "Match/Export/Marks"}},
        {"Match/", "General", {"Match/Export/General", "Match/Import/General"}},
        {"Match/", "", {"Match/Export/General", "Match/Export/Marks", "Match/Exporter", "Match/Import/General",
                        "Match/"}},
        // "eral" and "Match/" are shorter than the suffix.
        {"", "/Export/General", {"Match/Export/General"}},
        {"Match/Exporter/", "", {}},
    };
    for (const Case& c : cases) {
        // A new dictionary for each case, since the call adds to what is already there.
        TabDict found;
        manager.GetTabsMatching(GBuffer(c.Prefix), GBuffer(c.Suffix), found);
        // The count together with the lookups below proves the exact set: no name is missing and
        // none is extra.
        EXPECT_EQ(found.GetCount(), int32_t(c.Expected.size())) << c.Prefix << "|" << c.Suffix;
        for (const char* name : c.Expected) {
            const int32_t* index = found.Find(GBuffer(name));
            // The assertion stops the test before a null index is read in the next line.
            ASSERT_NE(index, nullptr) << name;
            EXPECT_EQ(manager.GetCurrentTab(GBuffer(name)), *index);
        }
    }

    // Found entries replace those of the out dictionary; the others stay.
    TabDict out;
    out.Set(GBuffer("Elsewhere"), 9);
    out.Set(GBuffer("Match/Export/Marks"), 9);
    manager.GetTabsMatching(GBuffer("Match/Export/"), GBuffer(), out);
    // Three entries: "Elsewhere" is untouched, "Match/Export/Marks" goes from 9 to 1, and
    // "Match/Export/General" is added.
    EXPECT_EQ(out.GetCount(), 3);
    EXPECT_EQ(*out.Find(GBuffer("Elsewhere")), 9);
    EXPECT_EQ(*out.Find(GBuffer("Match/Export/Marks")), 1);
}

TEST(TabbedPaneManager, SetTabsMergesEntries)
{
    GQUITabbedPaneManager& manager = GQUITabbedPaneManager::GetInstance();
    manager.SetCurrentTab(GBuffer("Merge/Kept"), 1);
    manager.SetCurrentTab(GBuffer("Merge/Replaced"), 2);
    TabDict tabs;
    tabs.Set(GBuffer("Merge/Replaced"), 5);
    tabs.Set(GBuffer("Merge/New"), 6);
    // Merging overwrites 2 with 5 and adds the new name, but does not drop "Merge/Kept", which the
    // dictionary lacks.
    manager.SetTabs(tabs);
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("Merge/Kept")), 1);
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("Merge/Replaced")), 5);
    EXPECT_EQ(manager.GetCurrentTab(GBuffer("Merge/New")), 6);
}

TEST(TabbedPaneManager, OneManagerForEveryThread)
{
    GQUITabbedPaneManager* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes to its own array element, so the slots need no lock. The array must
    // outlive the threads because the lambdas hold references into it.
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &GQUITabbedPaneManager::GetInstance(); });
    // The slots may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    for (GQUITabbedPaneManager* manager : seen)
        EXPECT_EQ(manager, &GQUITabbedPaneManager::GetInstance());
}

}  // namespace
