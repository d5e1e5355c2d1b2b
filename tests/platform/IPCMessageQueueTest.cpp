// Message queues: the raw record format the printer-processor application
// reads, room and fullness, adding once, taking messages out, damaged records
// written by another party, other versions and sizes, and queues filled by
// other processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GSmartPtr.h"
#include "core/GTable.h"
#include "platform/GIPCMessage.h"
#include "platform/GIPCMessageQueue.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace IPCMessageQueueTestLocal {

using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using IPCTestSupport::CurrentSessionID;
using IPCTestSupport::FilledPayload;
using IPCTestSupport::QueueName;
using IPCTestSupport::RawMapping;
using IPCTestSupport::RawOffset;
using IPCTestSupport::ThrownID;
typedef GTable<GSmartPtr<GIPCMessage>> MessageTable;

// No process with this id is started here. The tests use the two numbers to name the queue and to
// find its raw mapping again under the same name.
const int32_t cOwner = 4242;
const int32_t cNumber = 17;

// "sender:id:payload" of every message.
std::vector<std::string> Describe(const MessageTable& inMessages)
{
    // Texts follow table order, so comparing the whole vector also checks the order of the
    // messages. An empty payload leaves a text that ends in the second colon, such as "501:2:".
    std::vector<std::string> texts;
    for (int32_t i = 0; i < inMessages.GetCount(); ++i) {
        const GIPCMessage& message = *inMessages[i];
        texts.push_back(std::to_string(message.GetSenderProcessID()) + ":" + std::to_string(message.GetMessageID())
                        + ":" + StringOf(message.GetRawMessageData()));
    }
    return texts;
}

class IPCMessageQueueTest : public IPCTestSupport::FrameworkSuite {
protected:
    // Creates the queue in the current session and passes ownership to the caller. It expects a
    // new block, so a test also fails here when a queue of the same owner and number still exists.
    std::unique_ptr<GIPCMessageQueue> MakeQueue(int32_t inOwner = cOwner, int32_t inNumber = cNumber)
    {
        bool created = false;
        std::unique_ptr<GIPCMessageQueue> queue(new GIPCMessageQueue(CurrentSessionID(), inOwner, inNumber, created));
        EXPECT_TRUE(created);
        return queue;
    }
};

// ---- Layout ------------------------------------------------------------------------

TEST_F(IPCMessageQueueTest, NewQueueIsEmpty)
{
    auto queue = MakeQueue();
    RawMapping raw(QueueName(cOwner, cNumber));
    ASSERT_TRUE(raw.IsOpen());
    // The first four bytes hold the size of the whole block: 4 + 32768 = 32772. The payload behind
    // them starts with the version and the write offset, which is 8 in an empty queue because the
    // records follow these two fields.
    EXPECT_EQ(32772, raw.ReadInt32(0));
    EXPECT_EQ(1, raw.ReadInt32(RawOffset(0)));
    EXPECT_EQ(8, raw.ReadInt32(RawOffset(4)));

    // Starts as true so that the false below must have been written by the constructor.
    bool created = true;
    GIPCMessageQueue again(CurrentSessionID(), cOwner, cNumber, created);
    EXPECT_FALSE(created);
}

