// GAllocationStatistics: the usage records and counters of registered
// blocks, the mebibyte count, the report file, and the busy mark after a
// failed report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "core/GAllocationStatistics.h"
#include "core/GException.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32Shim.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GExceptionTestSupport.h"

namespace {
namespace GAllocationStatisticsTestLocal {

using GTestSupport::LinuxOf;
using GTestSupport::ReadContent;

typedef GAllocationStatistics::GBlockUsage Usage;

// Distinct block addresses; the registry never touches the memory.
void* Block(uintptr_t inNumber)
{
    // Addresses start at 0x10000 and lie 16 apart, so Block(0) is not null and Block(1) is
    // 0x10010. They are keys only and must not be dereferenced.
    return reinterpret_cast<void*>(0x10000 + 16 * inNumber);
}

// Looks up one size record. A missing record is reported without ending the test, so the caller
// still gets a usage back.
Usage UsageOf(const GAllocationStatistics& inStats, int32_t inSize)
{
    // No expected count is negative, so a lookup that fills nothing also fails the comparisons
    // made in ExpectUsage instead of passing by chance.
    Usage usage{-1, -1, -1, -1};
    EXPECT_TRUE(inStats.GetBlockUsage(inSize, usage)) << "no record of size " << inSize;
    return usage;
}

// Compares a whole record. inSize must be the rounded size: a block registered with 3 bytes is
// found under 4.
void ExpectUsage(const GAllocationStatistics& inStats, int32_t inSize, int32_t inMax, int32_t inCurrent,
                 int32_t inTotal)
{
    const Usage usage = UsageOf(inStats, inSize);
    EXPECT_EQ(usage.fSize, inSize);
    EXPECT_EQ(usage.fMax, inMax) << "size " << inSize;
    EXPECT_EQ(usage.fCurrent, inCurrent) << "size " << inSize;
    EXPECT_EQ(usage.fTotal, inTotal) << "size " << inSize;
}

class GAllocationStatisticsTest : public GExceptionTestSupport::GExceptionTestBase {
protected:
    // "C:/allocstats/<test>", empty.
    std::string TestFolder() const
    {
        // Naming the folder after the running test keeps the report tests from touching each
        // other's files.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string folder = std::string("C:/allocstats/") + test->name();
        // With an error code, remove_all does not throw if the old folder cannot be deleted; the
        // create_directories call after it still throws on failure.
        std::error_code ignored;
        std::filesystem::remove_all(LinuxOf(folder), ignored);
        std::filesystem::create_directories(LinuxOf(folder));
        return folder;
    }
};

// ---- Records and counters -------------------------------------------------------------

TEST_F(GAllocationStatisticsTest, RecordsRoundedSizesCurrentMaxAndTotal)
{
    GAllocationStatistics stats;
    stats.RegisterBlock(Block(1), 3);  // rounds to 4
    stats.RegisterBlock(Block(2), 8);
    stats.RegisterBlock(Block(3), 8);
    EXPECT_EQ(stats.GetCurrentBytesAllocated(), 20);
    stats.UnRegisterBlock(Block(2));

    // Blocks 2 and 3 were live together, so the maximum is 2; one release lowers only the current
    // count, and the total stays 2.
    ExpectUsage(stats, 8, 2, 1, 2);
    ExpectUsage(stats, 4, 1, 1, 1);
    EXPECT_EQ(stats.GetCurrentBytesAllocated(), 12);
    // The peak was 4 + 8 + 8 = 20 bytes, and releasing 8 does not lower it.
    EXPECT_EQ(stats.GetMaxBytesAllocated(), 20);
    EXPECT_EQ(stats.GetNumBlocks(), 2);
    int32_t size = 0;
    EXPECT_FALSE(stats.GetBlockSize(Block(2), size));
    EXPECT_TRUE(stats.GetBlockSize(Block(1), size));
    EXPECT_EQ(size, 4);

    // A new block of a released size counts again; the maximum stays until
    // exceeded.
    stats.RegisterBlock(Block(4), 5);  // rounds to 8
    ExpectUsage(stats, 8, 2, 2, 3);
    stats.RegisterBlock(Block(5), 6);
    ExpectUsage(stats, 8, 3, 3, 4);
    // Block 4 brings the live bytes from 12 back to 20, which only equals the peak; block 5 then
    // raises both to 28.
    EXPECT_EQ(stats.GetMaxBytesAllocated(), 28);
    EXPECT_FALSE(stats.IsBusy());
}

TEST_F(GAllocationStatisticsTest, RoundsUpToMultiplesOfFour)
{
    // Multiples of four, zero included, stay as they are; others go up to the next one, such as 5
    // to 8.
    const int32_t cases[][2] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {127, 128}, {2049, 2052}};
    for (const auto& test : cases)
        EXPECT_EQ(GAllocationStatistics::RoundSize(test[0]), test[1]) << test[0];
}

TEST_F(GAllocationStatisticsTest, ReleasingUnknownBlocksChangesNothing)
{
    GAllocationStatistics stats;
    stats.RegisterBlock(Block(1), 16);
    stats.UnRegisterBlock(Block(9));
    stats.UnRegisterBlock(nullptr);
    stats.UnRegisterBlock(Block(1));
    stats.UnRegisterBlock(Block(1));  // released twice: the second changes nothing
    // The record outlives its last block: current falls to 0 while maximum and total keep 1.
    ExpectUsage(stats, 16, 1, 0, 1);
    EXPECT_EQ(stats.GetCurrentBytesAllocated(), 0);
    EXPECT_EQ(stats.GetMaxBytesAllocated(), 16);
    EXPECT_EQ(stats.GetNumBlocks(), 0);
}

// Requested bytes move to the mebibyte count only while the remainder
// exceeds one mebibyte: exactly 1048576 bytes stay a remainder.
struct MegabyteCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only characters
    // that GoogleTest accepts there.
    const char* fName;
    std::vector<int32_t> fSizes;
    int32_t fMegabytes;
    // Counted in rounded bytes, so a final request of 1 byte leaves 4 here.
    int32_t fRemainder;
};

