// Opening the link's blocks (a message queue, a session table) while other
// processes make them: a block being created is never taken for one of
// another version, a block whose maker writes its header after creating it
// is waited for, and one whose header never comes is given up after a
// bounded wait.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/GException.h"
#include "platform/GIPCBlockVersion.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PauseRecorder.h"

namespace PPBlockOpeningTests {

using IPCTestSupport::RawMapping;
using IPCTestSupport::ThrownID;
using namespace PrinterLinkTestSupport;

namespace {

// No process has this id: its queue is made by whoever opens it first and
// goes with the last one that closes it.
const int32_t cOwner = 876540;
const int32_t cNumber = 31;

struct BlockCase {
    const char* fName;
    void (*fOpenAndClose)();
    std::string (*fMappingName)();
    int32_t fPayloadSize;
    std::vector<std::pair<int32_t, int32_t>> fHeader;  // (payload offset, value) its maker writes
};

const BlockCase cBlocks[] = {
    {"MessageQueue",
     [] {
         bool created = false;
         GPPIPCMessageQueue queue(CurrentSession(), cOwner, cNumber, created);
     },
     [] { return QueueName(CurrentSession(), cOwner, cNumber); },
     GPPIPCMessageQueue::cQueueSize,
     {{0, 1}, {4, 8}}},
    // The test table: the link's manager holds the normal one open.
    {"SessionTable",
     [] { GPPIPCMessageQueueMgr table(false, GPPIPCMessageQueueMgr::cTestTable); },
     [] { return TableName(false, GPPIPCMessageQueueMgr::cTestTable); },
     GPPIPCMessageQueueMgr::cTableSize,
     {{0, 1}, {4, 77}, {8, 12}}},
};

const BlockCase& BlockNamed(const std::string& inName)
{
    for (const BlockCase& block : cBlocks) {
        if (inName == block.fName)
            return block;
    }
    throw std::invalid_argument(inName);
}

// Opens and closes the block inTimes times: 0 when every opening went
// through, 1 when one took the block for one of another version (40154), 2
// for any other failure.
int OpenAndClose(const BlockCase& inBlock, int inTimes)
{
    bool otherVersion = false;
    for (int i = 0; i < inTimes; ++i) {
        const int32_t id = ThrownID(inBlock.fOpenAndClose);
        if (id == 40154)
            otherVersion = true;
        else if (id != 0)
            return 2;
    }
    return otherVersion ? 1 : 0;
}

// Arguments: the block's case, how often. Exit code as OpenAndClose.
G_TEST_CHILD(PPOpenAndCloseBlock)
{
    ChildLink link;
    return OpenAndClose(BlockNamed(inArguments.at(0)), std::stoi(inArguments.at(1)));
}

class PPBlockOpeningTest : public LinkSuite, public testing::WithParamInterface<size_t> {
protected:
    const BlockCase& Block() const { return cBlocks[GetParam()]; }
};

TEST_P(PPBlockOpeningTest, ABlockBeingCreatedIsNotAnotherVersion)
{
    // Every process opens and closes the block over and over, so it is made
    // afresh whenever the last holder has let it go.
    const int cTimes = 300;
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(GTestSupport::StartChild("PPOpenAndCloseBlock", {Block().fName, std::to_string(cTimes)}));
    const GTestSupport::ChildScope scope(children);
    // This process does the same until the last child is done.
    const GTestSupport::Deadline deadline;
    int own = 0;
    auto running = [&] {
        for (pid_t child : children) {
            if (!GTestSupport::HasChildEnded(child))
                return true;
        }
        return false;
    };
    while (own == 0 && running() && !deadline.Passed())
        own = OpenAndClose(Block(), 1);
    EXPECT_EQ(0, own) << "1: taken for another version";
    EXPECT_EQ(std::vector<int>(children.size(), 0), GTestSupport::WaitChildren(children))
        << "1: taken for another version";
}

TEST_P(PPBlockOpeningTest, AnOpenerWaitsABoundedTimeForTheMakersHeader)
{
    // Made as a peer makes it that writes the header under a second hold of
    // the lock: the mapping with its size first, the header later.
    RawMapping made(Block().fMappingName(), static_cast<DWORD>(Block().fPayloadSize + 4));
    ASSERT_TRUE(made.IsOpen());
    made.WriteInt32(0, Block().fPayloadSize + 4);
    GTestSupport::PauseRecorder pauses;
    pauses.onPause = [&](int32_t) {
        if (pauses.Pauses().size() == 3) {
            for (const auto& field : Block().fHeader)
                made.WriteInt32(RawOffset(field.first), field.second);
        }
    };
    EXPECT_EQ(0, ThrownID(Block().fOpenAndClose));
    EXPECT_EQ(std::vector<int32_t>(3, GIPCBlockVersion::cMakerPoll), pauses.Pauses());

    // A maker that never writes it: the opener gives up.
    pauses.onPause = nullptr;
    pauses.Clear();
    made.WriteInt32(RawOffset(0), 0);
    EXPECT_EQ(40154, ThrownID(Block().fOpenAndClose));
    EXPECT_EQ(
        std::vector<int32_t>(GIPCBlockVersion::cMakerWait / GIPCBlockVersion::cMakerPoll, GIPCBlockVersion::cMakerPoll),
        pauses.Pauses());
}

INSTANTIATE_TEST_SUITE_P(Blocks, PPBlockOpeningTest, testing::Range<size_t>(0, sizeof cBlocks / sizeof cBlocks[0]),
                         [](const testing::TestParamInfo<size_t>& inInfo) { return cBlocks[inInfo.param].fName; });

}  // namespace

}  // namespace PPBlockOpeningTests