TEST_F(IPCMessageQueueTest, RecordLayoutIsByteExact)
{
    auto queue = MakeQueue();
    ASSERT_TRUE(queue->TryToAddRawMessage(500, 145, BufferOf("abc")));
    RawMapping raw(QueueName(cOwner, cNumber));
    // One record of 20 + 3 bytes behind the 8 header bytes moves the write offset to 31.
    EXPECT_EQ(31, raw.ReadInt32(RawOffset(4)));
    // Five little-endian fields, then the payload: marker 1, length 15, sender 500 (0xF4 + 256),
    // id 145, payload length 3. The length leaves out the marker and itself, so 15 is 12 bytes for
    // the other three fields plus 3 of payload.
    const unsigned char cRecord[] = {1, 0, 0, 0, 15, 0, 0, 0, 0xF4, 1, 0, 0, 145, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(0, std::memcmp(cRecord, raw.Bytes() + RawOffset(8), sizeof cRecord));

    // A record can begin at any byte offset; an empty payload makes 20 bytes.
    ASSERT_TRUE(queue->TryToAddRawMessage(501, 146, GBuffer()));
    // The second record starts at 31, with no padding to a multiple of four, and ends at 31 + 20 =
    // 51. Its length is 12 rather than 0, since the sender, id and payload length fields still
    // count.
    EXPECT_EQ(51, raw.ReadInt32(RawOffset(4)));
    EXPECT_EQ(1, raw.ReadInt32(RawOffset(31)));
    EXPECT_EQ(12, raw.ReadInt32(RawOffset(35)));
    EXPECT_EQ(0, raw.ReadInt32(RawOffset(47)));
}

TEST_F(IPCMessageQueueTest, ShortFormsSendAsTheCurrentProcess)
{
    auto queue = MakeQueue();
    ASSERT_TRUE(queue->TryToAddRawMessage(7, BufferOf("a")));
    // Id and payload differ from the message before, so the adding-once form finds no match and
    // has to append as well.
    ASSERT_TRUE(queue->TryToAddRawMessageOnce(8, BufferOf("b")));
    MessageTable messages;
    queue->ReadPendingMessages(messages);
    const std::string self = std::to_string(GProcessInfo::GetInstance()->GetCurrentProcessID());
    EXPECT_EQ((std::vector<std::string>{self + ":7:a", self + ":8:b"}), Describe(messages));
}

// ---- Room --------------------------------------------------------------------------

TEST_F(IPCMessageQueueTest, LargestPayloadFillsAnEmptyQueue)
{
    // The limit is the payload size less the queue header and the record's fields: 32768 - 8 - 20
    // = 32740. One byte more fits no queue, not even an empty one.
    const struct {
        int32_t fLength;
        bool fFits;
    } cCases[] = {{32740, true}, {32741, false}, {0, true}};
    for (const auto& c : cCases) {
        SCOPED_TRACE(c.fLength);
        // The queue lives for one pass of the loop, and MakeQueue expects a new block, so each
        // length meets an empty queue.
        auto queue = MakeQueue();
        EXPECT_EQ(c.fFits, GIPCMessageQueue::RawDataFitsEmptyQueue(FilledPayload(c.fLength)));
        EXPECT_EQ(c.fFits, queue->TryToAddRawMessage(1, 2, FilledPayload(c.fLength)));
        RawMapping raw(QueueName(cOwner, cNumber));
        // An accepted message ends at 8 + 20 + length, which is 32768 for the largest one. A
        // refused message leaves the write offset at 8.
        EXPECT_EQ(c.fFits ? 28 + c.fLength : 8, raw.ReadInt32(RawOffset(4)));
    }
}

TEST_F(IPCMessageQueueTest, FullQueueRefusesWithoutWriting)
{
    auto queue = MakeQueue();
    ASSERT_TRUE(queue->TryToAddRawMessage(1, 2, FilledPayload(32700)));  // write offset 32728
    RawMapping raw(QueueName(cOwner, cNumber));
    // Copies the whole block, size header and free space included. A refusal that had already
    // written part of a record behind the write offset would show up too, though no reader would
    // see those bytes.
    const std::vector<unsigned char> before(raw.Bytes(), raw.Bytes() + 32772);
    EXPECT_FALSE(queue->TryToAddRawMessage(1, 3, FilledPayload(21)));  // 41 bytes, 40 left
    EXPECT_TRUE(std::equal(before.begin(), before.end(), raw.Bytes()));
    EXPECT_TRUE(queue->TryToAddRawMessage(1, 3, FilledPayload(20)));  // exactly full
    EXPECT_EQ(32768, raw.ReadInt32(RawOffset(4)));
    // Even a message without payload needs 20 bytes, and the write offset is already at the end of
    // the block.
    EXPECT_FALSE(queue->TryToAddRawMessage(1, 4, GBuffer()));
}

// ---- Adding once ---------------------------------------------------------------------

TEST_F(IPCMessageQueueTest, AddingOnceComparesIdAndPayloadNotTheSender)
{
    auto queue = MakeQueue();
    ASSERT_TRUE(queue->TryToAddRawMessage(500, 145, BufferOf("abc")));
    RawMapping raw(QueueName(cOwner, cNumber));
    // The result means that the message is in the queue, not that it was appended: an equal one is
    // waiting, so the call returns true and the write offset stays at 31.
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(600, 145, BufferOf("abc")));
    EXPECT_EQ(31, raw.ReadInt32(RawOffset(4)));
    // Each of these three differs from the waiting message in one point: the last payload byte,
    // the id, and the payload length. "ab" is a prefix of "abc", so comparing just the shorter
    // length would wrongly take them as equal.
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(600, 145, BufferOf("abd")));
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(600, 146, BufferOf("abc")));
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(600, 145, BufferOf("ab")));
    MessageTable messages;
    queue->ReadPendingMessages(messages);
    EXPECT_EQ((std::vector<std::string>{"500:145:abc", "600:145:abd", "600:146:abc", "600:145:ab"}),
              Describe(messages));
}

