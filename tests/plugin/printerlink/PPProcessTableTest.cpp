// The printer-processor process table: its byte layout read from the raw
// mapping, registration and removal with the last entry moving into the gap,
// the full table, busy flags, the version check, and who may open it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GRandom.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "shim/Win32Shim.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace PPProcessTableTests {

using IPCTestSupport::RawMapping;
using IPCTestSupport::ThrownID;
using namespace PrinterLinkTestSupport;

namespace {

typedef GPPIPCMessageQueueMgr Table;

class PPProcessTableTest : public LinkSuite {
protected:
    RawMapping& View()
    {
        if (!fView)
            fView.reset(new RawMapping(TableName(false, Table::cTestTable)));
        return *fView;
    }
    void ExpectEntry(int32_t inIndex, int32_t inProcessID, int32_t inQueueNumber, int32_t inBusy)
    {
        const int32_t offset = 12 + 12 * inIndex;
        EXPECT_EQ(inProcessID, View().ReadInt32(RawOffset(offset)));
        EXPECT_EQ(inQueueNumber, View().ReadInt32(RawOffset(offset + 4)));
        EXPECT_EQ(inBusy, View().ReadInt32(RawOffset(offset + 8)));
    }
    std::unique_ptr<RawMapping> fView;
};

TEST_F(PPProcessTableTest, NamesAndNewTableLayout)
{
    EXPECT_EQ(GBuffer("GIPC_PP"), Table::GetTableID(Table::cNormalTable));
    EXPECT_EQ(GBuffer("GIPCTest_PP"), Table::GetTableID(Table::cTestTable));
    GBuffer expected(Path(CurrentSession()).c_str());
    expected += "GIPC_PP";
    EXPECT_EQ(expected, Table::GetFullName(false, Table::cNormalTable));

    Table table(false, Table::cTestTable);
    ASSERT_TRUE(View().IsOpen());
    EXPECT_EQ(3088, View().ReadInt32(0));  // the size field: the payload and itself
    EXPECT_EQ(1, View().ReadInt32(RawOffset(0)));
    EXPECT_EQ(12, View().ReadInt32(RawOffset(8)));
}

TEST_F(PPProcessTableTest, RegisterAndUnregisterKeepEntriesWithoutGaps)
{
    Table table(false, Table::cTestTable);
    const int32_t a = table.Register(1001);
    const int32_t b = table.Register(1002);
    const int32_t c = table.Register(1003);
    for (int32_t n : {a, b, c}) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 32767);
    }
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(48, View().ReadInt32(RawOffset(8)));
    ExpectEntry(1, 1002, b, 0);

    table.Unregister(1001, a);
    EXPECT_EQ(36, View().ReadInt32(RawOffset(8)));
    ExpectEntry(0, 1003, c, 0);
    ExpectEntry(1, 1002, b, 0);
    EXPECT_FALSE(table.IsRegistered(1001));
    EXPECT_TRUE(table.IsRegistered(1003));

    GTable<int32_t> numbers;
    int32_t session = -7;
    table.GetRegistered(1002, session, numbers);
    ASSERT_EQ(1, numbers.GetCount());
    EXPECT_EQ(b, numbers[0]);
    EXPECT_EQ(CurrentSession(), session);
}

TEST_F(PPProcessTableTest, UnregisterByProcessRemovesAdjacentAndTrailingEntries)
{
    Table table(false, Table::cTestTable);
    table.Register(7);
    table.Register(7);
    const int32_t other = table.Register(8);
    table.Register(7);
    table.Unregister(7);
    EXPECT_EQ(24, View().ReadInt32(RawOffset(8)));
    ExpectEntry(0, 8, other, 0);
    EXPECT_FALSE(table.IsRegistered(7));
}

TEST_F(PPProcessTableTest, FullTableRefusesAndStaysUnchanged)
{
    Table table(false, Table::cTestTable);
    for (int32_t i = 0; i < Table::cMaxEntries; ++i)
        ASSERT_NE(0, table.Register(5000 + i)) << i;
    EXPECT_EQ(3084, View().ReadInt32(RawOffset(8)));
    std::vector<unsigned char> before(View().Bytes() + RawOffset(8), View().Bytes() + RawOffset(3084));
    EXPECT_EQ(0, table.Register(9999));
    std::vector<unsigned char> after(View().Bytes() + RawOffset(8), View().Bytes() + RawOffset(3084));
    EXPECT_EQ(before, after);
    EXPECT_FALSE(table.IsRegistered(9999));
}

