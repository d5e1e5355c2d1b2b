// Interned names: sharing of entries, hashes, borrowed C texts, the empty
// name, and interning from several threads.
#include "core/GName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

// Reaches the name table's lock, so that a test can hold it on another thread.
class GNameTestAccess {
public:
    static GMutex& Mutex() { return GName::GetNamesDictAndMutex().fMutex; }
};

namespace {
namespace GNameTestLocal {

// Holds the name table's lock on a thread of its own until Release.
class TableLockHolder {
public:
    TableLockHolder()
    {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        fThread = std::thread([this, &locked] {
            GMutexLocker locker(GNameTestAccess::Mutex());
            locked.set_value();
            fRelease.get_future().wait();
        });
        isLocked.wait();
    }
    ~TableLockHolder() { Release(); }

    void Release()
    {
        if (fThread.joinable()) {
            fRelease.set_value();
            fThread.join();
        }
    }

private:
    std::promise<void> fRelease;
    std::thread fThread;
};

TEST(GNameTest, EqualBytesShareOneEntry)
{
    GName fromText("GNameTest.shared");
    GName fromBuffer(GBuffer("GNameTest.shared"));
    GName later;
    later.SetBuffer(GBuffer("GNameTest.shared"));

    EXPECT_TRUE(fromText == fromBuffer);
    EXPECT_TRUE(fromText == later);
    EXPECT_EQ(&fromText.GetBuffer(), &fromBuffer.GetBuffer());
    EXPECT_EQ(&fromText.GetBuffer(), &later.GetBuffer());
    EXPECT_EQ(static_cast<const char*>(fromText), static_cast<const char*>(later));
    EXPECT_EQ(fromText.GetHash(), GBuffer("GNameTest.shared").GetHash());
    EXPECT_EQ(fromText.GetHash(), later.GetHash());
    EXPECT_STREQ(later, "GNameTest.shared");
}

TEST(GNameTest, DifferentBytesGetDifferentEntries)
{
    const unsigned char withNul[] = {'a', 0, 'b'};
    const unsigned char prefix[] = {'a'};
    GName a(GBuffer(withNul, 3));
    GName b(GBuffer(prefix, 1));
    GName c("GNameTest.Case");
    GName d("GNameTest.case");

    EXPECT_TRUE(a != b);
    EXPECT_TRUE(c != d);
    EXPECT_EQ(a.GetBuffer().GetLength(), 3);
    EXPECT_EQ(0, std::memcmp(a.GetBuffer().GetRawData(), withNul, 3));
    EXPECT_STREQ(b, "a");
}

TEST(GNameTest, CopyAssignAndReset)
{
    GName first("GNameTest.first");
    GName second("GNameTest.second");
    GName copy(first);
    EXPECT_TRUE(copy == first);

    copy = second;
    EXPECT_TRUE(copy == second);
    EXPECT_STREQ(copy, "GNameTest.second");

    // Re-setting takes the other entry; the entry left behind stays intact.
    copy.SetBuffer(GBuffer("GNameTest.first"));
    EXPECT_TRUE(copy == first);
    EXPECT_STREQ(second, "GNameTest.second");
}

TEST(GNameTest, TheEmptyName)
{
    GName empty;
    EXPECT_EQ(empty.GetHash(), 0u);
    EXPECT_TRUE(empty.GetBuffer().IsEmpty());
    EXPECT_STREQ(empty, "");
    EXPECT_TRUE(empty == GName());

    // Zero bytes are interned like any bytes: one shared entry, distinct
    // from the empty name, with the hash of zero bytes.
    GName none("");
    GName nullText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(none == nullText);
    EXPECT_TRUE(none == GName(GBuffer()));
    EXPECT_TRUE(none != empty);
    EXPECT_EQ(none.GetHash(), GBuffer().GetHash());
    EXPECT_STREQ(none, "");
}

TEST(GNameTest, CTextIsBorrowedAndBufferBytesAreCopied)
{
    static const char cText[] = "GNameTest.borrowed";
    GName borrowed(cText);
    EXPECT_EQ(reinterpret_cast<const char*>(borrowed.GetBuffer().GetRawData()), cText);
    EXPECT_EQ(static_cast<const char*>(borrowed), cText);

    // Bytes from an owned buffer are copied: the name outlives and ignores
    // changes of its source.
    GName owned;
    {
        GBuffer source("GNameTest.owned");
        owned.SetBuffer(source);
        source[0] = 'X';
        EXPECT_NE(owned.GetBuffer().GetRawData(), source.GetRawData());
    }
    EXPECT_STREQ(owned, "GNameTest.owned");

    // Borrowed bytes without a terminator still read as a terminated text.
    static const char cUnterminated[] = "GNameTest.cutXYZ";
    GBuffer cut;
    cut.SetFromStatic(cUnterminated, 13, 13);
    GName fromCut(cut);
    EXPECT_STREQ(fromCut, "GNameTest.cut");
    EXPECT_TRUE(fromCut == GName("GNameTest.cut"));
}

TEST(GNameTest, EntriesStayPutWhileTheTableGrows)
{
    GName first("GNameTest.grow.first");
    const GBuffer* firstEntry = &first.GetBuffer();
    std::vector<std::string> texts;
    std::vector<GName> names;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back("GNameTest.grow." + std::to_string(i));
        names.emplace_back(GBuffer(texts.back().c_str()));
    }
    for (int i = 0; i < 3000; ++i) {
        GName again(GBuffer(texts[i].c_str()));
        ASSERT_TRUE(again == names[i]) << texts[i];
        ASSERT_STREQ(again, texts[i].c_str());
    }
    EXPECT_EQ(&GName(GBuffer("GNameTest.grow.first")).GetBuffer(), firstEntry);
    EXPECT_TRUE(names[0] != names[1]);
}

TEST(GNameTest, ResettingTheSameBytesTakesNoLock)
{
    GName name("GNameTest.nolock");
    TableLockHolder holder;

    // Same bytes: must finish while another thread holds the table.
    std::future<bool> same = std::async(std::launch::async, [&name] {
        name.SetBuffer(GBuffer("GNameTest.nolock"));
        return true;
    });
    // New bytes: must wait for the table.
    GName other;
    std::future<void> fresh = std::async(std::launch::async, [&other] {
        other.SetBuffer(GBuffer("GNameTest.nolock.other"));
    });

    const bool sameFinished = same.wait_for(GTestSupport::cChildDeadline) == std::future_status::ready;
    const bool freshWaited = fresh.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
    holder.Release();
    EXPECT_TRUE(sameFinished);
    EXPECT_TRUE(same.get());
    fresh.get();
    EXPECT_TRUE(freshWaited);
    EXPECT_STREQ(other, "GNameTest.nolock.other");
}

TEST(GNameTest, ThreadsInterningTheSameTextsShareEntries)
{
    constexpr int cThreads = 8;
    constexpr int cTexts = 200;
    // Per thread: (text index, the name it made).
    std::vector<std::vector<std::pair<int, GName>>> results(cThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([t, &results] {
            for (int i = 0; i < cTexts; ++i) {
                // Each thread walks the texts in another order.
                const int index = (i * 7 + t * 13) % cTexts;
                const std::string text = "GNameTest.thread." + std::to_string(index);
                results[t].emplace_back(index, GName(GBuffer(text.c_str())));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < cThreads; ++t) {
        ASSERT_EQ(results[t].size(), size_t(cTexts));
        for (const std::pair<int, GName>& made : results[t]) {
            const std::string text = "GNameTest.thread." + std::to_string(made.first);
            ASSERT_TRUE(made.second == GName(GBuffer(text.c_str()))) << text;
            ASSERT_STREQ(made.second, text.c_str());
        }
    }
}

}  // namespace GNameTestLocal
}  // namespace