// ---- Taking messages out ---------------------------------------------------------------

TEST_F(IPCMessageQueueTest, ReadingTakesEveryMessageOutInOrder)
{
    auto queue = MakeQueue();
    queue->TryToAddRawMessage(500, 1, BufferOf("first"));
    queue->TryToAddRawMessage(501, 2, GBuffer());
    queue->TryToAddRawMessage(502, 3, BufferOf("third"));
    MessageTable messages;
    messages.Append(GSmartPtr<GIPCMessage>(new GIPCMessage));  // emptied first
    queue->ReadPendingMessages(messages);
    EXPECT_EQ((std::vector<std::string>{"500:1:first", "501:2:", "502:3:third"}), Describe(messages));
    RawMapping raw(QueueName(cOwner, cNumber));
    // Reading gives all the room back by setting the write offset to 8 again. The next read
    // therefore finds nothing, and it still clears the table it is given.
    EXPECT_EQ(8, raw.ReadInt32(RawOffset(4)));
    queue->ReadPendingMessages(messages);
    EXPECT_EQ(0, messages.GetCount());

    // A message made without arguments has zero ids and an empty payload, not leftover memory.
    const GIPCMessage fresh;
    EXPECT_EQ(0, fresh.GetSenderProcessID());
    EXPECT_EQ(0, fresh.GetMessageID());
    EXPECT_EQ(0, fresh.GetRawMessageData().GetLength());
}

TEST_F(IPCMessageQueueTest, RecordsWithAnotherMarkerAreSkipped)
{
    auto queue = MakeQueue();
    queue->TryToAddRawMessage(500, 1, BufferOf("skip"));
    queue->TryToAddRawMessage(500, 2, BufferOf("keep"));
    RawMapping raw(QueueName(cOwner, cNumber));
    // Overwrites the marker of the first record and leaves its length intact. The reader needs
    // that length to step over the 24 bytes of "skip" to the next record at 32.
    raw.WriteInt32(RawOffset(8), 2);
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(500, 1, BufferOf("skip")));  // not found: appended
    MessageTable messages;
    queue->ReadPendingMessages(messages);
    EXPECT_EQ((std::vector<std::string>{"500:2:keep", "500:1:skip"}), Describe(messages));
}

// A record damaged by another party: the good messages before it are handed
// out once, the queue is emptied, and the damage is reported.
struct Damage {
    const char* fName;
    int32_t fOffset;  // payload offset of the third record's field to overwrite (0: the write offset)
    // Written as a 32-bit integer over the field that fOffset selects.
    int32_t fValue;
    // Id of the exception that both adding once and reading must throw for this damage.
    int32_t fExpectedID;
    // Messages the failing read still hands out: two when the third record is damaged, none when
    // the write offset itself is unusable, as then no record can be trusted to be there.
    int32_t fGoodMessages;
};