// In FourBytesBeyond, 1048576 + 4 exceeds one mebibyte, so one moves to the count and 4 bytes
// stay. A block of seven mebibytes moves only six, because the last 1048576 bytes no longer exceed
// the limit.
const MegabyteCase cMegabyteCases[] = {
    {"Nothing", {}, 0, 0},
    {"ExactlyOneMebibyte", {1048576}, 0, 1048576},
    {"OneMebibyteInSmallBlocks", {524288, 262144, 262144}, 0, 1048576},
    {"FourBytesBeyond", {1048576, 1}, 1, 4},
    {"OneBlockJustBeyond", {1048577}, 1, 4},
    {"ThreeMebibytes", {1048576, 1048576, 1048576}, 2, 1048576},
    {"LargeBlock", {5 * 1048576 + 4}, 5, 4},
    {"LargeBlockEndingOnAMebibyte", {7 * 1048576}, 6, 1048576},
};

class GAllocationStatisticsMegabyteTest : public GAllocationStatisticsTest,
                                          public testing::WithParamInterface<MegabyteCase> {};

TEST_P(GAllocationStatisticsMegabyteTest, CountsWholeMebibytesBeyondTheRemainder)
{
    const MegabyteCase& test = GetParam();
    GAllocationStatistics stats;
    // Numbers run from 1 and the final value is the block count, which the release loop uses to
    // rebuild the same addresses.
    uintptr_t number = 0;
    for (int32_t size : test.fSizes)
        stats.RegisterBlock(Block(++number), size);
    EXPECT_EQ(stats.GetMegabytesRequested(), test.fMegabytes);
    EXPECT_EQ(stats.GetBytesRequested(), test.fRemainder);
    // Releases do not give requested bytes back.
    for (uintptr_t i = 1; i <= number; ++i)
        stats.UnRegisterBlock(Block(i));
    EXPECT_EQ(stats.GetMegabytesRequested(), test.fMegabytes);
    EXPECT_EQ(stats.GetBytesRequested(), test.fRemainder);
}

INSTANTIATE_TEST_SUITE_P(Cases, GAllocationStatisticsMegabyteTest, testing::ValuesIn(cMegabyteCases),
                         [](const testing::TestParamInfo<MegabyteCase>& inInfo) { return inInfo.param.fName; });

