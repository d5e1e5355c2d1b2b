// Shared-memory blocks: the mapping's size header and byte layout read raw,
// the cursor's bounds, the lock scopes, damaged headers written by another
// party, the names on every Windows version, and blocks shared with and left
// by other processes.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GSessionInfo.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32KernelObjectException.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "shim/Win32Shim.h"
#include "shim/host/HostRuntime.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace SharedMemoryTestLocal {

using IPCTestSupport::cMutexFree;
using IPCTestSupport::cMutexHeld;
using IPCTestSupport::ProbeMutex;
using IPCTestSupport::RawMapping;
using IPCTestSupport::ThrownID;
using IPCTestSupport::Versions;

const char cPath[] = "Session\\1\\";

enum {
    cNoRoom = 40160,
    cNoData = 40161,
    cReadError = 40163,
    cWriteError = 40164,
    cOtherSize = 40168
};

using GTestSupport::StringOf;

std::unique_ptr<GSharedMemory> Create(const char* inID, int32_t inSize, bool* outCreated = nullptr)
{
    bool created = false;
    std::unique_ptr<GSharedMemory> block(new GSharedMemory(cPath, inID, inSize, created));
    if (outCreated)
        *outCreated = created;
    return block;
}

std::string MappingName(const char* inID)
{
    return std::string(cPath) + "OrvShD" + inID;
}

class SharedMemoryTest : public IPCTestSupport::FrameworkSuite {};

// ---- Sizes and the raw layout ------------------------------------------------