class IPCMessageQueueDamageTest : public IPCMessageQueueTest, public testing::WithParamInterface<Damage> {};

TEST_P(IPCMessageQueueDamageTest, DamagedRecordIsDroppedAndReported)
{
    const Damage& damage = GetParam();
    auto queue = MakeQueue();
    queue->TryToAddRawMessage(500, 1, BufferOf("one"));
    queue->TryToAddRawMessage(500, 2, BufferOf("two"));
    queue->TryToAddRawMessage(500, 3, BufferOf("three"));
    queue->TryToAddRawMessage(500, 4, BufferOf("four"));
    RawMapping raw(QueueName(cOwner, cNumber));
    // "one" and "two" take 20 + 3 bytes each, so the third record starts at 54. It holds "three"
    // (length 17, payload length 5) and ends at 79; the fourth ends at 103, the intact write
    // offset.
    const int32_t third = 8 + 23 + 23;
    if (damage.fOffset == 0)
        raw.WriteInt32(RawOffset(4), damage.fValue);
    else
        raw.WriteInt32(RawOffset(third + damage.fOffset), damage.fValue);

    // Adding once walks the waiting records to look for an equal one and so meets the damage. It
    // must leave the queue as it is, because the read below still expects the same error and the
    // good messages.
    EXPECT_EQ(damage.fExpectedID, ThrownID([&] { queue->TryToAddRawMessageOnce(500, 9, BufferOf("x")); }));
    MessageTable messages;
    // The exception comes after the table has been filled, so a caller that catches it still has
    // the good messages and must handle them: the queue no longer holds them.
    EXPECT_EQ(damage.fExpectedID, ThrownID([&] { queue->ReadPendingMessages(messages); }));
    EXPECT_EQ(damage.fGoodMessages, messages.GetCount());
    if (damage.fGoodMessages == 2) {
        EXPECT_EQ((std::vector<std::string>{"500:1:one", "500:2:two"}), Describe(messages));
    }
    EXPECT_EQ(8, raw.ReadInt32(RawOffset(4)));
    // The damage is reported by one read. Without emptying the queue first, each later read would
    // throw again and hand out the same messages twice.
    EXPECT_EQ(0, ThrownID([&] { queue->ReadPendingMessages(messages); }));
    EXPECT_EQ(0, messages.GetCount());
    EXPECT_TRUE(queue->TryToAddRawMessage(500, 5, BufferOf("five")));  // usable again
}

// Offset 4 is the record's length and 16 its payload length. 5000 runs past the write offset 103,
// and a payload of 12 does not fit a record with room for 5. A payload length of 40000 exceeds the
// whole queue and has an error id of its own. The last two cases put the write offset beyond 32768
// and below 8.
INSTANTIATE_TEST_SUITE_P(
    Records, IPCMessageQueueDamageTest,
    testing::Values(Damage{"NegativeLength", 4, -8, 40163, 2}, Damage{"LengthPastTheWriteOffset", 4, 5000, 40163, 2},
                    Damage{"PayloadLongerThanItsRecord", 16, 12, 40163, 2},
                    Damage{"PayloadPastTheQueue", 16, 40000, 40161, 2},
                    Damage{"WriteOffsetPastTheQueue", 0, 40000, 40163, 0},
                    Damage{"WriteOffsetInTheHeader", 0, 3, 40163, 0}),
    [](const testing::TestParamInfo<Damage>& inInfo) { return std::string(inInfo.param.fName); });

// Plain adding does not walk the records and reports a bad write offset by returning false, where
// adding once and reading throw.
TEST_F(IPCMessageQueueTest, DamagedWriteOffsetMakesAddingFail)
{
    auto queue = MakeQueue();
    RawMapping raw(QueueName(cOwner, cNumber));
    // Three values lie before the first record at 8 and one lies past the end at 32768. At -20 the
    // 21 bytes of this message would end on payload offset 0 and change the version, which the
    // last check would notice.
    for (int32_t offset : {-20, 0, 4, 32769}) {
        raw.WriteInt32(RawOffset(4), offset);
        EXPECT_FALSE(queue->TryToAddRawMessage(500, 1, BufferOf("a")));
        EXPECT_EQ(1, raw.ReadInt32(RawOffset(0)));
    }
}

