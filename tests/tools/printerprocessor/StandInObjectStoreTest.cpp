// The stand-in started while the store of the machine's kernel objects (a
// folder below the layer's root) cannot take the link's objects, full or
// read-only: it ends normally and says why, instead of dying at its start.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "tests/plugin/printerlink/standin/BrokenObjectStores.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnObjectStore.h"

namespace StandInObjectStoreTests {

// Starts a stand-in in an object store of its own, broken as the broken
// store inArguments[0] (its index) says. 0 when it ended with its failure
// (exit code 1) and the store's reason in its output; 1 otherwise.
G_TEST_CHILD(StandInInABrokenObjectStore)
{
    const StandInSupport::BrokenObjectStore& row = StandInSupport::cBrokenObjectStores[std::stoul(inArguments.at(0))];
    GTestSupport::OwnObjectStore store(1 << 20, 256);
    if (!store.WhyNot().empty()) {
        std::fprintf(stderr, "%s\n", store.WhyNot().c_str());
        return GTestSupport::cNoOwnObjectStore;
    }
    if (!StandInSupport::Break(store, row)) {
        std::fprintf(stderr, "the store could not be broken\n");
        return 1;
    }
    const std::string output = StandInSupport::HostFile(std::string("store-") + row.Name + ".out");
    const pid_t peer = StandInSupport::StartStandIn({"--jobs", "1"}, output);
    const int code = GTestSupport::WaitChild(peer);
    const std::string text = StandInSupport::ReadHost(output);
    if (code == 1 && text.find(row.Reason) != std::string::npos)
        return 0;
    std::fprintf(stderr, "the stand-in ended with %d: %s\n", code, text.c_str());
    return 1;
}

class StandInObjectStore : public testing::TestWithParam<size_t> {};

TEST_P(StandInObjectStore, TheStandInEndsAndSaysWhy)
{
    const int result = GTestSupport::RunChild("StandInInABrokenObjectStore", {std::to_string(GetParam())});
    if (result == GTestSupport::cNoOwnObjectStore)
        GTEST_SKIP() << "the machine permits no mount namespace with an object store of a test's own";
    EXPECT_EQ(0, result) << "see the child's output";
}

INSTANTIATE_TEST_SUITE_P(Stores, StandInObjectStore,
                         testing::Range<size_t>(0, std::size(StandInSupport::cBrokenObjectStores)),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return std::string(StandInSupport::cBrokenObjectStores[inInfo.param].Name);
                         });

// Where the program runs as root, the rows run again as an ordinary user,
// whose children may write only where their parent's root lies.
TEST(StandInObjectStoreAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser("*StandInObjectStore.*", {G_PRINTER_PROCESSOR_PATH});
}

}  // namespace StandInObjectStoreTests
