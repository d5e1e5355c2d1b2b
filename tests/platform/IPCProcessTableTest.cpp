// The process table of a session: its raw layout as the printer-processor
// application reads it, registration numbers, removal without gaps, full and
// damaged tables, the tables of other sessions, and a process that registers
// and dies holding the table's lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GPair.h"
#include "core/GRandom.h"
#include "core/GTable.h"
#include "platform/GIPCMessageQueueMgr.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"
#include "platform/win32/PSystem.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSessions.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace IPCProcessTableTestLocal {

using IPCTestSupport::RawMapping;
using IPCTestSupport::RawOffset;
using IPCTestSupport::SessionObjectPath;
using IPCTestSupport::ThrownID;
// Session id first, then the process id and its registration number.
typedef GPair<int32_t, GPair<int32_t, int32_t>> SessionEntry;

std::string TestTableName()
{
    return SessionObjectPath() + "OrvShDGIPCTest";
}

struct TableEntry {
    int32_t fProcessID;
    int32_t fNumber;
    bool operator==(const TableEntry& inOther) const
    {
        return fProcessID == inOther.fProcessID && fNumber == inOther.fNumber;
    }
};

// Reads the entries straight from the block, without the table's lock. They start at 12, behind
// version, seed and end, and take 8 bytes each. The second bound, 12 + 1024 * 8 = 8204, keeps the
// loop inside the block when the end is damaged.
std::vector<TableEntry> Entries(const RawMapping& inTable)
{
    std::vector<TableEntry> entries;
    const int32_t end = inTable.ReadInt32(RawOffset(8));
    for (int32_t offset = 12; offset < end && offset < 8204; offset += 8)
        entries.push_back({inTable.ReadInt32(RawOffset(offset)), inTable.ReadInt32(RawOffset(offset + 4))});
    return entries;
}

// Replaces the entries from the first slot on and sets the end behind the last one: three entries
// give 12 + 24 = 36. Version and seed stay as they are, and so do old bytes behind the new end.
void WriteEntries(RawMapping& ioTable, const std::vector<TableEntry>& inEntries)
{
    int32_t offset = 12;
    for (const TableEntry& entry : inEntries) {
        ioTable.WriteInt32(RawOffset(offset), entry.fProcessID);
        ioTable.WriteInt32(RawOffset(offset + 4), entry.fNumber);
        offset += 8;
    }
    ioTable.WriteInt32(RawOffset(8), offset);
}

class IPCProcessTableTest : public IPCTestSupport::FrameworkSuite {
protected:
    // Unlike a helper that insists on a new block, this one also joins an existing test table, so
    // a test can hold several managers on the same block. Each has its own registrations to
    // remove.
    std::unique_ptr<GIPCMessageQueueMgr> MakeTable()
    {
        return std::unique_ptr<GIPCMessageQueueMgr>(new GIPCMessageQueueMgr(GIPCMessageQueueMgr::cTestManager));
    }
};

// ---- Layout and registration ------------------------------------------------------

TEST_F(IPCProcessTableTest, NewTableHoldsVersionSeedAndNoEntries)
{
    auto table = MakeTable();
    EXPECT_TRUE(table->WasCreated());
    RawMapping raw(TestTableName());
    ASSERT_TRUE(raw.IsOpen());
    EXPECT_EQ(8208, raw.ReadInt32(0));  // payload 8204 + the size header
    EXPECT_EQ(1, raw.ReadInt32(RawOffset(0)));
    // The end points just behind the three header fields, which means no entries.
    EXPECT_EQ(12, raw.ReadInt32(RawOffset(8)));

    GIPCMessageQueueMgr second(GIPCMessageQueueMgr::cTestManager);
    EXPECT_FALSE(second.WasCreated());
}