// ---- Opening -------------------------------------------------------------------------

TEST_F(IPCMessageQueueTest, OpeningChecksPresenceVersionAndSize)
{
    // Without the created argument the constructor opens an existing queue and does not make one,
    // so a number nobody created is an error.
    EXPECT_EQ(2450, ThrownID([] { GIPCMessageQueue queue(CurrentSessionID(), cOwner, 99); }));

    auto queue = MakeQueue();
    EXPECT_EQ(0, ThrownID([] { GIPCMessageQueue other(CurrentSessionID(), cOwner, cNumber); }));
    RawMapping raw(QueueName(cOwner, cNumber));
    raw.WriteInt32(RawOffset(0), 2);
    EXPECT_EQ(40154, ThrownID([] { GIPCMessageQueue other(CurrentSessionID(), cOwner, cNumber); }));
    bool created = false;
    // The creating form finds the block already there and must check its version as well, instead
    // of setting it up anew over the other party's data.
    EXPECT_EQ(40154, ThrownID([&] { GIPCMessageQueue other(CurrentSessionID(), cOwner, cNumber, created); }));

    // A block of the queue's name but another size, made by another party.
    RawMapping small(QueueName(cOwner, 18), 104);
    // Size header, version and write offset all agree with a block of 104 bytes, so the size is
    // the one thing left to refuse.
    small.WriteInt32(0, 104);
    small.WriteInt32(RawOffset(0), 1);
    small.WriteInt32(RawOffset(4), 8);
    EXPECT_EQ(40168, ThrownID([] { GIPCMessageQueue other(CurrentSessionID(), cOwner, 18); }));
    EXPECT_EQ(40168, ThrownID([&] { GIPCMessageQueue other(CurrentSessionID(), cOwner, 18, created); }));
}

// ---- Other processes -----------------------------------------------------------------

// Arguments: owner, number, count. Appends count messages "n" with id 300 to
// the queue, each as soon as there is room. Exit code 0, 1 when the queue
// cannot be opened, 2 when the room does not come in time.
G_TEST_CHILD(IPCQueueAppend)
{
    IPCTestSupport::ChildFramework framework;
    try {
        GIPCMessageQueue queue(CurrentSessionID(), std::stoi(inArguments.at(0)), std::stoi(inArguments.at(1)));
        const int count = std::stoi(inArguments.at(2));
        const GTestSupport::Deadline deadline;
        // The counter moves on after a successful add, so a refused number is tried again and none
        // is left out.
        for (int i = 0; i < count;) {
            if (deadline.Passed())
                return 2;  // the owner stopped reading
            // The short form sends this process's own id, by which the reader tells the two
            // senders apart.
            if (queue.TryToAddRawMessage(300, BufferOf(std::to_string(i))))
                ++i;
            else
                usleep(1000);
        }
    } catch (const GException&) {
        return 1;
    }
    return 0;
}