TEST_F(SharedMemoryTest, NewBlockRecordsItsSizeInTheHeaderAndIsZeroFilled)
{
    bool created = false;
    auto block = Create("Table", 8204, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(8204, block->GetLength());
    RawMapping raw(MappingName("Table"));
    ASSERT_TRUE(raw.IsOpen());
    const unsigned char cHeader[] = {0x10, 0x20, 0x00, 0x00};  // 8208
    EXPECT_EQ(0, std::memcmp(cHeader, raw.Bytes(), 4));
    EXPECT_EQ(std::vector<unsigned char>(8204, 0), std::vector<unsigned char>(raw.Bytes() + 4, raw.Bytes() + 8208));
}

TEST_F(SharedMemoryTest, ReopeningRequiresTheSameSize)
{
    auto block = Create("Reopened", 8204);
    bool created = true;
    auto again = Create("Reopened", 8204, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(8204, again->GetLength());
    EXPECT_EQ(cOtherSize, ThrownID([&] { Create("Reopened", 100); }));
    EXPECT_EQ(cOtherSize, ThrownID([&] { Create("Reopened", 8205); }));
    GSharedMemory opened(cPath, "Reopened");
    EXPECT_EQ(8204, opened.GetLength());
}

TEST_F(SharedMemoryTest, IntegersAndStringsAreLittleEndianWithoutPadding)
{
    auto block = Create("Layout", 64);
    block->WriteLong(0x01020304);
    block->WriteLong(-2);
    block->WriteBuffer(GBuffer("abc"));
    block->WriteBuffer(GBuffer());
    block->WriteLong(7);
    EXPECT_EQ(23, block->GetCursor());

    RawMapping raw(MappingName("Layout"));
    ASSERT_TRUE(raw.IsOpen());
    const unsigned char cExpected[] = {68,   0,    0,    0,    0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF,
                                       0xFF, 3,    0,    0,    0,    'a',  'b',  'c',  0,    0,    0,
                                       0,    7,    0,    0,    0,    0};
    EXPECT_EQ(std::vector<unsigned char>(cExpected, cExpected + sizeof cExpected),
              std::vector<unsigned char>(raw.Bytes(), raw.Bytes() + sizeof cExpected));

    block->SetCursor(0);
    int32_t value = 0;
    GBuffer text("stale");
    block->ReadLong(value);
    EXPECT_EQ(0x01020304, value);
    block->ReadLong(value);
    EXPECT_EQ(-2, value);
    block->ReadBuffer(text);
    EXPECT_EQ("abc", StringOf(text));
    block->ReadBuffer(text);
    EXPECT_EQ("", StringOf(text));
    block->ReadLong(value);
    EXPECT_EQ(7, value);
    EXPECT_EQ(23, block->GetCursor());
}

// ---- The cursor's bounds -----------------------------------------------------

TEST_F(SharedMemoryTest, IntegerAtTheEndFitsAndTheNextIsRefused)
{
    auto block = Create("End", 8204);
    block->SetCursor(8200);
    block->WriteLong(5);
    EXPECT_EQ(8204, block->GetCursor());
    EXPECT_EQ(cNoRoom, ThrownID([&] { block->WriteLong(6); }));
    EXPECT_EQ(8204, block->GetCursor());
    int32_t value = 0;
    block->SetCursor(8201);
    EXPECT_EQ(cNoData, ThrownID([&] { block->ReadLong(value); }));
    EXPECT_EQ(8201, block->GetCursor());
    block->SetCursor(8200);
    block->ReadLong(value);
    EXPECT_EQ(5, value);
}

TEST_F(SharedMemoryTest, ReadAndWriteMoveWhatFitsBetweenCursorAndEnd)
{
    auto block = Create("Moves", 100);
    unsigned char bytes[200] = {};
    const struct {
        const char* fName;
        int32_t fCursor;
        int32_t fCount;
        int32_t fMoved;
    } cMoves[] = {{"BeforeStart", -1, 4, 0}, {"AtEnd", 100, 4, 0},   {"BeyondEnd", 150, 4, 0},
                  {"NoCount", 0, 0, 0},      {"NegativeCount", 0, -3, 0}, {"TenLeft", 90, 100, 10},
                  {"Whole", 0, 100, 100},    {"Inside", 10, 5, 5}};
    for (const auto& row : cMoves) {
        block->SetCursor(row.fCursor);
        EXPECT_EQ(row.fMoved, block->Read(bytes, row.fCount)) << row.fName;
        EXPECT_EQ(row.fCursor + row.fMoved, block->GetCursor()) << row.fName;
        block->SetCursor(row.fCursor);
        EXPECT_EQ(row.fMoved, block->Write(bytes, row.fCount)) << row.fName;
        EXPECT_EQ(row.fCursor + row.fMoved, block->GetCursor()) << row.fName;
    }
}

TEST_F(SharedMemoryTest, StringLongerThanTheRestIsRefusedBeforeTheLengthWord)
{
    auto block = Create("Strings", 32);
    const struct {
        const char* fName;
        int32_t fStoredLength;
        int32_t fExpected;
        int32_t fCursorAfter;
    } cStrings[] = {{"Oversize", 29, cNoData, 0},   {"Negative", -1, cReadError, 0},
                    {"Huge", INT32_MAX, cNoData, 0}, {"Smallest", INT32_MIN, cReadError, 0},
                    {"Exact", 28, 0, 32},           {"Empty", 0, 0, 4}};
    for (const auto& row : cStrings) {
        block->SetCursor(0);
        block->WriteLong(row.fStoredLength);
        block->SetCursor(0);
        GBuffer text;
        EXPECT_EQ(row.fExpected, ThrownID([&] { block->ReadBuffer(text); })) << row.fName;
        EXPECT_EQ(row.fCursorAfter, block->GetCursor()) << row.fName;
    }
}

// The room test counts the length word: a string that leaves it out is
// refused before anything is written.
TEST_F(SharedMemoryTest, StringWriteNeedsRoomForTheLengthWordAndTheBytes)
{
    auto block = Create("Room", 16);
    RawMapping raw(MappingName("Room"));
    ASSERT_TRUE(raw.IsOpen());
    const GBuffer text("hello");  // 5 bytes, 9 with the length word
    for (int32_t room = 5; room <= 9; ++room) {
        std::memset(raw.Bytes() + 4, 0xAA, 16);
        block->SetCursor(16 - room);
        const int32_t thrown = ThrownID([&] { block->WriteBuffer(text); });
        if (room < 9) {
            EXPECT_EQ(cNoRoom, thrown) << room;
            EXPECT_EQ(16 - room, block->GetCursor()) << room;
            const std::vector<unsigned char> payload(raw.Bytes() + 4, raw.Bytes() + 20);
            EXPECT_EQ(std::vector<unsigned char>(16, 0xAA), payload) << room;
        } else {
            EXPECT_EQ(0, thrown);
            EXPECT_EQ(16, block->GetCursor());
            EXPECT_EQ(5, raw.ReadInt32(4 + 7));
            EXPECT_EQ(0, std::memcmp("hello", raw.Bytes() + 4 + 11, 5));
        }
    }
}

TEST_F(SharedMemoryTest, CursorGuardRestoresUnlessReleased)
{
    auto block = Create("Guard", 16);
    block->SetCursor(5);
    {
        GShMemCursorGuard guard(*block);
        block->SetCursor(9);
    }
    EXPECT_EQ(5, block->GetCursor());
    {
        GShMemCursorGuard guard(*block);
        block->SetCursor(9);
        guard.Release();
    }
    EXPECT_EQ(9, block->GetCursor());
}

// ---- Damaged size headers ----------------------------------------------------

// Another process may write any header: nothing is then read or written
// outside the mapping, and every access reports the damage.
TEST_F(SharedMemoryTest, DamagedHeaderGivesTheFrameworksErrorNeverACrash)
{
    auto block = Create("Damaged", 64);
    RawMapping raw(MappingName("Damaged"));
    ASSERT_TRUE(raw.IsOpen());
    for (int32_t header : {INT32_MAX, 1 << 30, 69, 3, 0, -1, INT32_MIN}) {
        raw.WriteInt32(0, header);
        block->SetCursor(8);
        unsigned char bytes[16] = {};
        int32_t value = 0;
        GBuffer text;
        EXPECT_EQ(cReadError, ThrownID([&] { block->GetLength(); })) << header;
        EXPECT_EQ(cReadError, ThrownID([&] { block->Read(bytes, 16); })) << header;
        EXPECT_EQ(cWriteError, ThrownID([&] { block->Write(bytes, 16); })) << header;
        EXPECT_EQ(cReadError, ThrownID([&] { block->ReadLong(value); })) << header;
        EXPECT_EQ(cWriteError, ThrownID([&] { block->WriteLong(1); })) << header;
        EXPECT_EQ(cReadError, ThrownID([&] { block->ReadBuffer(text); })) << header;
        EXPECT_EQ(cWriteError, ThrownID([&] { block->WriteBuffer(GBuffer("x")); })) << header;
        EXPECT_EQ(8, block->GetCursor()) << header;
    }
    raw.WriteInt32(0, 68);
    EXPECT_EQ(64, block->GetLength());
}

// A block opened without a size knows only the mapped region: a header within
// it is taken, one beyond it is damage.
TEST_F(SharedMemoryTest, OpenedBlockIsBoundedByItsMappedRegion)
{
    auto block = Create("Region", 64);
    RawMapping raw(MappingName("Region"));
    ASSERT_TRUE(raw.IsOpen());
    MEMORY_BASIC_INFORMATION region;
    ASSERT_NE(0u, VirtualQuery(raw.Bytes(), &region, sizeof region));
    const int32_t reach = static_cast<int32_t>(region.RegionSize);

    raw.WriteInt32(0, reach);
    GSharedMemory opened(cPath, "Region");
    EXPECT_EQ(reach - 4, opened.GetLength());
    opened.SetCursor(reach - 8);
    opened.WriteLong(9);
    opened.SetCursor(reach - 8);
    int32_t value = 0;
    opened.ReadLong(value);
    EXPECT_EQ(9, value);

    raw.WriteInt32(0, reach + 1);
    EXPECT_EQ(cReadError, ThrownID([&] { opened.GetLength(); }));
    opened.SetCursor(reach - 8);
    EXPECT_EQ(cReadError, ThrownID([&] { opened.ReadLong(value); }));
    raw.WriteInt32(0, 68);
}

// A header that claims the expected size of a smaller mapping is false: the
// mapping has another size.
TEST_F(SharedMemoryTest, HeaderClaimingMoreThanTheMappingHoldsIsAnotherSize)
{
    RawMapping forged(MappingName("Forged"), 68);
    ASSERT_TRUE(forged.IsOpen());
    forged.WriteInt32(0, 100004);
    EXPECT_EQ(cOtherSize, ThrownID([&] { Create("Forged", 100000); }));
}

// ---- Failures of the system ----------------------------------------------------

TEST_F(SharedMemoryTest, BlockNoProcessHoldsCannotBeOpened)
{
    try {
        GSharedMemory block(cPath, "NeverMade");
        FAIL() << "no exception";
    } catch (const GCustomException& inException) {
        EXPECT_EQ(2450, inException.GetExceptionID());
        ASSERT_NE(nullptr, inException.GetCustomText());
        EXPECT_EQ(GTestSupport::AsciiOf(PWin32KernelObjectSupport::GetErrorText(ERROR_FILE_NOT_FOUND)),
                  GTestSupport::AsciiOf(*inException.GetCustomText()));
    }
    // The failed block released its lock and closed its mutex.
    EXPECT_EQ(IPCTestSupport::cMutexAbsent, ProbeMutex("Global\\OrvShLNeverMade"));
    EXPECT_FALSE(PWin32SharedMemory::Exists(cPath, "OrvShDNeverMade"));
}

TEST_F(SharedMemoryTest, SizesTheSystemCannotMakeAreRefused)
{
    for (int32_t size : {-1, INT32_MIN, INT32_MAX, INT32_MAX - 3})
        EXPECT_EQ(2450, ThrownID([&] { Create("BadSize", size); })) << size;
    EXPECT_EQ(2450, ThrownID([&] { Create(std::string(300, 'a').c_str(), 8); }));
    EXPECT_EQ(0, ThrownID([&] { Create("BadSize", 0); }));
    EXPECT_EQ(260, PWin32SharedMemory::GetMaxIDSize());
}

// ---- Locking -------------------------------------------------------------------

TEST_F(SharedMemoryTest, NestedLockScopesTakeTheKernelMutexOnce)
{
    auto block = Create("Nested", 8);
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvShLNested"));
    {
        GSharedMemoryLocker outer(*block);
        {
            const GSharedMemory& constBlock = *block;
            GSharedMemoryLocker inner(constBlock);
            EXPECT_EQ(2, block->GetLockCount());
        }
        EXPECT_EQ(1, block->GetLockCount());
        EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvShLNested"));
    }
    EXPECT_EQ(0, block->GetLockCount());
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvShLNested"));
}

// A block destroyed inside a lock scope releases the mutex exactly once: a
// second block of the identifier that this thread locked keeps it.
TEST_F(SharedMemoryTest, BlockDestroyedWhileLockedReleasesItsLockOnce)
{
    auto keeper = Create("Dropped", 8);
    auto dropped = Create("Dropped", 8);
    GSharedMemoryLocker kept(*keeper);
    // A scope that outlives its block: never ended.
    alignas(GSharedMemoryLocker) unsigned char storage[sizeof(GSharedMemoryLocker)];
    new (storage) GSharedMemoryLocker(*dropped);
    dropped.reset();
    EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvShLDropped"));
}

TEST_F(SharedMemoryTest, DroppedBlockFreesTheMutexForOthers)
{
    auto keeper = Create("Freed", 8);
    auto dropped = Create("Freed", 8);
    alignas(GSharedMemoryLocker) unsigned char storage[sizeof(GSharedMemoryLocker)];
    new (storage) GSharedMemoryLocker(*dropped);
    EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvShLFreed"));
    dropped.reset();
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvShLFreed"));
}

// ---- Other processes -------------------------------------------------------------

// Arguments: identifier, rounds. Counts itself in at offset 4 and waits for
// the other counter (exit code 2 when it does not come in time), then adds 1
// to the integer at offset 0 in each round, reading and writing under one
// lock scope.
G_TEST_CHILD(SharedMemoryCount)
{
    IPCTestSupport::ChildFramework framework;
    GSharedMemory block(cPath, inArguments.at(0).c_str());
    const int rounds = std::stoi(inArguments.at(1));
    int32_t ready = 0;
    {
        GSharedMemoryLocker lock(block);
        block.SetCursor(4);
        block.ReadLong(ready);
        block.SetCursor(4);
        block.WriteLong(ready + 1);
    }
    const GTestSupport::Deadline deadline;
    while (ready < 2) {
        if (deadline.Passed())
            return 2;  // the other counter never came
        block.SetCursor(4);
        block.ReadLong(ready);
    }
    for (int i = 0; i < rounds; ++i) {
        GSharedMemoryLocker lock(block);
        int32_t value = 0;
        block.SetCursor(0);
        block.ReadLong(value);
        sched_yield();  // invites the other process in, were the lock not there
        block.SetCursor(0);
        block.WriteLong(value + 1);
    }
    return 0;
}

TEST_F(SharedMemoryTest, LockScopesExcludeOtherProcesses)
{
    auto block = Create("Counter", 8);
    const pid_t first = GTestSupport::StartChild("SharedMemoryCount", {"Counter", "2000"});
    const pid_t second = GTestSupport::StartChild("SharedMemoryCount", {"Counter", "2000"});
    EXPECT_EQ((std::vector<int>{0, 0}), GTestSupport::WaitChildren({first, second}));
    int32_t value = 0;
    block->SetCursor(0);
    block->ReadLong(value);
    EXPECT_EQ(4000, value);
}

// Argument: identifier. Writes 42 at offset 0 and dies inside the lock scope
// (exit code 9).
G_TEST_CHILD(SharedMemoryDieLocked)
{
    IPCTestSupport::ChildFramework framework;
    GSharedMemory block(cPath, inArguments.at(0).c_str());
    GSharedMemoryLocker lock(block);
    block.WriteLong(42);
    _exit(9);
}

TEST_F(SharedMemoryTest, LockOfADeadProcessPassesToTheNextWaiter)
{
    auto block = Create("Dying", 8);
    ASSERT_EQ(9, GTestSupport::RunChild("SharedMemoryDieLocked", {"Dying"}));
    GSharedMemoryLocker lock(*block);
    int32_t value = 0;
    block->SetCursor(0);
    block->ReadLong(value);
    EXPECT_EQ(42, value);
}

// Argument: identifier. Creates the block and ends normally.
G_TEST_CHILD(SharedMemoryCreateAndLeave)
{
    IPCTestSupport::ChildFramework framework;
    bool created = false;
    GSharedMemory block(cPath, inArguments.at(0).c_str(), 8, created);
    block.WriteLong(1);
    return created ? 0 : 1;
}

TEST_F(SharedMemoryTest, BlockDisappearsWithItsLastHolder)
{
    ASSERT_EQ(0, GTestSupport::RunChild("SharedMemoryCreateAndLeave", {"Ephemeral"}));
    EXPECT_FALSE(PWin32SharedMemory::Exists(cPath, "OrvShDEphemeral"));
    EXPECT_EQ(2450, ThrownID([&] { GSharedMemory block(cPath, "Ephemeral"); }));

    auto block = Create("Kept", 8);
    EXPECT_TRUE(PWin32SharedMemory::Exists(cPath, "OrvShDKept"));
    EXPECT_EQ(1, GTestSupport::RunChild("SharedMemoryCreateAndLeave", {"Kept"}));  // opened, not created
    int32_t value = 0;
    block->ReadLong(value);
    EXPECT_EQ(1, value);
}

// Argument: identifier. Takes the block's lock, writes 1 at offset 0 and
// keeps the lock until killed.
G_TEST_CHILD(SharedMemoryHoldLocked)
{
    IPCTestSupport::ChildFramework framework;
    GSharedMemory block(cPath, inArguments.at(0).c_str());
    GSharedMemoryLocker lock(block);
    block.WriteLong(1);
    for (;;)
        PSystem::MilliSleep(1000);
}

TEST_F(SharedMemoryTest, ALimitedLockGivesUpOnAHolderWithoutTakingIt)
{
    const GSharedMemoryAccess limited(GSharedMemoryAccess::cAuthenticatedUsers, 0);
    bool created = false;
    GSharedMemory block(cPath, "Limited", 8, created, limited);
    const pid_t holder = GTestSupport::StartChild("SharedMemoryHoldLocked", {"Limited"});
    GTestSupport::ChildScope scope({holder});
    // The child holds the lock for good once the 1 it writes under it is in
    // the block, read raw without the lock: a lock found taken before that
    // may be the child's opening of the block, which lets go again.
    RawMapping raw(MappingName("Limited"));
    ASSERT_TRUE(raw.IsOpen());
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return raw.ReadInt32(4) == 1; }, holder));
    EXPECT_EQ(40202, ThrownID([&] { GSharedMemoryLocker lock(block); }));
    EXPECT_EQ(0, block.GetLockCount());
    // A holder that ends passes the lock on.
    GTestSupport::KillChild(holder);
    GSharedMemoryLocker lock(block);
    EXPECT_EQ(1, block.GetLockCount());
}