TEST_F(IPCProcessTableTest, NormalAndTestTablesAreDistinctBlocks)
{
    GIPCMessageQueueMgr normal(GIPCMessageQueueMgr::cNormalManager);
    auto test = MakeTable();
    // Both managers report a new block; if they shared one, the second would have found it
    // existing.
    EXPECT_TRUE(normal.WasCreated());
    EXPECT_TRUE(test->WasCreated());
    EXPECT_TRUE(RawMapping(SessionObjectPath() + "OrvShDGIPC").IsOpen());
}

TEST_F(IPCProcessTableTest, RegistrationAppendsAnEntry)
{
    auto table = MakeTable();
    const int32_t number = table->Register(500);
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 32767);
    RawMapping raw(TestTableName());
    // One entry moves the end from 12 to 20, with the process id at 12 and its number at 16.
    EXPECT_EQ(20, raw.ReadInt32(RawOffset(8)));
    EXPECT_EQ(500, raw.ReadInt32(RawOffset(12)));
    EXPECT_EQ(number, raw.ReadInt32(RawOffset(16)));
    EXPECT_TRUE(table->IsRegistered(500));
    EXPECT_FALSE(table->IsRegistered(501));
}

// The search moves the seed on by one and draws from it with rand_r, passing
// over 0 and numbers other entries hold.
TEST_F(IPCProcessTableTest, SearchDrawsFromTheSeedAndSkipsHeldNumbers)
{
    auto table = MakeTable();
    RawMapping raw(TestTableName());
    raw.WriteInt32(RawOffset(4), 12345);
    // Repeats the search by hand: it starts from the stored seed plus one and collects the first
    // two draws that are not 0.
    uint32_t state = 12346;
    std::vector<uint32_t> draws;
    while (draws.size() < 2) {
        const uint32_t draw = GRandom::rand_r(&state);
        if (draw != 0)
            draws.push_back(draw);
    }
    // Another process holds the first draw, so the registration has to pass over it and take the
    // second.
    WriteEntries(raw, {{77, static_cast<int32_t>(draws[0])}});

    EXPECT_EQ(static_cast<int32_t>(draws[1]), table->Register(500));
    // The stored seed grows by one per registration, however many draws the search needed. The
    // generator's state after the draws is not written back.
    EXPECT_EQ(12346, raw.ReadInt32(RawOffset(4)));
    EXPECT_EQ((std::vector<TableEntry>{{77, static_cast<int32_t>(draws[0])}, {500, static_cast<int32_t>(draws[1])}}),
              Entries(raw));
}

TEST_F(IPCProcessTableTest, NumbersOfOneTableDiffer)
{
    auto table = MakeTable();
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < 200; ++i)
        numbers.push_back(table->Register(1000 + i));
    for (size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_GT(numbers[i], 0);
        // Compares each number with all those before it, 19900 pairs for the 200 entries.
        for (size_t j = 0; j < i; ++j)
            ASSERT_NE(numbers[i], numbers[j]);
    }
}

// ---- Removal -----------------------------------------------------------------------

TEST_F(IPCProcessTableTest, RemovalMovesTheLastEntryIntoTheHole)
{
    auto table = MakeTable();
    const int32_t a = table->Register(1001);
    const int32_t b = table->Register(1002);
    const int32_t c = table->Register(1003);
    RawMapping raw(TestTableName());

    // The entries stand at 12, 20 and 28 with the end at 36. Removing the first copies the last
    // one to 12 and brings the end down to 28, so entries do not keep their order or place.
    table->Unregister(1001, a);
    EXPECT_EQ((std::vector<TableEntry>{{1003, c}, {1002, b}}), Entries(raw));
    EXPECT_EQ(28, raw.ReadInt32(RawOffset(8)));

    // Here the removed entry is itself the last, so nothing has to move into its slot.
    table->Unregister(1002, b);
    EXPECT_EQ((std::vector<TableEntry>{{1003, c}}), Entries(raw));

    // Process and number must both match; the right process with a wrong number removes nothing.
    table->Unregister(1003, c + 1);  // no such pair: nothing changes
    EXPECT_EQ(20, raw.ReadInt32(RawOffset(8)));
}

