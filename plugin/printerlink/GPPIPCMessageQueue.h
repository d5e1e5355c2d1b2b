// GPPIPCMessageQueue: one open message queue of the printer-processor link.
//
// The queue of process p with queue number n is the shared-memory block
// "P<p>MQ<n>" at the namespace path of a session (session -1: the global
// path), with a 32768-byte payload. Its layout is the one of the framework's
// message queues (GIPCMessageQueue), which this class uses for every record
// operation:
//
//   payload offset 0: version (1)
//                  4: write offset (8: empty)
//                  8: records {tag 1, 12 + L, sender, message id, L, payload}
//
// The block is the user's own (its mutex, as every block's, is open to every
// user: GSharedMemoryAccess), and its lock waits a limited time
// (GPPIPCAccess).
//
// The queue lives only while some process holds it open: a sender opens it
// (creating it when missing), appends and waits; the receiver opens it
// without creating, takes every record and closes it.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GSmartPtr.h"
#include "core/GTable.h"
#include "platform/GIPCMessageQueue.h"
#include "platform/GShMemID.h"
#include "plugin/printerlink/GPPIPCMessage.h"

class GPPIPCMessageQueue {
public:
    static constexpr int32_t cQueueSize = GIPCMessageQueue::cQueueSize;

    // Opens the existing queue. The block's open error when it is missing;
    // GSimpleException 40154 for another version.
    GPPIPCMessageQueue(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber);
    // Opens the queue or creates it empty; outCreated tells which.
    GPPIPCMessageQueue(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber, bool& outCreated);
    ~GPPIPCMessageQueue();

    GPPIPCMessageQueue(const GPPIPCMessageQueue&) = delete;
    GPPIPCMessageQueue& operator=(const GPPIPCMessageQueue&) = delete;

    // Takes every queued message out, in write order, and empties the queue.
    // False when the queue is damaged: the messages before the damage are
    // in outMessages, and the queue is emptied all the same (the records
    // after a damaged one cannot be found).
    bool ReadPendingMessages(GTable<GSmartPtr<GPPIPCMessage>>& outMessages);
    // Appends a record; false, with nothing written, when it does not fit
    // the room left or the queue cannot be written.
    bool TryToAddRawMessage(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData);
    bool TryToAddRawMessage(int32_t inMessageID, const GBuffer& inData);
    // True without adding when a record of the same id and payload (from any
    // sender) is queued; else as TryToAddRawMessage. Check and add run under
    // one hold of the queue's lock; a damaged queue throws (40161, 40163).
    bool TryToAddRawMessageOnce(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData);
    bool TryToAddRawMessageOnce(int32_t inMessageID, const GBuffer& inData);
    // Whether a record of the id and payload is queued; the sender is not
    // compared. Throws 40161 or 40163 for a damaged queue.
    bool ContainsRawMessage(int32_t inMessageID, const GBuffer& inData);
    // Takes the first record of the id and payload back out; false when none
    // is queued. Throws 40161 or 40163 for a damaged queue.
    bool RemoveRawMessage(int32_t inMessageID, const GBuffer& inData);
    // Whether the queue holds no record. Throws 40163 for a damaged queue.
    bool IsEmpty();

    // Holds the queue's lock for a scope: the operations called meanwhile
    // are one step for every other process. 40202 when a peer keeps the lock
    // past the link's limit.
    class Locker {
    public:
        explicit Locker(GPPIPCMessageQueue& ioQueue) : fLock(*ioQueue.fQueue) {}

    private:
        GIPCMessageQueue::Locker fLock;
    };

    // 20 + payload length <= 32768 - 8.
    static bool RawDataFitsEmptyQueue(const GBuffer& inData);

    // "P" + process id + "MQ" + queue number.
    static GShMemID ConvertToMemoryID(int32_t inProcessID, int32_t inQueueNumber);
    // The path of the session (-1: the global path).
    static GBuffer GetMemoryPath(int32_t inSession);

private:
    GAutoPtr<GIPCMessageQueue> fQueue;
};
