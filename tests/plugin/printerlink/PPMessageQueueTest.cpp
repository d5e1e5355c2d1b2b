// The printer-processor message queue: the record layout read from the raw
// mapping, the room of an empty queue, the add-once form, reading in order,
// foreign records, taking a record back, and damage.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/GException.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/BufferText.h"

namespace PPMessageQueueTests {

using IPCTestSupport::RawMapping;
using IPCTestSupport::ThrownID;
using namespace PrinterLinkTestSupport;

namespace {

// Each test drives the queue through fQueue and checks or alters the same bytes through fView, a
// raw view of the same mapping. Offsets given to RawOffset count from the version field, just past
// the mapping's size field.
class PPMessageQueueTest : public LinkSuite {
protected:
    void SetUp() override
    {
        bool created = false;
        fQueue.reset(new GPPIPCMessageQueue(CurrentSession(), 4711, 99, created));
        // The offsets below assume an empty queue, so a mapping that another holder had kept alive
        // under this name must stop the test here.
        ASSERT_TRUE(created);
        // Opened by name, so the queue has to exist first.
        fView.reset(new RawMapping(QueueName(CurrentSession(), 4711, 99)));
        ASSERT_TRUE(fView->IsOpen());
    }
    std::unique_ptr<GPPIPCMessageQueue> fQueue;
    std::unique_ptr<RawMapping> fView;
};

TEST_F(PPMessageQueueTest, RecordLayout)
{
    EXPECT_EQ(GBuffer("P4711MQ99"), GPPIPCMessageQueue::ConvertToMemoryID(4711, 99).GetBuffer());
    EXPECT_EQ(32772, fView->ReadInt32(0));  // the size field: the payload and itself
    EXPECT_EQ(1, fView->ReadInt32(RawOffset(0)));
    // The end of the used part, counted from the version field: 8 means no records, as the version
    // and this field take 8 bytes themselves.
    EXPECT_EQ(8, fView->ReadInt32(RawOffset(4)));

    ASSERT_TRUE(fQueue->TryToAddRawMessage(321, 145, GTestSupport::BufferOf("0123456789")));
    // A record is five 4-byte fields and its data: tag, length, sender, message ID, data size.
    // Here 8 + 20 + 10 = 38.
    EXPECT_EQ(38, fView->ReadInt32(RawOffset(4)));
    EXPECT_EQ(1, fView->ReadInt32(RawOffset(8)));
    // The length leaves out the tag and itself: 12 bytes for the three other fields plus 10 of
    // data.
    EXPECT_EQ(22, fView->ReadInt32(RawOffset(12)));
    EXPECT_EQ(321, fView->ReadInt32(RawOffset(16)));
    EXPECT_EQ(145, fView->ReadInt32(RawOffset(20)));
    EXPECT_EQ(10, fView->ReadInt32(RawOffset(24)));
    EXPECT_EQ(0, std::memcmp(fView->Bytes() + RawOffset(28), "0123456789", 10));

    ASSERT_TRUE(fQueue->TryToAddRawMessage(146, GBuffer()));  // own process as sender
    // The second record starts at 38 and has no data, so it ends at 38 + 20 = 58; its sender
    // stands 8 bytes in, at 46.
    EXPECT_EQ(58, fView->ReadInt32(RawOffset(4)));
    EXPECT_EQ(Self(), fView->ReadInt32(RawOffset(46)));
}

TEST_F(PPMessageQueueTest, RoomOfAnEmptyQueue)
{
    // 32768 bytes less the 8-byte header and 20 bytes of record fields leave 32740 for data.
    EXPECT_TRUE(GPPIPCMessageQueue::RawDataFitsEmptyQueue(Filled(32740)));
    EXPECT_FALSE(GPPIPCMessageQueue::RawDataFitsEmptyQueue(Filled(32741)));
    EXPECT_FALSE(fQueue->TryToAddRawMessage(1, Filled(32741)));
    EXPECT_EQ(8, fView->ReadInt32(RawOffset(4)));
    EXPECT_TRUE(fQueue->TryToAddRawMessage(1, Filled(32740)));
    EXPECT_EQ(32768, fView->ReadInt32(RawOffset(4)));
    // Even a message without data needs 20 bytes for its fields.
    EXPECT_FALSE(fQueue->TryToAddRawMessage(1, GBuffer()));
}

TEST_F(PPMessageQueueTest, OnceFormIgnoresTheSender)
{
    EXPECT_TRUE(fQueue->TryToAddRawMessageOnce(10, 145, GTestSupport::BufferOf("job")));
    // True although nothing is added: an equal message ID and payload is already queued, so the
    // end stays at 8 + 23 = 31.
    EXPECT_TRUE(fQueue->TryToAddRawMessageOnce(20, 145, GTestSupport::BufferOf("job")));
    EXPECT_EQ(31, fView->ReadInt32(RawOffset(4)));
    EXPECT_TRUE(fQueue->TryToAddRawMessageOnce(20, 146, GTestSupport::BufferOf("job")));
    EXPECT_EQ(54, fView->ReadInt32(RawOffset(4)));
    EXPECT_TRUE(fQueue->ContainsRawMessage(145, GTestSupport::BufferOf("job")));
    // The payload has to match in full; a prefix is no match.
    EXPECT_FALSE(fQueue->ContainsRawMessage(145, GTestSupport::BufferOf("jo")));
}

TEST_F(PPMessageQueueTest, ReadingTakesAllInOrderAndSkipsForeignRecords)
{
    fQueue->TryToAddRawMessage(1, 145, GTestSupport::BufferOf("first"));
    // A foreign record (tag 2) of 4 bytes after its length field.
    const int32_t foreign = fView->ReadInt32(RawOffset(4));
    fView->WriteInt32(RawOffset(foreign), 2);
    fView->WriteInt32(RawOffset(foreign + 4), 4);
    fView->WriteInt32(RawOffset(foreign + 8), 145);
    // The end moves past the 12 foreign bytes, from 33 to 45, so that the next record is added
    // behind them.
    fView->WriteInt32(RawOffset(4), foreign + 12);
    fQueue->TryToAddRawMessage(2, 146, GBuffer());
    fQueue->TryToAddRawMessage(3, 145, GTestSupport::BufferOf("third"));
    // The empty message has ID 146, and the 145 inside the foreign record does not count as a
    // message ID.
    EXPECT_FALSE(fQueue->ContainsRawMessage(145, GBuffer()));

    GTable<GSmartPtr<GPPIPCMessage>> messages;
    ASSERT_TRUE(fQueue->ReadPendingMessages(messages));
    ASSERT_EQ(3, messages.GetCount());
    EXPECT_EQ(1, messages[0]->GetSenderProcessID());
    EXPECT_EQ(GTestSupport::BufferOf("first"), messages[0]->fData);
    EXPECT_EQ(146, messages[1]->GetMessageID());
    EXPECT_EQ(0, messages[1]->fData.GetLength());
    EXPECT_EQ(GTestSupport::BufferOf("third"), messages[2]->fData);
    // Reading empties the queue, the foreign record included.
    EXPECT_EQ(8, fView->ReadInt32(RawOffset(4)));
}

TEST_F(PPMessageQueueTest, TakingARecordBackMovesTheRestUp)
{
    fQueue->TryToAddRawMessage(1, 145, GTestSupport::BufferOf("a"));
    fQueue->TryToAddRawMessage(2, 145, GTestSupport::BufferOf("bb"));
    fQueue->TryToAddRawMessage(3, 145, GTestSupport::BufferOf("ccc"));
    EXPECT_TRUE(fQueue->RemoveRawMessage(145, GTestSupport::BufferOf("bb")));
    EXPECT_FALSE(fQueue->RemoveRawMessage(145, GTestSupport::BufferOf("bb")));
    // The 22-byte record in the middle is gone: the end falls from 74 to 52, and the last record
    // now follows the first.
    EXPECT_EQ(8 + 21 + 23, fView->ReadInt32(RawOffset(4)));
    GTable<GSmartPtr<GPPIPCMessage>> messages;
    ASSERT_TRUE(fQueue->ReadPendingMessages(messages));
    ASSERT_EQ(2, messages.GetCount());
    EXPECT_EQ(GTestSupport::BufferOf("a"), messages[0]->fData);
    EXPECT_EQ(GTestSupport::BufferOf("ccc"), messages[1]->fData);
}

TEST_F(PPMessageQueueTest, DamageAndVersion)
{
    fQueue->TryToAddRawMessage(1, 145, GTestSupport::BufferOf("ok"));
    fQueue->TryToAddRawMessage(1, 145, GTestSupport::BufferOf("next"));
    // The first record takes 22 bytes from offset 8, so the second starts at 30 and its length
    // field is at 34.
    fView->WriteInt32(RawOffset(8 + 22 + 4), 5000);  // the second record's length runs past the end
    // The payload sought differs from the first record's, so the search goes on into the damaged
    // one. It throws, whereas reading below returns false and keeps what it had read.
    const int32_t id = ThrownID([this] { fQueue->ContainsRawMessage(145, GTestSupport::BufferOf("x")); });
    EXPECT_TRUE(id == 40161 || id == 40163) << id;
    GTable<GSmartPtr<GPPIPCMessage>> messages;
    EXPECT_FALSE(fQueue->ReadPendingMessages(messages));
    ASSERT_EQ(1, messages.GetCount());  // the complete record before the damage
    EXPECT_EQ(GTestSupport::BufferOf("ok"), messages[0]->fData);

    // The version is checked when a queue is opened, so a second object is made on the mapping
    // that fQueue still holds.
    fView->WriteInt32(RawOffset(0), 2);
    EXPECT_EQ(40154, ThrownID([] { GPPIPCMessageQueue other(CurrentSession(), 4711, 99); }));
    // Without the created argument the constructor opens an existing queue and throws when there
    // is none.
    EXPECT_NE(0, ThrownID([] { GPPIPCMessageQueue missing(CurrentSession(), 4711, 98); }));
}

}  // namespace

}  // namespace PPMessageQueueTests