TEST_F(IPCMessageQueueTest, OtherProcessesAppendWhileTheOwnerReads)
{
    const int32_t self = GProcessInfo::GetInstance()->GetCurrentProcessID();
    auto queue = MakeQueue(self, 3);
    // The numbers 0 to 2999 take 21 to 24 bytes each, 70890 bytes per sender, against 32760 bytes
    // of record space. Both senders are bound to meet a full queue unless the owner keeps reading.
    const int cCount = 3000;  // far more than fits at once
    const pid_t first = GTestSupport::StartChild("IPCQueueAppend", {std::to_string(self), "3", std::to_string(cCount)});
    const pid_t second = GTestSupport::StartChild("IPCQueueAppend", {std::to_string(self), "3", std::to_string(cCount)});
    const GTestSupport::ChildScope senders({first, second});
    // Next number expected from each sender. How the two streams mix is open, but each one must
    // arrive without gaps or repeats.
    std::vector<int> next = {0, 0};
    int received = 0;
    bool inOrder = true;
    MessageTable messages;
    // Reads until every message is in; a child that ends before its last
    // message arrived, or one that dies, ends the wait at once.
    const GTestSupport::Deadline deadline;
    while (received < 2 * cCount) {
        int code = 0;
        // Both senders are checked before the read, and the order matters. If they had ended by
        // then, all they sent was in the queue, so an empty read proves the rest is lost. Checked
        // after the read, a sender could have appended its last messages and ended in between.
        const bool firstEnded = GTestSupport::HasChildEnded(first, &code);
        ASSERT_FALSE(firstEnded && code != 0) << "first sender ended with " << code;
        const bool secondEnded = GTestSupport::HasChildEnded(second, &code);
        ASSERT_FALSE(secondEnded && code != 0) << "second sender ended with " << code;
        ASSERT_FALSE(deadline.Passed()) << received << " of " << 2 * cCount << " messages in time";
        queue->ReadPendingMessages(messages);
        for (int32_t i = 0; i < messages.GetCount(); ++i) {
            const GIPCMessage& message = *messages[i];
            // Any id other than the first sender's gives index 1; the assertion below turns
            // strangers away before the index is used.
            const size_t who = message.GetSenderProcessID() == first ? 0 : 1;
            ASSERT_TRUE(message.GetSenderProcessID() == first || message.GetSenderProcessID() == second);
            inOrder = inOrder && StringOf(message.GetRawMessageData()) == std::to_string(next[who]);
            ++next[who];
            ++received;
        }
        if (messages.IsEmpty()) {
            // Both senders gone and the queue empty: the rest never comes.
            ASSERT_FALSE(firstEnded && secondEnded) << received << " of " << 2 * cCount << " messages";
            usleep(1000);
        }
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(0, GTestSupport::WaitChild(first));
    EXPECT_EQ(0, GTestSupport::WaitChild(second));
    // Number 4 was never created, so the child fails to open the queue and ends with 1.
    EXPECT_EQ(1, GTestSupport::RunChild("IPCQueueAppend", {std::to_string(self), "4", "1"}));
}

// Arguments: owner, number. Appends one message, then dies inside a lock
// scope of the queue (exit code 9).
G_TEST_CHILD(IPCQueueAppendAndDieLocked)
{
    IPCTestSupport::ChildFramework framework;
    const int32_t owner = std::stoi(inArguments.at(0));
    const int32_t number = std::stoi(inArguments.at(1));
    GIPCMessageQueue queue(CurrentSessionID(), owner, number);
    if (!queue.TryToAddRawMessage(301, BufferOf("last words")))
        return 1;
    // Builds the id of the queue's block from its parts, so that the child can take the block's
    // lock from outside the queue class.
    const GShMemID id = GShMemID("P") + GShMemID(GBuffer(owner)) + GShMemID("MQ") + GShMemID(GBuffer(number));
    GSharedMemory block(GSessionInfo::GetInstance()->GetMemoryPath(CurrentSessionID()), id);
    GSharedMemoryLocker lock(block);
    // Ends the process without running destructors, so the locker never gets to release the lock.
    _exit(9);
}

TEST_F(IPCMessageQueueTest, SenderThatDiesHoldingTheLockLeavesAUsableQueue)
{
    const int32_t self = GProcessInfo::GetInstance()->GetCurrentProcessID();
    auto queue = MakeQueue(self, 5);
    const pid_t child = GTestSupport::StartChild("IPCQueueAppendAndDieLocked", {std::to_string(self), "5"});
    ASSERT_EQ(9, GTestSupport::WaitChild(child));
    MessageTable messages;
    // Has to get the lock that the dead child held, and still finds the message it added before.
    queue->ReadPendingMessages(messages);
    EXPECT_EQ((std::vector<std::string>{std::to_string(child) + ":301:last words"}), Describe(messages));
}

}  // namespace IPCMessageQueueTestLocal
}  // namespace