TEST_F(GAllocationStatisticsTest, ManyBlocksKeepTheirRecords)
{
    // Enough blocks and sizes to grow both dictionaries several times.
    GAllocationStatistics stats;
    // Sizes cycle through 4, 8, ... 200, so each of the 50 sizes gets 3000 / 50 = 60 blocks.
    for (uintptr_t i = 0; i < 3000; ++i)
        stats.RegisterBlock(Block(i), static_cast<int32_t>(4 * (1 + i % 50)));
    for (uintptr_t i = 0; i < 3000; i += 2)
        stats.UnRegisterBlock(Block(i));
    EXPECT_EQ(stats.GetNumBlocks(), 1500);
    for (int32_t k = 0; k < 50; ++k) {
        // Sizes of even k were registered at even i only (i % 50 == k).
        const bool allReleased = k % 2 == 0;
        // All registrations come before the first release, so the maximum is 60 for every size,
        // even those whose blocks are all gone.
        ExpectUsage(stats, 4 * (1 + k), 60, allReleased ? 0 : 60, 60);
    }
}

TEST_F(GAllocationStatisticsTest, CopiesHoldTheSameRecordsAndCountIndependently)
{
    GAllocationStatistics stats;
    stats.RegisterBlock(Block(1), 3);
    stats.RegisterBlock(Block(2), 1048576);
    stats.RegisterBlock(Block(3), 8);
    // Leaves a record of size 8 with no live block, to show that copying keeps such records too.
    stats.UnRegisterBlock(Block(3));

    GAllocationStatistics copy(stats);
    GAllocationStatistics assigned;
    // Gives the target a record of its own, so the lookup of size 100 below proves that assignment
    // replaces the old contents rather than merging them.
    assigned.RegisterBlock(Block(7), 100);
    assigned = stats;
    for (const GAllocationStatistics* other : {&copy, &assigned}) {
        EXPECT_FALSE(other->IsBusy());
        EXPECT_EQ(other->GetNumBlocks(), 2);
        EXPECT_EQ(other->GetCurrentBytesAllocated(), stats.GetCurrentBytesAllocated());
        EXPECT_EQ(other->GetMaxBytesAllocated(), stats.GetMaxBytesAllocated());
        EXPECT_EQ(other->GetMegabytesRequested(), 1);
        // The requests add up to 4 + 1048576 + 8 = 1048588 bytes: one whole mebibyte and a
        // remainder of 12.
        EXPECT_EQ(other->GetBytesRequested(), 12);
        ExpectUsage(*other, 8, 1, 0, 1);
        Usage unused;
        EXPECT_FALSE(other->GetBlockUsage(100, unused));
    }
    // Releasing in the copy must leave the source's block count and size 4 record alone, so the
    // two cannot share their dictionaries.
    copy.UnRegisterBlock(Block(1));
    EXPECT_EQ(copy.GetNumBlocks(), 1);
    EXPECT_EQ(stats.GetNumBlocks(), 2);
    ExpectUsage(stats, 4, 1, 1, 1);
}

TEST_F(GAllocationStatisticsTest, InstanceIsInstalledNotMade)
{
    // Needs a process with no registry installed; the test ends by installing null, which restores
    // that state.
    ASSERT_EQ(GAllocationStatistics::GetInstance(), nullptr);
    GAllocationStatistics* first = new GAllocationStatistics;
    // Ownership passes to the class here, so the test never deletes the registry itself.
    GAllocationStatistics::SetInstance(first);
    EXPECT_EQ(GAllocationStatistics::GetInstance(), first);
    // Installing the installed registry again keeps it alive.
    GAllocationStatistics::SetInstance(first);
    first->RegisterBlock(Block(1), 4);
    EXPECT_EQ(GAllocationStatistics::GetInstance()->GetNumBlocks(), 1);
    // The pointer first dangles from here on, so later checks go through GetInstance.
    GAllocationStatistics::SetInstance(new GAllocationStatistics);  // deletes the first
    EXPECT_EQ(GAllocationStatistics::GetInstance()->GetNumBlocks(), 0);
    GAllocationStatistics::SetInstance(nullptr);
    EXPECT_EQ(GAllocationStatistics::GetInstance(), nullptr);
}

// ---- The report -------------------------------------------------------------------------