TEST_F(IPCProcessTableTest, RemovingAProcessRemovesEveryEntryOfIt)
{
    auto table = MakeTable();
    RawMapping raw(TestTableName());
    // Removing the first entry moves {7, 3}, which belongs to the same process, into its slot. A
    // forward scan that went on to the next slot without looking at this one again would leave it
    // behind.
    WriteEntries(raw, {{7, 1}, {9, 2}, {7, 3}});
    table->Unregister(7);
    EXPECT_EQ((std::vector<TableEntry>{{9, 2}}), Entries(raw));

    // With all entries matching, the table must shrink to nothing, back to an end of 12.
    WriteEntries(raw, {{7, 1}, {7, 2}, {7, 3}});
    table->Unregister(7);
    EXPECT_EQ(12, raw.ReadInt32(RawOffset(8)));
}

TEST_F(IPCProcessTableTest, DestructionRemovesOnlyTheObjectsOwnRegistrations)
{
    auto other = MakeTable();
    // Registered through another manager on the same block, so the inner manager's destructor must
    // leave it alone.
    const int32_t kept = other->Register(2000);
    {
        auto table = MakeTable();
        table->Register(2001);
        table->Register(2002);
        table->Register(2003);
        table->Unregister(2002);  // forgotten here too: not removed twice
    }
    RawMapping raw(TestTableName());
    EXPECT_EQ((std::vector<TableEntry>{{2000, kept}}), Entries(raw));
}

// ---- Full and damaged tables ----------------------------------------------------

TEST_F(IPCProcessTableTest, FullTableRefusesARegistration)
{
    auto table = MakeTable();
    RawMapping raw(TestTableName());
    std::vector<TableEntry> entries;
    // Fills all 1024 slots with the numbers 1 to 1024, which puts the end exactly at 8204.
    for (int32_t i = 0; i < 1024; ++i)
        entries.push_back({3000 + i, i + 1});
    WriteEntries(raw, entries);
    ASSERT_EQ(8204, raw.ReadInt32(RawOffset(8)));
    const int32_t seed = raw.ReadInt32(RawOffset(4));

    // A full table is reported by 0, which cannot be mistaken for a number since registrations
    // start at 1.
    EXPECT_EQ(0, table->Register(500));
    EXPECT_EQ(8204, raw.ReadInt32(RawOffset(8)));
    // The seed moves on even though nothing was added.
    EXPECT_EQ(seed + 1, raw.ReadInt32(RawOffset(4)));
    EXPECT_FALSE(table->IsRegistered(500));
    table->Unregister(3000, 1);
    EXPECT_GT(table->Register(500), 0);  // room again
}

// An end written by another party that does not fall on an entry inside the
// table: nothing is read or written by it.
class IPCProcessTableDamageTest : public IPCProcessTableTest, public testing::WithParamInterface<int32_t> {};

TEST_P(IPCProcessTableDamageTest, DamagedEndIsNeverFollowed)
{
    auto table = MakeTable();
    RawMapping raw(TestTableName());
    // A valid entry for process 7 stays in the block, so a call that ignored the damaged end and
    // looked at the first slot would find it.
    WriteEntries(raw, {{7, 1}});
    raw.WriteInt32(RawOffset(8), GetParam());

    EXPECT_EQ(0, table->Register(500));
    EXPECT_FALSE(table->IsRegistered(7));
    table->Unregister(7);
    GTable<SessionEntry> all;
    table->GetRegistered(all);
    EXPECT_EQ(0, all.GetCount());
    // Neither the version, the end nor the first entry has changed: the calls do not repair a
    // damaged end either.
    EXPECT_EQ(1, raw.ReadInt32(RawOffset(0)));
    EXPECT_EQ(GetParam(), raw.ReadInt32(RawOffset(8)));
    EXPECT_EQ(7, raw.ReadInt32(RawOffset(12)));
}