// The access a block is made with decides who may open its mapping: every
// local user, or its owner alone. Its mutex, named without a session part
// and so shared by the blocks of the identifier in every session, is open to
// every user either way.
TEST_F(SharedMemoryTest, TheAccessDecidesWhoMayOpenTheMappingAndTheMutexIsEveryUsers)
{
    using IPCTestSupport::SharingOf;
    const struct {
        GSharedMemoryAccess::Sharing fSharing;
        IPCTestSupport::ObjectSharing fWho;
    } cCases[] = {{GSharedMemoryAccess::cAuthenticatedUsers, IPCTestSupport::cEveryUser},
                  {GSharedMemoryAccess::cCurrentUserOnly, IPCTestSupport::cMakerOnly}};
    for (const auto& test : cCases) {
        const std::string id = "Access" + std::to_string(getpid()) + "_" + std::to_string(test.fWho);
        bool created = false;
        GSharedMemory block(cPath, id.c_str(), 8, created, GSharedMemoryAccess(test.fSharing, -1));
        ASSERT_TRUE(created);
        EXPECT_EQ(test.fWho, SharingOf(MappingName(id.c_str())));
        EXPECT_EQ(IPCTestSupport::cEveryUser, SharingOf("Global\\OrvShL" + id));
    }
}

// Memory running out while a block of the caller's own is made or opened,
// each allocation of the step failing in turn, is told as memory running
// out: never as a block that another user holds, nor as a general failure.
TEST_F(SharedMemoryTest, MemoryRunningOutForABlockOfTheCallersOwnIsToldAsSuch)
{
    using namespace HostRuntime;
    const GSharedMemoryAccess own(GSharedMemoryAccess::cCurrentUserOnly, GSharedMemoryAccess::cWithoutLimit);
    const std::string kept = "OwnKept" + std::to_string(getpid());
    const std::string made = "OwnMade" + std::to_string(getpid());
    bool created = false;
    GSharedMemory opened(cPath, kept.c_str(), 8, created, own);
    std::string wrong;  // the first few
    int wrongCount = 0;
    for (const bool opening : {false, true}) {
        for (uint64_t nth = 1;; ++nth) {
            FailAllocationAt(nth, Attempts::All, Callers::ThisModule);
            try {
                if (opening) {
                    GSharedMemory block(cPath, kept.c_str(), own);
                } else {
                    GSharedMemory block(cPath, made.c_str(), 8, created, own);
                }
            } catch (const GException& inFailure) {
                if (inFailure.GetExceptionID() != GMessageIDs::cOutOfMemory &&
                    !PWin32KernelObjectException::IsOutOfMemory(inFailure) && ++wrongCount <= 5)
                    wrong += std::string(opening ? "opening" : "making") + ", allocation " + std::to_string(nth) +
                             ": " + GTestSupport::Utf8Of(inFailure.GetFullDescription()) + "\n";
            } catch (const std::bad_alloc&) {
            }
            const bool reached = GetAttemptsSince(Attempts::All) >= nth;
            FailAllocationAt(0);
            if (!reached)
                break;
        }
    }
    EXPECT_EQ(0, wrongCount) << wrong;
}

