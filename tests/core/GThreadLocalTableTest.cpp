// Tables per thread: made on first request, found without making, given up
// into a pool of at most five spare tables and taken from it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "core/GThreadLocalTable.h"
#include "tests/core/GCoreTestSupport.h"

namespace {
namespace GThreadLocalTableTestLocal {

using GCoreTestSupport::RunOnOtherThread;


// Checks that GThreadLocalTable gives each thread a table of its own and reuses tables that were
// given up. GetTable makes the calling thread's table or takes a spare one, while FindTable and
// GetCount only look. Release gives the table back only when it is empty, so a thread has to clear
// it first. The last two tests run several threads at once against the shared pool.
TEST(GThreadLocalTable, EachThreadHasItsOwnTableMadeOnFirstRequest)
{
    GThreadLocalTable<int32_t> tables;
    EXPECT_EQ(tables.FindTable(), nullptr);
    EXPECT_EQ(tables.GetCount(), 0);
    EXPECT_EQ(tables.GetThreadCount(), 0);  // looking made nothing

    GTable<int32_t>& mine = tables.GetTable();
    EXPECT_EQ(&tables.GetTable(), &mine);
    EXPECT_EQ(tables.FindTable(), &mine);
    mine.Append(1);
    mine.Append(2);
    EXPECT_EQ(tables.GetCount(), 2);

    RunOnOtherThread([&] {
        EXPECT_EQ(tables.FindTable(), nullptr);
        EXPECT_EQ(tables.GetCount(), 0);
        GTable<int32_t>& theirs = tables.GetTable();
        EXPECT_NE(&theirs, &mine);
        theirs.Append(3);
    });
    // The other thread did not release its filled table, so it still counts, while GetCount sees
    // only the two elements of this thread.
    EXPECT_EQ(tables.GetThreadCount(), 2);
    EXPECT_EQ(tables.GetCount(), 2);
}

TEST(GThreadLocalTable, ReleasedEmptyTablesAreReusedByTheNextThread)
{
    GThreadLocalTable<int32_t> tables;
    GTable<int32_t>* released = nullptr;
    RunOnOtherThread([&] {
        GTable<int32_t>& table = tables.GetTable();
        table.Append(1);
        tables.Release();  // not empty: kept
        EXPECT_EQ(tables.FindTable(), &table);
        table.RemoveAll();
        tables.Release();
        EXPECT_EQ(tables.FindTable(), nullptr);
        released = &table;
    });
    EXPECT_EQ(tables.GetSpareTableCount(), 1);
    EXPECT_EQ(tables.GetThreadCount(), 0);
    // The same address proves that the spare table was taken from the pool and not a new one made.
    EXPECT_EQ(&tables.GetTable(), released);
    EXPECT_EQ(tables.GetSpareTableCount(), 0);
    tables.Release();
    tables.Release();  // nothing left to release
    EXPECT_EQ(tables.GetSpareTableCount(), 1);
}

TEST(GThreadLocalTable, ThePoolKeepsAtMostFiveSpareTables)
{
    GThreadLocalTable<int32_t> tables;
    const int cThreads = 8;
    std::promise<void> allHaveTables;
    std::shared_future<void> go(allHaveTables.get_future());
    std::vector<std::promise<void>> made(cThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i) {
        // The index is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            tables.GetTable().Append(i);
            made[i].set_value();
            // Keeps all eight tables in use at the same time. A thread that released early could
            // pass its table on to a later one, and fewer tables would reach the pool.
            go.wait();
            tables.GetTable().RemoveAll();
            tables.Release();
        });
    }
    for (auto& promise : made)
        promise.get_future().wait();
    EXPECT_EQ(tables.GetThreadCount(), cThreads);
    allHaveTables.set_value();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(tables.GetThreadCount(), 0);
    // Eight tables were released; the pool took five and gave up the other three.
    EXPECT_EQ(tables.GetSpareTableCount(), 5);
}

TEST(GThreadLocalTable, ManyThreadsAtOnceKeepTheirOwnElements)
{
    GThreadLocalTable<int32_t> tables;
    std::vector<std::thread> threads;
    // One slot for each thread, so counting needs no lock.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                GTable<int32_t>& table = tables.GetTable();
                table.Append(t);
                table.Append(round);
                // A table shared with another thread, or reused before it was empty, would show a
                // wrong count or foreign values.
                if (tables.GetCount() != 2 || table[0] != t || table[1] != round)
                    ++failures[t];
                table.RemoveAll();
                tables.Release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(6, 0));
    EXPECT_LE(tables.GetSpareTableCount(), 5);
}

}  // namespace GThreadLocalTableTestLocal
}  // namespace