// The first three lie before the entries, and 13 falls inside the first one. 8212 is 12 + 1025 *
// 8, on an entry boundary but one entry too far, so checking the step of 8 alone would let it
// through. The last is close to the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(Ends, IPCProcessTableDamageTest, testing::Values(-8, 0, 4, 13, 8212, 0x7FFFFFF0),
                         [](const testing::TestParamInfo<int32_t>& inInfo) {
                             return "End" + std::to_string(inInfo.index);
                         });

TEST_F(IPCProcessTableTest, TableOfAnotherVersionIsRefused)
{
    auto table = MakeTable();
    RawMapping raw(TestTableName());
    raw.WriteInt32(RawOffset(0), 2);
    // The block already exists, so the constructor joins it and has to check the version before it
    // uses any entry.
    EXPECT_EQ(40154, ThrownID([] { GIPCMessageQueueMgr other(GIPCMessageQueueMgr::cTestManager); }));
}

// ---- Sessions ----------------------------------------------------------------------

// A table of another session (the one after the process's own, which is
// the console: root's session is 1, a user's 1 + its user id) and one of
// the global namespace, made the way another process makes them.
class OtherSessionTables {
public:
    OtherSessionTables()
        : fOwn(static_cast<int32_t>(Win32Shim::GetSettings().SessionId)),
          fOther("Session\\" + std::to_string(fOwn + 1) + "\\OrvShDGIPCTest", 8208),
          fGlobal("Global\\OrvShDGIPCTest", 8208)
    {
        // Without session 0, whose own namespace is the global one.
        Win32Shim::SetSessionList(
            {{static_cast<DWORD>(fOwn), "Console", 0}, {static_cast<DWORD>(fOwn + 1), "RDP-Tcp#1", 0}});
        // Sets the size header and version that a manager checks when it joins a block.
        // WriteEntries then adds the entries and the end.
        for (RawMapping* table : {&fOther, &fGlobal}) {
            table->WriteInt32(0, 8208);
            table->WriteInt32(RawOffset(0), 1);
        }
        WriteEntries(fOther, {{4242, 17}, {4243, 5}, {4242, 18}});
        WriteEntries(fGlobal, {{777, 9}});
    }
    // The session list is a setting of the whole process, so it is emptied again for the tests
    // that follow.
    ~OtherSessionTables() { Win32Shim::SetSessionList({}); }

    int32_t Own() const { return fOwn; }
    int32_t Other() const { return fOwn + 1; }

private:
    // Must stay declared before the two mappings: members are initialized in this order, and the
    // name of fOther is built from fOwn.
    int32_t fOwn;
    RawMapping fOther;
    RawMapping fGlobal;
};

TEST_F(IPCProcessTableTest, ListingsVisitTheTablesOfOtherSessions)
{
    ASSERT_GT(PSystem::GetOSCode(), 3008);  // the global table is not visited
    OtherSessionTables others;
    // The expected lists below rely on the manager and this fixture meaning the same session by
    // "own".
    ASSERT_EQ(others.Own(), GSessionInfo::GetInstance()->GetCurrentSessionID());
    auto table = MakeTable();
    const int32_t own = table->Register(600);

    GTable<SessionEntry> all;
    table->GetRegistered(all);
    std::vector<std::vector<int32_t>> listed;
    for (int32_t i = 0; i < all.GetCount(); ++i)
        listed.push_back({all[i].fFirst, all[i].fSecond.fFirst, all[i].fSecond.fSecond});
    const int32_t other = others.Other();
    // The current session comes first, then the other one with its entries in table order. Process
    // 777 is missing because it is registered in the global table alone.
    EXPECT_EQ((std::vector<std::vector<int32_t>>{
                  {others.Own(), 600, own}, {other, 4242, 17}, {other, 4243, 5}, {other, 4242, 18}}),
              listed);

    // A session id that no table here has, so it shows whether the call wrote one.
    int32_t session = -5;
    GTable<int32_t> numbers;
    table->GetRegistered(4242, session, numbers);
    EXPECT_EQ(other, session);
    ASSERT_EQ(2, numbers.GetCount());
    EXPECT_EQ(17, numbers[0]);
    EXPECT_EQ(18, numbers[1]);

    // When no table lists the process, the numbers of the earlier call are cleared but the session
    // variable is left alone. Callers must go by the count, not by the session.
    session = -5;
    table->GetRegistered(777, session, numbers);
    EXPECT_EQ(0, numbers.GetCount());
    EXPECT_EQ(-5, session);
    EXPECT_FALSE(table->IsRegistered(4242));  // only the current session's table
}