TEST_F(GAllocationStatisticsTest, ReportListsSizesAscendingWithCRLF)
{
    // The two inner folders do not exist yet, so the report has to create them.
    const std::string path = TestFolder() + "/missing/deeper/stats.txt";
    GAllocationStatistics stats;
    stats.RegisterBlock(Block(1), 12);
    stats.RegisterBlock(Block(2), 1048576);
    stats.RegisterBlock(Block(3), 12);
    stats.RegisterBlock(Block(4), 3);
    stats.RegisterBlock(Block(5), 8);
    stats.UnRegisterBlock(Block(1));
    stats.RegisterBlock(Block(6), 7);

    // The peak is 12 + 1048576 + 12 + 4 + 8 = 1048612; after block 1 goes, block 6 brings the live
    // bytes only to 1048608. The Num column holds the total, not the current count: size 12 shows
    // 2 although one block is live. The last column is size times maximum, 12 * 2 = 24.
    stats.DumpAllocationStats(GPathName(path.c_str()));
    EXPECT_EQ(ReadContent(path),
              "Num megabytes requested: 1\r\n"
              "Max bytes allocated: 1048612\r\n"
              "Size\tMax\tNum\tMaxNumBytes\r\n"
              "4\t1\t1\t4\r\n"
              "8\t2\t2\t16\r\n"
              "12\t2\t2\t24\r\n"
              "1048576\t1\t1\t1048576\r\n");
    EXPECT_FALSE(stats.IsBusy());
    // The registry goes on recording after a report.
    stats.RegisterBlock(Block(7), 4);
    ExpectUsage(stats, 4, 2, 2, 2);
}

TEST_F(GAllocationStatisticsTest, ReportReplacesAnExistingFileAndMayBeEmpty)
{
    const std::string path = TestFolder() + "/stats.txt";
    {
        // The inner scope closes the stream, so the old content is on disk before the report opens
        // the file. Its 500 bytes are longer than the empty report, so a file that was not
        // truncated would show a tail of x.
        std::ofstream old(LinuxOf(path), std::ios::binary);
        old << std::string(500, 'x');
    }
    GAllocationStatistics stats;
    stats.DumpAllocationStats(GPathName(path.c_str()));
    EXPECT_EQ(ReadContent(path),
              "Num megabytes requested: 0\r\n"
              "Max bytes allocated: 0\r\n"
              "Size\tMax\tNum\tMaxNumBytes\r\n");
}

TEST_F(GAllocationStatisticsTest, LastColumnDoesNotOverflow)
{
    const std::string path = TestFolder() + "/stats.txt";
    GAllocationStatistics stats;
    for (uintptr_t i = 0; i < 3; ++i)
        stats.RegisterBlock(Block(i), 1024 * 1024 * 1024);  // 3 GiB in all
    stats.DumpAllocationStats(GPathName(path.c_str()));
    const std::string report = ReadContent(path);
    // 3 * 1073741824 is 3221225472, beyond the int32_t limit of 2147483647, so the product must be
    // formed in a wider type.
    EXPECT_NE(report.find("1073741824\t3\t3\t3221225472\r\n"), std::string::npos) << report;
}

TEST_F(GAllocationStatisticsTest, FailedReportRaisesWithThePathAndLeavesTheRegistryRecording)
{
    // The report's path is an existing folder: the file cannot be made.
    const std::string folder = TestFolder() + "/taken";
    std::filesystem::create_directories(LinuxOf(folder));
    GAllocationStatistics stats;
    stats.RegisterBlock(Block(1), 8);

    std::string description;
    // Stays 0 if nothing is caught, which makes the check after the try block fail as well.
    int32_t errorCode = 0;
    try {
        stats.DumpAllocationStats(GPathName(folder.c_str()));
        // Reached only if no exception was raised; without it, a report that wrongly succeeds
        // would be noticed only through the later checks.
        ADD_FAILURE() << "a folder was opened as the report file";
    } catch (const PWin32SystemException& e) {
        errorCode = e.GetSystemErrorCode();
        description = GExceptionTestSupport::Readable(e.GetLngFullDescription());
    }
    EXPECT_NE(errorCode, 0);
    std::string native = folder;
    // The description shows the path with backslashes, so the expected prefix is converted before
    // comparing.
    std::replace(native.begin(), native.end(), '/', '\\');
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(description.rfind(native + ": ", 0), 0u) << description;

    // A busy mark left set by the failure would show here; the register and release that follow
    // prove that both paths still update the records.
    EXPECT_FALSE(stats.IsBusy());
    stats.RegisterBlock(Block(2), 8);
    ExpectUsage(stats, 8, 2, 2, 2);
    stats.UnRegisterBlock(Block(1));
    ExpectUsage(stats, 8, 2, 1, 2);
}

}  // namespace GAllocationStatisticsTestLocal
}  // namespace
