// The plug-in's implementation list, as static initialisation builds it.
#include "tests/plugin/PluginTestSupport.h"

TEST(ImplementationList, HoldsTheStartupServiceBeforeTheActionComponent)
{
    std::vector<ImplementationID> ids;
    for (ImplementationEntry* entry = ImplementationEntry::GetFirst(); entry; entry = entry->fNext) {
        ids.push_back(entry->fID);
        EXPECT_EQ(0, entry->fReserved1 | entry->fReserved2 | entry->fReserved3);
        EXPECT_GT(entry->fSize(), 0u);
        entry->fDestroy(nullptr);  // null is ignored
    }
    EXPECT_EQ((std::vector<ImplementationID>{1674243, 1674240}), ids);
}