// On a 5.2 server the global namespace has a table of its own, visited first.
// Exit code 0, or the number of the failed check.
G_TEST_CHILD(IPCTableGlobalSession)
{
    // The version has to be chosen before the framework comes up; the check below confirms that it
    // took effect.
    IPCTestSupport::RunAs(IPCTestSupport::Versions().at(4));  // 3008
    IPCTestSupport::ChildFramework framework;
    if (PSystem::GetOSCode() != 3008)
        return 1;
    GIPCMessageQueueMgr table(GIPCMessageQueueMgr::cTestManager);
    int32_t session = -5;
    GTable<int32_t> numbers;
    table.GetRegistered(777, session, numbers);
    // The global table is reported as session -1.
    if (session != -1 || numbers.GetCount() != 1 || numbers[0] != 9)
        return 2;
    GTable<SessionEntry> all;
    table.GetRegistered(all);
    // One global entry and three of the other session make four; the child's own table is empty.
    // The global one must come first.
    if (all.GetCount() != 4 || all[0].fFirst != -1)
        return 3;
    return 0;
}

TEST_F(IPCProcessTableTest, GlobalTableIsVisitedOnlyOnTheVersionsThatShareIt)
{
    // Lives until the child has ended, so its tables are there for the child to find.
    OtherSessionTables others;
    EXPECT_EQ(0, GTestSupport::RunChild("IPCTableGlobalSession"));
}

// ---- Other processes ---------------------------------------------------------------

// Registers itself, then dies inside a lock scope of the table (exit code 9).
G_TEST_CHILD(IPCTableRegisterAndDieLocked)
{
    IPCTestSupport::ChildFramework framework;
    GIPCMessageQueueMgr table(GIPCMessageQueueMgr::cTestManager);
    // A result of 0 means that no number was given, and the parent's checks would then have
    // nothing to look for.
    if (table.Register(GProcessInfo::GetInstance()->GetCurrentProcessID()) == 0)
        return 1;
    GSessionInfo* info = GSessionInfo::GetInstance();
    // Opens the test table's block a second time by its special id, to take the lock without going
    // through the manager.
    GSharedMemory block(info->GetMemoryPath(info->GetCurrentSessionID()),
                        GShMemID::GetSpecialID(GShMemID::cIDGIPCTest));
    GSharedMemoryLocker lock(block);
    // Skips the destructors, so the lock is not released and the manager does not remove its
    // registration.
    _exit(9);
}

TEST_F(IPCProcessTableTest, ProcessThatDiesHoldingTheLockLeavesAUsableTable)
{
    auto table = MakeTable();
    const pid_t child = GTestSupport::StartChild("IPCTableRegisterAndDieLocked");
    ASSERT_EQ(9, GTestSupport::WaitChild(child));
    EXPECT_TRUE(table->IsRegistered(child));  // a dead process stays listed until removed
    // Registering needs the lock the dead child held, so this shows that the table still accepts
    // entries.
    EXPECT_GT(table->Register(700), 0);
    // The number was known to the child alone, so the entry is removed by process id. The
    // registration of 700 must survive this.
    table->Unregister(static_cast<int32_t>(child));
    EXPECT_FALSE(table->IsRegistered(child));
    EXPECT_TRUE(table->IsRegistered(700));
}

}  // namespace IPCProcessTableTestLocal
}  // namespace