TEST_F(PPProcessTableTest, DrawnNumbersAvoidNumbersInUse)
{
    Table table(false, Table::cTestTable);
    // The next draw follows from the counter: plant its number in an entry.
    const int32_t counter = View().ReadInt32(RawOffset(4));
    uint32_t state = static_cast<uint32_t>(counter) + 1;
    int32_t next = 0;
    while (next == 0)
        next = static_cast<int32_t>(GRandom::rand_r(&state));
    View().WriteInt32(RawOffset(12), 4242);
    View().WriteInt32(RawOffset(16), next);
    View().WriteInt32(RawOffset(20), 0);
    View().WriteInt32(RawOffset(8), 24);
    const int32_t drawn = table.Register(4343);
    EXPECT_NE(0, drawn);
    EXPECT_NE(next, drawn);
    EXPECT_EQ(counter + 1, View().ReadInt32(RawOffset(4)));
}

TEST_F(PPProcessTableTest, BusyFlags)
{
    Table table(false, Table::cTestTable);
    const int32_t n = table.Register(77);
    EXPECT_FALSE(table.IsBusy(77, n));
    table.SetBusy(77, n, true);
    ExpectEntry(0, 77, n, 1);
    EXPECT_TRUE(table.IsBusy(77, n));
    table.SetBusy(77, n + 1, true);  // no such entry: nothing changes
    EXPECT_FALSE(table.IsBusy(77, n + 1));
    EXPECT_EQ(24, View().ReadInt32(RawOffset(8)));
    table.SetBusy(77, n, false);
    ExpectEntry(0, 77, n, 0);
}

TEST_F(PPProcessTableTest, DestructionRemovesOwnEntriesOnly)
{
    Table keeper(false, Table::cTestTable);
    const int32_t kept = keeper.Register(11);
    {
        Table other(false, Table::cTestTable);
        other.Register(12);
        other.Register(13);
        EXPECT_EQ(48, View().ReadInt32(RawOffset(8)));
    }
    EXPECT_EQ(24, View().ReadInt32(RawOffset(8)));
    ExpectEntry(0, 11, kept, 0);
}

// Makes the test table in the session given (the global one with a second
// argument "global"), and checks who may open its mapping (the third
// argument: "own" its maker alone, "every" every user) and its mutex (every
// user): 0, 1 for the mapping, 2 for the mutex.
G_TEST_CHILD(PPTableModesInSession)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.SessionId = static_cast<DWORD>(std::stoul(inArguments.at(0)));
    Win32Shim::SetSettings(settings);
    ChildLink link;
    const bool global = inArguments.at(1) == "global";
    Table table(global, Table::cTestTable);
    const IPCTestSupport::ObjectSharing expected =
        inArguments.at(2) == "every" ? IPCTestSupport::cEveryUser : IPCTestSupport::cMakerOnly;
    if (IPCTestSupport::SharingOf(TableName(global, Table::cTestTable)) != expected)
        return 1;
    return IPCTestSupport::SharingOf("Global\\OrvShLGIPCTest_PP") == IPCTestSupport::cEveryUser ? 0 : 2;
}

// Who may open a table: the table of a user's session is the user's own;
// the global table, and the table of session 0 (a printer processor running
// as a service), whose namespace is the global one, are every user's, as is
// the mutex every table shares.
TEST_F(PPProcessTableTest, SessionTablesAreTheUsersOwnAndWhatEverySessionSharesIsEveryUsers)
{
    const std::vector<std::vector<std::string>> cCases = {
        {"1", "session", "own"}, {"1", "global", "every"}, {"0", "session", "every"}};
    for (const std::vector<std::string>& test : cCases)
        EXPECT_EQ(0, GTestSupport::RunChild("PPTableModesInSession", test))
            << "session " << test[0] << ", " << test[1] << " table: 1 who may open the mapping, 2 the mutex";
}

TEST_F(PPProcessTableTest, OtherVersionOrDamagedEnd)
{
    Table table(false, Table::cTestTable);
    table.Register(21);
    View().WriteInt32(RawOffset(0), 2);
    EXPECT_EQ(40154, ThrownID([] { Table second(false, Table::cTestTable); }));
    View().WriteInt32(RawOffset(0), 1);
    View().WriteInt32(RawOffset(8), 17);  // not on an entry boundary
    EXPECT_FALSE(table.IsRegistered(21));
    EXPECT_EQ(0, table.Register(22));
    View().WriteInt32(RawOffset(8), 24);
    EXPECT_TRUE(table.IsRegistered(21));
}

}  // namespace

}  // namespace PPProcessTableTests