// ---- Names -------------------------------------------------------------------------

// The process table of session 1 and the queue of process 4242 with number
// 17, named as the peer names them.
TEST_F(SharedMemoryTest, BlocksAreNamedAsThePeerNamesThem)
{
    ASSERT_FALSE(PSystem::GetOSCode() >= 3003 && PSystem::GetOSCode() <= 3008);
    GShMemID::Initialize();
    const GBuffer path = GSessionInfo::GetInstance()->GetMemoryPath(1);
    bool created = false;
    GSharedMemory table(path, GShMemID::GetSpecialID(201), 8204, created);
    const GShMemID queueID =
        GShMemID::GetSpecialID(1) + GShMemID("4242") + GShMemID::GetSpecialID(101) + GShMemID("17");
    GSharedMemory queue(path, queueID, 32768, created);
    GSharedMemoryLocker lock(table);
    EXPECT_TRUE(IPCTestSupport::OtherProcessFindsMapping("Session\\1\\OrvShDGIPC"));
    EXPECT_TRUE(IPCTestSupport::OtherProcessFindsMapping("Session\\1\\OrvShDP4242MQ17"));
    EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvShLGIPC"));
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvShLP4242MQ17"));
}

// Makes block "Named" in the current session's namespace on the version of
// the case and checks the names the system knows. Exit code 0, or the
// number of the failed check.
G_TEST_CHILD(SharedMemoryNamesOnVersion)
{
    const IPCTestSupport::WindowsVersion& version = Versions().at(std::stoul(inArguments.at(0)));
    IPCTestSupport::RunAs(version);
    IPCTestSupport::ChildFramework framework;
    if (PSystem::GetOSCode() != version.fOsCode)
        return 1;
    const bool sessions = version.fOsCode < 3003 || version.fOsCode > 3007;
    const bool globalMutex = version.fOsCode < 3003 || version.fOsCode > 3008;
    GSessionInfo* info = GSessionInfo::GetInstance();
    bool created = false;
    GSharedMemory block(info->GetMemoryPath(info->GetCurrentSessionID()), "Named", 8, created);
    const std::string session = std::to_string(Win32Shim::GetSettings().SessionId);
    RawMapping mapping(sessions ? "Session\\" + session + "\\OrvShDNamed" : "OrvShDNamed");
    if (!mapping.IsOpen() || mapping.ReadInt32(0) != 12)
        return 2;
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, globalMutex ? "Global\\OrvShLNamed" : "OrvShLNamed");
    if (!mutex)
        return 3;
    CloseHandle(mutex);
    return 0;
}

class SharedMemoryVersionTest : public testing::TestWithParam<size_t> {};

TEST_P(SharedMemoryVersionTest, NamespacesFollowTheVersion)
{
    EXPECT_EQ(0, GTestSupport::RunChild("SharedMemoryNamesOnVersion", {std::to_string(GetParam())}))
        << "1 OS code, 2 mapping name, 3 mutex name";
}

INSTANTIATE_TEST_SUITE_P(Versions, SharedMemoryVersionTest, testing::Range<size_t>(0, Versions().size()),
                         IPCTestSupport::VersionName);

}  // namespace SharedMemoryTestLocal
}  // namespace
