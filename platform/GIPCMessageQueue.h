// GIPCMessageQueue: the message queue of one registration, a shared-memory
// block that other processes append records to and that its owner empties.
//
// The block's identifier is "P" + owner's process id + "MQ" + registration
// number (for example P4242MQ17), its mapping lives in the namespace of the
// owner's session, and its payload is cQueueSize bytes. The layout is shared
// with separately built programs; all integers are signed 32-bit
// little-endian, without padding:
//
//   payload offset 0: version (1)
//                  4: write offset: where the next record goes (8: empty)
//                  8: the records, one after another
//
//   record offset  0: marker (1)
//                  4: record length: n + 12, the bytes after this field
//                  8: sender process id
//                 12: message id
//                 16: payload length n (0 allowed)
//                 20: the n payload bytes
//
// Every operation runs in one lock scope of the block, so the owner and any
// number of senders in any session are serialised by the queue's mutex.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GSmartPtr.h"
#include "core/GTable.h"
#include "platform/GIPCMessage.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"

class GIPCMessageQueue {
public:
    static constexpr int32_t cQueueSize = 32768;    // the payload of a queue block
    static constexpr int32_t cHeaderSize = 8;       // version and write offset
    static constexpr int32_t cRecordOverhead = 20;  // the fields before a record's payload
    static constexpr int32_t cVersion = 1;
    static constexpr int32_t cMarker = 1;

    // Opens the existing queue of the registration (process id, number) in
    // the session's namespace. GCustomException 2450 when no process holds
    // it; GSimpleException 40154 for another version, 40168 for another size.
    // inAccess: who may open the block and how long its lock waits
    // (GSharedMemoryBase).
    GIPCMessageQueue(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber,
                     const GSharedMemoryAccess& inAccess = GSharedMemoryAccess());
    // Opens the queue or creates it empty (its header written under the lock
    // hold that creates it); outCreated tells which. 40154 for an existing
    // queue of another version, 40168 of another size. Both constructors
    // wait a bounded time for a queue that a peer is still making (version
    // 0, GIPCBlockVersion).
    GIPCMessageQueue(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber, bool& outCreated,
                     const GSharedMemoryAccess& inAccess = GSharedMemoryAccess());
    ~GIPCMessageQueue();

    GIPCMessageQueue(const GIPCMessageQueue&) = delete;
    GIPCMessageQueue& operator=(const GIPCMessageQueue&) = delete;

    // Appends a record from the sender (the current process in the short
    // form). False, with nothing written, when the record does not fit the
    // room left or the queue cannot be written (a damaged write offset
    // included); the write offset moves only after the whole record is in.
    bool TryToAddRawMessage(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData);
    bool TryToAddRawMessage(int32_t inMessageID, const GBuffer& inData);
    // True without appending when a record of the same message id and payload
    // (from any sender) is queued already; otherwise as TryToAddRawMessage.
    // A damaged queue throws (40161, 40163).
    bool TryToAddRawMessageOnce(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData);
    bool TryToAddRawMessageOnce(int32_t inMessageID, const GBuffer& inData);

    // Whether the queue holds no record (its write offset is 8). Throws
    // 40163 for a damaged write offset.
    bool IsEmpty();

    // Holds the queue's lock for a scope, so that several operations are one
    // step for every other process: the operations called meanwhile nest in
    // it. Its start fails with 40202 when the queue's lock waits a limited
    // time and another holder keeps it longer.
    class Locker {
    public:
        explicit Locker(GIPCMessageQueue& ioQueue) : fLock(ioQueue.fBlock) {}

    private:
        GSharedMemoryLocker fLock;
    };

    // Whether a record of this payload fits an empty queue:
    // 20 + length <= 32768 - 8.
    static bool RawDataFitsEmptyQueue(const GBuffer& inData);

    // Empties outMessages, then takes every queued message out in append
    // order and leaves the queue empty. A damaged record (a marker record
    // whose fields do not fit its length, a negative length, a record
    // running past the write offset) ends the walk: the complete messages
    // before it stay in outMessages, the queue is emptied all the same (the
    // records after a damaged one cannot be found), and the damage is thrown
    // (GSimpleException 40161 or 40163) for the caller to report after it
    // has used the messages.
    void ReadPendingMessages(GTable<GSmartPtr<GIPCMessage>>& outMessages);

    // "P" + process id + "MQ" + registration number.
    static GShMemID ConvertToMemoryID(int32_t inProcessID, int32_t inRegistrationNumber);
    // The session's namespace path.
    static GBuffer GetMemoryPath(int32_t inSessionID);

    // Whether a marker record of the id and payload is queued (the sender is
    // not compared). Throws 40161 or 40163 for a damaged queue.
    bool ContainsRawMessage(int32_t inMessageID, const GBuffer& inData);
    // Takes the first marker record of the id and payload back out of the
    // queue (the records after it move up); false when none is queued. A
    // sender that gives up waiting uses it, so that a message it reports as
    // not taken cannot be read later. Throws 40161 or 40163 for a damaged
    // queue.
    bool RemoveRawMessage(int32_t inMessageID, const GBuffer& inData);

private:
    // The write offset; GSimpleException 40163 unless it lies between the
    // header and the end of the queue. Called under the lock.
    int32_t ReadWriteOffset();
    // Finds the first marker record of the id and payload below the write
    // offset: its offset and the offset of the record after it. Called under
    // the lock; throws as ReadRecord does for a damaged queue.
    bool FindRawMessage(int32_t inMessageID, const GBuffer& inData, int32_t inWriteOffset, int32_t& outOffset,
                        int32_t& outNext);
    // Checks the version of an existing queue (40154), waiting for one still
    // being made, and, for one opened only, its size (40168).
    void CheckExisting(bool inCheckSize);

    GSharedMemory fBlock;
};
